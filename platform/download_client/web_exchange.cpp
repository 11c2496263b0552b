/*
 * Carries out the POST exchanges with libcurl. A session owns one easy handle, set up once with
 * the client's time limits, no proxy and no redirects. Each post sets the URL, headers, body and
 * authentication on that handle, performs the request and gathers the answer through two
 * callbacks. Because the handle is reused, later requests in a call can use the same connection
 * and the cookies already received. Transfer errors are sorted into cannot-connect, timed-out and
 * other; the helpers then turn an answer into the caller's outcome or message.
 */
#include "platform/download_client/web_exchange.h"

#include <string_view>

#include "platform/http_service/transfer.h"
#include "platform/http_service/wire_text.h"

namespace {

// A web interface's answer to adding a link is a few lines; more than this is not one.
constexpr std::size_t max_answer_bytes = std::size_t{1024} * 1024;

// Called once per header line, CRLF included, so the block holds lines in the form header_value
// reads.
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto& answer = *static_cast<WebAnswer*>(user);
  std::string_view line(data, size * count);
  // A 100 Continue or a 401 challenge comes before the final answer: keep the last one only.
  if (line.starts_with("HTTP/")) answer.header_block.clear();
  answer.header_block.append(line);
  return size * count;
}

size_t on_body_bytes(char* data, size_t size, size_t count, void* user) {
  auto& answer = *static_cast<WebAnswer*>(user);
  // Returning fewer bytes than given makes libcurl abort with a write error, which post reports as
  // an other failure; a 2 MiB body stops once it passes 1 MiB.
  if (answer.body.size() + size * count > max_answer_bytes) return 0;  // ends the transfer
  answer.body.append(data, size * count);
  return size * count;
}

}  // namespace

WebSession::WebSession(const ClientSettings& client) {
  // Without libcurl the handle stays null, and post answers every request with an other failure.
  if (!libcurl_ready()) return;
  easy = curl_easy_init();
  if (easy == nullptr) return;
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // An empty proxy string overrides any proxy named in the environment.
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // cookies kept in memory for this session
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(client.connect_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(client.request_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body_bytes);
}

WebSession::~WebSession() {
  if (easy != nullptr) curl_easy_cleanup(easy);
}

WebAnswer post(WebSession& session, const WebRequest& request) {
  WebAnswer answer;
  if (session.easy == nullptr) {
    answer.failure = WebFailure::other;
    answer.failure_description = "the HTTP library could not be set up";
    return answer;
  }
  CURL* easy = session.easy;
  curl_slist* header_lines = nullptr;
  for (const std::string& line : request.header_lines) {
    header_lines = curl_slist_append(header_lines, line.c_str());
  }
  // libcurl would otherwise announce a body with "Expect: 100-continue" and wait for the go.
  header_lines = curl_slist_append(header_lines, "Expect:");
  // Each option is set again on every call because the handle keeps the previous request's values.
  // The user and password are cleared when unused so an earlier request's credentials are not
  // sent.
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, header_lines);
  // POSTFIELDS keeps only the pointer, so the request's body must outlive the perform below.
  curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
  curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
  if (request.user.empty()) {
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_NONE);
    curl_easy_setopt(easy, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(easy, CURLOPT_PASSWORD, nullptr);
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
    curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &answer);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);

  CURLcode result = curl_easy_perform(easy);
  // The header list is detached before it is freed, so the handle never points into freed memory.
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  curl_slist_free_all(header_lines);
  switch (result) {
    case CURLE_OK: {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      answer.status = static_cast<int>(status);
      break;
    }
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
      answer.failure = WebFailure::cannot_connect;
      break;
    case CURLE_OPERATION_TIMEDOUT:
      answer.failure = WebFailure::timed_out;
      break;
    default:
      answer.failure = WebFailure::other;
      answer.failure_description = curl_easy_strerror(result);
      break;
  }
  return answer;
}

std::string header_value(const WebAnswer& answer, const std::string& name) {
  const std::string_view block = answer.header_block;
  return std::string(header_value(block, name).value_or(""));
}

std::string status_message(const WebAnswer& answer) {
  return "HTTP status " + std::to_string(answer.status);
}

ClientAnswer failure_answer(const WebAnswer& answer) {
  switch (answer.failure) {
    case WebFailure::cannot_connect:
      return {ClientOutcome::not_running, ""};
    case WebFailure::timed_out:
      return {ClientOutcome::timed_out, ""};
    case WebFailure::none:
    case WebFailure::other:
      break;
  }
  // A failure of none also lands here and gives an error answer with an empty description.
  return {ClientOutcome::error_answer, answer.failure_description};
}

std::string one_line(std::string_view text) {
  constexpr std::size_t longest = 200;
  std::string line;
  for (char c : wire_trimmed(text)) {
    auto byte = static_cast<unsigned char>(c);
    // Cut before a character, never inside one.
    if (line.size() >= longest && (byte & 0xC0) != 0x80) break;
    // CR, LF, tab and other control bytes become spaces, so a body of several lines reads as one.
    line += byte < 0x20 || byte == 0x7f ? ' ' : c;
  }
  return std::string(wire_trimmed(line));
}
