#pragma once
// The search site's base address: scheme and host, optionally a port, without a trailing slash.
// Every address of the site is built from it, and from nowhere else.
//
// The program decides it once while it starts, before its window opens, and it never changes
// while the program runs. Until it is set it is empty, which no request reaches.

#include "text/types.h"

const Text& search_site_base();

// Workers that search may read the address at any moment, even while the program ends; what
// was set stays valid for the rest of the process.
void set_search_site_base(const Text& base);
