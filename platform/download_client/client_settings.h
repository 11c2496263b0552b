#pragma once
// What a call that hands a link to a download client's web interface is given and answers
// (platform/download_client/download_client.h).

#include <chrono>
#include <string>

enum class WebClient { qbittorrent, transmission, aria2 };

struct ClientSettings {
  WebClient kind = WebClient::aria2;
  // The web interface's address, http:// or https://: qBittorrent's web interface root
  // (http://127.0.0.1:8080), Transmission's RPC address (http://127.0.0.1:9091/transmission/rpc),
  // aria2's JSON-RPC address (http://127.0.0.1:6800/jsonrpc).
  std::string address{};
  // aria2's RPC secret; empty when the client has none.
  std::string token{};
  // The login of qBittorrent and Transmission; no login is attempted when the user is empty.
  std::string user{};
  std::string password{};
  // A client that cannot be reached within the first limit, or has not answered a request as a
  // whole within the second, has timed out.
  std::chrono::milliseconds connect_timeout{5'000};
  std::chrono::milliseconds request_timeout{20'000};
};

enum class ClientOutcome {
  // The client has taken the link (or already held it).
  accepted,
  // The client refused the user, the password or the token, or has banned this address after
  // refusals.
  login_refused,
  // Nothing answers at the address: no listener, or a host that cannot be found.
  not_running,
  // The client answered, but did not take the link; the answer's message says why.
  error_answer,
  // The client took the connection but did not answer in time.
  timed_out,
};

struct ClientAnswer {
  ClientOutcome outcome = ClientOutcome::error_answer;
  // For an error answer, what the client said (UTF-8, one line) or the HTTP status it answered;
  // otherwise empty.
  std::string message{};
};
