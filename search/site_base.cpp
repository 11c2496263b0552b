/*
 * Keeps the site base in constinit lasting text: set once, read anywhere.
 */
#include "search/site_base.h"

#include "text/lasting_text.h"

namespace {

constinit LastingText site_base;

}  // namespace

const Text& search_site_base() {
  return site_base.value();
}

void set_search_site_base(const Text& base) {
  site_base.set(base);
}
