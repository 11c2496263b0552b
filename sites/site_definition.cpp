#include "sites/site_definition.h"

#include "platform/threads/program_end.h"
#include "text/gbk_literal.h"

namespace {

SiteDefinition make_built_in_definition() {
  SiteDefinition definition;
  definition.name = "内置站点"_gbk;
  definition.decode_percent_escapes = true;
  definition.page_path = "/s/{keyword}/{page}/"_gbk;
  // One hit: an anchor followed at once by the next list item, all on one line.
  definition.results.pattern = "<a href=\"(.*?)\">(.*?)</a></li><li>"_gbk;
  definition.results.groups = {{"link"_gbk, 1}, {"title"_gbk, 2}};
  definition.ignore_case = true;
  // The detail page's markup around the link, matched byte for byte.
  definition.magnet_markers =
      MagnetMarkers{"BTUP在线观看</a>\r\n<a href=\""_gbk, "\">磁力链接</a>"_gbk};
  return definition;
}

}  // namespace

// Workers read it while the program may be ending.
const SiteDefinition& built_in_definition() {
  static const SiteDefinition& definition =
      never_destroyed<const SiteDefinition>(make_built_in_definition());
  return definition;
}

Text definition_page_text(const SiteDefinition& definition, const Text& page,
                          const Text& content_type) {
  return page_text(page, page_charset(content_type, page, definition.encoding),
                   definition.decode_percent_escapes);
}
