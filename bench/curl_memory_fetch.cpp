// The floor for a fetch that keeps the body in memory: one libcurl easy transfer whose write
// callback appends to a string reserved from the announced length, nothing else.
//
//   curl_memory_fetch URL SIZE      fails unless exactly SIZE bytes came

#include <curl/curl.h>

#include <cstdio>
#include <string>

namespace {

std::size_t keep(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: curl_memory_fetch URL SIZE\n");
    return 2;
  }
  const std::size_t expected = std::stoul(argv[2]);
  if (curl_global_init(CURL_GLOBAL_ALL) != CURLE_OK) return 1;
  CURL* transfer = curl_easy_init();
  if (transfer == nullptr) return 1;
  std::string body;
  body.reserve(expected);
  curl_easy_setopt(transfer, CURLOPT_URL, argv[1]);
  curl_easy_setopt(transfer, CURLOPT_WRITEFUNCTION, keep);
  curl_easy_setopt(transfer, CURLOPT_WRITEDATA, &body);
  const CURLcode result = curl_easy_perform(transfer);
  curl_easy_cleanup(transfer);
  curl_global_cleanup();
  return result == CURLE_OK && body.size() == expected ? 0 : 1;
}
