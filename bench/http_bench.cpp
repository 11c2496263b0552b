// Speed and memory of fetch_text on a large page, next to two programs fetching the same address
// in the same run: a plain libcurl program that keeps the body in memory, as fetch_text must, and
// the curl command line tool writing it to /dev/null.
//
//   http_bench [rounds [json]]      serves 0, 8 and 32 MiB bodies on loopback and measures
//                                   (and writes every round's figures to the file json)
//   http_bench --fetch URL SIZE     one fetch_text of URL, failing unless SIZE bytes came
//   http_bench --libcurl URL SIZE   the same through libcurl alone, the body kept in memory
//                                   (what the measuring run starts)
//
// Each fetch runs in a child process of its own, so that its wall time, its processor time and
// its peak resident memory (getrusage of the child) are measured alike for every program.

#include <curl/curl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

constexpr std::size_t mebibyte = 1024 * 1024;

struct ChildRun {
  double seconds = 0;
  double cpu_seconds = 0;
  double peak_mebibytes = 0;
  bool succeeded = false;
};

ChildRun run_child(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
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
  auto seconds_of = [](timeval time) { return double(time.tv_sec) + time.tv_usec / 1e6; };
  run.cpu_seconds = seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime);
  run.peak_mebibytes = usage.ru_maxrss / 1024.0;  // ru_maxrss counts KiB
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

struct InMemory {
  CURL* easy = nullptr;
  std::string body;
};

// Takes room for the declared length first, as a program that knows it would, so that the body
// is not copied as it grows.
std::size_t keep_in_memory(char* data, std::size_t size, std::size_t count, void* user) {
  auto& in_memory = *static_cast<InMemory*>(user);
  if (in_memory.body.empty()) {
    curl_off_t declared = -1;
    curl_easy_getinfo(in_memory.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (declared > 0) in_memory.body.reserve(static_cast<std::size_t>(declared));
  }
  in_memory.body.append(data, size * count);
  return size * count;
}

int libcurl_once(const char* address, std::size_t expected_size) {
  InMemory in_memory;
  CURL* easy = in_memory.easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_URL, address);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, keep_in_memory);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &in_memory);
  CURLcode result = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  return result == CURLE_OK && in_memory.body.size() == expected_size ? 0 : 1;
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

// One program's figures, each size's rounds apart.
struct Samples {
  std::map<std::size_t, std::vector<double>> seconds, cpu_seconds, peak_mebibytes;

  void add(std::size_t size, const ChildRun& run) {
    seconds[size].push_back(run.seconds);
    cpu_seconds[size].push_back(run.cpu_seconds);
    peak_mebibytes[size].push_back(run.peak_mebibytes);
  }
};

struct Program {
  const char* name;  // as the report's keys spell it
  std::vector<std::string> (*arguments)(const std::string& address, std::size_t size);
  Samples samples;
};

void write_json_list(FILE* out, const std::vector<double>& values) {
  std::fputc('[', out);
  for (std::size_t i = 0; i < values.size(); ++i)
    std::fprintf(out, "%s%.6f", i ? ", " : "", values[i]);
  std::fputc(']', out);
}

// Every round's figure rather than the medians alone, so that a report can show the spread.
void write_json(const char* path, const std::vector<std::size_t>& sizes,
                std::vector<Program>& programs) {
  FILE* out = std::fopen(path, "w");
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path);
    return;
  }
  std::fputs("{\"sizes\": [", out);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const std::size_t size = sizes[i];
    std::fprintf(out, "%s\n  {\"body_mib\": %zu", i ? "," : "", size / mebibyte);
    for (Program& program : programs) {
      std::fprintf(out, ", \"%s_seconds\": ", program.name);
      write_json_list(out, program.samples.seconds[size]);
      std::fprintf(out, ", \"%s_cpu_seconds\": ", program.name);
      write_json_list(out, program.samples.cpu_seconds[size]);
      std::fprintf(out, ", \"%s_peak_mib\": ", program.name);
      write_json_list(out, program.samples.peak_mebibytes[size]);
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
  if (argc == 4 && std::string(argv[1]) == "--libcurl") {
    return libcurl_once(argv[2], std::stoul(argv[3]));
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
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

  std::vector<Program> programs = {
      {"fetch_text",
       [](const std::string& address, std::size_t size) -> std::vector<std::string> {
         return {"/proc/self/exe", "--fetch", address, std::to_string(size)};
       },
       {}},
      {"libcurl_memory",
       [](const std::string& address, std::size_t size) -> std::vector<std::string> {
         return {"/proc/self/exe", "--libcurl", address, std::to_string(size)};
       },
       {}},
      {"curl",
       [](const std::string& address, std::size_t) -> std::vector<std::string> {
         return {"curl", "-s", "-o", "/dev/null", address};
       },
       {}},
  };
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t size : sizes) {
      const std::string address = base_address + "/body/" + std::to_string(size);
      // Rotate which program goes first, so that none always meets a warm cache.
      for (std::size_t turn = 0; turn < programs.size(); ++turn) {
        Program& program = programs[(turn + round) % programs.size()];
        ChildRun run = run_child(program.arguments(address, size));
        if (!run.succeeded) {
          std::fprintf(stderr, "%s of %s failed\n", program.name, address.c_str());
          return 1;
        }
        program.samples.add(size, run);
      }
    }
  }

  close(stop_pipe[1]);
  waitpid(server_process, nullptr, 0);

  Samples& ours = programs[0].samples;
  Samples& in_memory = programs[1].samples;
  Samples& tool = programs[2].samples;
  std::printf("%d rounds, medians; each fetch in a child process of its own\n", rounds);
  std::printf("%8s %22s %22s %22s %14s %14s\n", "body MiB", "fetch_text ms wall/cpu",
              "libcurl mem ms wall/cpu", "curl tool ms wall/cpu", "/libcurl wall", "/curl wall");
  for (std::size_t size : sizes) {
    double wall = median(ours.seconds[size]);
    std::printf("%8zu %11.1f/%-10.1f %11.1f/%-10.1f %11.1f/%-10.1f %14.2f %14.2f\n",
                size / mebibyte, wall * 1000, median(ours.cpu_seconds[size]) * 1000,
                median(in_memory.seconds[size]) * 1000, median(in_memory.cpu_seconds[size]) * 1000,
                median(tool.seconds[size]) * 1000, median(tool.cpu_seconds[size]) * 1000,
                wall / median(in_memory.seconds[size]), wall / median(tool.seconds[size]));
  }
  std::printf("%8s %14s %14s %14s\n", "body MiB", "fetch_text MiB", "libcurl MiB", "curl MiB");
  for (std::size_t size : sizes) {
    std::printf("%8zu %14.1f %14.1f %14.1f\n", size / mebibyte, median(ours.peak_mebibytes[size]),
                median(in_memory.peak_mebibytes[size]), median(tool.peak_mebibytes[size]));
  }
  double base = median(ours.peak_mebibytes[0]);
  double peak8 = median(ours.peak_mebibytes[8 * mebibyte]);
  double peak32 = median(ours.peak_mebibytes[32 * mebibyte]);
  std::printf("fetch_text peak / body at 32 MiB: %.2f (above the empty fetch: %.2f)\n", peak32 / 32,
              (peak32 - base) / 32);
  std::printf("memory per body MiB: %.2f at 8 MiB, %.2f at 32 MiB (above the empty fetch)\n",
              (peak8 - base) / 8, (peak32 - base) / 32);
  if (argc > 2) write_json(argv[2], sizes, programs);
  return 0;
}
