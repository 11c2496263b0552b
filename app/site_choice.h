#pragma once
// Where the tool searches and through which proxy, decided once while the program starts from
// what the user can set. Highest first:
// - the site: --site, then FENLOWE_SITE, then [search] site of the settings file, then the
//   build's SEARCH_SITE_BASE;
// - the proxy: --proxy, then [network] proxy of the settings file, then the environment's
//   https_proxy or http_proxy (the one for the site's scheme; the upper-case names when the
//   lower-case ones are not set) unless no_proxy (or NO_PROXY) names the site's host; none of
//   them means a direct connection.
// An empty environment variable or settings value counts as not set. Only the value that wins
// is checked; a value that is not usable is refused, never passed over for the next one.

#include <map>
#include <optional>
#include <string>

struct SiteSources {
  std::optional<std::string> site_option{};   // --site
  std::optional<std::string> proxy_option{};  // --proxy
  std::map<std::string, std::string> environment{};
  std::string settings_file{};                  // its path, as a refusal names it
  std::optional<std::string> settings_site{};   // [search] site
  std::optional<std::string> settings_proxy{};  // [network] proxy
  std::string built_in_site{};                  // SEARCH_SITE_BASE
};

struct SiteChoice {
  // "http://" or "https://", the host, maybe ":port"; no trailing "/".
  std::string site{};
  // "host:port" of an HTTP proxy; empty for a direct connection.
  std::string proxy{};
  // Empty when the values are usable; else one line that names the refused value and where it
  // came from, and says what was expected.
  std::string refusal{};
};

SiteChoice choose_site(const SiteSources& sources);

// $XDG_CONFIG_HOME/fenlowe/fenlowe.conf; $HOME/.config stands in for an XDG_CONFIG_HOME that is
// unset, empty or not absolute. Empty when neither gives a folder.
std::string settings_file_path(const std::map<std::string, std::string>& environment);
