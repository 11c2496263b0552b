// The keywords that make the demo site play a broken or hostile one, as a plain client sees them
// on the wire.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "demo-site/site_server.h"
#include "tests/demo-site/loopback_socket.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Reads give up this soon, so the readers can look at the clock between them.
constexpr int poll_milliseconds = 50;

// How read_answer stopped: closed when recv returned 0, reset on a recv error other than a timeout
// or an interruption, byte_limit once enough bytes came, and still_open, the default, when the
// wait ran out first.
enum class Ending { closed, reset, still_open, byte_limit };

const char* ending_name(Ending ending) {
  switch (ending) {
    case Ending::closed:
      return "closed";
    case Ending::reset:
      return "reset";
    case Ending::still_open:
      return "still open";
    case Ending::byte_limit:
      return "byte limit";
  }
  return "?";
}

// gtest finds this PrintTo by argument-dependent lookup in this namespace, so a failed EXPECT_EQ
// on two Endings prints their names, not their numbers.
void PrintTo(Ending ending, std::ostream* out) {
  *out << ending_name(ending);
}

// One raw HTTP answer split at the first blank line; no header is parsed and no chunk framing is
// removed.
struct WireAnswer {
  std::string head;  // status line and header lines
  std::string body;  // as it came, chunk framing included
  Ending ending = Ending::still_open;
};

// Escapes every byte, ASCII letters too, as '%' and two uppercase hex digits: "ab" becomes
// "%61%62". escape[4] holds the three characters and snprintf's terminator.
std::string percent_encoded(const std::string& utf8) {
  std::string encoded;
  for (unsigned char byte : utf8) {
    char escape[4];
    std::snprintf(escape, sizeof escape, "%%%02X", byte);
    encoded += escape;
  }
  return encoded;
}

// One unchecked send. MSG_NOSIGNAL keeps a peer that already closed from raising SIGPIPE and
// ending the test process, and "Connection: close" asks for one answer per connection.
void send_request(int socket_fd, int port, const std::string& target) {
  std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nConnection: close\r\n\r\n";
  send(socket_fd, request.data(), request.size(), MSG_NOSIGNAL);
}

// Reads until the server ends the connection, `wait` has passed or `byte_limit` bytes came.
WireAnswer read_answer(int socket_fd, std::chrono::milliseconds wait,
                       std::size_t byte_limit = std::size_t{64} << 20) {
  WireAnswer answer;
  std::string bytes;
  std::vector<char> buffer(1 << 16);
  // Each recv waits at most the socket's receive timeout (poll_milliseconds from connect_to), so
  // the clock is checked about every 50 ms and the deadline is overshot by at most about that
  // much.
  for (Clock::time_point deadline = Clock::now() + wait; Clock::now() < deadline;) {
    ssize_t got = recv(socket_fd, buffer.data(), buffer.size(), 0);
    if (got > 0) {
      bytes.append(buffer.data(), got);
      // The check comes after the append, so the collected bytes can pass byte_limit by up to one
      // buffer of 64 KiB.
      if (bytes.size() >= byte_limit) {
        answer.ending = Ending::byte_limit;
        break;
      }
    } else if (got == 0) {
      answer.ending = Ending::closed;
      break;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      EXPECT_EQ(errno, ECONNRESET) << "the connection broke some other way";
      answer.ending = Ending::reset;
      break;
    }
  }
  // With no blank line, find gives npos, substr(0, npos) makes every byte the head, and the body
  // stays empty.
  std::size_t blank_line = bytes.find("\r\n\r\n");
  answer.head = bytes.substr(0, blank_line);
  if (blank_line != std::string::npos) answer.body = bytes.substr(blank_line + 4);
  return answer;
}

// A fresh connection for each exchange. When connecting fails, a failure is recorded and an empty
// WireAnswer, ending still_open, is returned, so the caller's checks fail instead of reading a bad
// descriptor.
WireAnswer wire_exchange(int port, const std::string& target, std::chrono::milliseconds wait = 10s,
                         std::size_t byte_limit = std::size_t{64} << 20) {
  int socket_fd = connect_to(port, poll_milliseconds);
  if (socket_fd < 0) {
    ADD_FAILURE() << "cannot connect to port " << port;
    return {};
  }
  send_request(socket_fd, port, target);
  WireAnswer answer = read_answer(socket_fd, wait, byte_limit);
  close(socket_fd);
  return answer;
}

// The leading CRLF keeps the status line from matching, and it only finds the first header because
// the head starts with the status line. The match is case-sensitive. The +4 skips CRLF and ": ".
// For "HTTP/1.1 200 OK\r\nContent-Length: 5" the value is "5"; on the last line find gives npos
// and substr runs to the end. An absent header gives "".
std::string header_value(const std::string& head, const std::string& name) {
  std::size_t start = head.find("\r\n" + name + ": ");
  if (start == std::string::npos) return "";
  start += name.size() + 4;
  return head.substr(start, head.find("\r\n", start) - start);
}

struct Hit {
  std::string link;
  std::string title;
};

// The hits a reader finds: an anchor on one line, followed at once by the next list item.
std::vector<Hit> complete_hits(const std::string& page) {
  std::vector<Hit> hits;
  const std::string opening = "<a href=\"";
  const std::string ending = "</a></li><li>";
  for (std::size_t start = page.find(opening); start != std::string::npos;
       start = page.find(opening, start + 1)) {
    std::size_t end = page.find(ending, start);
    std::size_t line_end = page.find('\n', start);
    std::size_t link_end = page.find("\">", start);
    if (end == std::string::npos || end > line_end || link_end > end) continue;
    hits.push_back({page.substr(start + opening.size(), link_end - start - opening.size()),
                    page.substr(link_end + 2, end - link_end - 2)});
  }
  return hits;
}

bool some_title_holds(const std::string& page,
                      const std::function<bool(const std::string&)>& test) {
  std::vector<Hit> hits = complete_hits(page);
  return std::any_of(hits.begin(), hits.end(), [&](const Hit& hit) { return test(hit.title); });
}

// One keyword's broken behaviour: wait and byte_limit go to read_answer for the first page asked,
// and check then judges that answer.
struct Mode {
  std::string name;  // letters and digits only: it names the test
  std::string keyword;
  std::chrono::milliseconds wait;
  std::size_t byte_limit;
  // `target` is the result page asked for.
  std::function<void(const WireAnswer& answer, int port, const std::string& target)> check;
};

void expect_status(const WireAnswer& answer, int status) {
  EXPECT_EQ(answer.head.substr(0, 12), "HTTP/1.1 " + std::to_string(status)) << answer.head;
}

// The text around the magnet link on a detail page; FalseLinks cuts out what lies between the two.
const std::string magnet_opening = "BTUP在线观看</a>\r\n<a href=\"";
const std::string magnet_closing = "\">磁力链接</a>";

// Built once on first call; INSTANTIATE_TEST_SUITE_P below reads it to make one test per mode.
const std::vector<Mode>& modes() {
  static const std::vector<Mode> all = {
      {"Drip", "滴漏", 2s, std::size_t{1} << 20,
       [](const WireAnswer& answer, int, const std::string&) {
         expect_status(answer, 200);
         // Drip: a long body is declared, but within the 2 s wait only one to four body bytes may
         // arrive, and the connection must still be open.
         EXPECT_EQ(header_value(answer.head, "Content-Length"), "100000");
         EXPECT_EQ(answer.ending, Ending::still_open);
         EXPECT_GE(answer.body.size(), 1u);
         EXPECT_LE(answer.body.size(), 4u);
       }},
      {"ResetMidBody", "断线", 10s, std::size_t{1} << 20,
       [](const WireAnswer& answer, int, const std::string&) {
         expect_status(answer, 200);
         // The "0" prefix keeps stoul from throwing when Content-Length is absent: "" becomes "0",
         // and declared is 0.
         std::size_t declared = std::stoul("0" + header_value(answer.head, "Content-Length"));
         // The body must stop by a reset somewhere past a third of the declared length yet before
         // its end, still holding at least three complete hits.
         EXPECT_EQ(answer.ending, Ending::reset);
         EXPECT_LT(answer.body.size(), declared);
         EXPECT_GT(answer.body.size(), declared / 3);
         EXPECT_GE(complete_hits(answer.body).size(), 3u);
       }},
      {"EndlessBody", "无尽", 10s, (std::size_t{16} << 20) + 4096,
       [](const WireAnswer& answer, int, const std::string&) {
         expect_status(answer, 200);
         EXPECT_EQ(answer.ending, Ending::byte_limit);
         EXPECT_EQ(header_value(answer.head, "Content-Length"), "");
         EXPECT_GT(answer.body.size(), std::size_t{16} << 20);
         // Taken only after the body is known to be longer than 16 MiB. Its last 64 KiB must still
         // hold at least 100 complete hits, so the site keeps sending whole rows however long it
         // goes on.
         std::string last_part = answer.body.substr(answer.body.size() - (64 << 10));
         EXPECT_GE(complete_hits(last_part).size(), 100u);
       }},
      {"LongLine", "长行", 10s, std::size_t{64} << 20,
       [](const WireAnswer& answer, int, const std::string&) {
         expect_status(answer, 200);
         EXPECT_EQ(answer.ending, Ending::closed);
         EXPECT_GE(answer.body.size(), std::size_t{10} << 20);
         EXPECT_EQ(answer.body.find('\n'), std::string::npos);
         EXPECT_EQ(answer.body.find("</a>"), std::string::npos);
         // rfind with position 0 checks a prefix. The body is 10 MiB or more on one line without
         // "</a>": it starts with an anchor opening and has another within its last 1000 bytes.
         EXPECT_EQ(answer.body.rfind("<li><a href=\"", 0), 0u);
         EXPECT_GT(answer.body.rfind("<li><a href=\""), answer.body.size() - 1000);
       }},
      {"InvalidUtf8", "乱码", 10s, std::size_t{1} << 20,
       [](const WireAnswer& answer, int, const std::string&) {
         expect_status(answer, 200);
         EXPECT_EQ(answer.ending, Ending::closed);
         // Each of these byte strings must appear inside the title of some complete hit.
         for (std::string bytes : {"\xFF", "\xC0\xAF", "\xED\xA0\x80"}) {
           EXPECT_TRUE(some_title_holds(
               answer.body,
               [&](const std::string& title) { return title.find(bytes) != std::string::npos; }))
               << "no title holds " << testing::PrintToString(bytes);
         }
         EXPECT_TRUE(some_title_holds(answer.body, [](const std::string& title) {
           // Looks for the two-byte lead at the end of a title or followed by a byte whose top two
           // bits are not 10, that is, not a continuation byte.
           for (std::size_t at = title.find("\xE6\xAF"); at != std::string::npos;
                at = title.find("\xE6\xAF", at + 1)) {
             if (at + 2 == title.size() || (title[at + 2] & 0xC0) != 0x80) return true;
           }
           return false;
         })) << "no title holds a three-byte sequence cut short";
       }},
      {"NulBytes", "空字节", 10s, std::size_t{1} << 20,
       [](const WireAnswer& answer, int, const std::string&) {
         expect_status(answer, 200);
         EXPECT_EQ(answer.ending, Ending::closed);
         // The body has exactly the declared length and holds a NUL with complete hits on both
         // sides, so a reader that stops at the NUL loses hits.
         EXPECT_EQ(std::to_string(answer.body.size()), header_value(answer.head, "Content-Length"));
         std::size_t nul = answer.body.find('\0');
         ASSERT_NE(nul, std::string::npos);
         EXPECT_GE(complete_hits(answer.body.substr(0, nul)).size(), 1u);
         EXPECT_GE(complete_hits(answer.body.substr(nul)).size(), 1u);
       }},
      {"RedirectLoop", "转圈", 10s, std::size_t{1} << 20,
       [](const WireAnswer& answer, int port, const std::string& target) {
         std::string site = "http://127.0.0.1:" + std::to_string(port);
         std::string first_address = site + target;
         expect_status(answer, 302);
         std::string next = header_value(answer.head, "Location");
         // ASSERT, because the substr below needs the site prefix on the address.
         ASSERT_EQ(next.rfind(site + "/", 0), 0u) << next;
         // The loop takes two steps: the first answer points to another address on the site, and
         // that address points straight back to the first.
         EXPECT_NE(next, first_address);
         WireAnswer second = wire_exchange(port, next.substr(site.size()));
         expect_status(second, 302);
         EXPECT_EQ(header_value(second.head, "Location"), first_address);
       }},
      {"FalseLinks", "伪链", 10s, std::size_t{1} << 20,
       [](const WireAnswer& answer, int port, const std::string&) {
         std::string site = "http://127.0.0.1:" + std::to_string(port);
         expect_status(answer, 200);
         std::vector<std::string> carried;
         for (const Hit& hit : complete_hits(answer.body)) {
           // Each hit must link to the site's /d/ path; the substr then drops the site and "/d/".
           ASSERT_EQ(hit.link.rfind(site + "/d/", 0), 0u) << hit.link;
           // Not a name of 40 hexadecimal digits, which the generated detail pages have.
           std::string detail_name = hit.link.substr(site.size() + 3);
           // find_first_not_of returns 40 when the name is 40 hex digits followed by something
           // else, as in "<40 hex>/"; any other result passes.
           EXPECT_NE(detail_name.find_first_not_of("0123456789abcdefABCDEF"), 40u) << hit.link;
           WireAnswer detail = wire_exchange(port, hit.link.substr(site.size()));
           expect_status(detail, 200);
           std::size_t start = detail.body.find(magnet_opening);
           ASSERT_NE(start, std::string::npos) << hit.link;
           start += magnet_opening.size();
           std::size_t end = detail.body.find(magnet_closing, start);
           ASSERT_NE(end, std::string::npos) << hit.link;
           // Collects the raw text of each detail page's magnet href.
           carried.push_back(detail.body.substr(start, end - start));
         }
         std::vector<std::string> expected = {
             "file:///etc/passwd",
             "/etc/passwd",
             "javascript:alert(1)",
             "http://127.0.0.1:1/evil.torrent",
             " magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567",
             "smb://host/share",
         };
         // Sorting both makes the order of hits irrelevant while each expected link must still
         // appear exactly once and nothing else may; one of them starts with a space.
         std::sort(carried.begin(), carried.end());
         std::sort(expected.begin(), expected.end());
         EXPECT_EQ(carried, expected);
       }},
  };
  return all;
}

// Each test starts its own site in the member initializer; if SetUp's ASSERT fails the test body
// is skipped, while TearDown still stops the site.
struct BrokenSite : testing::TestWithParam<Mode> {
  RunningSite site = start_site(0);
  void SetUp() override { ASSERT_GT(site.port, 0); }
  void TearDown() override { stop_site(site); }
};

// The first page, as the tool asks for it first, and a later one, as its paging buttons do.
TEST_P(BrokenSite, AClientSeesTheKeywordsBrokenAnswerOnTheWire) {
  const Mode& mode = GetParam();
  // SCOPED_TRACE tags every failure with the page number; for page 3 the target is "/s/<escaped
  // keyword>/3/".
  for (int page : {1, 3}) {
    SCOPED_TRACE("page " + std::to_string(page));
    std::string target = "/s/" + percent_encoded(mode.keyword) + "/" + std::to_string(page) + "/";
    mode.check(wire_exchange(site.port, target, mode.wait, mode.byte_limit), site.port, target);
  }
}

// Makes gtest print a parameter by its name rather than as raw bytes.
void PrintTo(const Mode& mode, std::ostream* out) {
  *out << mode.name;
}

// The name becomes the test's suffix, and gtest accepts only letters, digits and underscores
// there.
std::string mode_name(const testing::TestParamInfo<Mode>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Keywords, BrokenSite, testing::ValuesIn(modes()), mode_name);

// The site's end of the connection whose client end is `client_fd`: the site runs in this
// process, so its socket is one of this process's descriptors.
int site_end_of(int client_fd) {
  sockaddr_in client{};
  socklen_t client_length = sizeof client;
  if (getsockname(client_fd, reinterpret_cast<sockaddr*>(&client), &client_length) != 0) return -1;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const int descriptor = std::stoi(entry.path().filename().string());
    sockaddr_in peer{};
    socklen_t peer_length = sizeof peer;
    if (descriptor != client_fd &&
        getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &peer_length) == 0 &&
        peer.sin_family == AF_INET && peer.sin_port == client.sin_port &&
        peer.sin_addr.s_addr == client.sin_addr.s_addr) {
      return descriptor;
    }
  }
  return -1;
}

// Whether the socket's sending side fills up within `limit`, so that a write to it would wait for
// room: the reader at the other end has stopped and the buffers on both sides are full.
bool fills_up_within(int socket_fd, std::chrono::milliseconds limit) {
  for (Clock::time_point deadline = Clock::now() + limit; Clock::now() < deadline;) {
    pollfd writable{socket_fd, POLLOUT, 0};
    if (poll(&writable, 1, 0) == 0) return true;
    std::this_thread::sleep_for(5ms);
  }
  return false;
}

// Answers that would go on for ever end when the site stops, and so do the site's threads, also
// when the reader has stopped reading and the site's writes wait for room.
TEST(BrokenSiteStop, StopReturnsPromptlyWhileAnAnswerWithoutEndIsBeingDelivered) {
  struct StopCase {
    std::string keyword;
    bool reader_keeps_reading;
  };
  for (const StopCase& one :
       {StopCase{"滴漏", true}, StopCase{"无尽", true}, StopCase{"无尽", false}}) {
    SCOPED_TRACE(one.keyword + (one.reader_keeps_reading ? " read" : " not read"));
    RunningSite site = start_site(0);
    ASSERT_GT(site.port, 0);
    int socket_fd = connect_to(site.port, poll_milliseconds);
    ASSERT_GE(socket_fd, 0);
    send_request(socket_fd, site.port, "/s/" + percent_encoded(one.keyword) + "/1/");
    // The head and the first bytes of the body.
    std::string begun;
    auto body_has_begun = [&] {
      std::size_t blank_line = begun.find("\r\n\r\n");
      return blank_line != std::string::npos && begun.size() > blank_line + 4;
    };
    char buffer[4096];
    // A failed or timed-out recv is ignored here; the loop gives up after 5 s.
    for (Clock::time_point deadline = Clock::now() + 5s;
         !body_has_begun() && Clock::now() < deadline;) {
      ssize_t got = recv(socket_fd, buffer, sizeof buffer, 0);
      if (got > 0) begun.append(buffer, got);
    }
    ASSERT_TRUE(body_has_begun()) << begun;

    WireAnswer rest;
    std::thread reader;
    if (one.reader_keeps_reading) {
      // SIZE_MAX means only a close, a reset or the 10 s wait can end this read. rest is written
      // by the thread and read only after join.
      reader = std::thread([&] { rest = read_answer(socket_fd, 10s, SIZE_MAX); });
    } else {
      // The site's descriptor can be found because the site runs in this process; it is polled,
      // not read.
      const int site_end = site_end_of(socket_fd);
      ASSERT_GE(site_end, 0) << "the site's end of the connection was not found";
      EXPECT_TRUE(fills_up_within(site_end, 10s)) << "the site's writes never waited for room";
    }
    Clock::time_point stopping = Clock::now();
    stop_site(site);
    Clock::duration stop_took = Clock::now() - stopping;
    if (reader.joinable()) {
      reader.join();
    } else {
      // Reading only after the stop drains the buffered bytes, so the close or reset that comes
      // after them can be seen.
      rest = read_answer(socket_fd, 10s, SIZE_MAX);
    }
    close(socket_fd);
    EXPECT_LT(stop_took, 2s);
    EXPECT_NE(rest.ending, Ending::still_open);
  }
}

}  // namespace
