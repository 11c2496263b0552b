#pragma once
// Fetching the search site's result pages for the keyword of keyword_box() and listing their hits
// in hit_list(), one row per hit: the title in column 0, the detail page's address in column 1.
// Progress goes to status_label().

// Page 1, into an emptied list; sets current_page to 1. Runs on a worker thread.
void search_first_page();

// Page `page_number`, after the rows already listed (`append`) or into an emptied list. Runs on
// the window's thread; the window's events keep flowing while the page is fetched and during a
// one-second wait after it is listed, so a further page may be listed inside either, and it
// returns once both are over, or at once when the window closes. After the wait the status names
// the page asked for last, when that page and this one were fetched; otherwise the failure stays.
void search_page(int page_number, bool append);
