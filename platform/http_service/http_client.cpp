// The service's handles and its seven operations. The transfer itself (transfer.h), the proxy
// list (proxy_list.h), the cookie store (cookie_store.h) and the wire's text (wire_text.h) each
// live in a file of their own.
#include "platform/http_service/http_client.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/http_service/proxy_list.h"
#include "platform/http_service/transfer.h"
#include "platform/http_service/wire_text.h"

// Base of the three handle kinds; its virtual destructor lets handle_of tell them apart by
// dynamic_cast and lets InternetCloseHandle delete any of them.
struct InternetHandle {
  virtual ~InternetHandle() = default;
};

namespace {

// What InternetOpenA was given, kept until a request needs it; the proxy fields stay empty for
// direct access.
struct ServiceHandle : InternetHandle {
  std::string agent;
  std::uint32_t access_type = INTERNET_OPEN_TYPE_DIRECT;
  std::string proxy_list;
  std::string proxy_bypass;
};

struct ConnectionHandle : InternetHandle {
  // A copy taken when the connection opens, so closing the service handle first leaves the
  // connection usable.
  ServiceHandle service;
  std::string host;
  int port = INTERNET_DEFAULT_PORT;
};

// Its transfer starts once, in HttpSendRequestA, and is then read by InternetReadFile and
// HttpQueryInfoA.
struct RequestHandle : InternetHandle {
  bool is_head = false;
  bool is_get = false;
  std::vector<std::string> fixed_header_lines;  // Referer and Accept given at the opening
  Transfer transfer;
};

// Guards current_limits: one thread may set the limits while another opens a request.
std::mutex limits_mutex;
HttpTransportLimits current_limits;

// Per thread: a failure on one thread never shows in another thread's GetLastError.
thread_local std::uint32_t last_error = 0;

// Answers `succeeded`, keeping the transfer's error for GetLastError when it did not.
bool reported(bool succeeded, const Transfer& transfer) {
  if (!succeeded) last_error = transfer.error;
  return succeeded;
}

template <typename Handle>
Handle* handle_of(HINTERNET handle) {
  // nullptr for a null handle or one of another kind, so each operation refuses a handle meant for
  // a different one.
  return dynamic_cast<Handle*>(handle);
}

// By default a redirect may keep only the request's own scheme; the matching ignore flag allows
// the other too. Example: SECURE alone gives "https", SECURE with IGNORE_REDIRECT_TO_HTTP gives
// "http,https", and IGNORE_REDIRECT_TO_HTTP without SECURE still gives "http".
std::string redirect_protocols(std::uint32_t flags) {
  bool secure = (flags & INTERNET_FLAG_SECURE) != 0;
  bool to_other = (flags & (secure ? INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP
                                   : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS)) != 0;
  if (to_other) return "http,https";
  return secure ? "https" : "http";
}

std::string request_url(const ConnectionHandle& connection, bool secure, const char* object_name) {
  // The port is always written out: the default port becomes 443 or 80 by scheme.
  int port = connection.port != INTERNET_DEFAULT_PORT ? connection.port : secure ? 443 : 80;
  std::string host = connection.host;
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  return std::string(secure ? "https://" : "http://") + host + ":" + std::to_string(port) +
         escaped_target(object_name != nullptr ? object_name : "");
}

std::string accept_line(const char** accept_types) {
  std::string accept = "Accept: ";
  for (const char** type = accept_types; *type != nullptr; ++type) {
    accept += single_line(*type);
    if (type[1] != nullptr) accept += ", ";
  }
  return accept;
}

// HttpQueryInfoA's answer of a text: written with its NUL when the buffer holds it, otherwise
// the size needed.
bool answer_text(std::string_view text, void* buffer, std::uint32_t& buffer_length) {
  // Uses <= because the NUL needs a byte too: for "text/html" (9 bytes), a length of 9 is answered
  // with 10 and false, while a length of 10 gets the text with the length set to 9.
  if (buffer == nullptr || buffer_length <= text.size()) {
    buffer_length = static_cast<std::uint32_t>(text.size() + 1);
    return false;
  }
  std::memcpy(buffer, text.data(), text.size());
  static_cast<char*>(buffer)[text.size()] = '\0';
  buffer_length = static_cast<std::uint32_t>(text.size());
  return true;
}

bool answer_number(std::uint32_t value, void* buffer, std::uint32_t& buffer_length) {
  if (buffer == nullptr || buffer_length < sizeof value) {
    buffer_length = sizeof value;
    return false;
  }
  std::memcpy(buffer, &value, sizeof value);
  buffer_length = sizeof value;
  return true;
}

}  // namespace

HINTERNET InternetOpenA(const char* agent, std::uint32_t access_type, const char* proxy_list,
                        const char* proxy_bypass, std::uint32_t flags) {
  // Only flags 0 and direct or proxy access are accepted; anything else gives no handle.
  if (!libcurl_ready() || flags != 0) return nullptr;
  if (access_type != INTERNET_OPEN_TYPE_DIRECT && access_type != INTERNET_OPEN_TYPE_PROXY) {
    return nullptr;
  }
  auto service = std::make_unique<ServiceHandle>();
  service->agent = single_line(agent != nullptr ? agent : "");
  service->access_type = access_type;
  if (access_type == INTERNET_OPEN_TYPE_PROXY) {
    service->proxy_list = proxy_list != nullptr ? proxy_list : "";
    service->proxy_bypass = proxy_bypass != nullptr ? proxy_bypass : "";
    // Proxy access needs at least one proxy in the list that this service can use, or the opening
    // fails.
    if (!has_usable_proxy(service->proxy_list)) return nullptr;
  }
  return service.release();
}

HINTERNET InternetConnectA(HINTERNET internet, const char* server_name, int server_port,
                           const char* user_name, const char* password, std::uint32_t service,
                           std::uint32_t, std::uintptr_t) {
  auto* owner = handle_of<ServiceHandle>(internet);
  // A user name or password counts only when non-empty, and either one makes the connection fail.
  bool has_credentials =
      (user_name != nullptr && *user_name != '\0') || (password != nullptr && *password != '\0');
  if (owner == nullptr || server_name == nullptr || *server_name == '\0' ||
      service != INTERNET_SERVICE_HTTP || has_credentials || server_port < 0 ||
      server_port > 65535) {
    return nullptr;
  }
  auto connection = new ConnectionHandle();
  connection->service = *owner;
  connection->host = server_name;
  connection->port = server_port;
  return connection;
}

HINTERNET HttpOpenRequestA(HINTERNET connect, const char* verb, const char* object_name,
                           const char* version, const char* referrer, const char** accept_types,
                           std::uint32_t flags, std::uintptr_t) {
  auto* connection = handle_of<ConnectionHandle>(connect);
  if (connection == nullptr) return nullptr;
  // An absent or empty verb means GET; the version defaults to HTTP/1.1, and only 1.1 and 1.0 are
  // accepted.
  std::string method = verb != nullptr && *verb != '\0' ? verb : "GET";
  std::string_view http_version = version != nullptr ? version : "HTTP/1.1";
  if (http_version != "HTTP/1.1" && http_version != "HTTP/1.0") return nullptr;
  // A verb holding a space, tab or line break is refused.
  if (method.find_first_of(" \t\r\n") != std::string::npos) return nullptr;

  auto request = std::make_unique<RequestHandle>();
  request->is_head = method == "HEAD";
  request->is_get = method == "GET";
  if (referrer != nullptr && *referrer != '\0') {
    request->fixed_header_lines.push_back("Referer: " + single_line(referrer));
  }
  if (accept_types != nullptr && accept_types[0] != nullptr) {
    request->fixed_header_lines.push_back(accept_line(accept_types));
  }

  const ServiceHandle& service = connection->service;
  bool secure = (flags & INTERNET_FLAG_SECURE) != 0;
  TransferSettings settings;
  settings.url = request_url(*connection, secure, object_name);
  settings.http_1_0 = http_version == "HTTP/1.0";
  // GET and POST go without a custom method; HEAD and any other verb set it.
  if (!request->is_get && method != "POST") settings.custom_method = method;
  settings.agent = service.agent;
  if (service.access_type == INTERNET_OPEN_TYPE_PROXY) {
    // The proxy is chosen from the list by the request's scheme.
    settings.proxy = proxy_for_scheme(service.proxy_list, secure ? "https" : "http");
    settings.proxy_bypass = service.proxy_bypass;
  }
  settings.uses_cookie_store = (flags & INTERNET_FLAG_NO_COOKIES) == 0;
  // Both are opt-outs: cookies and redirects stay on unless their NO_ flag is set.
  settings.follows_redirects = (flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
  settings.redirect_protocols = redirect_protocols(flags);
  // The limits are read here, when the request opens, not when it is sent.
  settings.limits = http_transport_limits();
  if (!configure_transfer(request->transfer, settings)) return nullptr;
  return request.release();
}

bool HttpSendRequestA(HINTERNET handle, const char* headers, long headers_length,
                      const void* optional, std::uint32_t optional_length) {
  auto* request = handle_of<RequestHandle>(handle);
  // A request is sent once: a call on a started transfer fails without touching it.
  if (request == nullptr || request->transfer.started) return false;

  std::string_view header_text;
  if (headers != nullptr) {
    header_text =
        headers_length < 0 ? std::string_view(headers) : std::string_view(headers, headers_length);
  }
  std::string body;
  if (optional != nullptr && optional_length > 0) {
    body.assign(static_cast<const char*>(optional), optional_length);
  }
  // The fixed Referer and Accept lines go ahead of the caller's headers; the body is copied, so
  // the caller's buffer need not outlive the call.
  set_request_content(request->transfer,
                      header_lines_for_libcurl(request->fixed_header_lines, header_text),
                      std::move(body), request->is_head, request->is_get);
  return reported(start_transfer(request->transfer), request->transfer);
}

bool InternetReadFile(HINTERNET file, void* buffer, std::uint32_t bytes_to_read,
                      std::uint32_t* bytes_read) {
  auto* request = handle_of<RequestHandle>(file);
  // Zeroed first, so a failing call that was given a count pointer reports no bytes read.
  if (bytes_read != nullptr) *bytes_read = 0;
  if (request == nullptr || !request->transfer.started || bytes_read == nullptr ||
      buffer == nullptr) {
    return false;
  }
  std::size_t count = read_body(request->transfer, buffer, bytes_to_read);
  *bytes_read = static_cast<std::uint32_t>(count);
  // Succeeds when bytes came or the transfer has not failed, so zero bytes without a failure still
  // counts as success; zero bytes after a failure keeps the transfer's error for the thread.
  return reported(count > 0 || !request->transfer.failed, request->transfer);
}

bool HttpQueryInfoA(HINTERNET handle, std::uint32_t info_level, void* buffer,
                    std::uint32_t* buffer_length, std::uint32_t*) {
  auto* request = handle_of<RequestHandle>(handle);
  // Nothing can be queried while header_block is empty.
  if (request == nullptr || buffer_length == nullptr || request->transfer.header_block.empty()) {
    return false;
  }
  if (info_level == HTTP_QUERY_RAW_HEADERS_CRLF) {
    return answer_text(request->transfer.header_block, buffer, *buffer_length);
  }
  if (info_level == HTTP_QUERY_CONTENT_TYPE) {
    std::optional<std::string_view> value =
        header_value(request->transfer.header_block, "Content-Type");
    return value.has_value() && answer_text(*value, buffer, *buffer_length);
  }
  if (info_level == (HTTP_QUERY_CONTENT_LENGTH | HTTP_QUERY_FLAG_NUMBER)) {
    // A negative declared length, or one above UINT32_MAX, has no four-byte answer.
    curl_off_t length = declared_body_length(request->transfer);
    if (length < 0 || length > UINT32_MAX) return false;
    return answer_number(static_cast<std::uint32_t>(length), buffer, *buffer_length);
  }
  if (info_level == (HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER)) {
    // A status of zero or below counts as no status.
    if (request->transfer.status <= 0) return false;
    return answer_number(static_cast<std::uint32_t>(request->transfer.status), buffer,
                         *buffer_length);
  }
  return false;
}

bool stop_request_on(HINTERNET handle, const StopSignal& stop) {
  auto* request = handle_of<RequestHandle>(handle);
  if (request == nullptr) return false;
  request->transfer.stop = stop;
  return true;
}

bool InternetCloseHandle(HINTERNET handle) {
  if (handle == nullptr) return false;
  // Deletes through the virtual destructor, closing a service, connection or request alike; a
  // connection does not close with its service.
  delete handle;
  return true;
}

std::uint32_t GetLastError() {
  // Only failures set this, so a success leaves the earlier error in place.
  return last_error;
}

HttpTransportLimits http_transport_limits() {
  std::lock_guard lock(limits_mutex);
  return current_limits;
}

void set_http_transport_limits(const HttpTransportLimits& limits) {
  std::lock_guard lock(limits_mutex);
  current_limits = limits;
}
