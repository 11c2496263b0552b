#pragma once
// Resolving a hit's magnet link: the detail page at `detail_page_address` is fetched, the link
// cut out of it (search/magnet_link.h) and handed to the system's URL opener, or to the download
// client chosen at start (search/hand_over.h); when the opener fails the link goes on the
// clipboard instead. Progress and the outcome go to status_label().
// Runs on a worker thread, which waits for the opener.
//
// The double-click on a hit passes the link of the row it found selected, so the address fetched
// is that row's, whatever later double-clicks store meanwhile.

#include "text/types.h"

void resolve_magnet(const Text& detail_page_address);
