#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// Limits of the transport, taken by each request when it is opened. Tests lower them.
struct HttpTransportLimits {
  // A connection that cannot be made within this time fails.
  std::chrono::milliseconds connect_timeout{60'000};
  // A response that sends nothing for this long fails.
  std::chrono::milliseconds receive_timeout{30'000};
  // One request as a whole, redirects included, may take no longer than this; a site that
  // drips its answer would otherwise hold its caller for ever.
  std::chrono::milliseconds request_timeout{120'000};
  // Reading stops after this many body bytes; what was read so far is the body.
  std::size_t max_body_bytes = std::size_t{64} * 1024 * 1024;
  // Certificates trusted in place of the system's store; empty means the system's store.
  std::string trusted_certificates_file;
};
