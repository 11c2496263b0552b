/*
 * Runs the demo site as a server, both in this process through start_site and stop_site and as a
 * separate program, and checks it over real sockets. SiteFixture starts a server on port 0,
 * keeping the port it reports, and stops it after each test. The tests compare its answers with
 * site_page and gbk_layout_page for the same address and send malformed requests through
 * raw_exchange. They also check port clashes, the program's port argument and its exit on SIGTERM.
 */
#include "demo-site/site_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "demo-site/gbk_layout.h"
#include "tests/demo-site/loopback_socket.h"
#include "tests/support/child_process.h"

namespace {

const std::string du_zhan_target = "/s/%E6%AF%92%E6%88%98/1/";

// Sends raw bytes and answers whatever comes back until the server closes or goes quiet.
std::string raw_exchange(int port, const std::string& request, int wait_milliseconds = 3000) {
  // Returns "" when no connection is made within wait_milliseconds. MSG_NOSIGNAL keeps a peer that
  // has already closed from raising SIGPIPE in the test process.
  int socket_fd = connect_to(port, wait_milliseconds);
  if (socket_fd < 0) return "";
  send(socket_fd, request.data(), request.size(), MSG_NOSIGNAL);
  std::string answer;
  char buffer[4096];
  // Chunks are appended until recv returns 0 at close or a negative value on error.
  for (ssize_t got; (got = recv(socket_fd, buffer, sizeof buffer, 0)) > 0;)
    answer.append(buffer, got);
  close(socket_fd);
  return answer;
}

struct SiteFixture : testing::Test {
  // Port 0 lets start_site take any free port. A reported port of 0 means the start failed, which
  // SetUp turns into a test failure.
  RunningSite site = start_site(0);
  void SetUp() override { ASSERT_GT(site.port, 0); }
  void TearDown() override { stop_site(site); }
  // Pages name the address they were reached on, so expected pages are built with this address and
  // the fixture's real port.
  std::string address() const { return "http://127.0.0.1:" + std::to_string(site.port); }
};

TEST_F(SiteFixture, ServesTheGeneratedPagesOverHttp) {
  httplib::Client client("127.0.0.1", site.port);
  auto result = client.Get(du_zhan_target);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=utf-8");
  // The served body must equal the page site_page generates for the same target and address.
  EXPECT_EQ(result->body, site_page(du_zhan_target, address()).body);
  // Its links lead back to the port it was reached on.
  EXPECT_NE(result->body.find("href=\"" + address() + "/d/"), std::string::npos);

  std::string detail = "/d/" + hit_info_hash("毒战", 1, 0) + "/";
  auto detail_result = client.Get(detail);
  ASSERT_TRUE(detail_result);
  EXPECT_EQ(detail_result->status, 200);
  EXPECT_NE(detail_result->body.find(magnet_link_for(hit_info_hash("毒战", 1, 0))),
            std::string::npos);

  auto missing = client.Get("/nothing/here");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
}

TEST_F(SiteFixture, ServesTheGbkLayoutUnderItsPrefixWithItsCharset) {
  httplib::Client client("127.0.0.1", site.port);
  const std::string target = gbk_result_target("毒战", 1);
  auto result = client.Get(target);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  // Found and missing targets under the GBK prefix alike are labelled with charset gbk.
  EXPECT_EQ(result->get_header_value("Content-Type"), "text/html; charset=gbk");
  EXPECT_EQ(result->body, gbk_layout_page(target).body);
  auto missing = client.Get(gbk_layout_prefix + "nothing");
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->get_header_value("Content-Type"), "text/html; charset=gbk");
}

TEST_F(SiteFixture, AnUntrustworthyHostHeaderIsReplacedByTheLoopbackAddress) {
  // The Host header holds a quote and markup. The links must use the loopback address with the
  // real port instead, and "<script>" must not appear anywhere in the answer.
  std::string answer = raw_exchange(
      site.port,
      "GET " + du_zhan_target + " HTTP/1.1\r\nHost: evil\"><script>\r\nConnection: close\r\n\r\n");
  EXPECT_NE(answer.find("href=\"" + address() + "/d/"), std::string::npos);
  EXPECT_EQ(answer.find("<script>"), std::string::npos);
}

TEST_F(SiteFixture, SurvivesMalformedAndHostileRequestsAndKeepsServing) {
  const std::string hostile[] = {
      "garbage\r\n\r\n",
      "GET /s/%FF%FE/1/ HTTP/1.1\r\nHost: x\r\n\r\n",
      "GET /s/" + std::string(100000, 'a') + "/1/ HTTP/1.1\r\n\r\n",
      "GET /s/" + std::string(7000, '(') + "/1/ HTTP/1.1\r\n\r\n",
      std::string("GET /\0\x01\x02 HTTP/1.1\r\n\r\n", 22),
      "POST /s/x/1/ HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello",
      "GET /s/x/1/ HTTP/1.1\r\nContent-Length: -1\r\n\r\n",
      "GET /s/x/1/ HTTP/1.1\r\n" + std::string(70000, 'H') + ": v\r\n\r\n",
      "",
  };
  // Each hostile request gets a 300 ms wait, and its answer is ignored; only how the server
  // answers afterwards matters. They cover garbage, a bad escape, very long paths, NUL bytes, a
  // POST body, a negative length, a 70000-byte header name and an empty send.
  for (const std::string& request : hostile) raw_exchange(site.port, request, 300);
  // A client that connects and says nothing does not hold up the others.
  int silent = connect_to(site.port);

  // With the silent connection still open, a POST must get 405 and a GET of a result page must
  // still start with "HTTP/1.1 200".
  std::string answer = raw_exchange(site.port, "POST / HTTP/1.1\r\nConnection: close\r\n\r\n");
  EXPECT_NE(answer.find("405"), std::string::npos);
  answer =
      raw_exchange(site.port, "GET " + du_zhan_target + " HTTP/1.1\r\nConnection: close\r\n\r\n");
  // rfind from position 0 only checks for a prefix.
  EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << answer.substr(0, 100);
  // connect_to may fail with a negative value, so the descriptor is closed only if it was opened.
  if (silent >= 0) close(silent);
}

TEST(SiteServer, ATakenPortIsReportedAndStopFreesThePort) {
  RunningSite first = start_site(0);
  ASSERT_GT(first.port, 0);
  // A start on a port already in use reports port 0, and stopping that failed site must be
  // harmless.
  RunningSite second = start_site(first.port);
  EXPECT_EQ(second.port, 0);
  stop_site(second);
  int port = first.port;
  stop_site(first);
  // After stop_site, the same port can be bound again at once.
  RunningSite again = start_site(port);
  EXPECT_EQ(again.port, port);
  stop_site(again);
}

// Asks start_site for any free port and releases it again. Nothing holds the port afterwards, so
// it is only likely to be free when the caller uses it.
int free_port() {
  RunningSite probe = start_site(0);
  int port = probe.port;
  stop_site(probe);
  return port;
}

TEST(SiteProgram, ServesOnTheGivenPortUntilTerminated) {
  int port = free_port();
  ChildProcess program({DEMO_SITE_PROGRAM, std::to_string(port)});
  ASSERT_TRUE(program.started());
  httplib::Client client("127.0.0.1", port);
  int status_seen = 0;
  // Until it listens; the pause between attempts also notices a program that ended instead.
  for (int attempt = 0; attempt < 200 && status_seen == 0; ++attempt) {
    if (auto result = client.Get(du_zhan_target)) {
      status_seen = result->status;
    } else if (program.ended_within(std::chrono::milliseconds(25))) {
      break;
    }
  }
  EXPECT_EQ(status_seen, 200) << "the program " << program.how_it_ended() << "; its output:\n"
                              << program.output();
  // SIGTERM must end the program within 10 seconds, with exit status 0.
  program.send_signal(SIGTERM);
  ASSERT_TRUE(program.ended_within(std::chrono::seconds(10)))
      << "the demo site still ran 10 s after SIGTERM";
  EXPECT_TRUE(program.exited_with(0)) << program.how_it_ended();
}

TEST(SiteProgram, RefusesABadPortArgument) {
  // Zero, a value above 65535, text, a negative number and an empty argument must each end the
  // program with exit status 2.
  for (const char* argument : {"0", "65536", "http", "-1", ""}) {
    ChildProcess program({DEMO_SITE_PROGRAM, argument});
    ASSERT_TRUE(program.ended_within(std::chrono::seconds(10)))
        << argument << ": still running after 10 s";
    EXPECT_TRUE(program.exited_with(2)) << argument << ": " << program.how_it_ended();
  }
}

}  // namespace
