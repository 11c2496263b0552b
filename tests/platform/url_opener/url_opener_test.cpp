/*
 * Checks how a URL reaches the desktop opener. open_url converts a Text to UTF-8 and hands it,
 * otherwise unchanged, to whatever function url_launcher holds, then answers that function's
 * outcome. launch_desktop_opener runs an executable named xdg-open found through PATH. The fixture
 * points PATH at a fresh temporary directory holding a shell-script opener, so each test decides
 * how the opener exits, how long it runs and what it records. The tests then check the outcome,
 * the opener's recorded process id, session and argument count, and /proc for unreaped children or
 * processes still alive.
 */
#include "platform/url_opener/url_opener.h"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "text/gbk_literal.h"

namespace {

using namespace std::chrono_literals;

// Each text the swapped-in launcher received. It is cleared before every case, so each case can
// check that exactly one launch happened.
std::vector<std::string> launched;
OpenOutcome record_launch(const std::string& utf8_text) {
  launched.push_back(utf8_text);
  // A fixed outcome that open_url must pass back unchanged, which shows its answer comes from the
  // launcher.
  return OpenOutcome::still_running_after_wait;
}

TEST(OpenUrl, HandsTheTextOverAsUtf8AndOtherwiseUnchangedAndAnswersTheLaunchersOutcome) {
  struct Case {
    Text text;
    std::string handed_over;
  };
  // The last case builds a five-byte Text with a NUL at index 2, and only "ab" reaches the
  // launcher, so the conversion stops at the first NUL.
  const Case cases[] = {
      {"magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=演示资源"_gbk,
       "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567&dn=演示资源"},
      {"velsor.example.com", "velsor.example.com"},
      // Nothing is escaped or re-encoded, spaces and escapes included.
      {"a b%20c \"$(x)\" 'q'"_gbk, "a b%20c \"$(x)\" 'q'"},
      {"", ""},
      {Text("ab\0cd", 5), "ab"},
  };
  // url_launcher is global, so it is saved here and restored after the cases, and later tests
  // launch through the original launcher.
  UrlLauncher saved = url_launcher;
  url_launcher = record_launch;
  for (const Case& one : cases) {
    launched.clear();
    EXPECT_EQ(open_url(one.text), OpenOutcome::still_running_after_wait);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], one.handed_over);
  }
  url_launcher = saved;
}

// The children of this process that have ended without being reaped.
std::vector<pid_t> zombie_children() {
  std::vector<pid_t> zombies;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat_file(entry.path() / "stat");
    std::string stat;
    if (!std::getline(stat_file, stat)) continue;
    // pid (name) state ppid ...; the name may hold spaces and parentheses.
    std::istringstream fields(stat.substr(stat.rfind(')') + 1));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    // std::stoi reads only the leading digits of the stat line, which are the process id, and
    // stops at the space before the name.
    if (state == 'Z' && parent == getpid()) zombies.push_back(std::stoi(stat));
  }
  return zombies;
}

bool process_exists(pid_t process) {
  return std::filesystem::exists("/proc/" + std::to_string(process));
}

struct FakeOpenerDirectory : testing::Test {
  std::filesystem::path directory;
  // Captured when the fixture is built, before SetUp replaces PATH, so TearDown can put it back.
  // An unset PATH is saved as empty.
  std::string saved_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";

  void SetUp() override {
    char pattern[] = "/tmp/url_opener_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    directory = pattern;
    // PATH now holds only the temporary directory, so a lookup of xdg-open finds the test's script
    // or nothing at all.
    setenv("PATH", directory.c_str(), 1);
  }
  void TearDown() override {
    setenv("PATH", saved_path.c_str(), 1);
    std::filesystem::remove_all(directory);
  }
  void write_opener_script(const std::string& script) {
    std::filesystem::path opener = directory / "xdg-open";
    std::ofstream(opener) << script;
    // Mode 0755 makes the script executable; without it every case would fail as an opener that
    // cannot be run.
    chmod(opener.c_str(), 0755);
  }
  // An opener that writes down its process id, its session and its arguments, then does `rest`
  // (shell commands, with no PATH to search).
  void write_opener(const std::string& rest) {
    // The record goes to a .tmp file that is then renamed, so a reader sees either no file or all
    // four lines, never a partial record.
    const std::string written = (directory / "arguments").string();
    write_opener_script(
        "#!/bin/sh\n/usr/bin/printf '%s\\n' \"$$\" \"$(/usr/bin/cut -d' ' -f6 "
        "/proc/$$/stat)\" \"$#\" \"$1\" > '" +
        written + ".tmp'\n/bin/mv '" + written + ".tmp' '" + written + "'\n" + rest + "\n");
  }
  std::string read(const std::string& name) {
    std::ifstream file(directory / name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // The opener's process id, session and arguments, once it has written them down.
  std::vector<std::string> opener_record() {
    std::vector<std::string> lines;
    std::istringstream record(read("arguments"));
    for (std::string line; std::getline(record, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(FakeOpenerDirectory, TheOutcomeIsTheOpenersExitAndNoOpenerIsLeftAZombie) {
  struct Case {
    const char* name;
    std::string script;  // empty: there is no opener
    OpenOutcome outcome;
  };
  const Case cases[] = {
      {"ends with status 0", "#!/bin/sh\nexit 0\n", OpenOutcome::opened},
      {"ends with status 3", "#!/bin/sh\nexit 3\n", OpenOutcome::failed},
      {"is killed", "#!/bin/sh\nkill -KILL $$\n", OpenOutcome::failed},
      {"cannot be run", "#!/no/such/interpreter\n", OpenOutcome::failed},
      {"is missing", "", OpenOutcome::failed},
  };
  // Removing the previous case's opener first means the final case, which writes no script, runs
  // with no opener on PATH.
  for (const Case& one : cases) {
    std::filesystem::remove(directory / "xdg-open");
    if (!one.script.empty()) write_opener_script(one.script);
    EXPECT_EQ(launch_desktop_opener("magnet:?xt=urn:btih:ab"), one.outcome) << one.name;
    // Checked after every outcome, killed and unrunnable openers included, so each path through
    // the launcher must reap its child.
    EXPECT_TRUE(zombie_children().empty()) << one.name;
  }
}

TEST_F(FakeOpenerDirectory, StartsTheOpenerInItsOwnSessionWithOneArgumentAndNoShell) {
  write_opener("exit 0");
  // The argument holds a space, a semicolon, a command substitution and non-ASCII bytes. If a
  // shell parsed it, the touch commands would create the injected files and the opener would count
  // more than one argument.
  std::string argument = "magnet:?xt=urn:btih:ab&dn=x y;touch " +
                         (directory / "injected").string() + " $(touch " +
                         (directory / "injected2").string() + ") 演示";
  EXPECT_EQ(launch_desktop_opener(argument), OpenOutcome::opened);
  std::vector<std::string> record = opener_record();
  ASSERT_EQ(record.size(), 4u);
  // Field 6 of /proc/<pid>/stat is the session id, so it equals the process id only when the
  // opener leads its own session.
  EXPECT_EQ(record[1], record[0]) << "the opener leads a session of its own";
  EXPECT_EQ(record[2], "1");
  EXPECT_EQ(record[3], argument);
  EXPECT_FALSE(std::filesystem::exists(directory / "injected"));
  EXPECT_FALSE(std::filesystem::exists(directory / "injected2"));
}

TEST_F(FakeOpenerDirectory, AMissingOpenerLeavesNoProcessBehind) {
  // As the subreaper of its descendants, this process adopts whatever the launch starts and
  // leaves behind, which would otherwise go to the system unseen.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  launch_desktop_opener("magnet:?xt=urn:btih:ab");
  errno = 0;
  // With WNOHANG, waitpid on -1 fails with ECHILD only when no child remains at all, adopted or
  // not. A running child would give 0, and one that has ended would give its pid.
  const pid_t left_behind = waitpid(-1, nullptr, WNOHANG);
  // Read before the prctl call below, which could overwrite errno.
  const int wait_error = errno;
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_EQ(left_behind, -1);
  EXPECT_EQ(wait_error, ECHILD);
}

TEST_F(FakeOpenerDirectory, AnOpenerStillRunningAfterTheWaitGoesOnAndIsReapedWhenItEnds) {
  // Held up until the test lets it go, as a handler in the foreground would be.
  write_opener("while [ ! -e '" + (directory / "go").string() + "' ]; do /bin/sleep 0.05; done");
  const auto start = std::chrono::steady_clock::now();
  // The opener loops until the go file exists, so the launcher's wait must run out. The bounds of
  // 2 s and 20 s bracket that wait.
  EXPECT_EQ(launch_desktop_opener("magnet:?xt=urn:btih:ab"), OpenOutcome::still_running_after_wait);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, 2s);
  EXPECT_LT(waited, 20s);
  std::vector<std::string> record = opener_record();
  ASSERT_EQ(record.size(), 4u);
  const pid_t opener = std::stoi(record[0]);
  EXPECT_TRUE(process_exists(opener));

  // Creating the go file ends the opener's loop. Its /proc entry stays while it is a zombie, so it
  // disappears only once something reaps it.
  std::ofstream(directory / "go").close();
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (process_exists(opener) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_FALSE(process_exists(opener)) << "the opener was not reaped once it ended";
  EXPECT_TRUE(zombie_children().empty());
}

}  // namespace
