/*
 * Runs the download-client sender against each of three web-controlled download daemons that the
 * test starts itself. It also runs it against loopback addresses where nothing listens or where a
 * server never replies. Each parameterised case starts its own daemon from the Daemon table and
 * sends it a magnet link, using settings copied from the running daemon. It then checks the
 * returned ClientOutcome and searches the daemon's held list for the hash. A separate qBittorrent
 * case makes five refused logins and then one with the right password. The PrintTo overloads let
 * gtest print the daemon parameter and the outcome by name.
 */
#include "platform/download_client/download_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "tests/support/download_daemons.h"
#include "tests/support/loopback_http_server.h"

namespace {

using namespace std::chrono_literals;

// Forty hexadecimal characters; tests only search a daemon's listing for this string to tell
// whether the link was added.
const std::string hash = "c0ffee0123456789abcdef0123456789abcdef01";
// The display name is percent-encoded, so the link carries non-ASCII text only as escapes.
const std::string magnet = "magnet:?xt=urn:btih:" + hash + "&dn=%E6%AF%92%E6%88%98";

// One row per daemon kind: how to start it, how to read back what it holds, and a link it rejects
// together with the expected start of its message.
struct Daemon {
  WebClient kind;
  std::function<std::unique_ptr<RunningDaemon>()> start;
  // Returns what the daemon currently holds as one string; the tests only search it for the hash.
  std::function<std::string(const RunningDaemon&)> held;
  // A link the client refuses, and the first words of what it says about it.
  std::string refused_link;
  std::string refusal;
};

// Every row uses the same malformed magnet, but each daemon words its refusal differently, so the
// expected prefix differs from row to row.
const Daemon daemons[] = {
    {WebClient::aria2, [] { return start_aria2("aria-secret"); }, aria2_downloads,
     "magnet:?xt=urn:btih:not-a-hash", "No URI to download"},
    {WebClient::transmission, [] { return start_transmission("tuser", "t-password"); },
     transmission_torrents, "magnet:?xt=urn:btih:not-a-hash", "invalid or corrupt torrent file"},
    {WebClient::qbittorrent, [] { return start_qbittorrent("quser", "q-password"); },
     qbittorrent_torrents, "magnet:?xt=urn:btih:not-a-hash", "Fails."},
};

// Lets gtest print the parameter by its client name instead of as raw bytes.
void PrintTo(const Daemon& daemon, std::ostream* out) {
  *out << client_name(daemon.kind);
}

}  // namespace

void PrintTo(ClientOutcome outcome, std::ostream* out) {
  // Indexed by the enum's integer value, so these five names must stay in the order of
  // ClientOutcome's enumerators, starting from zero.
  constexpr const char* names[] = {"accepted", "login_refused", "not_running", "error_answer",
                                   "timed_out"};
  *out << names[static_cast<int>(outcome)];
}

namespace {

// Copies the address and credentials of the started daemon; request_timeout is left at its
// default.
ClientSettings settings_for(WebClient kind, const RunningDaemon& daemon) {
  return {.kind = kind,
          .address = daemon.address,
          .token = daemon.token,
          .user = daemon.user,
          .password = daemon.password};
}

class DownloadClient : public testing::TestWithParam<Daemon> {};

// Names each case after its client, so the parameter in a test's full name reads as the client
// name.
std::string kind_name(const testing::TestParamInfo<Daemon>& info) {
  return client_name(info.param.kind);
}

INSTANTIATE_TEST_SUITE_P(Daemons, DownloadClient, testing::ValuesIn(daemons), kind_name);

TEST_P(DownloadClient, TheDaemonHoldsTheLinkItAccepted) {
  std::unique_ptr<RunningDaemon> daemon = GetParam().start();
  // An empty failure means the daemon came up; ASSERT stops the case rather than send to nothing.
  ASSERT_EQ(daemon->failure, "");
  ClientAnswer answer = send_to_download_client(settings_for(GetParam().kind, *daemon), magnet);
  EXPECT_EQ(answer.outcome, ClientOutcome::accepted) << answer.message;
  EXPECT_NE(GetParam().held(*daemon).find(hash), std::string::npos) << GetParam().held(*daemon);
}

TEST_P(DownloadClient, AWrongSecretIsARefusedLoginAndAddsNothing) {
  std::unique_ptr<RunningDaemon> daemon = GetParam().start();
  ASSERT_EQ(daemon->failure, "");
  ClientSettings wrong = settings_for(GetParam().kind, *daemon);
  (GetParam().kind == WebClient::aria2 ? wrong.token : wrong.password) += "-wrong";
  ClientAnswer answer = send_to_download_client(wrong, magnet);
  EXPECT_EQ(answer.outcome, ClientOutcome::login_refused) << answer.message;
  // A refused login carries no message, unlike an error answer.
  EXPECT_EQ(answer.message, "");
  std::string held = GetParam().held(*daemon);
  // The hash must be absent, because the rejected request added nothing.
  EXPECT_EQ(held.find(hash), std::string::npos) << held;
}

TEST(QbittorrentClient, AnAddressBannedAfterRefusedLoginsIsRefusedEvenWithTheRightPassword) {
  std::unique_ptr<RunningDaemon> daemon = start_qbittorrent("quser", "q-password");
  ASSERT_EQ(daemon->failure, "");
  ClientSettings client = settings_for(WebClient::qbittorrent, *daemon);
  ClientSettings wrong = client;
  wrong.password = "guess";
  // The web interface bans an address after five refused logins.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    // Each of the five attempts must itself report a refused login; the attempt number labels any
    // failure.
    EXPECT_EQ(send_to_download_client(wrong, magnet).outcome, ClientOutcome::login_refused)
        << attempt;
  }
  // The sixth request has the correct credentials and is still refused, because the address is now
  // banned.
  ClientAnswer answer = send_to_download_client(client, magnet);
  EXPECT_EQ(answer.outcome, ClientOutcome::login_refused) << answer.message;
}

TEST_P(DownloadClient, ALinkTheDaemonRefusesIsAnErrorAnswerWithItsWords) {
  std::unique_ptr<RunningDaemon> daemon = GetParam().start();
  ASSERT_EQ(daemon->failure, "");
  ClientAnswer answer =
      send_to_download_client(settings_for(GetParam().kind, *daemon), GetParam().refused_link);
  EXPECT_EQ(answer.outcome, ClientOutcome::error_answer);
  // Only the start of the message is compared, so any detail the daemon appends is allowed.
  EXPECT_TRUE(answer.message.starts_with(GetParam().refusal)) << answer.message;
}

TEST_P(DownloadClient, NothingListeningAtTheAddressIsNotRunning) {
  // The port comes from free_loopback_port, so no daemon is behind this address.
  ClientSettings client{
      .kind = GetParam().kind,
      .address = "http://127.0.0.1:" + std::to_string(free_loopback_port()) + "/rpc",
      .user = "someone",
      .password = "secret"};
  ClientAnswer answer = send_to_download_client(client, magnet);
  EXPECT_EQ(answer.outcome, ClientOutcome::not_running) << answer.message;
}

TEST_P(DownloadClient, AClientThatNeverAnswersTimesOutWithinItsLimit) {
  // Accepts the request and pauses thirty seconds without replying, far beyond the 500 ms limit
  // set below.
  LoopbackHttpServer silent(
      [](const RecordedRequest&, ServerConnection& connection) { connection.pause(30s); });
  ClientSettings client{.kind = GetParam().kind,
                        .address = silent.base_address() + "/rpc",
                        .user = "someone",
                        .password = "secret",
                        .request_timeout = 500ms};
  const auto start = std::chrono::steady_clock::now();
  ClientAnswer answer = send_to_download_client(client, magnet);
  EXPECT_EQ(answer.outcome, ClientOutcome::timed_out) << answer.message;
  // The five-second bound shows the client gave up near its own 500 ms limit rather than when the
  // server's 30 s pause ended.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
