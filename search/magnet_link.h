#pragma once
// What the resolution reads out of a hit's detail page, over plain values: the magnet link, and
// whether it may be handed to the system's URL opener. Neither touches the window or the network.

#include "text/types.h"

// The magnet link of a detail page as the page writes it. `utf8_page` is the page as it came,
// UTF-8 with its percent escapes as written. The link is the text between the first occurrence of
// the start marker and the end marker that follows it, compared byte for byte, case included;
// empty when either is missing. The markup's character references in it are read ("&amp;" is
// "&", numeric references name their character); a link written wholly percent-encoded
// ("magnet%3A%3Fxt%3D...") is decoded once; any other percent escape stays as written, since it
// is part of what the link says. The link comes back in GBK; a character GBK lacks, and a byte
// that is not UTF-8, is written as the percent escapes of its bytes instead of being lost.
Text magnet_link_in_page(const Text& utf8_page);

// Only a magnet link is handed on: whatever else a remote page holds between the markers is not
// given to the opener. The scheme's letters may be in any case.
bool may_open_link(const Text& link);
