#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "demo-site/site_server.h"
#include "tests/support/child_process.h"
#include "tests/support/loopback_http_server.h"

namespace {

using namespace std::chrono_literals;

constexpr int crowded_page_hits = 20000;

TEST(ClosingTheWindow, EndsTheProgramPromptlyWhileWorkersAreStillRunning) {
  // A site that never answers keeps the first search waiting; a page of many hits keeps it
  // listing while the window goes.
  LoopbackHttpServer silent([](const RecordedRequest&, ServerConnection& connection) {
    while (connection.pause(100ms)) {
    }
  });
  RunningSite crowded = start_site(0, crowded_page_hits);
  ASSERT_GT(crowded.port, 0);
  struct Case {
    const char* name;
    std::string site;
    const char* close_when;
  };
  const Case cases[] = {
      {"waiting for the site", silent.base_address(), "500"},
      {"listing a long page", "http://127.0.0.1:" + std::to_string(crowded.port), "listing"},
  };
  for (const Case& one : cases) {
    ChildProcess program({CLOSING_PROGRAM, one.site, one.close_when});
    ASSERT_TRUE(program.ended_within(60s)) << one.name << ": " << program.how_it_ended();
    const auto ended = std::chrono::steady_clock::now();
    const std::string& output = program.output();
    EXPECT_TRUE(program.exited_with(0)) << one.name << ": " << program.how_it_ended() << "\n"
                                        << output;
    const std::size_t closing = output.find("closing at ");
    ASSERT_NE(closing, std::string::npos) << one.name << "\n" << output;
    long long closed_at = 0;
    int rows_at_close = -1;
    ASSERT_EQ(std::sscanf(output.c_str() + closing, "closing at %lld with %d rows listed",
                          &closed_at, &rows_at_close),
              2)
        << one.name << "\n"
        << output;
    // The program's own exit routine released the link before the later one reported it.
    EXPECT_NE(output.find("exit routine ran, link []\n", closing), std::string::npos)
        << one.name << "\n"
        << output;
    EXPECT_LT(ended.time_since_epoch() - std::chrono::nanoseconds(closed_at), 1s) << one.name;
    if (one.site == silent.base_address()) {
      // The search was waiting for its page when the window went.
      EXPECT_EQ(silent.requests().size(), 1u) << one.name;
      EXPECT_EQ(rows_at_close, 0) << one.name;
    } else {
      // The search was still listing its page when the window went.
      EXPECT_GT(rows_at_close, 0) << one.name;
      EXPECT_LT(rows_at_close, crowded_page_hits) << one.name;
    }
  }
  stop_site(crowded);
}

}  // namespace
