#pragma once
// What the resolution reads out of a hit's detail page, over plain values: the magnet link, and
// whether it may be handed to the system's URL opener. Neither touches the window or the network.

#include "text/types.h"

// The text between the first occurrence of the detail page's start marker and the end marker
// that follows it, compared byte for byte, case included; empty when either is missing. The
// page's percent escapes are expected to be decoded already.
Text magnet_link_in_page(const Text& decoded_page);

// Only a magnet link is handed on: whatever else a remote page holds between the markers is not
// given to the opener. The scheme's letters may be in any case.
bool may_open_link(const Text& link);
