/*
 * Turns the user's client sources into a ClientChoice. kind_setting and address_setting each take
 * the first source that is set. choose_client lower-cases the kind and looks it up in
 * known_clients. Any address given must pass authority_of, is_printable_without_spaces and
 * is_host_and_port before it replaces the kind's default address. Token, user and password are
 * copied from the settings values as they stand, and every failing check returns at once with a
 * one-line refusal and no client.
 */
#include "app/client_choice.h"

#include <algorithm>
#include <string_view>

#include "app/setting_checks.h"

namespace {

constexpr std::string_view kind_expected =
    "not a download client: desktop, qbittorrent, transmission or aria2";
constexpr std::string_view address_expected = "not an http:// or https:// address with a host";

struct KnownClient {
  std::string_view name;
  WebClient kind;
  std::string_view default_address;
};

// Each name is compared exactly with the lower-cased kind, so every name here must be lower-case.
// The third field is the address used when neither --client-address nor [client] address is set.
constexpr KnownClient known_clients[] = {
    {"qbittorrent", WebClient::qbittorrent, "http://127.0.0.1:8080"},
    {"transmission", WebClient::transmission, "http://127.0.0.1:9091/transmission/rpc"},
    {"aria2", WebClient::aria2, "http://127.0.0.1:6800/jsonrpc"},
};

// Names a settings value for a refusal, as "<settings file>: [client] address".
std::string settings_source(const ClientSources& sources, std::string_view key) {
  return sources.settings_file + ": [client] " + std::string(key);
}

// A host name, an IPv4 address or a bracketed IPv6 address, then maybe ":port".
bool is_host_and_port(std::string_view authority) {
  std::string_view host = authority;
  std::string_view port;
  bool has_port = false;
  // Bracketed form: "[::1]:8080" gives inside "::1" and rest ":8080", so the port checked is
  // "8080". "[]" (close is 1) is refused, and so is anything but a colon after the bracket.
  if (authority.starts_with('[')) {
    std::size_t close = authority.find(']');
    if (close == std::string_view::npos || close == 1) return false;
    std::string_view inside = authority.substr(1, close - 1);
    bool hex_and_colons = std::all_of(inside.begin(), inside.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
             c == ':' || c == '.';
    });
    if (!hex_and_colons) return false;
    std::string_view rest = authority.substr(close + 1);
    if (!rest.empty() && !rest.starts_with(':')) return false;
    has_port = !rest.empty();
    if (has_port) port = rest.substr(1);
  } else {
    // Without brackets the first colon ends the host, so "h:1:2" leaves "1:2" for is_port to
    // judge. An empty host, a leading or trailing dot, or an empty label such as "a..b" is
    // refused.
    std::size_t colon = authority.find(':');
    host = authority.substr(0, colon);
    has_port = colon != std::string_view::npos;
    if (has_port) port = authority.substr(colon + 1);
    if (host.empty() || host.front() == '.' || host.back() == '.' ||
        host.find("..") != std::string_view::npos ||
        !std::all_of(host.begin(), host.end(), is_host_character)) {
      return false;
    }
  }
  return !has_port || is_port(port);
}

// Refuses spaces, control bytes and every byte from 0x7f up, so non-ASCII text fails too.
bool is_printable_without_spaces(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7f;
  });
}

std::optional<std::string_view> authority_of(std::string_view address) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (address.size() >= scheme.size() &&
        lower_cased(address.substr(0, scheme.size())) == scheme) {
      std::string_view rest = address.substr(scheme.size());
      return rest.substr(0, rest.find_first_of("/?#"));
    }
  }
  return std::nullopt;
}

Setting kind_setting(const ClientSources& sources) {
  if (sources.kind_option) return {*sources.kind_option, "--client"};
  if (is_set(sources.settings_kind)) {
    return {*sources.settings_kind, settings_source(sources, "kind")};
  }
  return {"desktop", "the default"};
}

std::optional<Setting> address_setting(const ClientSources& sources) {
  if (sources.address_option) return Setting{*sources.address_option, "--client-address"};
  if (is_set(sources.settings_address)) {
    return Setting{*sources.settings_address, settings_source(sources, "address")};
  }
  return std::nullopt;
}

}  // namespace

ClientChoice choose_client(const ClientSources& sources) {
  Setting kind_given = kind_setting(sources);
  std::string kind = lower_cased(kind_given.value);
  if (kind == "desktop") {
    // An address in the settings file may stay while the kind is switched for a while; one
    // given beside the command line's desktop is a mistake the user would want to hear about.
    if (sources.address_option) {
      return {.refusal =
                  "--client-address: the desktop's URL opener takes no address; choose "
                  "a download client with --client"};
    }
    return {};
  }
  const auto* known = std::find_if(std::begin(known_clients), std::end(known_clients),
                                   [&](const KnownClient& client) { return client.name == kind; });
  if (known == std::end(known_clients)) return {.refusal = refusal(kind_given, kind_expected)};

  ClientSettings client{.kind = known->kind, .address = std::string(known->default_address)};
  if (std::optional<Setting> address_given = address_setting(sources)) {
    std::optional<std::string_view> authority = authority_of(address_given->value);
    // Checked before the validity checks, so an address that carries a login is never handed to
    // refusal, which quotes the value it is given.
    if (authority && authority->find('@') != std::string_view::npos) {
      return {.refusal = address_given->source +
                         ": a login inside the address is not taken; set user and password "
                         "in [client] of the settings file"};
    }
    if (!authority || !is_printable_without_spaces(address_given->value) ||
        !is_host_and_port(*authority)) {
      return {.refusal = refusal(*address_given, address_expected)};
    }
    client.address = address_given->value;
  }
  client.token = sources.settings_token.value_or("");
  client.user = sources.settings_user.value_or("");
  client.password = sources.settings_password.value_or("");
  return {.client = client};
}
