#pragma once
// One HTTP request through the HTTP client service, and the everyday GET on top of it.

#include "platform/threads/stop_signal.h"
#include "text/types.h"

// Performs one request to `address` and answers the response body; empty when the request
// cannot be opened or the response has no body. Every call opens and closes its own handles.
//
// The parameters after `address` are optional. A pointer left null is an empty variable of the
// routine's own, and what would be written into it is dropped; for `cookies` alone null also
// means "not supplied", which differs from an empty text:
// - method: 0 GET, 1 POST, 2 HEAD; any other value counts as 0.
// - post_text: the request body as text; used when `post_bytes` is empty and the method is not
//   GET.
// - cookies (in and out): sent in a Cookie header when not empty. Supplying it at all, even
//   empty, keeps the request out of the process's cookie store, and the response's cookies are
//   merged into it.
// - new_cookies (out): the cookies the response sets, "name=value" items joined by "; ".
// - headers (in and out): extra request header lines, "\r\n" between lines; once the request is
//   open it receives the header text as sent, completed with the default headers.
// - response_headers (out): the status line and header lines of the last response, each ended
//   by "\r\n", every Set-Cookie header name spelled "Set-Cookie".
// - no_redirect: a redirect comes back as it is instead of being followed.
// - post_bytes (in and out): the request body as bytes; wins over `post_text` when not empty.
//   When it is empty and the method is not GET, it receives the bytes of `post_text`.
// - proxy: "host:port" of a proxy; empty means a direct connection.
Bytes http_request(const Text& address, int method = 0, const Text& post_text = Text(),
                   Text* cookies = nullptr, Text* new_cookies = nullptr, Text* headers = nullptr,
                   Text* response_headers = nullptr, bool no_redirect = false,
                   Bytes* post_bytes = nullptr, const Text& proxy = Text());

// GET of `address` through the fetch proxy, every other option left out; the body's bytes up to
// its first NUL, unchanged. Every failure gives the empty text, a body that the transfer left
// short included: a reset connection, a request over its time limit, a body over the transport's
// limit.
Text fetch_text(const Text& address);

// Why a request gave less than the whole body. The routines above answer only an empty or short
// body; fetch_with_reason gives the reason, for the window to tell the user what went wrong.
enum class RequestFailure {
  none,                   // the whole body came
  service_not_opened,     // e.g. a proxy text that names no proxy
  connection_not_opened,  // e.g. an address without a host
  request_not_opened,
  name_not_resolved,
  connection_refused,
  timed_out,          // connecting, waiting for the next bytes, or the request as a whole
  connection_broken,  // reset, or closed before the declared length
  body_over_limit,    // the transport's limit on body bytes
  redirect_failed,    // too many, or to a scheme the request may not switch to
  certificate_rejected,
  secure_channel_failed,
  invalid_response,
  stopped,           // the caller's stop signal was raised
  transport_failed,  // anything else
};

// fetch_text's answer, with the reason when it is empty for a failure, and what the response
// said of itself. An error status is not a failure of the transfer: its body is the text, and the
// caller decides what the status means to it.
struct FetchOutcome {
  Text text;
  RequestFailure failure = RequestFailure::none;
  int status_code = 0;  // of the last response; 0 when none came
  Text content_type;    // the value of its Content-Type header; empty when it had none
};
// Raising `stop`, from any thread, ends the request at once, its connection closed, with the
// failure `stopped`.
FetchOutcome fetch_with_reason(const Text& address, const StopSignal& stop = {});

// The proxy of fetch_text, "host:port"; empty, as until it is set, means a direct connection.
// The program sets it while it starts; requests on workers may read it at any moment, even
// while the program ends.
const Text& fetch_proxy();
void set_fetch_proxy(const Text& proxy);
