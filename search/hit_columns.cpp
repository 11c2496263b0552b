/*
 * Builds the hit list's columns from the optional groups a site definition has, and fills each row
 * with matching cells. A fixed table gives each extra column's group, header, width and sort-key
 * reader. columns_of matches that table against the definition, so the columns follow the table's
 * order. list_site_row walks the same matches, so its cells line up with the headers.
 */
#include "search/hit_columns.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/list_columns.h"
#include "search/control_names.h"
#include "sites/row_values.h"
#include "text/gbk_literal.h"

namespace {

struct ExtraColumn {
  const char* group;
  ListColumn column;
  std::optional<std::uint64_t> (*sort_key)(const Text&);
};

const std::vector<ExtraColumn>& extra_columns() {
  static const std::vector<ExtraColumn> columns = {
      {"size", {"大小"_gbk, 64}, size_in_bytes},
      {"date", {"日期"_gbk, 76}, nullptr},
      {"seeders", {"做种"_gbk, 40}, count_value},
      {"leechers", {"下载"_gbk, 40}, count_value},
  };
  return columns;
}

// The extra columns the definition has, in their order.
std::vector<const ExtraColumn*> columns_of(const SiteDefinition& definition) {
  std::vector<const ExtraColumn*> present;
  const std::vector<Text> groups = optional_columns(definition);
  for (const ExtraColumn& extra : extra_columns()) {
    for (const Text& group : groups) {
      if (group == extra.group) present.push_back(&extra);
    }
  }
  return present;
}

}  // namespace

std::vector<ListColumn> hit_list_columns(const SiteDefinition& definition) {
  const std::vector<const ExtraColumn*> extras = columns_of(definition);
  if (extras.empty()) return {{"标题"_gbk, 200}, {"下站地址"_gbk, 200}};
  // The list keeps its width: the title and the link give up what the others take.
  std::vector<ListColumn> columns = {{"标题"_gbk, 150}, {"下站地址"_gbk, 100}};
  for (const ExtraColumn* extra : extras) columns.push_back(extra->column);
  return columns;
}

void show_hit_list_columns(const SiteDefinition& definition) {
  const std::vector<ListColumn> columns = hit_list_columns(definition);
  // Two columns means there is no extra group: the window's own two columns already match, so
  // nothing is changed.
  if (columns.size() == 2) return;
  set_list_columns(hit_list(), columns);
  sort_rows_on_header_click(hit_list());
}

void list_site_row(const SiteDefinition& definition, const SiteRow& row) {
  // The magnet field travels with the row as hidden text, which listed_row_magnet reads back.
  ListRow listed{{{row.title, std::nullopt}, {row.link, std::nullopt}},
                 row_field(definition, row, "magnet")};
  for (const ExtraColumn* extra : columns_of(definition)) {
    ListCell cell{row_field(definition, row, extra->group), std::nullopt};
    // A size or count the reader cannot read leaves the key empty.
    if (extra->sort_key != nullptr) cell.sort_key = extra->sort_key(cell.text);
    listed.cells.push_back(std::move(cell));
  }
  add_whole_row(hit_list(), listed);
}

Text listed_row_magnet(int row) {
  return row_hidden_text(hit_list(), row);
}
