#include "web/http_request.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <type_traits>

#include "platform/http_service/body_room.h"
#include "platform/http_service/http_client.h"
#include "text/lasting_text.h"
#include "web/cookies.h"
#include "web/request_text.h"
#include "web/url_parts.h"

namespace {

// The body is read in pieces of this size at most: the transport's own buffer, so that one read
// takes what one receive brought.
constexpr std::uint32_t piece_size = 64 * 1024;
// A body that has used up its room is read on in pieces this small, which grow it.
constexpr std::uint32_t growth_piece_size = 1024;

constinit LastingText proxy_of_fetches;

// A handle that is closed when it goes out of scope.
struct HandleCloser {
  void operator()(HINTERNET handle) const { InternetCloseHandle(handle); }
};
using OpenHandle = std::unique_ptr<InternetHandle, HandleCloser>;

// A request's parameters, in and out, as plain values. Each out value is written only once the
// request is open, so that a request that sent nothing leaves them as they came.
struct RequestOptions {
  int method = 0;
  Text post_text;
  std::optional<Text> cookies;  // in and out; not supplied is not the same as empty
  Text new_cookies;             // out
  Text headers;                 // in and out
  Text response_headers;        // out
  bool no_redirect = false;
  Bytes post_bytes;  // in and out
  Text proxy;
};

OpenHandle open_service(const Text& agent, const Text& proxy, bool secure) {
  if (proxy.empty()) {
    return OpenHandle(InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  }
  return OpenHandle(InternetOpenA(agent.c_str(), INTERNET_OPEN_TYPE_PROXY,
                                  proxy_list_for(proxy, secure).c_str(), "", 0));
}

RequestFailure failure_of(std::uint32_t service_error) {
  switch (service_error) {
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
      return RequestFailure::name_not_resolved;
    case ERROR_INTERNET_CANNOT_CONNECT:
      return RequestFailure::connection_refused;
    case ERROR_INTERNET_TIMEOUT:
      return RequestFailure::timed_out;
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_INTERNET_CONNECTION_ABORTED:
      return RequestFailure::connection_broken;
    case ERROR_INTERNET_BODY_OVER_LIMIT:
      return RequestFailure::body_over_limit;
    case ERROR_HTTP_REDIRECT_FAILURE:
      return RequestFailure::redirect_failed;
    case ERROR_INTERNET_SEC_CERT_ERRORS:
      return RequestFailure::certificate_rejected;
    case ERROR_INTERNET_SECURITY_CHANNEL_ERROR:
      return RequestFailure::secure_channel_failed;
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
      return RequestFailure::invalid_response;
    case ERROR_INTERNET_OPERATION_CANCELLED:
      return RequestFailure::stopped;
    default:
      return RequestFailure::transport_failed;
  }
}

// Room for the body the response declares, so that a large body is not copied as it grows.
// Never more than the transport reads at most; a piece's worth when nothing is declared.
template <typename Body>
void reserve_declared_length(HINTERNET request, Body& body) {
  std::uint32_t declared = 0;
  std::uint32_t size = sizeof declared;
  if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER, &declared, &size,
                     nullptr)) {
    body.reserve(std::min<std::size_t>(declared, http_transport_limits().max_body_bytes));
    prepare_body_room(body.data(), body.capacity());
  } else {
    body.reserve(piece_size);
  }
}

// Reads until a read gives no bytes. `failure` tells whether that was the body's end or why the
// transfer left it short. A Text body, fetch_text's, keeps only its bytes before the first NUL,
// each piece searched while it is still in the cache; the rest is read all the same, so that a
// body left short is still told from a whole one.
//
// Each piece is read straight into the body's free room, zero-filled first. Only a body that
// has used up its room grows, through a small piece of its own, so that a body of the declared
// length is never moved.
template <typename Body>
Body read_body(HINTERNET request, RequestFailure& failure) {
  Body body;
  reserve_declared_length(request, body);
  bool cut = false;
  while (true) {
    const std::size_t size = body.size();
    std::uint32_t count = 0;
    bool read = false;
    if (const std::size_t room = body.capacity() - size; room > 0) {
      const auto piece = static_cast<std::uint32_t>(std::min<std::size_t>(room, piece_size));
      body.resize(size + piece);
      read = InternetReadFile(request, body.data() + size, piece, &count);
      body.resize(size + count);
    } else {
      std::array<std::uint8_t, growth_piece_size> piece{};
      read = InternetReadFile(request, piece.data(), growth_piece_size, &count);
      body.insert(body.end(), piece.data(), piece.data() + count);
    }
    if (count == 0) {
      failure = read ? RequestFailure::none : failure_of(GetLastError());
      return body;
    }
    if constexpr (std::is_same_v<Body, Text>) {
      if (cut) {
        body.resize(size);
      } else {
        cut = cut_at_nul_from(body, size);
      }
    }
  }
}

// What the last response said of itself: its status code and its Content-Type.
void read_response_facts(HINTERNET request, FetchOutcome& outcome) {
  std::uint32_t status = 0;
  std::uint32_t size = sizeof status;
  if (HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                     nullptr)) {
    outcome.status_code = static_cast<int>(status);
  }
  std::uint32_t length = 0;
  HttpQueryInfoA(request, HTTP_QUERY_CONTENT_TYPE, nullptr, &length, nullptr);
  if (length == 0) return;
  Text value(length, ' ');
  if (HttpQueryInfoA(request, HTTP_QUERY_CONTENT_TYPE, value.data(), &length, nullptr)) {
    value.resize(length);
    outcome.content_type = std::move(value);
  }
}

// The whole header block of the last response, however long; empty when none came.
Text raw_response_headers(HINTERNET request) {
  Text block(5000, ' ');
  std::uint32_t length = static_cast<std::uint32_t>(block.size());
  if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, block.data(), &length, nullptr)) {
    if (length <= block.size()) return Text();
    block.assign(length, ' ');
    if (!HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, block.data(), &length, nullptr)) {
      return Text();
    }
  }
  return Text(block.c_str());  // a header block, like any text, ends at a NUL
}

// Opens the three handles, sends the request and reads the response; the handles close, the
// request first and the service last, when it returns.
template <typename Body>
Body exchange(const Text& address, RequestOptions& options, const StopSignal& stop,
              FetchOutcome& outcome) {
  RequestFailure& failure = outcome.failure;
  const Text verb = request_verb(options.method);
  const bool secure = is_secure_address(address);
  const Text agent = user_agent_for(options.headers);

  OpenHandle service = open_service(agent, options.proxy, secure);
  if (!service) {
    failure = RequestFailure::service_not_opened;
    return Body();
  }
  OpenHandle connection(InternetConnectA(service.get(), url_host(address).c_str(),
                                         url_port(address), nullptr, nullptr, INTERNET_SERVICE_HTTP,
                                         0, 0));
  if (!connection) {
    failure = RequestFailure::connection_not_opened;
    return Body();
  }
  OpenHandle request(HttpOpenRequestA(
      connection.get(), verb.c_str(), url_path(address).c_str(), "HTTP/1.1", nullptr, nullptr,
      request_flags(options.cookies.has_value(), options.no_redirect, secure), 0));
  if (!request) {
    failure = RequestFailure::request_not_opened;
    return Body();
  }
  if (stop.flag) stop_request_on(request.get(), stop);

  options.headers =
      completed_header_text(options.headers, address, options.cookies.value_or(Text()));
  const Text& header_text = options.headers;
  if (verb == "GET") {
    HttpSendRequestA(request.get(), header_text.data(), static_cast<long>(header_text.size()),
                     nullptr, 0);
  } else {
    Bytes& body_to_send = options.post_bytes;
    if (body_to_send.empty()) {
      body_to_send.assign(options.post_text.begin(), options.post_text.end());
    }
    HttpSendRequestA(request.get(), header_text.data(), static_cast<long>(header_text.size()),
                     body_to_send.data(), static_cast<std::uint32_t>(body_to_send.size()));
  }
  Body body = read_body<Body>(request.get(), failure);
  read_response_facts(request.get(), outcome);
  options.response_headers = with_uniform_set_cookie_names(raw_response_headers(request.get()));
  return body;
}

// The request itself. The body is collected as Bytes for http_request and as Text, up to its
// first NUL, for fetch_text, which thus needs no second copy or pass over a large page.
template <typename Body>
Body perform_request(const Text& address, RequestOptions& options, const StopSignal& stop,
                     FetchOutcome& outcome) {
  const RequestFailure& failure = outcome.failure;
  Body body = exchange<Body>(address, options, stop, outcome);
  if (failure == RequestFailure::service_not_opened ||
      failure == RequestFailure::connection_not_opened ||
      failure == RequestFailure::request_not_opened) {
    return body;  // nothing was sent, and no parameter written
  }
  options.new_cookies = cookies_set_by(options.response_headers);
  if (options.cookies) merge_cookies(*options.cookies, options.new_cookies);
  return body;
}

// Takes the caller's variable, or nothing for a null pointer; gives it back when there is one.
template <typename Value>
Value taken_from(Value* variable) {
  return variable != nullptr ? std::move(*variable) : Value();
}
template <typename Value>
void give_back(Value* variable, Value& value) {
  if (variable != nullptr) *variable = std::move(value);
}

}  // namespace

Bytes http_request(const Text& address, int method, const Text& post_text, Text* cookies,
                   Text* new_cookies, Text* headers, Text* response_headers, bool no_redirect,
                   Bytes* post_bytes, const Text& proxy) {
  RequestOptions options{
      .method = method,
      .post_text = post_text,
      .cookies = cookies != nullptr ? std::optional<Text>(std::move(*cookies)) : std::nullopt,
      .new_cookies = taken_from(new_cookies),
      .headers = taken_from(headers),
      .response_headers = taken_from(response_headers),
      .no_redirect = no_redirect,
      .post_bytes = taken_from(post_bytes),
      .proxy = proxy,
  };
  FetchOutcome outcome;
  Bytes body = perform_request<Bytes>(address, options, StopSignal(), outcome);
  if (cookies != nullptr) *cookies = std::move(*options.cookies);
  give_back(new_cookies, options.new_cookies);
  give_back(headers, options.headers);
  give_back(response_headers, options.response_headers);
  give_back(post_bytes, options.post_bytes);
  return body;
}

FetchOutcome fetch_with_reason(const Text& address, const StopSignal& stop) {
  RequestOptions options;
  options.proxy = fetch_proxy();
  FetchOutcome outcome;
  Text body = perform_request<Text>(address, options, stop, outcome);
  // A page cut short is a failed fetch: its callers would take the part that came for the whole
  // page and report success.
  if (outcome.failure == RequestFailure::none) outcome.text = std::move(body);
  return outcome;
}

Text fetch_text(const Text& address) {
  return fetch_with_reason(address).text;
}

const Text& fetch_proxy() {
  return proxy_of_fetches.value();
}

void set_fetch_proxy(const Text& proxy) {
  proxy_of_fetches.set(proxy);
}
