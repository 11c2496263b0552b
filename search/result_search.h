#pragma once
// Fetching the search site's result pages for the keyword of keyword_box() and listing their hits
// in hit_list(), one row per hit: the title in column 0, the detail page's address in column 1.
// Progress, and what went wrong, goes to status_label().
//
// Every search takes its turn when it starts (search/search_turn.h): the newest search wins, and
// one that a newer search has superseded writes nothing more to the window.

#include <optional>
#include <string>

#include "search/search_turn.h"

// A first-page search as the window has started it: its turn and the keyword it asks for, in
// UTF-8 as the box holds it, trimmed (keyword_as_searched).
struct FirstPageSearch {
  SearchTurn turn;
  std::string keyword;
};

// Window's thread: starts a search for page 1. It takes its turn, empties the list, sets
// current_page to 1 and says that the search runs. An empty keyword asks nothing of the site: the
// status says so, and there is no search to go on with.
std::optional<FirstPageSearch> begin_first_page_search();

// On a worker: fetches page 1 of the search begun and lists its hits, unless a newer search has
// started meanwhile; its fetch is then stopped, and it writes nothing.
void search_first_page(const FirstPageSearch& search);

// Window's thread: page `page_number`, after the rows already listed (`append`) or in place of
// them. It takes its turn at once, as a first-page search does; the rows it replaces are removed
// when it starts. The window's events keep flowing while the page is fetched and during a
// one-second wait after it is listed, so a further search may start inside either; this call then
// writes nothing more. It returns once both are over, or at once when the window closes. After
// the wait the status names current_page.
void search_page(int page_number, bool append);
