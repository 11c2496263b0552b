#pragma once
// The site definition every search of the run uses, and the site addresses it searches.
//
// The program chooses the definition once while it starts, before its window opens or a
// terminal search begins; until then, and when none is chosen, it is the built-in definition.
// Workers may read it at any moment, even while the program ends: what was set stays valid for
// the rest of the process.

#include <vector>

#include "sites/site_definition.h"
#include "text/types.h"

const SiteDefinition& site_definition_in_use();

void set_site_definition_in_use(const SiteDefinition& definition);

// Where the definition in use is searched: its addresses, first one first; the built-in
// definition, which has none, searches the site base (search/site_base.h).
std::vector<Text> site_addresses_in_use();
