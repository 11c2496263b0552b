#include "platform/url_opener/url_opener.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/code_page_converter/gbk_utf8.h"
#include "platform/threads/threads.h"

UrlLauncher url_launcher = launch_desktop_opener;

namespace {

const char opener_name[] = "xdg-open";

// xdg-open hands the text to its handler and ends at once on most desktops; on others it runs
// the handler in the foreground, and one still running after this long has been started.
constexpr std::chrono::seconds opener_wait{3};

// How the opener ended, passed from the thread that reaps it to the one that waits for it.
struct OpenerEnd {
  std::mutex mutex;
  std::condition_variable reaped;
  bool ended = false;
  bool exited_with_zero = false;
};

void reap_opener(pid_t opener, const std::shared_ptr<OpenerEnd>& end) {
  int status = 0;
  pid_t reaped = 0;
  do {
    reaped = waitpid(opener, &status, 0);
  } while (reaped < 0 && errno == EINTR);
  {
    std::lock_guard lock(end->mutex);
    end->ended = true;
    end->exited_with_zero = reaped == opener && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  end->reaped.notify_all();
}

// The opener is looked for on PATH and gets a session of its own, so that what ends the tool's
// session does not end the handler it starts. Answers 0 when it could not be started, a missing
// opener included.
pid_t start_opener(const std::string& utf8_text) {
  std::vector<char*> arguments = {const_cast<char*>(opener_name),
                                  const_cast<char*>(utf8_text.c_str()), nullptr};
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return 0;
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t opener = 0;
  if (posix_spawnp(&opener, opener_name, nullptr, &attributes, arguments.data(), environ) != 0) {
    opener = 0;
  }
  posix_spawnattr_destroy(&attributes);
  return opener;
}

}  // namespace

OpenOutcome open_url(const Text& text) {
  // A Text ends at its first NUL.
  return url_launcher(gbk_to_utf8(text));
}

OpenOutcome launch_desktop_opener(const std::string& utf8_text) {
  pid_t opener = start_opener(utf8_text);
  if (opener == 0) return OpenOutcome::failed;
  auto end = std::make_shared<OpenerEnd>();
  // Without a thread to reap it, the opener is waited for here, however long it runs.
  start_detached_thread([opener, end] { reap_opener(opener, end); }, WithoutThread::run_here);
  std::unique_lock lock(end->mutex);
  if (!end->reaped.wait_for(lock, opener_wait, [&] { return end->ended; })) {
    return OpenOutcome::still_running_after_wait;
  }
  return end->exited_with_zero ? OpenOutcome::opened : OpenOutcome::failed;
}
