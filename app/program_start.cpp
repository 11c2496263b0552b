/*
 * Turns the command line, the environment and the settings file into a ProgramStart.
 * read_command_line picks the subcommand from argv[1], parses with that subcommand's options, and
 * handles help, version and list-definitions before anything about the site can be refused. It
 * then chooses the site and proxy, applies any site definition, sets both for fetching, and
 * chooses the download client. The window's part gets that choice back, while a subcommand runs at
 * once. Every refusal is printed on standard error and carried with status 2.
 */
#include "app/program_start.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/client_choice.h"
#include "app/command_line_options.h"
#include "app/program_parts.h"
#include "app/settings_file.h"
#include "app/settings_keys.h"
#include "app/site_choice.h"
#include "app/terminal_search.h"
#include "search/site_base.h"
#include "search/site_in_use.h"
#include "sites/definition_choice.h"
#include "sites/definition_reader.h"
#include "web/http_request.h"

namespace {

constexpr const char* program = "fenlowe";

enum class Subcommand { none, search, magnet };

// The window's options are shared by both subcommands. search adds page and format, and both
// subcommands add save-page, so --page given to the window or to magnet is an unknown option.
std::vector<CommandLineOption> program_options(Subcommand subcommand) {
  std::vector<CommandLineOption> options = {
      {{"h", "help"}, "Shows this help and ends.", ""},
      {{"v", "version"}, "Shows the version and ends.", ""},
      {{"site"},
       "The site to search: http:// or https://, a host and an optional port. Wins over "
       "FENLOWE_SITE and the settings file, and over a definition's addresses.",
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
      {{"definition"},
       "The site definition: a NAME in ~/.config/fenlowe/sites or the installed ones, or a "
       "FILE. Wins over FENLOWE_DEFINITION and the settings file.",
       "name|file"},
      {{"list-definitions"}, "Lists the site definitions there are to choose and ends.", ""},
  };
  if (subcommand == Subcommand::search) {
    options.push_back({{"page"}, "The result page to print; 1 when not given.", "n"});
    options.push_back({{"format"}, "How rows are printed: tsv (the default) or json.", "tsv|json"});
  }
  if (subcommand != Subcommand::none) {
    options.push_back(
        {{"save-page"}, "Writes the page as fetched, before any decoding, to FILE.", "file"});
  }
  return options;
}

constexpr const char* description =
    "Finds magnet links on a torrent-index site.\n"
    "  fenlowe [options]                  opens the window\n"
    "  fenlowe search [options] KEYWORD   prints a result page's rows\n"
    "  fenlowe magnet [options] ADDRESS   prints the magnet link of a detail page\n"
    "Settings file: $XDG_CONFIG_HOME/fenlowe/fenlowe.conf (else ~/.config/fenlowe/fenlowe.conf),\n"
    "keys site and definition in group [search], key proxy in group [network], keys kind,\n"
    "address, token, user and password in group [client].";

// Entries without '=' are skipped; if a name appears twice, the later value wins.
std::map<std::string, std::string> process_environment() {
  std::map<std::string, std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    std::string text = *variable;
    std::size_t equals = text.find('=');
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  return variables;
}

// Gives the option's value, or "" for one that takes none, so has_value tells whether it was given
// at all.
std::optional<std::string> given_value(const ParsedCommandLine& command_line,
                                       const std::string& option) {
  auto found = command_line.given.find(option);
  if (found == command_line.given.end()) return std::nullopt;
  return found->second;
}

constexpr int refused_status = 2;

// Prints "fenlowe: <reason>" and flushes it at once, then carries the same reason so the caller
// can show it elsewhere too.
ProgramStart refuse(const std::string& reason) {
  std::fprintf(stderr, "%s: %s\n", program, reason.c_str());
  std::fflush(stderr);
  return {.status = refused_status, .refusal = reason};
}

ProgramStart ended(int status) {
  return {.status = status};
}

void warn_of_keys_not_read(const std::string& settings_file,
                           const std::optional<SettingsValues>& settings) {
  for (const std::string& warning : settings_key_warnings(settings_file, settings_keys(settings))) {
    std::fprintf(stderr, "%s: warning: %s\n", program, warning.c_str());
  }
}

// The download client chosen, or the refusal of the one that is not usable.
ProgramStart client_choice(const ParsedCommandLine& command_line, const std::string& settings_file,
                           const std::optional<SettingsValues>& settings) {
  ClientSources sources{.kind_option = given_value(command_line, "client"),
                        .address_option = given_value(command_line, "client-address"),
                        .settings_file = settings_file};
  sources.settings_kind = settings_value(settings, "client/kind");
  sources.settings_address = settings_value(settings, "client/address");
  sources.settings_token = settings_value(settings, "client/token");
  sources.settings_user = settings_value(settings, "client/user");
  sources.settings_password = settings_value(settings, "client/password");
  ClientChoice choice = choose_client(sources);
  // A refusal carries no download client. An accepted choice carries no status, which
  // read_command_line takes to mean carry on.
  if (!choice.refusal.empty()) return refuse(choice.refusal);
  return {.download_client = choice.client};
}

Subcommand subcommand_of(int argc, const char* const* argv) {
  if (!names_a_subcommand(argc, argv)) return Subcommand::none;
  return std::string_view(argv[1]) == "search" ? Subcommand::search : Subcommand::magnet;
}

// The installed definitions: share/fenlowe/sites under the prefix the program's parts are
// installed in (libexec/fenlowe), wherever the package put them; for a program run from its
// build folder, the definitions of the source tree that the package would install.
std::string installed_definitions_folder() {
  std::error_code error;
  const std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", error);
  // If the running program cannot be found, the definitions folder fixed at build time is used.
  if (error) return FENLOWE_INSTALLED_DEFINITIONS_FOLDER;
  if (running.parent_path() == std::filesystem::path(FENLOWE_BUILD_PROGRAM_FOLDER)) {
    return FENLOWE_SOURCE_DEFINITIONS_FOLDER;
  }
  // lexically_normal folds any "." and ".." steps that the relative path adds to the program's
  // folder.
  return (running.parent_path() / FENLOWE_DEFINITIONS_FROM_PROGRAM).lexically_normal();
}

bool is_file(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// An empty value counts as unset, so an empty settings key or option does not count as a choice.
bool is_set(const std::optional<std::string>& value) {
  return value.has_value() && !value->empty();
}

// Whether the user chose the site, rather than the build's default standing for none.
bool site_chosen(const SiteSources& sources) {
  // FENLOWE_SITE is looked up in the map copied from the environment, not read again from the
  // process.
  auto variable = sources.environment.find("FENLOWE_SITE");
  return is_set(sources.site_option) || is_set(sources.settings_site) ||
         (variable != sources.environment.end() && !variable->second.empty());
}

// Sets the definition every search uses; the refusal line when the chosen one cannot be used.
std::optional<std::string> apply_definition(const ParsedCommandLine& command_line,
                                            const SiteSources& site_sources,
                                            const std::optional<SettingsValues>& settings,
                                            const SiteChoice& site) {
  DefinitionSources sources;
  sources.definition_option = given_value(command_line, "definition");
  sources.environment = site_sources.environment;
  sources.settings_file = site_sources.settings_file;
  sources.settings_definition = settings_value(settings, "search/definition");
  // choose_definition gets is_file to test paths with. A path that cannot be checked counts as no
  // file, since the error_code overload reports false.
  sources.installed_folder = installed_definitions_folder();
  const DefinitionChoice choice = choose_definition(sources, is_file);
  if (!choice.refusal.empty()) return choice.refusal;
  // No definition chosen: the one already in use stays, and the caller still sets the site base.
  if (choice.file.empty()) return std::nullopt;
  DefinitionReading reading = read_definition_file(choice.file);
  // A file that was chosen but cannot be read as a definition refuses the start with the reader's
  // line.
  if (!reading.definition) return reading.refusal;
  // A site the user chose wins over the definition's addresses, which are replaced by that single
  // site.
  if (site_chosen(site_sources)) reading.definition->addresses = {site.site};
  set_site_definition_in_use(*reading.definition);
  return std::nullopt;
}

ProgramStart print_help(Subcommand subcommand, const std::vector<CommandLineOption>& options) {
  struct Usage {
    const char* program;
    const char* description;
    const char* arguments;
  };
  // The window's help uses the full program description with its subcommand lines. Each subcommand
  // gets its own usage line and its KEYWORD or ADDRESS argument.
  const Usage usage =
      subcommand == Subcommand::search
          ? Usage{"fenlowe search",
                  "Prints the rows of a result page of KEYWORD; exit status 0 when there are "
                  "some, 1 when there are none, 2 on an error.",
                  "KEYWORD"}
      : subcommand == Subcommand::magnet
          ? Usage{"fenlowe magnet",
                  "Prints the magnet link of the detail page at ADDRESS; exit status 0 when it "
                  "has one, 1 when not, 2 on an error.",
                  "ADDRESS"}
          : Usage{program, description, ""};
  std::fputs(command_line_help(usage.program, usage.description, options, usage.arguments).c_str(),
             stdout);
  return ended(0);
}

// The subcommand's run, once the site, the proxy and the definition are set.
ProgramStart run_subcommand(Subcommand subcommand, const ParsedCommandLine& command_line) {
  // The parser already refused more than one argument, so this catches the case of none.
  if (command_line.arguments.size() != 1) {
    return refuse(subcommand == Subcommand::search ? "search takes one KEYWORD"
                                                   : "magnet takes one ADDRESS");
  }
  const std::optional<std::string> save_page = given_value(command_line, "save-page");
  if (subcommand == Subcommand::magnet) {
    return ended(run_terminal_magnet(command_line.arguments.front(), save_page));
  }
  TerminalSearch search{.keyword = command_line.arguments.front(), .save_page = save_page};
  if (std::optional<std::string> page = given_value(command_line, "page")) {
    // Trace of the page check: "3" gives 3. "3x" stops after one character, so used 1 differs from
    // size 2 and it is refused. "0" is below 1. "abc", or a number too large, makes stoi throw,
    // leaving used 0.
    std::size_t used = 0;
    int number = 0;
    try {
      number = std::stoi(*page, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != page->size() || number < 1) {
      return refuse("--page \"" + *page + "\": not a page number (1, 2, ...)");
    }
    search.page = number;
  }
  if (std::optional<std::string> format = given_value(command_line, "format")) {
    if (*format == "json") {
      search.format = RowFormat::json;
    } else if (*format != "tsv") {
      return refuse("--format \"" + *format + "\": not tsv or json");
    }
  }
  return ended(run_terminal_search(search));
}

// A subcommand written after the program's options is refused, since options may take values
// that look like one; the refusal says how to write it.
std::string with_subcommand_hint(const std::string& error) {
  // Example: "fenlowe --proxy h:1 search x" has "--proxy" as argv[1], so no subcommand is seen.
  // The window's parser, which takes no arguments, then reports "search" as the first unexpected
  // one, and the hint shows the order to use.
  for (const std::string_view name : {"search", "magnet"}) {
    if (error != "unexpected argument \"" + std::string(name) + "\"") continue;
    std::string hinted = error;
    hinted += ": a subcommand comes first, as in \"fenlowe ";
    hinted += name;
    hinted += name == "search" ? " [OPTION]... KEYWORD\"" : " [OPTION]... DETAIL_ADDRESS\"";
    return hinted;
  }
  return error;
}

}  // namespace

ProgramStart read_command_line(int argc, const char* const* argv) {
  const Subcommand subcommand = subcommand_of(argc, argv);
  const std::vector<CommandLineOption> options = program_options(subcommand);
  // A subcommand's options follow its name, which stands where the program's name would.
  const int skipped = subcommand == Subcommand::none ? 0 : 1;
  // The window takes no arguments and each subcommand takes one.
  ParsedCommandLine command_line = parse_command_line(argc - skipped, argv + skipped, options,
                                                      subcommand == Subcommand::none ? 0 : 1);
  // Parsing errors are refused before help, so "--help --bogus" reports the unknown option.
  if (!command_line.error.empty()) return refuse(with_subcommand_hint(command_line.error));
  if (command_line.given.contains("help")) return print_help(subcommand, options);
  if (command_line.given.contains("version")) {
    // FENLOWE_VERSION is fixed when the program is built.
    std::printf("%s %s\n", program, FENLOWE_VERSION);
    return ended(0);
  }

  SiteSources sources;
  sources.site_option = given_value(command_line, "site");
  sources.proxy_option = given_value(command_line, "proxy");
  sources.environment = process_environment();
  sources.settings_file = settings_file_path(sources.environment);
  // Read once, so every choice below sees the same file.
  const std::optional<SettingsValues> settings =
      sources.settings_file.empty() ? std::nullopt : read_settings_file(sources.settings_file);
  // Warnings only go to standard error; they refuse nothing.
  if (!sources.settings_file.empty()) warn_of_keys_not_read(sources.settings_file, settings);
  sources.settings_site = settings_value(settings, "search/site");
  sources.settings_proxy = settings_value(settings, "network/proxy");
  sources.built_in_site = SEARCH_SITE_BASE;
  // Listing comes before choose_site, so a site setting that would be refused does not stop it;
  // the listing always ends with a newline.
  if (command_line.given.contains("list-definitions")) {
    std::string listing = definitions_listing(list_definitions(
        user_definitions_folder(sources.environment), installed_definitions_folder()));
    if (!listing.empty() && listing.back() != '\n') listing += '\n';
    std::fputs(listing.c_str(), stdout);
    return ended(0);
  }
  SiteChoice choice = choose_site(sources);
  if (!choice.refusal.empty()) return refuse(choice.refusal);
  // Applied before set_search_site_base, so a definition that cannot be used refuses the start
  // before any site is set.
  if (std::optional<std::string> refusal =
          apply_definition(command_line, sources, settings, choice)) {
    return refuse(*refusal);
  }
  set_search_site_base(choice.site);
  set_fetch_proxy(choice.proxy);
  ProgramStart start = client_choice(command_line, sources.settings_file, settings);
  // The window's part gets the client choice back unrun; a subcommand runs only once every setting
  // has been accepted.
  if (start.status || subcommand == Subcommand::none) return start;
  return run_subcommand(subcommand, command_line);
}
