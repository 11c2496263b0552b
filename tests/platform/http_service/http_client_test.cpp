/*
 * Drives the service's handle calls against a loopback HTTP server that records each request it
 * receives. The tests cover escaping of the request target, reads that hand out no more than asked
 * yet give the whole body in order, and the header query's two-step sizing. They also check that
 * opening options reach the request headers and that handles the service cannot serve are refused.
 * Requests all follow one order: open the service, connect, open the request, send, read until a
 * read fails or brings zero bytes, then close the request, connection and service.
 */
#include "platform/http_service/http_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/loopback_http_server.h"

namespace {

// One GET of `object_name` on the server through the service's calls, reading `read_sizes` in
// turn; answers the body and, through `sizes`, the count of every read.
std::string fetch_object(const LoopbackHttpServer& server, const char* object_name,
                         std::vector<std::uint32_t>* sizes = nullptr,
                         const std::vector<std::uint32_t>& read_sizes = {1024}) {
  HINTERNET service = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection = InternetConnectA(service, "127.0.0.1", server.port(), nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestA(connection, "GET", object_name, "HTTP/1.1", nullptr, nullptr,
                                       INTERNET_FLAG_RELOAD, 0);
  EXPECT_NE(request, nullptr);
  HttpSendRequestA(request, "", 0, nullptr, 0);
  std::string body;
  // The buffer is sized to the largest read size, so whatever size comes up in a turn fits.
  std::vector<char> buffer(*std::max_element(read_sizes.begin(), read_sizes.end()));
  std::uint32_t count = 0;
  for (std::size_t turn = 0;; ++turn) {
    // The read sizes repeat in turn; for example, with {1, 7} the turns ask for 1, 7, 1, 7 and so
    // on until the body ends.
    std::uint32_t read_size = read_sizes[turn % read_sizes.size()];
    // A failed read or a zero count ends the loop; zero bytes marks the end of the body.
    if (!InternetReadFile(request, buffer.data(), read_size, &count) || count == 0) break;
    EXPECT_LE(count, read_size);
    body.append(buffer.data(), count);
    if (sizes != nullptr) sizes->push_back(count);
  }
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(service);
  return body;
}

TEST(HttpClient, EscapesWhatARequestTargetMustNotHoldRaw) {
  struct Case {
    const char* object_name;
    const char* request_line;
  };
  // Spaces, bytes above 0x7F, control characters, "#", quotes and angle brackets are escaped,
  // while valid escapes and the reserved characters stay as written. A "%" not followed by two hex
  // digits becomes %25: in "/50%off%2", "of" is not hex and "%2" has only one digit, so each "%"
  // turns into %25. An empty name is sent as "/".
  const Case cases[] = {
      {"/a b/c", "GET /a%20b/c HTTP/1.1"},
      {"/ok%20already?q=1&r=a/b", "GET /ok%20already?q=1&r=a/b HTTP/1.1"},
      {"/\xD6\xD0\xCE\xC4", "GET /%D6%D0%CE%C4 HTTP/1.1"},
      {"/tab\there\x7f", "GET /tab%09here%7F HTTP/1.1"},
      {"/50%off%2", "GET /50%25off%252 HTTP/1.1"},
      {"/x#frag\"<>", "GET /x%23frag%22%3C%3E HTTP/1.1"},
      {"/keep:@!$&'()*+,;=~-._", "GET /keep:@!$&'()*+,;=~-._ HTTP/1.1"},
      {"", "GET / HTTP/1.1"},
  };
  LoopbackHttpServer server;
  // Each fetch makes exactly one request, which the server records in order, so requests[i] pairs
  // with cases[i].
  for (const Case& test : cases) fetch_object(server, test.object_name);
  std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(requests[i].request_line(), cases[i].request_line) << cases[i].object_name;
  }
}

TEST(HttpClient, ReadsHandOutNoMoreThanAskedAndTheWholeBody) {
  std::string body(100'000, 'x');
  // A letter on every seventh byte makes chunks that were dropped, doubled or reordered change the
  // body.
  for (std::size_t i = 0; i < body.size(); i += 7) body[i] = static_cast<char>('a' + i % 26);
  LoopbackHttpServer server(answer_with(http_response(200, {}, body)));
  std::vector<std::uint32_t> sizes;
  EXPECT_EQ(fetch_object(server, "/", &sizes, {1024}), body);
  for (std::uint32_t size : sizes) EXPECT_LE(size, 1024u);
}

// Reads of very different sizes, some far larger than what one receive brings and some so small
// that the transfer has to hold the server back, still give every byte once and in order.
TEST(HttpClient, ReadsOfMixedSizesGiveTheBodyInOrder) {
  std::string body(1'000'000, ' ');
  for (std::size_t i = 0; i < body.size(); ++i)
    body[i] = static_cast<char>('a' + (i * 7 + i / 26) % 26);
  LoopbackHttpServer server(answer_with(http_response(200, {}, body)));
  std::vector<std::uint32_t> sizes;
  EXPECT_EQ(fetch_object(server, "/", &sizes, {1, 200'000, 7, 65'536, 1, 3, 500'000}), body);
  // A read larger than 1024 bytes shows that large read sizes are honoured rather than capped at a
  // small chunk.
  EXPECT_GT(*std::max_element(sizes.begin(), sizes.end()), 1024u);
}

TEST(HttpClient, HeaderQueryAsksForALargerBufferWhenTheBlockDoesNotFit) {
  LoopbackHttpServer server(answer_with(http_response(200, {"X-Long: " + std::string(6000, 'v')})));
  HINTERNET service = InternetOpenA("agent", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection = InternetConnectA(service, "127.0.0.1", server.port(), nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestA(connection, "GET", "/", nullptr, nullptr, nullptr, 0, 0);
  HttpSendRequestA(request, nullptr, 0, nullptr, 0);

  std::string small(5000, ' ');
  std::uint32_t length = 5000;
  // The header block is over 6000 bytes, so a 5000-byte buffer is too small and the query fails.
  EXPECT_FALSE(
      HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, small.data(), &length, nullptr));
  // A query that fails leaves the buffer as it was.
  EXPECT_EQ(small, std::string(5000, ' '));
  std::string expected =
      "HTTP/1.1 200 Answer\r\nX-Long: " + std::string(6000, 'v') + "\r\nContent-Length: 0\r\n";
  // On failure, length is set to the size needed, counting a terminating zero.
  EXPECT_EQ(length, expected.size() + 1);

  // The second query, given exactly that length, succeeds.
  std::string fitting(length, ' ');
  EXPECT_TRUE(
      HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, fitting.data(), &length, nullptr));
  EXPECT_EQ(fitting.c_str(), expected);
  // After success, length counts the text without its terminating zero.
  EXPECT_EQ(length, expected.size());
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(service);
}

// One request with the given service and opening, read to its end.
void request_through(HINTERNET service, int port, const char* version, const char* referrer,
                     const char** accept_types) {
  // This function closes the service it is given, so callers can pass a freshly opened one inline.
  HINTERNET connection =
      InternetConnectA(service, "127.0.0.1", port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request =
      HttpOpenRequestA(connection, "GET", "/o", version, referrer, accept_types, 0, 0);
  // The headers are given with a length of -1, and X-Own: 1 arrives in all three recorded
  // requests.
  HttpSendRequestA(request, "X-Own: 1", -1, nullptr, 0);
  char buffer[1024];
  std::uint32_t count = 0;
  // The empty loop only drains the body so the request completes before the handles close.
  while (InternetReadFile(request, buffer, sizeof buffer, &count) && count > 0) {
  }
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(service);
}

TEST(HttpClient, OpeningOptionsReachTheWire) {
  LoopbackHttpServer server;
  const char* accept_types[] = {"text/html", "text/plain", nullptr};
  const std::string host = "Host: 127.0.0.1:" + std::to_string(server.port());

  // The agent is cut at its line break, so only "User-Agent: A" arrives and no extra header line
  // appears; the accept types are joined with ", ".
  request_through(InternetOpenA("A\r\nInjected: 1", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0),
                  server.port(), "HTTP/1.0", "http://r.example/", accept_types);
  // A proxy that names only another scheme, or is bypassed for the host, leaves it direct.
  request_through(InternetOpenA("B", INTERNET_OPEN_TYPE_PROXY, "https=127.0.0.1:9", "", 0),
                  server.port(), nullptr, nullptr, nullptr);
  // The bypass list names the server's own host, so the request goes direct and never reaches the
  // proxy.
  request_through(InternetOpenA("C", INTERNET_OPEN_TYPE_PROXY, "127.0.0.1:9", "127.0.0.1", 0),
                  server.port(), nullptr, nullptr, nullptr);

  std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].request_line(), "GET /o HTTP/1.0");
  EXPECT_EQ(requests[0].header_text(), host +
                                           "\r\nUser-Agent: A\r\nReferer: http://r.example/"
                                           "\r\nAccept: text/html, text/plain\r\nX-Own: 1");
  EXPECT_EQ(requests[1].header_text(), host + "\r\nUser-Agent: B\r\nX-Own: 1");
  EXPECT_EQ(requests[2].header_text(), host + "\r\nUser-Agent: C\r\nX-Own: 1");
}

TEST(HttpClient, RefusesHandlesItCannotServe) {
  // Access type 2 is not one the service accepts, so no handle is returned.
  EXPECT_EQ(InternetOpenA("a", 2, nullptr, nullptr, 0), nullptr);
  // A proxy access type with an empty proxy list, or with an entry such as "http=" that names no
  // proxy, is refused.
  EXPECT_EQ(InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "", "", 0), nullptr);
  EXPECT_EQ(InternetOpenA("a", INTERNET_OPEN_TYPE_PROXY, "http=", "", 0), nullptr);
  HINTERNET service = InternetOpenA("a", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  ASSERT_NE(service, nullptr);
  // An empty server name gives no connection.
  EXPECT_EQ(InternetConnectA(service, "", 80, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0),
            nullptr);
  // A service handle where a connection is expected is refused.
  EXPECT_EQ(HttpOpenRequestA(service, "GET", "/", nullptr, nullptr, nullptr, 0, 0), nullptr);
  // Closing a null handle fails, and closing a real one succeeds.
  EXPECT_FALSE(InternetCloseHandle(nullptr));
  EXPECT_TRUE(InternetCloseHandle(service));
}

}  // namespace
