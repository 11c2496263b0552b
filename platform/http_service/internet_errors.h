#pragma once
// The codes GetLastError answers for a request that failed in its transfer.

#include <cstdint>

constexpr std::uint32_t ERROR_INTERNET_TIMEOUT = 12002;
constexpr std::uint32_t ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr std::uint32_t ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
// The request was stopped by its caller (stop_request_on) before it ended.
constexpr std::uint32_t ERROR_INTERNET_OPERATION_CANCELLED = 12017;
constexpr std::uint32_t ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr std::uint32_t ERROR_INTERNET_CONNECTION_ABORTED = 12030;  // closed before the end
constexpr std::uint32_t ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr std::uint32_t ERROR_INTERNET_SEC_CERT_ERRORS = 12055;
constexpr std::uint32_t ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
// Too many redirects, or one to a scheme the request may not switch to.
constexpr std::uint32_t ERROR_HTTP_REDIRECT_FAILURE = 12156;
constexpr std::uint32_t ERROR_INTERNET_SECURITY_CHANNEL_ERROR = 12157;
// This service's own: the body went beyond HttpTransportLimits::max_body_bytes, a limit the
// platform does not have.
constexpr std::uint32_t ERROR_INTERNET_BODY_OVER_LIMIT = 12900;
