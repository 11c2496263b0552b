#pragma once
// The keys that the settings file may hold, each in its own group, in one table: what the program
// reads, and the warnings for a key it would pass over in silence. Plain values; the file itself
// is read elsewhere.

#include <string>
#include <vector>

// One line for each key of `keys_found` that the program does not read: an unknown key, or a
// known one in another group than its own. `keys_found` spells each key as the settings reader
// lists it, "group/key", or "key" for one that stands before any group. Each line names
// `settings_file`, the group and the key, and says what is wrong; none for a key that is read.
std::vector<std::string> settings_key_warnings(const std::string& settings_file,
                                               const std::vector<std::string>& keys_found);
