#pragma once
// Hands a magnet link to a download client through the client's own web interface, the way its
// web page or remote does, and tells what became of it.
//
// Each call is one short exchange with the client over HTTP: a login where the client wants one,
// then the request that adds the link. Every exchange has a time limit, so a client that takes a
// connection and never answers cannot hold its caller; the call still waits for the client, so it
// belongs on a worker thread. It keeps nothing between calls and may run on several threads at
// once.
//
// Nothing the caller gives as a secret (the token, the password) is written anywhere or put in
// what the call answers.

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

ClientAnswer send_to_download_client(const ClientSettings& client, const std::string& magnet_utf8);

// The client's name as its makers write it: "qBittorrent", "Transmission", "aria2".
const char* client_name(WebClient kind);
