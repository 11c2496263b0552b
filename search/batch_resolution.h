#pragma once
// The magnet links of several hits at once, for the rows chosen together in the hit list. At most
// four detail pages are fetched at a time; status_label() counts the finished ones
// ("正在解析 3/10") and ends with what became of the links, naming by row number (counted from 1)
// the rows that gave none. Runs on a worker thread, which waits for the fetches and the opener.

#include <vector>

#include "text/types.h"

enum class LinkUse {
  // Each link found goes to the system's URL opener, in row order; the links it fails to open go
  // on the clipboard, so that none is lost.
  open,
  // Every link found goes on the clipboard, one a line, in row order; nothing is opened.
  copy,
};

struct ChosenHit {
  int row = 0;  // counted from 0, as the list counts
  Text detail_page_address;
  // The link the row came with, when the site lists it in the row; empty otherwise.
  Text row_magnet = Text();
};

// `hits` in row order. Nothing chosen does nothing.
void resolve_chosen_hits(const std::vector<ChosenHit>& hits, LinkUse use);
