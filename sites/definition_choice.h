#pragma once
// Which site definition the tool uses, decided once while the program starts from what the user
// can set. Highest first: --definition, then FENLOWE_DEFINITION, then [search] definition of the
// settings file; none of them means the built-in definition. An empty environment variable or
// settings value counts as not set. Only the value that wins is looked at: one that names no
// definition is refused, never passed over for the next one.
//
// A value is a FILE when it holds a "/" or ends in ".toml", otherwise the NAME of a definition:
// NAME.toml in the user's folder ($XDG_CONFIG_HOME/fenlowe/sites, see
// user_definitions_folder), else in the installed folder.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct DefinitionSources {
  std::optional<std::string> definition_option{};  // --definition
  std::map<std::string, std::string> environment{};
  std::string settings_file{};                       // its path, as a refusal names it
  std::optional<std::string> settings_definition{};  // [search] definition
  std::string installed_folder{};                    // the installed share/fenlowe/sites
};

struct DefinitionChoice {
  // The definition file to read; empty for the built-in definition.
  std::string file{};
  // Empty when a file was found or none was asked for; else one line that names the value, where
  // it came from and where it was looked for.
  std::string refusal{};
};

// `exists` tells whether a file is there to be read.
DefinitionChoice choose_definition(const DefinitionSources& sources,
                                   const std::function<bool(const std::string&)>& exists);

// $XDG_CONFIG_HOME/fenlowe/sites; $HOME/.config stands in for an XDG_CONFIG_HOME that is unset,
// empty or not absolute. Empty when neither gives a folder.
std::string user_definitions_folder(const std::map<std::string, std::string>& environment);

// One line of --list-definitions.
struct ListedDefinition {
  std::string name;           // what --definition takes
  std::string title;          // the definition's `name`, UTF-8
  std::string first_address;  // empty when the file is refused
  std::string refusal;        // the file's refusal line, when it is refused
};

// The definitions of the user's folder and the installed one, by name; a user's definition
// hides an installed one of the same name.
std::vector<ListedDefinition> list_definitions(const std::string& user_folder,
                                               const std::string& installed_folder);

// The listing as printed: one line each, "NAME<TAB>name<TAB>first address", or
// "NAME<TAB>refused: ..." for a file that does not pass the check.
std::string definitions_listing(const std::vector<ListedDefinition>& definitions);
