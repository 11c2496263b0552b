/*
 * Runs http_request, fetch_text and fetch_with_reason against loopback servers, plain and TLS,
 * that record every request they receive, then checks what reached the wire and what came back:
 * request line, headers, body, cookies, redirects, limits and failure reasons. The fixture saves
 * the transport limits in SetUp and puts them back in TearDown, so lower_limits and trust change
 * them for one test only. The helpers near the top build the exact header text expected on the
 * wire. FullListener supplies a port where a connection is never made, so the connect timeout can
 * be shown.
 */
#include "web/http_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "platform/http_service/http_client.h"
#include "tests/support/loopback_http_server.h"

namespace {

using namespace std::chrono_literals;

// The User-Agent sent when the caller's headers name none; the tests expect its line right after
// the Host line.
const Text default_agent = "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";

Bytes bytes_of(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

std::string text_of(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// The header text every request carries when the caller gives none, for `address`.
std::string default_header_text(const std::string& address) {
  // The tests compare header text exactly, so this order of the default lines is part of what they
  // check. The Referer is the address as the caller gave it, unescaped.
  return "Accept: */*\r\nReferer: " + address +
         "\r\nAccept-Language: zh-cn\r\nContent-Type: application/x-www-form-urlencoded";
}

// Each loopback server listens on a port of its own, so the expected Host line is built from it.
std::string host_line(const LoopbackHttpServer& server) {
  return "Host: 127.0.0.1:" + std::to_string(server.port());
}

// Counts overlapping matches, because each search resumes one byte past the last hit: "aa" in
// "aaaa" counts 3.
int count_of(const std::string& text, const std::string& part) {
  int count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Restores the transport's limits after each test that lowers them.
class HttpRequest : public ::testing::Test {
 protected:
  void SetUp() override { saved_ = http_transport_limits(); }
  void TearDown() override { set_http_transport_limits(saved_); }

  // Reads the current limits, lets the caller change some fields and writes them all back, so a
  // second call in the same test keeps the first call's changes. TearDown undoes them all.
  static void lower_limits(const std::function<void(HttpTransportLimits&)>& change) {
    HttpTransportLimits limits = http_transport_limits();
    change(limits);
    set_http_transport_limits(limits);
  }

  // Makes the client trust `identity` in place of the system's store.
  void trust(const TlsIdentity& identity) {
    // The process id in the name keeps test processes running at once from writing the same file.
    std::filesystem::path file = std::filesystem::path(::testing::TempDir()) /
                                 ("loopback-" + std::to_string(::getpid()) + ".pem");
    // The temporary stream is closed, and so flushed, at the end of this statement, before the
    // limits point at the file.
    std::ofstream(file) << identity.certificate_pem;
    lower_limits([&](HttpTransportLimits& limits) { limits.trusted_certificates_file = file; });
  }

 private:
  HttpTransportLimits saved_;
};

// Both servers give the same answer, so the loop makes the same checks over HTTP and HTTPS. The
// space in the query goes out as %20 while the percent escapes in the path are sent as given.
TEST_F(HttpRequest, FetchTextSendsExactlyTheDefaultRequestOverHttpAndHttps) {
  TlsIdentity identity = make_loopback_tls_identity();
  trust(identity);
  LoopbackHttpServer plain(answer_with(http_response(200, {}, "page")));
  LoopbackHttpServer secure(answer_with(http_response(200, {}, "page")), &identity);

  for (const LoopbackHttpServer* server : {&plain, &secure}) {
    const std::string address = server->base_address() + "/s/%E6%AF%92/1/?x=a b";
    EXPECT_EQ(fetch_text(address), "page") << address;

    std::vector<RecordedRequest> requests = server->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].request_line(), "GET /s/%E6%AF%92/1/?x=a%20b HTTP/1.1");
    EXPECT_EQ(requests[0].header_text(), host_line(*server) + "\r\nUser-Agent: " + default_agent +
                                             "\r\n" + default_header_text(address));
    EXPECT_EQ(requests[0].body, "");
  }
}

// Without a call to trust, the self-made certificate is checked against the system store and
// rejected, and the fetch gives "" before any request reaches the server.
TEST_F(HttpRequest, TlsChecksCertificatesAgainstTheSystemStore) {
  TlsIdentity identity = make_loopback_tls_identity();
  LoopbackHttpServer server(answer_with(http_response(200, {}, "secure page")), &identity);

  EXPECT_EQ(fetch_text(server.base_address() + "/"), "");
  EXPECT_TRUE(server.requests().empty());
}

// The address names no port, so the tunnel asks for 443. The proxy refuses with 403, so no tunnel
// opens and the body stays empty; the caller's headers still come back holding the defaults.
TEST_F(HttpRequest, HttpsGoesToPort443ThroughTheProxyItself) {
  LoopbackHttpServer proxy(answer_with(http_response(403)));
  Text headers;

  Bytes body = http_request("https://127.0.0.1/x", 0, "", nullptr, nullptr, &headers, nullptr,
                            false, nullptr, "127.0.0.1:" + std::to_string(proxy.port()));

  EXPECT_TRUE(body.empty());
  std::vector<RecordedRequest> requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request_line(), "CONNECT 127.0.0.1:443 HTTP/1.1");
  EXPECT_EQ(headers, default_header_text("https://127.0.0.1/x"));
}

// A request through a proxy names the whole address in its request line, while the Host line still
// names the target, which itself receives nothing.
TEST_F(HttpRequest, PlainRequestsReachTheProxyInAbsoluteForm) {
  LoopbackHttpServer target;
  LoopbackHttpServer proxy(answer_with(http_response(200, {}, "from proxy")));
  const std::string address = target.base_address() + "/p?q=1";

  Bytes body = http_request(address, 0, "", nullptr, nullptr, nullptr, nullptr, false, nullptr,
                            "127.0.0.1:" + std::to_string(proxy.port()));

  EXPECT_EQ(text_of(body), "from proxy");
  EXPECT_TRUE(target.requests().empty());
  std::vector<RecordedRequest> requests = proxy.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request_line(), "GET " + address + " HTTP/1.1");
  EXPECT_EQ(requests[0].header_text(), host_line(target) + "\r\nUser-Agent: " + default_agent +
                                           "\r\n" + default_header_text(address));
}

// Method numbers 3 and -1 both fall outside the table: the text given is not sent and no
// Content-Length goes out.
TEST_F(HttpRequest, MethodsOutsideTheTableSendGet) {
  LoopbackHttpServer server;
  for (int method : {3, -1}) {
    http_request(server.base_address() + "/", method, "ignored");
  }
  std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const RecordedRequest& request : requests) {
    EXPECT_EQ(request.request_line(), "GET / HTTP/1.1");
    EXPECT_EQ(request.body, "");
    EXPECT_EQ(count_of(request.head, "Content-Length"), 0);
  }
}

TEST_F(HttpRequest, UserAgentLineNamesTheAgentAndIsSentAmongTheHeaders) {
  LoopbackHttpServer server;
  const std::string address = server.base_address() + "/ua";
  Text headers = "User-Agent: Tester/3.1";

  http_request(address, 0, "", nullptr, nullptr, &headers);

  // The caller's User-Agent line stays first and the defaults follow it, so the server sees no
  // second User-Agent.
  EXPECT_EQ(headers, "User-Agent: Tester/3.1\r\n" + default_header_text(address));
  std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header_text(), host_line(server) + "\r\n" + headers);
}

// The header name is matched case-sensitively: "accept:" does not stop the default Accept line
// being added, while "Accept:" does. "ccept: " matches both spellings, so the first request counts
// just one Accept line.
TEST_F(HttpRequest, AcceptLinesAreAddedOnlyWhenTheExactNameIsMissing) {
  LoopbackHttpServer server;
  const std::string address = server.base_address() + "/accept";
  Text given = "Accept: text/html";
  Text lower_case = "accept: text/html";

  http_request(address, 0, "", nullptr, nullptr, &given);
  http_request(address, 0, "", nullptr, nullptr, &lower_case);

  std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(count_of(requests[0].head, "ccept: "), 1);
  EXPECT_EQ(count_of(requests[0].head, "Accept: text/html\r\n"), 1);
  EXPECT_EQ(count_of(requests[1].head, "\r\naccept: text/html\r\nAccept: */*\r\n"), 1);
}

TEST_F(HttpRequest, HeaderLinesWithAnEmptyValueReachTheWire) {
  LoopbackHttpServer server;
  const std::string address = server.base_address() + "/empty";
  const Text cases[] = {
      "X-Empty:",
      "X-Empty:\r\nX-After: 1",
      "Accept:",
      "X-Before: 1\r\nContent-Type:",
  };
  // The server keeps every request of the loop, so each case reads the last one. headers is
  // compared after the call, so whatever defaults the call added must also be on the wire, in the
  // same order.
  for (const Text& given : cases) {
    Text headers = given;
    http_request(address, 0, "", nullptr, nullptr, &headers);
    std::vector<RecordedRequest> requests = server.requests();
    ASSERT_FALSE(requests.empty()) << given;
    EXPECT_EQ(requests.back().header_text(),
              host_line(server) + "\r\nUser-Agent: " + default_agent + "\r\n" + headers)
        << given;
  }
}

// Method 1 sends POST. When post_bytes comes in empty it is filled with the text that was sent;
// when it holds bytes, those are sent in place of the text.
TEST_F(HttpRequest, PostAndHeadSendTheirBody) {
  LoopbackHttpServer server(answer_with(http_response(200, {}, "done")));
  const std::string address = server.base_address() + "/form";

  Bytes post_bytes;
  Bytes answer =
      http_request(address, 1, "k=v&x=y", nullptr, nullptr, nullptr, nullptr, false, &post_bytes);
  EXPECT_EQ(text_of(answer), "done");
  EXPECT_EQ(post_bytes, bytes_of("k=v&x=y"));

  // The length 9 is given explicitly so the NUL inside stays part of the body.
  Bytes both = bytes_of(std::string("raw\0bytes", 9));
  http_request(address, 1, "ignored text", nullptr, nullptr, nullptr, nullptr, false, &both);
  EXPECT_EQ(both, bytes_of(std::string("raw\0bytes", 9)));

  // A POST without text still declares Content-Length: 0.
  http_request(address, 1);
  // A large body goes out at once, without waiting for a 100 Continue.
  const std::string large(3 * 1024 * 1024, 'L');
  http_request(address, 1, large);

  std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].request_line(), "POST /form HTTP/1.1");
  EXPECT_EQ(requests[0].body, "k=v&x=y");
  EXPECT_EQ(count_of(requests[0].head, "\r\nContent-Length: 7\r\n"), 1);
  EXPECT_EQ(requests[1].body, std::string("raw\0bytes", 9));
  EXPECT_EQ(count_of(requests[2].head, "\r\nContent-Length: 0\r\n"), 1);
  EXPECT_EQ(requests[3].body, large);
  // No request asks for 100 Continue, and each carries exactly the one default Content-Type.
  for (const RecordedRequest& request : requests) {
    EXPECT_EQ(count_of(request.head, "Expect"), 0);
    EXPECT_EQ(count_of(request.head, "Content-Type"), 1);
  }
}

TEST_F(HttpRequest, HeadSendsItsBodyAndReadsNoneBack) {
  // The answer declares a length but, as a HEAD answer, carries no body.
  LoopbackHttpServer server(answer_with("HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\n"));
  // With a 5 s receive timeout, finishing under 4 s shows the client does not wait for the 50
  // bytes the answer declares.
  lower_limits([](HttpTransportLimits& limits) { limits.receive_timeout = 5s; });
  const std::string address = server.base_address() + "/head";
  Bytes post_bytes;
  Text response_headers;

  auto start = std::chrono::steady_clock::now();
  Bytes body = http_request(address, 2, "ping", nullptr, nullptr, nullptr, &response_headers, false,
                            &post_bytes);

  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  EXPECT_TRUE(body.empty());
  // The response headers come back without the blank line that ends them.
  EXPECT_EQ(response_headers, "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n");
  EXPECT_EQ(post_bytes, bytes_of("ping"));
  EXPECT_TRUE(http_request(address, 2).empty());

  std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].request_line(), "HEAD /head HTTP/1.1");
  EXPECT_EQ(requests[0].body, "ping");
  EXPECT_EQ(count_of(requests[0].head, "\r\nContent-Length: 4\r\n"), 1);
  EXPECT_EQ(requests[1].request_line(), "HEAD /head HTTP/1.1");
  // A HEAD without a body sends no Content-Length at all.
  EXPECT_EQ(count_of(requests[1].head, "Content-Length"), 0);
}

TEST_F(HttpRequest, SuppliedCookiesAreSentAndMergedWithTheAnswers) {
  LoopbackHttpServer server(
      answer_with(http_response(200, {"Set-Cookie: a=1; Path=/", "Set-Cookie: n=2"})));
  const std::string address = server.base_address() + "/supplied";
  Text empty_cookies;
  Text cookies = "a=0; old=9";
  Text new_cookies;

  // An empty cookie text sends no Cookie line, yet it is filled from the answer's Set-Cookie lines
  // with their attributes dropped.
  http_request(address, 0, "", &empty_cookies);
  http_request(address, 0, "", &cookies, &new_cookies);

  EXPECT_EQ(empty_cookies, "a=1; n=2");
  // Merging puts the answer's cookies first and then the old items the answer did not name: a=0
  // gives way to a=1, and old=9 stays.
  EXPECT_EQ(cookies, "a=1; n=2; old=9");
  EXPECT_EQ(new_cookies, "a=1;n=2");  // stripped of its spaces by the merge
  std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(count_of(requests[0].head, "Cookie"), 0);
  EXPECT_EQ(count_of(requests[1].head, "\r\nCookie: a=0; old=9\r\n"), 1);
  EXPECT_EQ(count_of(requests[1].head, "Cookie"), 1);
}

// fetch_text and requests without cookies of their own use a cookie store kept by the process.
TEST_F(HttpRequest, TheProcessCookieStoreServesRequestsWithoutSuppliedCookies) {
  LoopbackHttpServer server([](const RecordedRequest& request, ServerConnection& connection) {
    if (request.request_line().starts_with("GET /store/set")) {
      connection.send(http_response(200, {"Set-Cookie: kept=1; Path=/store"}));
    } else if (request.request_line().starts_with("GET /store/supplied")) {
      connection.send(http_response(200, {"Set-Cookie: private=2; Path=/store"}));
    } else {
      connection.send(http_response(200));
    }
  });
  const std::string base = server.base_address();
  Text supplied;

  fetch_text(base + "/store/set");
  fetch_text(base + "/store/check");
  http_request(base + "/store/check", 0, "", &supplied);
  http_request(base + "/store/supplied", 0, "", &supplied);
  fetch_text(base + "/store/check");
  fetch_text(base + "/elsewhere");

  std::vector<RecordedRequest> requests = server.requests();
  // Traced: 0 sets kept; 1 sends it back under /store; 2 and 3 bring their own, empty, cookies, so
  // the store adds nothing; 4 sends kept only; 5 lies outside Path=/store, so it sends none.
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_EQ(count_of(requests[0].head, "Cookie"), 0);
  EXPECT_EQ(count_of(requests[1].head, "\r\nCookie: kept=1\r\n"), 1);
  EXPECT_EQ(count_of(requests[2].head, "Cookie"), 0);  // supplied: the store adds nothing
  EXPECT_EQ(count_of(requests[3].head, "Cookie"), 0);
  EXPECT_EQ(supplied, "private=2");
  // Nor does it keep what an answer to supplied cookies sets.
  EXPECT_EQ(count_of(requests[4].head, "\r\nCookie: kept=1\r\n"), 1);
  EXPECT_EQ(count_of(requests[4].head, "private"), 0);
  EXPECT_EQ(count_of(requests[5].head, "Cookie"), 0);
}

TEST_F(HttpRequest, ThreeSpellingsOfSetCookie) {
  LoopbackHttpServer server(
      answer_with("HTTP/1.1 200 OK\r\nset-cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n"
                  "SET-COOKIE: c=3; HttpOnly\r\nContent-Length: 2\r\n\r\nok"));
  Text new_cookies;
  Text response_headers;

  Bytes body = http_request(server.base_address() + "/three", 0, "", nullptr, &new_cookies, nullptr,
                            &response_headers);

  EXPECT_EQ(text_of(body), "ok");
  // Set-Cookie is matched in any case; the response headers hand each such line back under the one
  // spelling Set-Cookie.
  EXPECT_EQ(new_cookies, "a=1; b=2; c=3");
  EXPECT_EQ(response_headers,
            "HTTP/1.1 200 OK\r\nSet-Cookie: a=1; path=/\r\nSet-Cookie: b=2\r\n"
            "Set-Cookie: c=3; HttpOnly\r\nContent-Length: 2\r\n");
}

TEST_F(HttpRequest, NoSetCookieGivesNoNewCookies) {
  LoopbackHttpServer server(answer_with(http_response(200, {"X-Other: 1"}, "x")));
  Text new_cookies = "stale=1";
  Text cookies = "mine=1";

  http_request(server.base_address() + "/", 0, "", &cookies, &new_cookies);

  // new_cookies is emptied even though it came in holding something, and merging nothing leaves
  // cookies as they were.
  EXPECT_EQ(new_cookies, "");
  EXPECT_EQ(cookies, "mine=1");
}

TEST_F(HttpRequest, ALongHeaderBlockLosesNoCookie) {
  LoopbackHttpServer server(answer_with(http_response(
      200, {"X-Padding: " + std::string(8000, 'p'), "Set-Cookie: late=1; Path=/"}, "x")));
  Text new_cookies;
  Text response_headers;

  http_request(server.base_address() + "/", 0, "", nullptr, &new_cookies, nullptr,
               &response_headers);

  EXPECT_EQ(new_cookies, "late=1");
  // An 8000-byte header line before Set-Cookie still leaves the cookie readable, and the whole
  // header block is handed back.
  EXPECT_GT(response_headers.size(), 8000u);
  EXPECT_TRUE(
      response_headers.ends_with("\r\nSet-Cookie: late=1; Path=/\r\nContent-Length: 1\r\n"));
}

TEST_F(HttpRequest, AServiceThatCannotOpenLeavesEveryParameterAlone) {
  LoopbackHttpServer server;
  Text headers = "X-Mine: 1";
  Text cookies = "a = 1";
  Text response_headers = "before";
  Bytes post_bytes;

  // A proxy text with no host in it gives the service no usable proxy.
  Bytes body = http_request(server.base_address() + "/", 1, "text", &cookies, nullptr, &headers,
                            &response_headers, false, &post_bytes, " ");

  // The request is never opened, so every out-parameter keeps what it held: no defaults added to
  // headers, and the spaces in cookies left in place.
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(headers, "X-Mine: 1");
  EXPECT_EQ(cookies, "a = 1");
  EXPECT_EQ(response_headers, "before");
  EXPECT_TRUE(post_bytes.empty());
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(fetch_text(""), "");
}

TEST_F(HttpRequest, ARefusedConnectionGivesAnEmptyBodyAfterTheRequestWasOpened) {
  const std::string address = "http://127.0.0.1:" + std::to_string(refused_loopback_port()) + "/";
  Text headers;
  Text response_headers = "before";
  Text cookies = "a = 1";

  Bytes body = http_request(address, 0, "", &cookies, nullptr, &headers, &response_headers);

  EXPECT_TRUE(body.empty());
  // Here the request was opened: the defaults and a Cookie line were added to headers before the
  // connection was refused, cookies was rewritten without spaces, and response_headers was
  // cleared.
  EXPECT_EQ(headers, default_header_text(address) + "\r\nCookie: a = 1");
  EXPECT_EQ(response_headers, "");
  EXPECT_EQ(cookies, "a=1");
  EXPECT_EQ(fetch_text(address), "");
}

TEST_F(HttpRequest, ANulInTheBodyEndsTheText) {
  const std::string page("before\0after", 12);
  LoopbackHttpServer server(answer_with(http_response(200, {}, page)));

  // fetch_text ends at the NUL, while http_request hands back all 12 bytes.
  EXPECT_EQ(fetch_text(server.base_address() + "/"), "before");
  EXPECT_EQ(text_of(http_request(server.base_address() + "/")), page);
}

// Answers GET /from with a 302 to `location` and every other request with a 200 carrying X-Last.
Responder redirecting_to(std::string location) {
  return [location](const RecordedRequest& request, ServerConnection& connection) {
    if (request.request_line().starts_with("GET /from ")) {
      connection.send(http_response(302, {"Location: " + location}, "moved"));
    } else {
      connection.send(http_response(200, {"X-Last: yes"}, "arrived"));
    }
  };
}

TEST_F(HttpRequest, RedirectsAreFollowedUnlessRefused) {
  LoopbackHttpServer server(redirecting_to("/to"));
  const std::string address = server.base_address() + "/from";
  Text response_headers;

  Bytes followed =
      http_request(address, 0, "", nullptr, nullptr, nullptr, &response_headers, false);
  EXPECT_EQ(text_of(followed), "arrived");
  EXPECT_EQ(response_headers, "HTTP/1.1 200 Answer\r\nX-Last: yes\r\nContent-Length: 7\r\n");

  // The eighth argument set to true hands back the 302 itself instead of following it.
  Bytes returned = http_request(address, 0, "", nullptr, nullptr, nullptr, &response_headers, true);
  EXPECT_EQ(text_of(returned), "moved");
  EXPECT_EQ(response_headers, "HTTP/1.1 302 Answer\r\nLocation: /to\r\nContent-Length: 5\r\n");

  std::vector<RecordedRequest> requests = server.requests();
  // Three requests: /from and /to for the first call, then /from alone for the second.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[1].request_line(), "GET /to HTTP/1.1");
}

TEST_F(HttpRequest, ARedirectFromHttpToHttpsIsFollowed) {
  TlsIdentity identity = make_loopback_tls_identity();
  LoopbackHttpServer secure(answer_with(http_response(200, {}, "secure end")), &identity);
  LoopbackHttpServer plain(redirecting_to(secure.base_address() + "/end"));
  trust(identity);

  // Following a redirect from http to https reaches the secure server, which the client trusts.
  EXPECT_EQ(fetch_text(plain.base_address() + "/from"), "secure end");
  std::vector<RecordedRequest> requests = secure.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].request_line(), "GET /end HTTP/1.1");
}

TEST_F(HttpRequest, ARedirectFromHttpsToHttpIsNotFollowed) {
  TlsIdentity identity = make_loopback_tls_identity();
  LoopbackHttpServer plain(answer_with(http_response(200, {}, "plain end")));
  LoopbackHttpServer secure(redirecting_to(plain.base_address() + "/end"), &identity);
  trust(identity);

  // The answer to the https request is the redirect, which is not followed, so fetch_text gives ""
  // and the plain server is never asked.
  EXPECT_EQ(fetch_text(secure.base_address() + "/from"), "");
  EXPECT_EQ(secure.requests().size(), 1u);
  EXPECT_TRUE(plain.requests().empty());
}

TEST_F(HttpRequest, EveryFetchReachesTheServerWhateverItsCachingHeaders) {
  std::atomic<int> answers = 0;
  LoopbackHttpServer server([&](const RecordedRequest&, ServerConnection& connection) {
    connection.send(http_response(200, {"Cache-Control: public, max-age=3600", "ETag: \"same\""},
                                  "answer " + std::to_string(++answers)));
  });
  const std::string address = server.base_address() + "/cached";

  EXPECT_EQ(fetch_text(address), "answer 1");
  EXPECT_EQ(fetch_text(address), "answer 2");
  std::vector<RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  // The second request matches the first byte for byte, with no conditional header taken from the
  // ETag.
  EXPECT_EQ(requests[1].head, requests[0].head);
}

TEST_F(HttpRequest, AnEndlessBodyStopsAtTheLimit) {
  LoopbackHttpServer server([](const RecordedRequest&, ServerConnection& connection) {
    connection.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
    const std::string chunk(64 * 1024, 'e');
    // Sends until the client stops reading and a send fails.
    while (connection.send(chunk)) {
    }
    connection.close_after_reply();
  });
  lower_limits([](HttpTransportLimits& limits) { limits.max_body_bytes = 3 * 1024 * 1024 + 5; });

  Bytes body = http_request(server.base_address() + "/endless");

  // The body is cut at exactly the limit: 3 * 1048576 + 5 = 3145733 bytes.
  EXPECT_EQ(body.size(), 3u * 1024 * 1024 + 5);
  EXPECT_EQ(body.back(), 'e');
}

TEST_F(HttpRequest, AServerThatNeverAnswersFailsWithinTheReceiveTimeout) {
  LoopbackHttpServer server(
      [](const RecordedRequest&, ServerConnection& connection) { connection.pause(60s); });
  lower_limits([](HttpTransportLimits& limits) { limits.receive_timeout = 300ms; });

  auto start = std::chrono::steady_clock::now();
  Text response_headers = "before";
  Bytes body = http_request(server.base_address() + "/silent", 0, "", nullptr, nullptr, nullptr,
                            &response_headers);

  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(body.empty());
  EXPECT_EQ(response_headers, "");
  // The server holds back its answer for 60 s, so an elapsed time between 300 ms and 10 s shows
  // the receive timeout ended the wait; response_headers is cleared.
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 10s);
  EXPECT_EQ(server.requests().size(), 1u);
}

// A listener whose queue is full and which never accepts: further connections are never made.
class FullListener {
 public:
  FullListener() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 in the address lets the system choose a free port, which getsockname reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length);
    ::listen(listener_, 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // A backlog of 0 and four non-blocking connections that are never accepted take up the
    // listener's queue, so a later connect goes unanswered.
    for (int i = 0; i < 4; ++i) {
      int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
      fillers_.push_back(filler);
    }
  }
  // The fillers are closed before the listener they connected to.
  ~FullListener() {
    for (int filler : fillers_) ::close(filler);
    ::close(listener_);
  }
  int port() const { return port_; }

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> fillers_;
};

TEST_F(HttpRequest, AConnectionThatCannotBeMadeFailsWithinTheConnectTimeout) {
  FullListener listener;
  lower_limits([](HttpTransportLimits& limits) { limits.connect_timeout = 500ms; });

  auto start = std::chrono::steady_clock::now();
  Bytes body = http_request("http://127.0.0.1:" + std::to_string(listener.port()) + "/");

  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(body.empty());
  EXPECT_GE(elapsed, 500ms);
  EXPECT_LT(elapsed, 10s);
}

TEST_F(HttpRequest, ADripFeedingServerIsStoppedByTheWholeRequestLimit) {
  LoopbackHttpServer server([](const RecordedRequest&, ServerConnection& connection) {
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
    // One byte every 20 ms: a 1 s request limit lets only about 50 of the 100000 declared bytes
    // through, and those are kept.
    while (connection.send("d") && connection.pause(20ms)) {
    }
  });
  lower_limits([](HttpTransportLimits& limits) { limits.request_timeout = 1s; });

  auto start = std::chrono::steady_clock::now();
  Bytes body = http_request(server.base_address() + "/drip");

  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed, 1s);
  EXPECT_LT(elapsed, 10s);
  EXPECT_FALSE(body.empty());
  EXPECT_LT(body.size(), 1000u);
  EXPECT_EQ(body, Bytes(body.size(), 'd'));
}

// Sends `part` of a body that declares 100,000 bytes, then resets or closes the connection.
Responder sending_part_then(const std::string& part, bool reset) {
  // The pause lets `part` reach the client before the connection is reset or closed.
  return [part, reset](const RecordedRequest&, ServerConnection& connection) {
    connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + part);
    connection.pause(100ms);
    if (reset) {
      connection.reset_after_reply();
    } else {
      connection.close_after_reply();
    }
  };
}

}  // namespace

// A page that the transfer leaves short is no page: fetch_text gives nothing for it, while
// http_request still hands back the part that came.
TEST_F(HttpRequest, ABodyLeftShortIsAFailedFetch) {
  const std::string part = "<li>complete part</li>";
  struct Case {
    const char* name;
    Responder responder;
  };
  const Case cases[] = {
      {"connection reset in the body", sending_part_then(part, true)},
      {"connection closed before the declared length", sending_part_then(part, false)},
      {"body over the limit",
       [part](const RecordedRequest&, ServerConnection& connection) {
         connection.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + part);
         while (connection.send(std::string(64 * 1024, 'x'))) {
         }
       }},
      {"request over its time limit",
       [part](const RecordedRequest&, ServerConnection& connection) {
         connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + part);
         while (connection.pause(100ms) && connection.send("d")) {
         }
       }},
  };
  // These limits hold for every case; a fresh server is started for each case and stopped when the
  // loop moves on.
  lower_limits([](HttpTransportLimits& limits) {
    limits.request_timeout = 1500ms;
    limits.max_body_bytes = 1024 * 1024;
  });
  for (const Case& one : cases) {
    LoopbackHttpServer server(one.responder);
    Bytes body = http_request(server.base_address() + "/short");
    // http_request keeps whatever part arrived, while fetch_text gives "" for the same short body.
    EXPECT_TRUE(text_of(body).starts_with(part)) << one.name;
    EXPECT_EQ(fetch_text(server.base_address() + "/short"), "") << one.name;
  }

  // The end of the connection is the end of a body that declares no length.
  LoopbackHttpServer closing([part](const RecordedRequest&, ServerConnection& connection) {
    connection.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + part);
    connection.close_after_reply();
  });
  // With Connection: close and no declared length, the body ends with the connection, so the page
  // counts as whole.
  EXPECT_EQ(fetch_text(closing.base_address() + "/whole"), part);
}

TEST_F(HttpRequest, ARedirectLoopEndsAsAFailedFetchAfterTwentyRedirects) {
  std::atomic<int> redirects = 0;
  LoopbackHttpServer server([&](const RecordedRequest& request, ServerConnection& connection) {
    ++redirects;
    bool at_a = request.request_line().starts_with("GET /a ");
    connection.send(http_response(302, {at_a ? "Location: /b" : "Location: /a"}, "moved"));
  });
  // /a and /b send each other back and forth without end.
  EXPECT_EQ(fetch_text(server.base_address() + "/a"), "");
  // 21 requests: the first, then twenty redirects followed before the fetch gives up.
  EXPECT_EQ(redirects, 21);
}

// Each way a fetch fails leaves its own reason behind the empty text.
TEST_F(HttpRequest, EachFailureKeepsItsReason) {
  const std::string part = "<li>part</li>";
  struct Case {
    const char* name;
    // With no responder, `address` is fetched as it stands; with one, a server is started and its
    // /a is fetched.
    Responder responder;  // none: `address` is fetched as it is
    std::string address;
    std::function<void(HttpTransportLimits&)> limits;
    RequestFailure failure;
  };
  FullListener full_listener;
  const auto unchanged = [](HttpTransportLimits&) {};
  const Case cases[] = {
      {"a whole page", answer_with(http_response(200, {}, part)), "", unchanged,
       RequestFailure::none},
      {"an address without a host", nullptr, "", unchanged, RequestFailure::connection_not_opened},
      {"a refused connection", nullptr,
       "http://127.0.0.1:" + std::to_string(refused_loopback_port()) + "/", unchanged,
       RequestFailure::connection_refused},
      {"a connection that is never made", nullptr,
       "http://127.0.0.1:" + std::to_string(full_listener.port()) + "/",
       [](HttpTransportLimits& limits) { limits.connect_timeout = 300ms; },
       RequestFailure::timed_out},
      {"a server that never answers",
       [](const RecordedRequest&, ServerConnection& connection) { connection.pause(60s); }, "",
       [](HttpTransportLimits& limits) { limits.receive_timeout = 300ms; },
       RequestFailure::timed_out},
      {"a drip-fed body over the request's time limit",
       [](const RecordedRequest&, ServerConnection& connection) {
         connection.send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
         while (connection.send("d") && connection.pause(20ms)) {
         }
       },
       "", [](HttpTransportLimits& limits) { limits.request_timeout = 500ms; },
       RequestFailure::timed_out},
      {"a body over the limit",
       [](const RecordedRequest&, ServerConnection& connection) {
         connection.send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
         while (connection.send(std::string(std::size_t{64} * 1024, 'x'))) {
         }
       },
       "", [](HttpTransportLimits& limits) { limits.max_body_bytes = std::size_t{1} << 20; },
       RequestFailure::body_over_limit},
      {"a connection reset in the body", sending_part_then(part, true), "", unchanged,
       RequestFailure::connection_broken},
      {"a connection closed before the declared length", sending_part_then(part, false), "",
       unchanged, RequestFailure::connection_broken},
      {"a redirect loop",
       [](const RecordedRequest& request, ServerConnection& connection) {
         bool at_a = request.request_line().starts_with("GET /a ");
         connection.send(http_response(302, {at_a ? "Location: /b" : "Location: /a"}));
       },
       "", unchanged, RequestFailure::redirect_failed},
  };
  // Each case starts from the same limits, so a timeout lowered for one case does not carry into
  // the next.
  const HttpTransportLimits base = http_transport_limits();
  for (const Case& one : cases) {
    HttpTransportLimits limits = base;
    one.limits(limits);
    set_http_transport_limits(limits);
    std::optional<LoopbackHttpServer> server;
    std::string address = one.address;
    if (one.responder) {
      server.emplace(one.responder);
      address = server->base_address() + "/a";
    }
    FetchOutcome outcome = fetch_with_reason(address);
    EXPECT_EQ(outcome.failure, one.failure) << one.name;
    // Text comes back only when there is no failure.
    EXPECT_EQ(outcome.text, one.failure == RequestFailure::none ? part : "") << one.name;
  }
}

TEST_F(HttpRequest, AnUntrustedCertificateAndAnUnusableProxyKeepTheirReason) {
  TlsIdentity identity = make_loopback_tls_identity();
  LoopbackHttpServer untrusted(answer_with(http_response(200, {}, "secret")), &identity);
  LoopbackHttpServer plain(answer_with(http_response(200, {}, "plain")));

  FetchOutcome outcome = fetch_with_reason(untrusted.base_address() + "/");
  EXPECT_EQ(outcome.failure, RequestFailure::certificate_rejected);
  EXPECT_EQ(outcome.text, "");

  // A proxy text with no host in it gives the service no usable proxy.
  set_fetch_proxy(" ");
  outcome = fetch_with_reason(plain.base_address() + "/");
  // Cleared at once so later fetches go out without the unusable proxy.
  set_fetch_proxy("");
  EXPECT_EQ(outcome.failure, RequestFailure::service_not_opened);
  EXPECT_EQ(outcome.text, "");
  EXPECT_TRUE(plain.requests().empty());
}

TEST_F(HttpRequest, AFetchTellsTheStatusAndContentTypeAndAnErrorStatusKeepsItsBody) {
  struct Case {
    const char* name;
    std::string response;
    int status_code;
    Text content_type;
  };
  // Content-Type is matched in any case and trimmed of surrounding spaces; an error status is no
  // failure and keeps its body.
  const Case cases[] = {
      {"a page with its charset", http_response(200, {"Content-Type: text/html; charset=GBK"}, "p"),
       200, "text/html; charset=GBK"},
      {"not found, the name in lower case", http_response(404, {"content-type:  text/plain "}, "p"),
       404, "text/plain"},
      {"a server error without a type", http_response(500, {}, "p"), 500, ""},
  };
  for (const Case& one : cases) {
    LoopbackHttpServer server(answer_with(one.response));
    FetchOutcome outcome = fetch_with_reason(server.base_address() + "/");
    EXPECT_EQ(outcome.failure, RequestFailure::none) << one.name;
    EXPECT_EQ(outcome.text, "p") << one.name;
    EXPECT_EQ(outcome.status_code, one.status_code) << one.name;
    EXPECT_EQ(outcome.content_type, one.content_type) << one.name;
  }

  FetchOutcome refused =
      fetch_with_reason("http://127.0.0.1:" + std::to_string(refused_loopback_port()) + "/");
  // With no answer, the status is 0 and the content type empty.
  EXPECT_EQ(refused.status_code, 0);
  EXPECT_EQ(refused.content_type, "");
}

TEST_F(HttpRequest, AStopSignalEndsTheRequestAtOnceAndClosesItsConnection) {
  // The site holds its answer back far longer than the test lasts, and notes when the client
  // leaves.
  std::atomic<bool> left = false;
  LoopbackHttpServer holding([&](const RecordedRequest&, ServerConnection& connection) {
    // The site answers nothing; it only notes whether the client closes within 30 s.
    left = connection.closed_by_peer_within(30s);
  });
  StopSignal stop = new_stop_signal();
  std::atomic<bool> returned = false;
  FetchOutcome outcome;
  std::thread fetcher([&] {
    outcome = fetch_with_reason(holding.base_address() + "/", stop);
    returned = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Waits up to 10 s for the request to arrive, then 200 ms more to show the fetch is still
  // blocked.
  while (holding.requests().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(holding.requests().size(), 1u);
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(returned);

  const auto raised_at = std::chrono::steady_clock::now();
  raise_stop(stop);
  // Allows a second for the fetch to return and for the site to see the connection closed.
  while (!(returned && left) && std::chrono::steady_clock::now() - raised_at < 1s) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_TRUE(returned);
  EXPECT_TRUE(left) << "the connection was still open a second after the stop";
  fetcher.join();
  EXPECT_EQ(outcome.failure, RequestFailure::stopped);
  EXPECT_EQ(outcome.text, "");

  // A signal raised before the request asks nothing of the site.
  LoopbackHttpServer untouched;
  // The stop signal stays raised, so a later fetch stops before it connects.
  FetchOutcome early = fetch_with_reason(untouched.base_address() + "/", stop);
  EXPECT_EQ(early.failure, RequestFailure::stopped);
  EXPECT_TRUE(untouched.requests().empty());
}
