#include "app/command_line.h"

#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/client_choice.h"
#include "app/settings_keys.h"
#include "app/site_choice.h"
#include "platform/gui_toolkit/command_line.h"
#include "platform/gui_toolkit/gui_application.h"
#include "search/hand_over.h"
#include "search/site_base.h"
#include "web/http_request.h"

namespace {

constexpr const char* program = "fenlowe";

std::vector<CommandLineOption> program_options() {
  return {
      {{"h", "help"}, "Shows this help and ends.", ""},
      {{"v", "version"}, "Shows the version and ends.", ""},
      {{"site"},
       "The site to search: http:// or https://, a host and an optional port. Wins over "
       "FENLOWE_SITE and the settings file.",
       "address"},
      {{"proxy"},
       "The HTTP proxy to reach the site through. Wins over the settings file and "
       "https_proxy/http_proxy.",
       "host:port"},
      {{"client"},
       "Where magnet links go: desktop (the desktop's URL opener), qbittorrent, transmission or "
       "aria2. Wins over the settings file.",
       "kind"},
      {{"client-address"},
       "The download client's web interface: http:// or https://. Wins over the settings file.",
       "URL"},
  };
}

constexpr const char* description =
    "Finds magnet links on a torrent-index site.\n"
    "Settings file: $XDG_CONFIG_HOME/fenlowe/fenlowe.conf (else ~/.config/fenlowe/fenlowe.conf),\n"
    "key site in group [search], key proxy in group [network], keys kind, address, token, user\n"
    "and password in group [client].";

std::map<std::string, std::string> process_environment() {
  std::map<std::string, std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string text = *variable;
    std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return variables;
}

std::optional<std::string> given_value(const ParsedCommandLine& command_line,
                                       const std::string& option) {
  auto found = command_line.given.find(option);
  if (found == command_line.given.end()) return std::nullopt;
  return found->second;
}

constexpr int refused_status = 2;

// Started from the desktop's menu, nobody reads standard error: there the refusal shows in a
// message window too, and the program ends once it has been closed. Whether standard error is a
// terminal is what tells the two apart: a person who sent it elsewhere from a terminal chose
// where to read it.
int refuse(const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", program, reason.c_str());
  std::fflush(stderr);
  if (isatty(STDERR_FILENO) == 0) {
    show_message_and_end(program, "fenlowe 未能启动，请改正设置后再试。\n\n" + reason,
                         refused_status);
  }
  return refused_status;
}

void warn_of_keys_not_read(const std::string& settings_file) {
  for (const std::string& warning :
       settings_key_warnings(settings_file, settings_keys(settings_file))) {
    std::fprintf(stderr, "%s: warning: %s\n", program, warning.c_str());
  }
}

std::optional<int> apply_client_choice(const ParsedCommandLine& command_line,
                                       const std::string& settings_file) {
  ClientSources sources{.kind_option = given_value(command_line, "client"),
                        .address_option = given_value(command_line, "client-address"),
                        .settings_file = settings_file};
  if (!settings_file.empty()) {
    sources.settings_kind = settings_value(settings_file, "client/kind");
    sources.settings_address = settings_value(settings_file, "client/address");
    sources.settings_token = settings_value(settings_file, "client/token");
    sources.settings_user = settings_value(settings_file, "client/user");
    sources.settings_password = settings_value(settings_file, "client/password");
  }
  ClientChoice choice = choose_client(sources);
  if (!choice.refusal.empty()) return refuse(choice.refusal);
  set_download_client(choice.client);
  return std::nullopt;
}

}  // namespace

std::optional<int> apply_command_line(int argc, const char* const* argv) {
  const std::vector<CommandLineOption> options = program_options();
  ParsedCommandLine command_line = parse_command_line(argc, argv, options);
  if (!command_line.error.empty()) return refuse(command_line.error);
  if (command_line.given.contains("help")) {
    std::fputs(command_line_help(program, description, options).c_str(), stdout);
    return 0;
  }
  if (command_line.given.contains("version")) {
    std::printf("%s %s\n", program, FENLOWE_VERSION);
    return 0;
  }

  SiteSources sources;
  sources.site_option = given_value(command_line, "site");
  sources.proxy_option = given_value(command_line, "proxy");
  sources.environment = process_environment();
  sources.settings_file = settings_file_path(sources.environment);
  if (!sources.settings_file.empty()) {
    warn_of_keys_not_read(sources.settings_file);
    sources.settings_site = settings_value(sources.settings_file, "search/site");
    sources.settings_proxy = settings_value(sources.settings_file, "network/proxy");
  }
  sources.built_in_site = SEARCH_SITE_BASE;
  SiteChoice choice = choose_site(sources);
  if (!choice.refusal.empty()) return refuse(choice.refusal);
  set_search_site_base(choice.site);
  set_fetch_proxy(choice.proxy);
  return apply_client_choice(command_line, sources.settings_file);
}
