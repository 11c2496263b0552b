#pragma once
// `fenlowe search` and `fenlowe magnet`: the window's search and resolution run from a terminal,
// with the site, the proxy and the definition the program has chosen, and nothing of the window.
//
// Output is UTF-8 on standard output. The exit status is grep's: 0 when something was found, 1
// when the page came and held nothing, 2 for any error, with one line on standard error that
// gives the reason in the window's words. When the site's first address could not be reached and
// another answered, a line on standard error says which one answered.

#include <optional>
#include <string>

enum class RowFormat { tsv, json };

struct TerminalSearch {
  std::string keyword;  // UTF-8, as typed
  int page = 1;
  RowFormat format = RowFormat::tsv;
  // Where the page goes exactly as it was fetched, before any decoding; none: nowhere.
  std::optional<std::string> save_page{};
};

// Prints the rows of the page: tab-separated values with a header line, or a JSON array.
int run_terminal_search(const TerminalSearch& search);

// Prints the magnet link of the hit whose detail page is at `detail_address`, alone on a line.
int run_terminal_magnet(const std::string& detail_address,
                        const std::optional<std::string>& save_page);
