#pragma once
// The HTTP exchanges with a download client's web interface: POST requests over one connection
// whose cookies carry from one request to the next, each within the client's time limits, never
// through a proxy (the client is the user's own, most often on this machine) and never following
// a redirect.

#include <curl/curl.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/download_client/client_settings.h"

struct WebRequest {
  std::string url{};
  std::vector<std::string> header_lines{};  // "Name: value"
  std::string body{};
  // Basic authentication when the user is not empty.
  std::string user{};
  std::string password{};
};

enum class WebFailure { none, cannot_connect, timed_out, other };

struct WebAnswer {
  WebFailure failure = WebFailure::none;
  std::string failure_description;  // for another failure: libcurl's words
  int status = 0;
  std::string header_block;  // the response's header lines, each ending in CRLF
  std::string body{};
};

// One client's connection and cookies, for the exchanges of one call.
struct WebSession {
  explicit WebSession(const ClientSettings& client);
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;
  ~WebSession();

  CURL* easy = nullptr;
};

WebAnswer post(WebSession& session, const WebRequest& request);

// The value of the answer's first header line named `name` (in any letter case), without the
// spaces around it; empty when there is none.
std::string header_value(const WebAnswer& answer, const std::string& name);

// An answer that is not the client's JSON or text as the client's message: its status.
std::string status_message(const WebAnswer& answer);

// What an exchange that failed before any answer means for the caller.
ClientAnswer failure_answer(const WebAnswer& answer);

// A client's own words as one line of printable text of a sensible length.
std::string one_line(std::string_view text);
