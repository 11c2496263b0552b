#pragma once
// The transfer behind a request handle: one libcurl easy handle, driven by a multi handle of its
// own so that the calls stay synchronous while the body is handed out as it arrives. A reader
// that falls behind pauses the transfer, so a fast server never piles its whole body up here.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/http_service/transport_limits.h"
#include "platform/threads/stop_signal.h"

// Whether libcurl's global set-up succeeded; it runs while the program loads.
bool libcurl_ready();

// Everything a transfer is configured with when its request is opened.
struct TransferSettings {
  std::string url;
  bool http_1_0 = false;
  // The method when it is neither GET nor POST, which are libcurl's own.
  std::string custom_method;
  std::string agent;  // empty: no User-Agent line
  // "host:port", with or without a scheme; empty: a direct connection, whatever the environment
  // says.
  std::string proxy;
  std::string proxy_bypass;  // hosts separated by spaces or ";"
  bool uses_cookie_store = false;
  bool follows_redirects = false;
  std::string redirect_protocols;  // "http", "https" or both, comma-separated
  HttpTransportLimits limits;
};

struct Transfer {
  Transfer() = default;
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  ~Transfer();

  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* header_lines = nullptr;
  curl_slist* proxy_header_lines = nullptr;

  HttpTransportLimits limits;
  // Raised by the caller when it no longer wants the response: the transfer ends at once.
  StopSignal stop;
  bool follows_redirects = false;
  // A HEAD with a body goes out as libcurl's POST under the name HEAD; libcurl would then wait
  // for a response body that a HEAD answer never has, so the transfer ends with the headers.
  bool ends_at_headers = false;
  bool ended_at_headers = false;
  int status = 0;
  bool has_location = false;
  std::string body_to_send;

  bool started = false;
  bool finished = false;
  bool failed = false;
  std::uint32_t error = 0;  // the ERROR_ code of a failed transfer
  bool body_over_limit = false;
  bool connected = false;
  std::chrono::steady_clock::time_point last_activity;

  std::string header_block;  // of the last response
  bool header_block_complete = false;
  // The buffer of the read in progress, which the body's bytes go to first, and how much of it
  // they filled; null between reads. Only what does not fit waits in `pending_body`.
  char* reader_buffer = nullptr;
  std::size_t reader_room = 0;
  std::size_t reader_filled = 0;
  std::string pending_body;
  std::size_t pending_offset = 0;
  std::size_t body_bytes_received = 0;
  bool paused = false;
  curl_off_t transferred = 0;
};

// Creates the transfer's handles and sets every option of `settings`; false when libcurl cannot
// serve them.
bool configure_transfer(Transfer& transfer, const TransferSettings& settings);

// What the request sends, set when it is sent: the header lines as libcurl takes them and the
// body. A GET or HEAD without a body carries no Content-Length.
void set_request_content(Transfer& transfer, const std::vector<std::string>& header_lines,
                         std::string body, bool is_head, bool is_get);

// Starts the transfer and runs it until the body begins to arrive or the transfer ends; false
// when it failed before any body arrived.
bool start_transfer(Transfer& transfer);

// Copies at most `size` body bytes into `buffer`, waiting for some only when none are waiting;
// answers the count, 0 at the end of the body or of a failed transfer.
std::size_t read_body(Transfer& transfer, void* buffer, std::size_t size);

// The length the last response declared; -1 when it declared none.
curl_off_t declared_body_length(const Transfer& transfer);
