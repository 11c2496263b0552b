// Speed and memory of fetch_text on a large page, next to a libcurl program that keeps the body
// in memory (curl_memory_fetch) and the curl command line tool writing to /dev/null, fetching the
// same address in the same run.
//
//   http_bench [rounds [json [fetches]]]
//                                   serves 0, 8 and 32 MiB bodies on loopback and measures
//                                   (and writes every fetch's figures to the file json); fails
//                                   when any fetch failed, after writing the figures
//   http_bench --fetch URL SIZE     one fetch_text of URL, failing unless SIZE bytes came
//                                   (what the measuring run starts)
//
// Each fetch runs in a child process of its own, so that its wall time and its peak resident
// memory (getrusage of the child) are measured alike for both programs.
//
// In each round every program fetches each body `fetches` times (default 5), the programs taking
// turns fetch by fetch. One fetch of 32 MiB lasts a few tens of milliseconds, so on a shared
// machine a burst of other work, or fresh memory that is slow to come by, can double it. A round's
// figure for a program is then the median of its fetches in that round (the report forms it), and
// every single fetch is kept in the figures all the same.

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/support/loopback_http_server.h"
#include "web/http_request.h"

extern char** environ;

namespace {

constexpr std::size_t mebibyte = std::size_t{1024} * 1024;

struct ChildRun {
  double seconds = 0;
  double processor_seconds = 0;  // user and system time, steadier than wall time on a busy machine
  double peak_mebibytes = 0;
  bool succeeded = false;
};

double seconds_of(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

ChildRun run_child(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  ChildRun run;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return run;
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.processor_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  run.peak_mebibytes = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss counts KiB
  run.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string body_of_size(std::size_t size) {
  std::string body(size, ' ');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}

int fetch_once(const char* address, std::size_t expected_size) {
  Text page = fetch_text(address);
  return page.size() == expected_size ? 0 : 1;
}

// Serves /body/SIZE for each size until `stop` closes, after writing its port to `port_out`.
void serve(const std::vector<std::size_t>& sizes, int port_out, int stop) {
  std::map<std::string, std::string> responses;
  for (std::size_t size : sizes) {
    responses["/body/" + std::to_string(size)] = http_response(200, {}, body_of_size(size));
  }
  const std::string not_found = http_response(404);
  LoopbackHttpServer server([&](const RecordedRequest& request, ServerConnection& connection) {
    std::string line = request.request_line();
    std::string path = line.substr(4, line.find(' ', 4) - 4);
    auto found = responses.find(path);
    // Both sides name stored responses: a large one goes out without a copy.
    connection.send(found != responses.end() ? found->second : not_found);
  });
  int port = server.port();
  if (write(port_out, &port, sizeof port) != sizeof port) return;
  char ignored;
  while (read(stop, &ignored, 1) > 0) {
  }
}

// One program that fetches an address: its name in the figures and its command line.
struct Fetcher {
  const char* name;
  std::vector<std::string> (*command)(const std::string& address, std::size_t size);
};

const Fetcher fetchers[] = {
    {"fetch_text",
     [](const std::string& address, std::size_t size) -> std::vector<std::string> {
       return {"/proc/self/exe", "--fetch", address, std::to_string(size)};
     }},
    {"libcurl",
     [](const std::string& address, std::size_t size) -> std::vector<std::string> {
       return {FENLOWE_CURL_MEMORY_FETCH, address, std::to_string(size)};
     }},
    {"curl_to_null",
     [](const std::string& address, std::size_t) -> std::vector<std::string> {
       return {"curl", "-s", "-f", "-o", "/dev/null", address};
     }},
};
constexpr std::size_t fetcher_count = std::size(fetchers);

// Every fetch's figures for one program and one body size, round by round; a failed fetch counts
// and adds no figure.
struct Samples {
  std::vector<std::vector<double>> seconds;
  std::vector<std::vector<double>> processor_seconds;
  std::vector<std::vector<double>> peak_mebibytes;
  int failures = 0;
};

void write_json_list(FILE* out, const std::vector<double>& values) {
  std::fputc('[', out);
  for (std::size_t i = 0; i < values.size(); ++i)
    std::fprintf(out, "%s%.6f", i ? ", " : "", values[i]);
  std::fputc(']', out);
}

// One list a round.
void write_json_rounds(FILE* out, const std::vector<std::vector<double>>& rounds) {
  std::fputc('[', out);
  for (std::size_t i = 0; i < rounds.size(); ++i) {
    if (i) std::fputs(", ", out);
    write_json_list(out, rounds[i]);
  }
  std::fputc(']', out);
}

std::vector<double> every_fetch(const std::vector<std::vector<double>>& rounds) {
  std::vector<double> all;
  for (const std::vector<double>& round : rounds) all.insert(all.end(), round.begin(), round.end());
  return all;
}

// Every fetch's figure, round by round, rather than the medians alone, so that a report can show
// the spread and pair the programs round by round.
void write_json(const char* path, const std::vector<std::size_t>& sizes, int fetches,
                std::map<std::size_t, std::array<Samples, fetcher_count>>& samples) {
  FILE* out = std::fopen(path, "w");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return;
  }
  std::fputs("{\"sizes\": [", out);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    std::fprintf(out, "%s\n  {\"body_mib\": %zu, \"fetches_per_round\": %d", i ? "," : "",
                 sizes[i] / mebibyte, fetches);
    for (std::size_t f = 0; f < fetcher_count; ++f) {
      const Samples& figures = samples[sizes[i]][f];
      std::fprintf(out, ", \"%s_seconds\": ", fetchers[f].name);
      write_json_rounds(out, figures.seconds);
      std::fprintf(out, ", \"%s_cpu_seconds\": ", fetchers[f].name);
      write_json_rounds(out, figures.processor_seconds);
      std::fprintf(out, ", \"%s_peak_mib\": ", fetchers[f].name);
      write_json_rounds(out, figures.peak_mebibytes);
      std::fprintf(out, ", \"%s_failures\": %d", fetchers[f].name, figures.failures);
    }
    std::fputc('}', out);
  }
  std::fputs("\n]}\n", out);
  std::fclose(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--fetch") {
    return fetch_once(argv[2], std::stoul(argv[3]));
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const int fetches = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const std::vector<std::size_t> sizes = {0, 8 * mebibyte, 32 * mebibyte};

  // The server runs in a process of its own: a child started by posix_spawn inherits the peak
  // memory of its parent, which must therefore stay small.
  int port_pipe[2];
  int stop_pipe[2];
  if (pipe(port_pipe) != 0 || pipe(stop_pipe) != 0) return 1;
  pid_t server_process = fork();
  if (server_process == 0) {
    close(port_pipe[0]);
    close(stop_pipe[1]);
    serve(sizes, port_pipe[1], stop_pipe[0]);
    _exit(0);
  }
  close(port_pipe[1]);
  close(stop_pipe[0]);
  int port = 0;
  if (read(port_pipe[0], &port, sizeof port) != sizeof port) return 1;
  const std::string base_address = "http://127.0.0.1:" + std::to_string(port);

  std::map<std::size_t, std::array<Samples, fetcher_count>> samples;
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t size : sizes) {
      const std::string address = base_address + "/body/" + std::to_string(size);
      for (Samples& figures : samples[size]) {
        figures.seconds.emplace_back();
        figures.processor_seconds.emplace_back();
        figures.peak_mebibytes.emplace_back();
      }
      for (int fetch = 0; fetch < fetches; ++fetch) {
        // Rotate which program goes first, so that none always meets a warm cache.
        for (std::size_t turn = 0; turn < fetcher_count; ++turn) {
          const std::size_t f = (turn + static_cast<std::size_t>(round + fetch)) % fetcher_count;
          const ChildRun run = run_child(fetchers[f].command(address, size));
          Samples& figures = samples[size][f];
          if (!run.succeeded) {
            std::fprintf(stderr, "%s of %s failed\n", fetchers[f].name, address.c_str());
            ++figures.failures;
            continue;
          }
          figures.seconds.back().push_back(run.seconds);
          figures.processor_seconds.back().push_back(run.processor_seconds);
          figures.peak_mebibytes.back().push_back(run.peak_mebibytes);
        }
      }
    }
  }

  close(stop_pipe[1]);
  waitpid(server_process, nullptr, 0);

  std::printf(
      "%d rounds of %d fetches, medians of every fetch in ms (peak MiB); each fetch in a child "
      "process of its own\n",
      rounds, fetches);
  std::printf("%10s", "body MiB");
  for (const Fetcher& fetcher : fetchers) std::printf(" %22s", fetcher.name);
  std::printf("\n");
  for (std::size_t size : sizes) {
    std::printf("%10zu", size / mebibyte);
    for (const Samples& figures : samples[size]) {
      const std::vector<double> seconds = every_fetch(figures.seconds);
      if (seconds.empty()) {
        std::printf(" %22s", "failed");
        continue;
      }
      std::printf(" %13.1f (%6.1f)", median(seconds) * 1000,
                  median(every_fetch(figures.peak_mebibytes)));
    }
    std::printf("\n");
  }
  if (argc > 2) write_json(argv[2], sizes, fetches, samples);
  int failures = 0;
  for (auto& [size, figures] : samples) {
    for (const Samples& program : figures) failures += program.failures;
  }
  return failures == 0 ? 0 : 1;
}
