/*
 * Asks the kernel, through madvise, to back a buffer with huge pages and to fault all its pages in
 * for writing before use.
 */
#include "platform/http_service/body_room.h"

#include <sys/mman.h>

#include <cstdint>

void prepare_body_room(void* data, std::size_t size) {
  constexpr std::uintptr_t huge_page = std::uintptr_t{2} * 1024 * 1024;
  constexpr std::uintptr_t page = 4096;
  auto* bytes = static_cast<char*>(data);
  auto start = reinterpret_cast<std::uintptr_t>(data);
  // Only whole 2 MiB pages inside the range get the huge-page hint: first rounds up, last rounds
  // down.
  std::uintptr_t first = (start + huge_page - 1) & ~(huge_page - 1);
  std::uintptr_t last = (start + size) & ~(huge_page - 1);
  if (last > first) madvise(bytes + (first - start), last - first, MADV_HUGEPAGE);
  std::uintptr_t page_start = start & ~(page - 1);
  std::uintptr_t page_end = (start + size + page - 1) & ~(page - 1);
  madvise(bytes - (start - page_start), page_end - page_start, MADV_POPULATE_WRITE);
}
