#pragma once
// The settings file, an INI file, read without a toolkit so that the subcommands start without
// loading the window's libraries. It reads the files users have written as it always has:
// - "[group]" starts a group ("[General]", in any case, stands for none); "key=value" sets a key
//   of the group, with spaces around both trimmed; a line that starts with ";" is a comment, as
//   is the rest of a line after a ";" outside quotes; a line without "=" is passed over;
// - a value in double quotes keeps its spaces, commas and semicolons, and may span lines;
//   backslash escapes (\" \\ \n \t \xHH...) are read; a backslash ends a line that goes on in
//   the next;
// - commas outside quotes make the value a list;
// - a key written twice keeps its last value; "%XX" in group and key names is the byte XX, and a
//   "\" in a key stands for "/".
// The file is UTF-8; a byte order mark before it is passed over.

#include <map>
#include <optional>
#include <string>
#include <vector>

// Each key of a settings file ("group/name", or "name" for one before any group) with its value;
// a key the format reads as holding no value has none.
using SettingsValues = std::map<std::string, std::optional<std::string>>;

// The settings file at `path`, read once; none when it is not there.
std::optional<SettingsValues> read_settings_file(const std::string& path);

// The value of `key` in the settings read; none when they or the key are not there. A value the
// format reads as a list (it holds commas) comes back with its items joined by ", ", much as it
// was written.
std::optional<std::string> settings_value(const std::optional<SettingsValues>& settings,
                                          const std::string& key);

// Every key of the settings read, in the order of their bytes; none when there are none.
std::vector<std::string> settings_keys(const std::optional<SettingsValues>& settings);
