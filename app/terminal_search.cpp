/*
 * Runs a search or a magnet resolution from a terminal with the site definition and addresses in
 * use, and turns the outcome into output and an exit status. Errors go through fail, which prints
 * one line on standard error and answers 2. Results go to standard output unchanged through print.
 * Each run saves the fetched page before it checks the page's failure, so a whole response is
 * written even when the run then fails.
 */
#include "app/terminal_search.h"

#include <cstdio>
#include <fstream>
#include <vector>

#include "app/row_output.h"
#include "search/result_page.h"
#include "search/site_in_use.h"
#include "search/site_search.h"
#include "text/code_pages.h"

namespace {

constexpr const char* program = "fenlowe";

int fail(const std::string& reason_utf8) {
  std::fprintf(stderr, "%s: %s\n", program, reason_utf8.c_str());
  return 2;
}

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

// Writes the page as fetched when a whole response came, whatever its status; false when the file
// cannot be written. A page cut short is not written: it would pass for the site's page.
bool save_fetched_page(const FetchedPage& page, const std::optional<std::string>& path) {
  // Nothing to write counts as success: no path, no response, or a transfer that failed.
  if (!path || page.outcome.status_code == 0 || page.outcome.failure != RequestFailure::none) {
    return true;
  }
  std::ofstream file(*path, std::ios::binary | std::ios::trunc);
  file.write(page.outcome.text.data(), static_cast<std::streamsize>(page.outcome.text.size()));
  // A file that could not be opened is already in a failed state, so flush answers false for it
  // too.
  return static_cast<bool>(file.flush());
}

std::string cannot_save(const std::string& path) {
  return "无法写入 " + path;
}

}  // namespace

int run_terminal_search(const TerminalSearch& search) {
  const std::string keyword = keyword_as_searched(search.keyword);
  if (keyword.empty()) return fail("请输入关键词后再搜索");
  const SiteDefinition& definition = site_definition_in_use();
  const std::vector<Text> addresses = site_addresses_in_use();
  const SiteSearch found = search_site(definition, addresses, keyword, search.page);
  if (!save_fetched_page(found.page, search.save_page)) return fail(cannot_save(*search.save_page));
  // The mirror line is printed only when a response came and the address that answered is not the
  // first one.
  if (found.page.outcome.status_code > 0 && found.page.site_address != addresses.front()) {
    std::fprintf(stderr, "%s: %s\n", program,
                 ("已改用镜像 " + gbk_to_utf8(found.page.site_address)).c_str());
  }
  if (found.page.failure) return fail("获取失败，" + gbk_to_utf8(*found.page.failure));
  const std::vector<Text> columns = optional_columns(definition);
  print(search.format == RowFormat::json ? rows_as_json(found.rows, columns)
                                         : rows_as_tsv(found.rows, columns));
  // A page with no rows exits with 1.
  return found.rows.empty() ? 1 : 0;
}

int run_terminal_magnet(const std::string& detail_address,
                        const std::optional<std::string>& save_page) {
  const SiteDefinition& definition = site_definition_in_use();
  // A definition with neither markers nor a pattern for magnets is refused, and the message points
  // to the search's magnet column.
  if (!definition.magnet_markers && !definition.magnet_pattern) {
    return fail("此站点定义从结果行取磁力链接，请看 fenlowe search 的 magnet 列");
  }
  const MagnetResolution resolution = resolve_magnet(definition, detail_address);
  if (!save_fetched_page(resolution.page, save_page)) return fail(cannot_save(*save_page));
  if (resolution.page.failure) return fail("解析失败，" + gbk_to_utf8(*resolution.page.failure));
  // A resolution that did not fail but found no magnet prints nothing and exits with 1.
  if (resolution.magnet.empty()) return 1;
  print(gbk_to_utf8(resolution.magnet) + "\n");
  return 0;
}
