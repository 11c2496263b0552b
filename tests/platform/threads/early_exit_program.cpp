// A program that ends while a worker thread opens its first HTTP service, as the tool does when
// its window closes at once: the first search starts on a worker as the window opens.

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/http_service/http_client.h"

namespace {

std::atomic<bool> worker_started{false};

}  // namespace

// The one argument: how many microseconds the program lives on once the worker has started.
int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::chrono::microseconds life_after_start(std::stoi(argv[1]));
  std::thread([] {
    worker_started = true;
    HINTERNET service = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
    InternetCloseHandle(service);
  }).detach();
  while (!worker_started) std::this_thread::yield();
  std::this_thread::sleep_for(life_after_start);
  return 0;
}
