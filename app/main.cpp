#include "app/start_up.h"
#include "search/site_base.h"

int main() {
  set_search_site_base(SEARCH_SITE_BASE);
  return start_up();
}
