// The tool as it ships, its own main and its own choice of site, closed at moments spread over
// its life: before, during and after the first search, and while a magnet link is being
// resolved, against a plain and a TLS site. However it is caught, it must end at once, with
// status 0 and without a sanitizer's report.

#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "demo-site/site_content.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_http_server.h"

namespace {

using namespace std::chrono_literals;

std::int64_t steady_nanoseconds() {
  return std::chrono::nanoseconds(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The demo site's pages, each answered after a moment as a site across the network would, with
// the moment each request arrived.
class StressSite {
 public:
  explicit StressSite(const std::string& certificate_file = "", const std::string& key_file = "") {
    if (certificate_file.empty()) {
      server_ = std::make_unique<httplib::Server>();
    } else {
      server_ = std::make_unique<httplib::SSLServer>(certificate_file.c_str(), key_file.c_str());
    }
    scheme_ = certificate_file.empty() ? "http" : "https";
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
      {
        std::lock_guard lock(mutex_);
        arrivals_.push_back({request.target, steady_nanoseconds()});
      }
      std::this_thread::sleep_for(answer_delay);
      const SitePage page = site_page(request.target, address());
      response.status = page.status;
      if (!page.location.empty()) response.set_header("Location", page.location);
      response.set_content(page.body, page.content_type.c_str());
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    listener_ = std::thread([this] { server_->listen_after_bind(); });
  }
  ~StressSite() {
    server_->stop();
    listener_.join();
  }

  std::string address() const { return scheme_ + "://127.0.0.1:" + std::to_string(port_); }
  bool is_valid() const { return port_ > 0; }

  // Whether a request whose target starts with `prefix` arrived after `since` and before `until`.
  bool asked_for(const std::string& prefix, std::int64_t since, std::int64_t until) const {
    std::lock_guard lock(mutex_);
    for (const Arrival& arrival : arrivals_) {
      if (arrival.target.rfind(prefix, 0) == 0 && arrival.at >= since && arrival.at <= until) {
        return true;
      }
    }
    return false;
  }

  static constexpr std::chrono::milliseconds answer_delay{100};

 private:
  struct Arrival {
    std::string target;
    std::int64_t at;
  };
  std::unique_ptr<httplib::Server> server_;
  std::string scheme_;
  int port_ = -1;
  std::thread listener_;
  mutable std::mutex mutex_;
  std::vector<Arrival> arrivals_;
};

struct TlsFiles {
  std::string directory;
  std::string certificate;
  std::string key;
};

TlsFiles write_tls_files() {
  char directory[] = "/tmp/fenlowe-stress-XXXXXX";
  if (mkdtemp(directory) == nullptr) return {};
  TlsFiles files{directory, std::string(directory) + "/site.pem",
                 std::string(directory) + "/site.key"};
  const TlsIdentity identity = make_loopback_tls_identity();
  auto write_file = [](const std::string& path, const std::string& text) {
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return;
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  };
  write_file(files.certificate, identity.certificate_pem);
  write_file(files.key, identity.private_key_pem);
  return files;
}

// Where in the tool's life the window was closed.
enum class Moment { before_search, during_search, after_search, during_resolution, unknown };

const char* name_of(Moment moment) {
  switch (moment) {
    case Moment::before_search:
      return "before the first search";
    case Moment::during_search:
      return "during the first search";
    case Moment::after_search:
      return "after the first search";
    case Moment::during_resolution:
      return "during a magnet resolution";
    case Moment::unknown:
      break;
  }
  return "at an unknown moment";
}

struct StressRun {
  std::string site;
  bool resolve = false;
  int close_after_milliseconds = 0;
};

struct StressOutcome {
  bool ended = false;
  bool exited_with_zero = false;
  std::string how_it_ended;
  std::string output;  // standard output and error
  std::int64_t started = 0;
  std::int64_t closed = -1;  // when the program said it closed its window
  std::int64_t ended_at = 0;
  std::string status;  // the status label then
  int rows = 0;
};

StressOutcome run_program(const StressRun& stress, const std::string& certificates) {
  StressOutcome outcome;
  outcome.started = steady_nanoseconds();
  ChildProcess program(
      {STRESS_PROGRAM, "--site", stress.site},
      {"QT_QPA_PLATFORM=offscreen",
       "FENLOWE_STRESS_CLOSE_AFTER_MS=" + std::to_string(stress.close_after_milliseconds),
       std::string("FENLOWE_STRESS_RESOLVE=") + (stress.resolve ? "1" : "0"),
       "FENLOWE_STRESS_CA_FILE=" + certificates});
  outcome.ended = program.ended_within(30s);
  outcome.ended_at = steady_nanoseconds();
  outcome.exited_with_zero = program.exited_with(0);
  outcome.how_it_ended = program.how_it_ended();
  outcome.output = program.output();
  long long closed = -1;
  int rows = 0;
  char status[256] = "";
  const std::size_t closing = outcome.output.find("closing ");
  if (closing != std::string::npos &&
      std::sscanf(outcome.output.c_str() + closing, "closing %lld rows=%d status=%255[^\n]",
                  &closed, &rows, status) >= 2) {
    outcome.closed = closed;
    outcome.rows = rows;
    outcome.status = status;
  }
  return outcome;
}

Moment moment_of(const StressOutcome& outcome, bool resolve, const StressSite& site) {
  if (outcome.closed < 0) return Moment::unknown;
  if (resolve) {
    const bool resolving = outcome.status.rfind("开始解析", 0) == 0;
    return resolving ? Moment::during_resolution : Moment::unknown;
  }
  if (outcome.status == "双击表项 立即解析磁力链接") return Moment::after_search;
  if (outcome.status == "获取完毕") return Moment::during_search;
  // The search says it runs from its start; whether its request had reached the site tells
  // before from during.
  const bool searching = outcome.status.empty() || outcome.status.starts_with("正在搜索");
  if (!searching || outcome.rows > 0) return Moment::unknown;
  return site.asked_for("/s/", outcome.started, outcome.closed) ? Moment::during_search
                                                                : Moment::before_search;
}

TEST(ProgramStress, EndsAtOnceWheneverItIsClosed) {
  const TlsFiles tls = write_tls_files();
  ASSERT_FALSE(tls.certificate.empty());
  const StressSite plain;
  const StressSite secure(tls.certificate, tls.key);
  ASSERT_TRUE(plain.is_valid());
  ASSERT_TRUE(secure.is_valid());

  std::map<std::string, std::map<Moment, int>> moments;
  for (const StressSite* site : {&plain, &secure}) {
    std::vector<StressRun> plan;
    // Spread from the window's first moment to well after its first page is listed, closest where
    // the search starts.
    for (int milliseconds = 0; milliseconds < 600; milliseconds += milliseconds < 100 ? 2 : 20) {
      plan.push_back({site->address(), false, milliseconds});
    }
    for (int milliseconds = 0; milliseconds < 100; milliseconds += 4) {
      plan.push_back({site->address(), true, milliseconds});
    }
    for (const StressRun& stress : plan) {
      const StressOutcome outcome = run_program(stress, tls.certificate);
      const std::string what = stress.site + (stress.resolve ? " resolving, " : ", ") +
                               "closed after " + std::to_string(stress.close_after_milliseconds) +
                               " ms";
      ASSERT_TRUE(outcome.ended) << what << ": " << outcome.how_it_ended << "\n" << outcome.output;
      ASSERT_GE(outcome.closed, 0) << what << " never closed its window\n" << outcome.output;
      EXPECT_TRUE(outcome.exited_with_zero) << what << ": " << outcome.how_it_ended << "\n"
                                            << outcome.output;
      EXPECT_EQ(outcome.output.find("Sanitizer"), std::string::npos) << what << "\n"
                                                                     << outcome.output;
      EXPECT_EQ(outcome.output.find("runtime error"), std::string::npos) << what << "\n"
                                                                         << outcome.output;
      EXPECT_LT(std::chrono::nanoseconds(outcome.ended_at - outcome.closed), 2s) << what;
      ++moments[site->address()][moment_of(outcome, stress.resolve, *site)];
    }
  }

  // The runs must really have caught the program at each moment, on each site.
  for (const auto& [site, seen] : moments) {
    std::string caught;
    for (const auto& [moment, count] : seen) {
      caught += std::string(" ") + name_of(moment) + ": " + std::to_string(count) + ";";
    }
    std::printf("%s caught%s\n", site.c_str(), caught.c_str());
    for (Moment moment : {Moment::before_search, Moment::during_search, Moment::after_search,
                          Moment::during_resolution}) {
      const auto found = seen.find(moment);
      EXPECT_GE(found == seen.end() ? 0 : found->second, 5)
          << site << " " << name_of(moment) << "; caught" << caught;
    }
  }
  std::remove(tls.certificate.c_str());
  std::remove(tls.key.c_str());
  rmdir(tls.directory.c_str());
}

}  // namespace
