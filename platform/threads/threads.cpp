#include "platform/threads/threads.h"

#include <system_error>
#include <thread>
#include <utility>

void start_detached_thread(std::function<void()> routine) {
  try {
    std::thread(std::move(routine)).detach();
  } catch (const std::system_error&) {
  }
}
