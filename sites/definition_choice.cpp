/*
 * Picks the site definition file from the command option, the environment or the settings file, in
 * that order of precedence. A value with a "/" or a .toml ending is taken as a file path. A plain
 * name is looked up first in the user's folder, then in the installed one. Failure yields a
 * refusal message naming the source and the value. Listing reads both folders, lets the user's
 * file win over an installed file of the same name, and reports each definition's title and first
 * address, or why it was refused.
 */
#include "sites/definition_choice.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "sites/definition_reader.h"
#include "text/code_pages.h"

namespace {

constexpr std::string_view definition_suffix = ".toml";

struct Setting {
  std::string value;
  std::string source;
};

std::optional<std::string> variable(const std::map<std::string, std::string>& environment,
                                    const std::string& name) {
  const auto found = environment.find(name);
  // A variable set to empty text counts as unset, so later code may call front() on the value.
  if (found == environment.end() || found->second.empty()) return std::nullopt;
  return found->second;
}

std::optional<Setting> definition_setting(const DefinitionSources& sources) {
  // The option beats the environment variable, which beats the settings file; the source string is
  // used in refusal messages.
  if (sources.definition_option) return Setting{*sources.definition_option, "--definition"};
  if (auto value = variable(sources.environment, "FENLOWE_DEFINITION")) {
    return Setting{*value, "FENLOWE_DEFINITION"};
  }
  if (sources.settings_definition && !sources.settings_definition->empty()) {
    return Setting{*sources.settings_definition, sources.settings_file + ": [search] definition"};
  }
  return std::nullopt;
}

bool is_file_value(std::string_view value) {
  // "sites/x.toml" and "x.toml" are files, and "x" is a name; a file value is checked as written,
  // with no folder search.
  return value.find('/') != std::string_view::npos || value.ends_with(definition_suffix);
}

bool is_name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '_' || c == '.';
}

bool is_definition_name(std::string_view name) {
  // A leading "." is refused, so ".." or ".hidden" cannot reach outside or hidden files.
  return !name.empty() && name.front() != '.' &&
         std::all_of(name.begin(), name.end(), is_name_character);
}

std::string in_quotes(std::string_view text) {
  return "\"" + std::string(text) + "\"";
}

}  // namespace

DefinitionChoice choose_definition(const DefinitionSources& sources,
                                   const std::function<bool(const std::string&)>& exists) {
  const std::optional<Setting> setting = definition_setting(sources);
  if (!setting) return {};
  // For example: FENLOWE_DEFINITION "demo".
  const std::string given = setting->source + " " + in_quotes(setting->value);
  if (is_file_value(setting->value)) {
    if (exists(setting->value)) return {.file = setting->value};
    return {.refusal = given + ": no such definition file"};
  }
  if (!is_definition_name(setting->value)) {
    return {.refusal = given +
                       ": not a definition's name (letters, digits, \"-\", \"_\" and \".\") or a "
                       "file (a path with \"/\" or ending in .toml)"};
  }
  std::vector<std::string> folders;
  const std::string user_folder = user_definitions_folder(sources.environment);
  if (!user_folder.empty()) folders.push_back(user_folder);
  if (!sources.installed_folder.empty()) folders.push_back(sources.installed_folder);
  std::string looked_in;
  // The user's folder comes first. With HOME=/home/u and no XDG_CONFIG_HOME, "demo" is looked up
  // at /home/u/.config/fenlowe/sites/demo.toml before the installed folder.
  for (const std::string& folder : folders) {
    const std::string file = folder + "/" + setting->value + std::string(definition_suffix);
    if (exists(file)) return {.file = file};
    looked_in += (looked_in.empty() ? "" : " or ") + folder;
  }
  // When neither folder is known, the message says "any folder".
  return {.refusal = given + ": no definition of that name in " +
                     (looked_in.empty() ? std::string("any folder") : looked_in)};
}

std::string user_definitions_folder(const std::map<std::string, std::string>& environment) {
  constexpr std::string_view below_config_folder = "/fenlowe/sites";
  const std::optional<std::string> config_home = variable(environment, "XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored and HOME is used instead; without HOME there is no user
  // folder.
  if (config_home && config_home->front() == '/') {
    return *config_home + std::string(below_config_folder);
  }
  const std::optional<std::string> home = variable(environment, "HOME");
  if (!home) return "";
  return *home + "/.config" + std::string(below_config_folder);
}

std::vector<ListedDefinition> list_definitions(const std::string& user_folder,
                                               const std::string& installed_folder) {
  std::map<std::string, std::string> files;  // by name; the user's folder is read last and wins
  // The installed folder is read first, so a same-named file in the user's folder overwrites it in
  // `files`.
  for (const std::string& folder : {installed_folder, user_folder}) {
    if (folder.empty()) continue;
    std::error_code error;
    // The error_code form means a missing or unreadable folder yields no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::filesystem::path& path = entry.path();
      const std::string name = path.stem().string();
      if (path.extension() == definition_suffix && is_definition_name(name) &&
          entry.is_regular_file(error)) {
        files[name] = path.string();
      }
    }
  }
  std::vector<ListedDefinition> listed;
  // The map is ordered by name, so the list comes out sorted; each file is read in full to get its
  // title or refusal.
  for (const auto& [name, file] : files) {
    const DefinitionReading reading = read_definition_file(file);
    if (reading.definition) {
      listed.push_back(
          {name, gbk_to_utf8(reading.definition->name), reading.definition->addresses.front(), ""});
    } else {
      listed.push_back({name, "", "", reading.refusal});
    }
  }
  return listed;
}

std::string definitions_listing(const std::vector<ListedDefinition>& definitions) {
  std::string listing;
  for (const ListedDefinition& definition : definitions) {
    listing += definition.name + "\t";
    // Each line is name, tab, title, tab, first address; a refused definition gives name, tab,
    // "refused: " and the reason.
    listing += definition.refusal.empty() ? definition.title + "\t" + definition.first_address
                                          : "refused: " + definition.refusal;
    listing += "\n";
  }
  return listing;
}
