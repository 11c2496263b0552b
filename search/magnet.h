#pragma once
// Resolving a hit's magnet link: the detail page at the selected link is fetched, the link cut
// out from between two fixed markers and handed to the system's URL opener; when the opener fails
// the link goes on the clipboard instead. Progress and the outcome go to status_label(). Runs on a
// worker thread, which waits for the opener.
void resolve_magnet();
