/*
 * Picks the proxy for a scheme out of a service handle's list: the first entry named for that
 * scheme, or else the first entry without a scheme.
 */
#include "platform/http_service/proxy_list.h"

#include "platform/http_service/wire_text.h"

std::string proxy_for_scheme(std::string_view proxy_list, std::string_view scheme) {
  std::string for_every_scheme;
  for (std::string_view entry : split_at_any(proxy_list, " ;\t")) {
    std::size_t equals = entry.find('=');
    if (equals == std::string_view::npos) {
      // Later scheme-less entries never replace the first one.
      if (for_every_scheme.empty()) for_every_scheme = entry;
    } else if (equal_ignoring_case(entry.substr(0, equals), scheme) && equals + 1 < entry.size()) {
      return std::string(entry.substr(equals + 1));
    }
  }
  return for_every_scheme;
}

bool has_usable_proxy(std::string_view proxy_list) {
  return !proxy_for_scheme(proxy_list, "http").empty() ||
         !proxy_for_scheme(proxy_list, "https").empty();
}
