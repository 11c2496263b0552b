/*
 * Picks the search site and the proxy from the option, the environment, the settings file and the
 * built-in value, taking each source in a fixed order and checking only the one that wins.
 * choose_site takes the site first and parses it into a rebuilt address, its host and its scheme.
 * Only then does it choose the proxy, because the proxy variable depends on that scheme and
 * no_proxy is matched against that host. The proxy is parsed into "host:port". A value that does
 * not parse ends the choice with a refusal that names the value and where it came from.
 * settings_file_path stands apart and builds the settings file's location from the environment.
 */
#include "app/site_choice.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "app/setting_checks.h"
#include "text/spaces.h"

namespace {

// The text that choose_site passes to refusal when the site that won does not parse.
constexpr std::string_view site_expected =
    "not an http:// or https:// address with a host and an optional port";
constexpr std::string_view proxy_expected =
    "not a proxy's host with an optional port (host:port or http://host:port)";

struct HostAndPort {
  std::string host;
  std::string port;  // empty when none was given
};

struct SiteAddress {
  std::string address;
  std::string host;
  bool secure = false;
};

// Only `text` is lower-cased, so `prefix` must be given in lower case to ever match.
bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && lower_cased(text.substr(0, prefix.size())) == prefix;
}

// A name or an IPv4 address: labels of letters, digits, "-" and "_" between single dots.
bool is_host(std::string_view host) {
  return !host.empty() && host.front() != '.' && host.back() != '.' &&
         host.find("..") == std::string_view::npos &&
         std::all_of(host.begin(), host.end(), is_host_character);
}

// "host" or "host:port", with one trailing "/" let pass.
std::optional<HostAndPort> host_and_port(std::string_view text) {
  // Only a single trailing "/" is dropped.
  if (text.ends_with('/')) text.remove_suffix(1);
  std::size_t colon = text.find(':');
  // With no colon, substr(0, npos) takes the whole text as the host and the port stays empty.
  HostAndPort parts{std::string(text.substr(0, colon)), ""};
  if (colon != std::string_view::npos) parts.port = text.substr(colon + 1);
  if (!is_host(parts.host)) return std::nullopt;
  // The port is checked only when a colon was present, so "host:" hands an empty port to is_port.
  if (colon != std::string_view::npos && !is_port(parts.port)) return std::nullopt;
  return parts;
}

std::optional<SiteAddress> site_address(std::string_view value) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (!starts_with_ignoring_case(value, scheme)) continue;
    std::optional<HostAndPort> parts = host_and_port(value.substr(scheme.size()));
    if (!parts) return std::nullopt;
    SiteAddress site;
    // The scheme is written from the literal, so the input's letter case and any trailing "/" do
    // not reach the address.
    site.address = std::string(scheme) + parts->host;
    if (!parts->port.empty()) site.address += ":" + parts->port;
    site.host = parts->host;
    site.secure = scheme == "https://";
    return site;
  }
  // A value with neither scheme, such as a bare host, is refused.
  return std::nullopt;
}

std::optional<std::string> proxy_address(std::string_view value) {
  constexpr std::string_view scheme = "http://";
  if (starts_with_ignoring_case(value, scheme)) value.remove_prefix(scheme.size());
  std::optional<HostAndPort> parts = host_and_port(value);
  if (!parts) return std::nullopt;
  return parts->host + ":" + (parts->port.empty() ? "80" : parts->port);
}

std::optional<std::string> variable(const std::map<std::string, std::string>& environment,
                                    const std::string& name) {
  auto found = environment.find(name);
  // An empty value is treated like a missing one, so variable_setting goes on to the next name,
  // for example HTTPS_PROXY after an empty https_proxy.
  if (found == environment.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

std::optional<Setting> variable_setting(const std::map<std::string, std::string>& environment,
                                        const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    if (std::optional<std::string> value = variable(environment, name)) {
      // The variable's name travels with its value as the source that a refusal names.
      return Setting{*value, name};
    }
  }
  return std::nullopt;
}

Setting site_setting(const SiteSources& sources) {
  // Only presence is tested here, so an empty --site still wins and is then refused.
  if (sources.site_option) return {*sources.site_option, "--site"};
  if (auto setting = variable_setting(sources.environment, {"FENLOWE_SITE"})) return *setting;
  if (is_set(sources.settings_site)) {
    return {*sources.settings_site, sources.settings_file + ": [search] site"};
  }
  // This is always the last choice, so a site setting always exists; an empty built-in value is
  // refused like any other.
  return {sources.built_in_site, "the build's SEARCH_SITE_BASE"};
}

// no_proxy lists names separated by commas: "*" for every host, else a host or a domain (a
// leading "." or "*." changes nothing) that covers the names below it, in any letter case.
bool bypasses_proxy(std::string_view no_proxy, const std::string& host) {
  std::string name = lower_cased(host);
  std::size_t start = 0;
  // Using "<=" lets the text after the last comma be read. For "a,b" the entries are "a" and "b".
  // An empty list, or a trailing comma, gives an empty entry that is skipped.
  while (start <= no_proxy.size()) {
    std::size_t end = std::min(no_proxy.find(',', start), no_proxy.size());
    std::string_view entry = no_proxy.substr(start, end - start);
    start = end + 1;
    entry = trimmed(entry, "\t", FullWidthSpace::utf8);
    if (entry == "*") return true;
    // "*.example.org" loses the "*" here and the "." on the next line, which leaves "example.org".
    if (entry.starts_with("*.")) entry.remove_prefix(1);
    if (entry.starts_with('.')) entry.remove_prefix(1);
    if (entry.empty()) continue;
    std::string domain = lower_cased(entry);
    if (name == domain || name.ends_with("." + domain)) return true;
  }
  return false;
}

std::optional<Setting> proxy_setting(const SiteSources& sources, const SiteAddress& site) {
  // Unlike the site, the settings value here ranks above the environment.
  if (sources.proxy_option) return Setting{*sources.proxy_option, "--proxy"};
  if (is_set(sources.settings_proxy)) {
    return Setting{*sources.settings_proxy, sources.settings_file + ": [network] proxy"};
  }
  std::optional<Setting> setting =
      site.secure ? variable_setting(sources.environment, {"https_proxy", "HTTPS_PROXY"})
                  : variable_setting(sources.environment, {"http_proxy", "HTTP_PROXY"});
  std::optional<Setting> no_proxy = variable_setting(sources.environment, {"no_proxy", "NO_PROXY"});
  // no_proxy is only consulted for a proxy taken from the environment, because --proxy and the
  // settings value have already returned.
  if (setting && no_proxy && bypasses_proxy(no_proxy->value, site.host)) return std::nullopt;
  return setting;
}

}  // namespace

SiteChoice choose_site(const SiteSources& sources) {
  Setting site_given = site_setting(sources);
  std::optional<SiteAddress> site = site_address(site_given.value);
  // A refused site stops the choice before any proxy is looked at.
  if (!site) return {.refusal = refusal(site_given, site_expected)};
  std::optional<Setting> proxy_given = proxy_setting(sources, *site);
  // With no proxy, the proxy field stays empty, which means a direct connection.
  if (!proxy_given) return {.site = site->address};
  std::optional<std::string> proxy = proxy_address(proxy_given->value);
  if (!proxy) return {.refusal = refusal(*proxy_given, proxy_expected)};
  return {.site = site->address, .proxy = *proxy};
}

std::string settings_file_path(const std::map<std::string, std::string>& environment) {
  constexpr std::string_view below_config_folder = "/fenlowe/fenlowe.conf";
  std::optional<std::string> config_home = variable(environment, "XDG_CONFIG_HOME");
  // front() is safe because variable never answers an empty string. A relative value falls through
  // to HOME.
  if (config_home && config_home->front() == '/') {
    return *config_home + std::string(below_config_folder);
  }
  std::optional<std::string> home = variable(environment, "HOME");
  // HOME is used without any check that it is absolute.
  if (!home) return "";
  return *home + "/.config" + std::string(below_config_folder);
}
