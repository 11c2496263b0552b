#include "platform/http_service/transfer.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/http_service/cookie_store.h"
#include "platform/http_service/internet_errors.h"
#include "platform/http_service/wire_text.h"

namespace {

// Body bytes that arrived and wait for the reads; beyond this libcurl holds the transfer.
constexpr std::size_t pending_body_limit = std::size_t{64} * 1024;

// libcurl's global set-up, which sets up the TLS library too, must not run beside another
// thread. The window starts its first request on a worker at once; set up lazily there, it could
// still be running when the program ended, and the TLS library was torn down under it. So it runs
// while the program loads, before any thread starts.
const bool curl_ready = [] {
  // Requests run on several threads, so libcurl may not touch signals (CURLOPT_NOSIGNAL); a
  // write to a connection the server has closed must then fail, not end the program.
  std::signal(SIGPIPE, SIG_IGN);
  return curl_global_init(CURL_GLOBAL_ALL) == CURLE_OK;
}();

void note_activity(Transfer& transfer) {
  transfer.last_activity = std::chrono::steady_clock::now();
}

bool is_final_answer(const Transfer& transfer) {
  bool redirect = transfer.status == 301 || transfer.status == 302 || transfer.status == 303 ||
                  transfer.status == 307 || transfer.status == 308;
  return transfer.status >= 200 &&
         !(redirect && transfer.has_location && transfer.follows_redirects);
}

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  std::string_view line(data, size * count);
  note_activity(transfer);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    transfer.header_block.clear();
    transfer.header_block_complete = false;
    transfer.has_location = false;
    std::size_t space = line.find(' ');
    transfer.status = space == std::string_view::npos ? 0 : std::atoi(line.data() + space + 1);
  }
  if (line.empty()) {
    transfer.header_block_complete = true;
    if (transfer.ends_at_headers && is_final_answer(transfer)) {
      transfer.ended_at_headers = true;
      return 0;  // ends the transfer
    }
  } else if (!transfer.header_block_complete) {
    transfer.header_block.append(line).append("\r\n");
    if (equal_ignoring_case(header_name(line), "Location")) transfer.has_location = true;
  }
  return size * count;
}

size_t on_body_bytes(char* data, size_t size, size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  note_activity(transfer);
  const bool nothing_pending = transfer.pending_offset == transfer.pending_body.size();
  if (nothing_pending) {
    transfer.pending_body.clear();
    transfer.pending_offset = 0;
  }
  const std::size_t reader_room =
      nothing_pending ? transfer.reader_room - transfer.reader_filled : 0;
  if (reader_room == 0 &&
      transfer.pending_body.size() - transfer.pending_offset >= pending_body_limit) {
    // The reader is behind: libcurl keeps these bytes until the reads have caught up, so a
    // fast server does not pile its whole body up here.
    transfer.paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  std::size_t room = transfer.limits.max_body_bytes - transfer.body_bytes_received;
  std::size_t taken = std::min(size * count, room);
  transfer.body_bytes_received += taken;
  transfer.body_over_limit = taken < size * count;
  // Straight into the reader's buffer while it has room; nothing is copied twice then.
  std::size_t to_reader = std::min(taken, reader_room);
  if (to_reader > 0) {
    std::memcpy(transfer.reader_buffer + transfer.reader_filled, data, to_reader);
    transfer.reader_filled += to_reader;
  }
  transfer.pending_body.append(data + to_reader, taken - to_reader);
  return taken;  // fewer bytes than offered ends the transfer
}

int on_progress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (downloaded + uploaded != transfer.transferred) {
    transfer.transferred = downloaded + uploaded;
    note_activity(transfer);
  }
  return 0;
}

// The platform's code for the way libcurl's transfer ended.
std::uint32_t error_of(const Transfer& transfer, CURLcode result) {
  switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT:
      return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT:
      return ERROR_INTERNET_TIMEOUT;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      return ERROR_INTERNET_CONNECTION_RESET;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
      return ERROR_INTERNET_CONNECTION_ABORTED;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:  // a redirect to a scheme the request may not take
      return ERROR_HTTP_REDIRECT_FAILURE;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
      return ERROR_INTERNET_SEC_CERT_ERRORS;
    case CURLE_SSL_CONNECT_ERROR:
      return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_WRITE_ERROR:
      return transfer.body_over_limit ? ERROR_INTERNET_BODY_OVER_LIMIT
                                      : ERROR_INTERNET_INTERNAL_ERROR;
    default:
      return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

void finish(Transfer& transfer, std::uint32_t error) {
  transfer.finished = true;
  if (error != 0 && !transfer.failed) {
    transfer.failed = true;
    transfer.error = error;
  }
  curl_multi_remove_handle(transfer.multi, transfer.easy);
}

bool has_pending_body(const Transfer& transfer) {
  return transfer.reader_filled > 0 || transfer.pending_offset < transfer.pending_body.size();
}

// Runs the transfer until body bytes are waiting or the transfer has ended.
void run_until_body_or_end(Transfer& transfer) {
  using std::chrono::steady_clock;
  constexpr int poll_milliseconds = 50;
  while (!transfer.finished && !has_pending_body(transfer)) {
    if (stop_raised(transfer.stop)) {
      // Taken out of the multi handle mid-transfer, the connection is closed, not kept.
      finish(transfer, ERROR_INTERNET_OPERATION_CANCELLED);
      break;
    }
    if (transfer.paused) {
      transfer.paused = false;
      curl_easy_pause(transfer.easy, CURLPAUSE_CONT);
      if (has_pending_body(transfer)) break;
    }
    int running = 0;
    if (curl_multi_perform(transfer.multi, &running) != CURLM_OK) {
      finish(transfer, ERROR_INTERNET_INTERNAL_ERROR);
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(transfer.multi, &queued)) {
      if (message->msg == CURLMSG_DONE) {
        CURLcode result = message->data.result;
        bool failed = result != CURLE_OK && !transfer.ended_at_headers;
        finish(transfer, failed ? error_of(transfer, result) : 0);
      }
    }
    if (transfer.finished || has_pending_body(transfer)) break;

    if (!transfer.connected) {
      curl_off_t connect_time = 0;
      curl_easy_getinfo(transfer.easy, CURLINFO_CONNECT_TIME_T, &connect_time);
      if (connect_time > 0) {
        transfer.connected = true;
        note_activity(transfer);
      }
    } else if (steady_clock::now() - transfer.last_activity > transfer.limits.receive_timeout) {
      finish(transfer, ERROR_INTERNET_TIMEOUT);
      break;
    }
    curl_multi_poll(transfer.multi, nullptr, 0, poll_milliseconds, nullptr);
  }
}

void set_proxy(Transfer& transfer, const TransferSettings& settings) {
  CURL* easy = transfer.easy;
  if (settings.proxy.empty()) {
    curl_easy_setopt(easy, CURLOPT_PROXY, "");  // direct, whatever the environment says
    return;
  }
  std::string proxy = settings.proxy;
  if (proxy.find("://") == std::string::npos) proxy.insert(0, "http://");
  curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
  curl_easy_setopt(easy, CURLOPT_PROXYPORT, 80L);
  std::string bypass = settings.proxy_bypass;
  std::replace_if(
      bypass.begin(), bypass.end(), [](char c) { return c == ';' || c == ' '; }, ',');
  curl_easy_setopt(easy, CURLOPT_NOPROXY, bypass.c_str());
  curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // Nothing beyond the request's own headers: no Proxy-Connection line either.
  transfer.proxy_header_lines = curl_slist_append(nullptr, "Proxy-Connection:");
  curl_easy_setopt(easy, CURLOPT_PROXYHEADER, transfer.proxy_header_lines);
  curl_easy_setopt(easy, CURLOPT_HEADEROPT, CURLHEADER_SEPARATE);
}

}  // namespace

bool libcurl_ready() {
  return curl_ready;
}

Transfer::~Transfer() {
  if (multi != nullptr && easy != nullptr) curl_multi_remove_handle(multi, easy);
  if (easy != nullptr) curl_easy_cleanup(easy);
  if (multi != nullptr) curl_multi_cleanup(multi);
  curl_slist_free_all(header_lines);
  curl_slist_free_all(proxy_header_lines);
}

bool configure_transfer(Transfer& transfer, const TransferSettings& settings) {
  transfer.easy = curl_easy_init();
  transfer.multi = curl_multi_init();
  if (transfer.easy == nullptr || transfer.multi == nullptr) return false;
  transfer.limits = settings.limits;
  transfer.follows_redirects = settings.follows_redirects;
  CURL* easy = transfer.easy;

  // Where the request goes and how it asks.
  if (curl_easy_setopt(easy, CURLOPT_URL, settings.url.c_str()) != CURLE_OK) return false;
  curl_easy_setopt(easy, CURLOPT_PATH_AS_IS, 1L);
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                   settings.http_1_0 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
  // POST is libcurl's own, so that a redirect turns it into a GET as browsers do.
  if (!settings.custom_method.empty()) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, settings.custom_method.c_str());
  }
  if (!settings.agent.empty()) curl_easy_setopt(easy, CURLOPT_USERAGENT, settings.agent.c_str());
  set_proxy(transfer, settings);

  // What it remembers and where it lets itself be sent.
  if (settings.uses_cookie_store) {
    curl_easy_setopt(easy, CURLOPT_SHARE, process_cookie_store());
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the store in memory, no file
  }
  if (settings.follows_redirects) {
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 20L);
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, settings.redirect_protocols.c_str());
  }

  // Whom it trusts.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings.limits.trusted_certificates_file.empty()) {
    curl_easy_setopt(easy, CURLOPT_CAINFO, settings.limits.trusted_certificates_file.c_str());
    curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  }

  // How long it may take; the receive limit is kept by run_until_body_or_end.
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(settings.limits.connect_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                   static_cast<long>(settings.limits.request_timeout.count()));
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 64L * 1024);

  // Where the response goes.
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header_line);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body_bytes);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  return true;
}

void set_request_content(Transfer& transfer, const std::vector<std::string>& header_lines,
                         std::string body, bool is_head, bool is_get) {
  for (const std::string& line : header_lines) {
    transfer.header_lines = curl_slist_append(transfer.header_lines, line.c_str());
  }
  CURL* easy = transfer.easy;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.header_lines);

  transfer.body_to_send = std::move(body);
  bool has_body = !transfer.body_to_send.empty();
  if (is_head) {
    transfer.ends_at_headers = has_body;
    if (!has_body) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (is_get && !has_body) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  if (has_body || (!is_head && !is_get)) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(transfer.body_to_send.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body_to_send.data());
    if (is_get) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET");
  }
}

bool start_transfer(Transfer& transfer) {
  transfer.started = true;
  note_activity(transfer);
  if (curl_multi_add_handle(transfer.multi, transfer.easy) != CURLM_OK) {
    transfer.finished = transfer.failed = true;
    transfer.error = ERROR_INTERNET_INTERNAL_ERROR;
    return false;
  }
  run_until_body_or_end(transfer);
  return !transfer.failed || has_pending_body(transfer);
}

std::size_t read_body(Transfer& transfer, void* buffer, std::size_t size) {
  std::size_t waiting = transfer.pending_body.size() - transfer.pending_offset;
  if (waiting > 0) {
    std::size_t count = std::min(size, waiting);
    std::memcpy(buffer, transfer.pending_body.data() + transfer.pending_offset, count);
    transfer.pending_offset += count;
    return count;
  }
  transfer.reader_buffer = static_cast<char*>(buffer);
  transfer.reader_room = size;
  transfer.reader_filled = 0;
  run_until_body_or_end(transfer);
  std::size_t count = transfer.reader_filled;
  transfer.reader_buffer = nullptr;
  transfer.reader_room = transfer.reader_filled = 0;
  return count;
}

curl_off_t declared_body_length(const Transfer& transfer) {
  curl_off_t length = -1;
  curl_easy_getinfo(transfer.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  return length;
}
