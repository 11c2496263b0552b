#include "app/client_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/download_client/download_client.h"

namespace {

const std::string settings_file = "/home/u/.config/fenlowe/fenlowe.conf";
const std::string kind_expected =
    ": not a download client: desktop, qbittorrent, transmission or aria2";
const std::string address_expected = ": not an http:// or https:// address with a host";

// Everything chosen, secrets included, so that a case shows which value went where.
std::string described(const ClientChoice& choice) {
  std::string text = "refusal [" + choice.refusal + "]";
  if (!choice.client) return text + " desktop";
  const ClientSettings& client = *choice.client;
  return text + " " + client_name(client.kind) + " [" + client.address + "] token [" +
         client.token + "] user [" + client.user + "] password [" + client.password + "]";
}

ClientChoice web_client(WebClient kind, const std::string& address, const std::string& token = "",
                        const std::string& user = "", const std::string& password = "") {
  return {
      .client = ClientSettings{
          .kind = kind, .address = address, .token = token, .user = user, .password = password}};
}

struct Case {
  const char* name;
  ClientSources sources;
  ClientChoice expected;
};

void expect_choices(const std::vector<Case>& cases) {
  for (const Case& one : cases) {
    ClientSources sources = one.sources;
    sources.settings_file = settings_file;
    EXPECT_EQ(described(choose_client(sources)), described(one.expected)) << one.name;
  }
}

TEST(ClientChoice, TheKindAndAddressComeFromTheHighestSourceThatIsSet) {
  expect_choices({
      {"nothing set: the desktop's opener", {}, {}},
      {"an empty kind in the settings file counts as not set", {.settings_kind = ""}, {}},
      {"each kind's own default address",
       {.kind_option = "aria2"},
       web_client(WebClient::aria2, "http://127.0.0.1:6800/jsonrpc")},
      {"Transmission's default address",
       {.settings_kind = "transmission"},
       web_client(WebClient::transmission, "http://127.0.0.1:9091/transmission/rpc")},
      {"qBittorrent's default address",
       {.settings_kind = "qbittorrent"},
       web_client(WebClient::qbittorrent, "http://127.0.0.1:8080")},
      {"the kind in any letter case",
       {.kind_option = "QBittorrent"},
       web_client(WebClient::qbittorrent, "http://127.0.0.1:8080")},
      {"the command line's kind over the settings file's",
       {.kind_option = "transmission", .settings_kind = "aria2"},
       web_client(WebClient::transmission, "http://127.0.0.1:9091/transmission/rpc")},
      {"the command line's desktop over a client in the settings file",
       {.kind_option = "desktop",
        .settings_kind = "aria2",
        .settings_address = "http://10.0.0.2:6800/jsonrpc"},
       {}},
      {"the command line's address over the settings file's",
       {.kind_option = "aria2",
        .address_option = "https://nas.local:6801/jsonrpc",
        .settings_address = "http://10.0.0.2:6800/jsonrpc"},
       web_client(WebClient::aria2, "https://nas.local:6801/jsonrpc")},
      {"the settings file's address",
       {.settings_kind = "qbittorrent", .settings_address = "http://[::1]:8081/"},
       web_client(WebClient::qbittorrent, "http://[::1]:8081/")},
      {"the secrets from the settings file, whichever gave the kind",
       {.kind_option = "transmission",
        .settings_token = "t0ken",
        .settings_user = "admin",
        .settings_password = "p@ss word"},
       web_client(WebClient::transmission, "http://127.0.0.1:9091/transmission/rpc", "t0ken",
                  "admin", "p@ss word")},
  });
}

TEST(ClientChoice, AKindOrAnAddressThatIsNotUsableIsRefusedWithItsSource) {
  expect_choices({
      {"an unknown kind on the command line",
       {.kind_option = "deluge"},
       {.refusal = "--client \"deluge\"" + kind_expected}},
      {"an empty kind on the command line",
       {.kind_option = ""},
       {.refusal = "--client \"\"" + kind_expected}},
      {"an unknown kind in the settings file, with the command line silent",
       {.settings_kind = "utorrent"},
       {.refusal = settings_file + ": [client] kind \"utorrent\"" + kind_expected}},
      {"an address that is not http",
       {.kind_option = "aria2", .address_option = "ws://127.0.0.1:6800/jsonrpc"},
       {.refusal = "--client-address \"ws://127.0.0.1:6800/jsonrpc\"" + address_expected}},
      {"an address without a host",
       {.kind_option = "aria2", .address_option = "http:///jsonrpc"},
       {.refusal = "--client-address \"http:///jsonrpc\"" + address_expected}},
      {"a port out of range",
       {.kind_option = "aria2", .address_option = "http://127.0.0.1:70000/jsonrpc"},
       {.refusal = "--client-address \"http://127.0.0.1:70000/jsonrpc\"" + address_expected}},
      {"a space inside, shown as it is",
       {.kind_option = "aria2", .address_option = "http://127.0.0.1:6800/json rpc"},
       {.refusal = "--client-address \"http://127.0.0.1:6800/json rpc\"" + address_expected}},
      {"a line break, shown as an escape",
       {.settings_kind = "aria2", .settings_address = "http://127.0.0.1\n:6800"},
       {.refusal = settings_file + ": [client] address \"http://127.0.0.1\\x0a:6800\"" +
                   address_expected}},
      {"a login inside the address, refused without quoting it",
       {.kind_option = "qbittorrent", .address_option = "http://admin:hunter2@127.0.0.1:8080"},
       {.refusal = "--client-address: a login inside the address is not taken; set user and "
                   "password in [client] of the settings file"}},
      {"an address beside the command line's desktop",
       {.kind_option = "desktop", .address_option = "http://127.0.0.1:6800/jsonrpc"},
       {.refusal = "--client-address: the desktop's URL opener takes no address; choose a "
                   "download client with --client"}},
      {"the address is checked even when the kind came from the settings file",
       {.address_option = "ftp://127.0.0.1", .settings_kind = "transmission"},
       {.refusal = "--client-address \"ftp://127.0.0.1\"" + address_expected}},
  });
}

}  // namespace
