#pragma once
// Where magnet links go, decided once while the program starts from what the user can set:
// - the kind: --client, then [client] kind of the settings file, then desktop (the desktop's URL
//   opener, which needs nothing else);
// - for a download client's web interface, its address: --client-address, then [client] address,
//   then the address that kind of client listens on by default on this machine;
// - aria2's secret ([client] token) and the login of the others ([client] user and password) come
//   from the settings file only: a command line can be read by every user of the machine.
// An empty settings value counts as not set. A kind that is not known, or an address that is not
// http:// or https://, is refused, never passed over for the next one. The refusal quotes what
// the user gave, but never a secret: an address with a login inside it is refused without it.

#include <optional>
#include <string>

#include "platform/download_client/client_settings.h"

struct ClientSources {
  std::optional<std::string> kind_option{};        // --client
  std::optional<std::string> address_option{};     // --client-address
  std::string settings_file{};                     // its path, as a refusal names it
  std::optional<std::string> settings_kind{};      // [client] kind
  std::optional<std::string> settings_address{};   // [client] address
  std::optional<std::string> settings_token{};     // [client] token
  std::optional<std::string> settings_user{};      // [client] user
  std::optional<std::string> settings_password{};  // [client] password
};

struct ClientChoice {
  // None: links go to the desktop's URL opener.
  std::optional<ClientSettings> client{};
  // Empty when the values are usable; else one line that names the refused value and where it
  // came from, and says what was expected.
  std::string refusal{};
};

ClientChoice choose_client(const ClientSources& sources);
