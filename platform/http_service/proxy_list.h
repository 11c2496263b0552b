#pragma once
// The proxy list of a service handle: entries separated by spaces, tabs or ";", each either
// "scheme=host:port" (for that scheme only) or "host:port" (for every scheme).

#include <string>
#include <string_view>

// The proxy for `scheme` (letter case ignored): an entry for that scheme wins over one for every
// scheme, and the first of each kind counts. Empty when there is none.
std::string proxy_for_scheme(std::string_view proxy_list, std::string_view scheme);

// Whether an http or an https request would find a proxy in the list.
bool has_usable_proxy(std::string_view proxy_list);
