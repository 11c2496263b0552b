/*
 * Serves the GBK pages of the demo site. gbk_layout_page splits a request target into path and
 * query, then answers with the start page, a result page, a detail page or a 404. Every page is
 * built as UTF-8 text and turned into GBK through iconv just before it is returned, with a
 * Content-Type naming GBK. A result page's keyword arrives as percent-escaped GBK; it is read back
 * into UTF-8 to build the page and turned back into GBK for the next page's link. Each hit's
 * values are drawn from the hex info hash that hit_info_hash gives for keyword, page and index,
 * and gbk_hit gives those values unmarked, as the rows show them.
 */
#include "demo-site/gbk_layout.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "demo-site/page_text.h"

namespace {

using namespace std::chrono_literals;

// A deleter that lets a unique_ptr close the descriptor on every return from converted.
struct IconvClose {
  void operator()(iconv_t descriptor) const { iconv_close(descriptor); }
};

// `text` from the encoding `from` into `to`, both as iconv names them; nothing when it holds
// bytes that are not valid in `from` or characters that `to` cannot write.
std::optional<std::string> converted(const std::string& text, const char* from, const char* to) {
  iconv_t opened = iconv_open(to, from);
  // iconv_open answers (iconv_t)-1 when it cannot convert between the two.
  if (reinterpret_cast<std::intptr_t>(opened) == -1) return std::nullopt;
  std::unique_ptr<void, IconvClose> descriptor(opened);
  std::string result;
  std::vector<char> buffer(4096);
  // iconv takes non-const char pointers and advances them, so it works on a copy of the text.
  std::string input = text;
  char* in = input.data();
  std::size_t in_left = input.size();
  // An empty text skips the loop and converts to an empty string.
  while (in_left > 0) {
    char* out = buffer.data();
    std::size_t out_left = buffer.size();
    // Each call fills at most the 4096-byte buffer. E2BIG means only that the buffer is full, so
    // what was written is kept and the loop calls again from where the input stopped.
    std::size_t done = iconv(opened, &in, &in_left, &out, &out_left);
    // errno is read at once, before the append can change it.
    int error = errno;
    result.append(buffer.data(), buffer.size() - out_left);
    // Any other failure, such as a byte not valid in `from` or a character `to` cannot write,
    // gives nothing and drops what was converted so far.
    if (done == static_cast<std::size_t>(-1) && error != E2BIG) return std::nullopt;
  }
  return result;
}

std::optional<std::string> gbk_form(const std::string& utf8) {
  return converted(utf8, "UTF-8", "GBK");
}

const char site_name[] = "演示种子站（GBK）";

// Several endings hold '&'; written_title passes them through html_text, while gbk_hit's title
// keeps them as they are.
const std::array<const char*, 8> title_endings = {
    "高清国语中字", "国语&粤语双音轨", "蓝光1080P",      "导演剪辑版&花絮",
    "BD中英双字",   "未删减版",        "720P&1080P合集", "超清修复版",
};

// The hit's values are drawn from its info hash: five numbers of 32 bits.
std::uint32_t hash_part(const std::string& info_hash, std::size_t part) {
  // Part n reads hex digits 8n to 8n+7, so parts 0 to 4 need 40 digits. For example, part 1 reads
  // characters 8 to 15.
  return static_cast<std::uint32_t>(std::stoul(info_hash.substr(8 * part, 8), nullptr, 16));
}

// snprintf would cut any output beyond 63 characters; the formats used here write far less.
std::string formatted(const char* format, auto... values) {
  char text[64];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// Sizes in three units, so that their order as text is not their order as sizes.
std::string hit_size(std::uint32_t value) {
  // The low decimal digit picks the unit: KB for 0-1, MB for 2-5 and GB for 6-9. The bits above
  // the lowest four pick the amount. For example, value 55: 55 % 10 is 5, so MB, and 55 >> 4 is 3,
  // giving "4 MB".
  std::uint32_t amount = value >> 4;
  switch (value % 10) {
    case 0:
    case 1:
      return formatted("%u KB", 100 + amount % 924);
    case 2:
    case 3:
    case 4:
    case 5:
      return formatted("%u MB", 1 + amount % 1023);
    default:
      return formatted("%.2f GB", (100 + amount % 2000) / 100.0);
  }
}

std::string hit_date(std::uint32_t value) {
  // The result is a day within 3,650 days of a fixed first day, written as year-month-day with
  // zero padding.
  std::chrono::year_month_day date{std::chrono::sys_days{2015y / 1 / 1} +
                                   std::chrono::days{value % 3650}};
  return formatted("%04d-%02u-%02u", static_cast<int>(date.year()),
                   static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
}

// From none to tens of thousands, so that their order as text is not their order as numbers.
std::string peer_count(std::uint32_t value) {
  static constexpr std::array<std::uint32_t, 4> ranges = {10, 100, 1000, 20000};
  // The lowest two bits choose the bound and the rest give the count under it. For example, value
  // 41: 41 % 4 is 1, so the bound is 100, and 41 >> 2 is 10, giving "10".
  return std::to_string((value >> 2) % ranges[value % ranges.size()]);
}

std::string year_and_ending(const std::string& info_hash) {
  std::uint32_t value = hash_part(info_hash, 0);
  // Part 0 gives both values: value % 35 years added to 1990, and bits 8 and up choosing one of
  // the eight endings.
  return std::to_string(1990 + value % 35) + " " +
         title_endings[(value >> 8) % title_endings.size()];
}

std::string written_title(const std::string& keyword, const std::string& info_hash, int index) {
  std::string shown_keyword = html_text(keyword);
  // Hits at indices 3, 8, 13 and so on carry the keyword inside <b>, which gbk_hit's title leaves
  // out.
  if (index % 5 == 3) shown_keyword = "<b>" + shown_keyword + "</b>";
  return shown_keyword + " " + html_text(year_and_ending(info_hash));
}

std::string detail_path(const std::string& info_hash) {
  return gbk_layout_prefix + "detail.php?hash=" + info_hash;
}

// Links relative to the result page's folder and to the site's root, in turn.
std::string written_detail_link(const std::string& info_hash, int index) {
  return index % 2 == 0 ? "detail.php?hash=" + info_hash : detail_path(info_hash);
}

std::string hit_row(const std::string& keyword, int page, int index) {
  std::string info_hash = hit_info_hash(keyword, page, index);
  // Size, date, peer counts and magnet come from gbk_hit, so the row and gbk_hit agree on them;
  // the title and link are written here in their own way.
  GbkHit hit = gbk_hit(keyword, page, index);
  return "<tr><td class=\"name\"><a href=\"" + written_detail_link(info_hash, index) +
         "\" target=\"_blank\">" + written_title(keyword, info_hash, index) +
         "</a></td><td class=\"size\">" + hit.size + "</td><td class=\"date\">" + hit.date +
         "</td><td class=\"seed\">" + hit.seeders + "</td><td class=\"leech\">" + hit.leechers +
         "</td><td class=\"magnet\"><a href=\"" + html_text(hit.magnet) +
         "\">磁力链接</a></td></tr>\n";
}

std::string page_head(const std::string& title) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"gbk\">\n<title>" + title +
         "</title>\n</head>\n<body>\n<div class=\"nav\"><a href=\"./\">首页</a></div>\n";
}

const char page_foot[] = "</body>\n</html>\n";

// Every text of the pages comes from the keyword, which came in GBK, and from the site's own
// texts, which GBK writes; so the page always has its GBK form.
SitePage gbk_html_page(int status, const std::string& utf8_page) {
  SitePage page;
  page.status = status;
  page.content_type = "text/html; charset=gbk";
  // If the conversion fails, the body is empty rather than left in UTF-8.
  page.body = gbk_form(utf8_page).value_or("");
  return page;
}

std::string query_of(const std::string& request_target) {
  std::size_t start = request_target.find('?');
  return start == std::string::npos ? "" : request_target.substr(start + 1);
}

// The first value of the query's parameter `name`, escapes undecoded.
std::optional<std::string> query_value(const std::string& query, const std::string& name) {
  std::size_t start = 0;
  // The <= lets the parameter after the last '&' be read. For example, with "keyword=a&page=2" and
  // name "page", the second pass starts at 10 and finds "page=2", answering "2". Requiring '='
  // right after the name keeps "page" from matching "pages".
  while (start <= query.size()) {
    std::size_t end = std::min(query.find('&', start), query.size());
    std::string parameter = query.substr(start, end - start);
    if (parameter.starts_with(name + "=")) return parameter.substr(name.size() + 1);
    start = end + 1;
  }
  return std::nullopt;
}

std::string result_page(const std::string& query, int hits_per_page) {
  std::string written_keyword = query_value(query, "keyword").value_or("");
  // '+' becomes a space before escapes are decoded, so an escaped %2B still reads as a plus.
  std::replace(written_keyword.begin(), written_keyword.end(), '+', ' ');
  // A keyword that is not valid GBK reads as empty.
  std::string keyword = converted(percent_decode(written_keyword), "GBK", "UTF-8").value_or("");
  std::optional<std::string> written_page = query_value(query, "page");
  // With no page parameter the page is 1; a value page_number cannot read gives page 0.
  int page = written_page ? page_number(*written_page).value_or(0) : 1;
  int hits = gbk_hit_count(keyword, page, hits_per_page);
  std::string body =
      page_head(html_text(keyword) + " - 第" + std::to_string(page) + "页 - " + site_name) +
      "<h1>“" + html_text(keyword) + "”的搜索结果</h1>\n";
  // gbk_hit_count returns 0 when the keyword has no GBK form, so beyond this test
  // gbk_form(keyword) has a value and the dereference below holds.
  if (hits == 0) {
    return body + "<p class=\"summary\">没有找到相关结果</p>\n<table class=\"hits\">\n</table>\n" +
           page_foot;
  }
  body += "<p class=\"summary\">第" + std::to_string(page) + "/" +
          std::to_string(result_page_count(keyword)) +
          "页</p>\n<table class=\"hits\">\n<tr><th>名称</th><th>大小</th><th>日期</th>"
          "<th>做种</th><th>下载</th><th>磁力</th></tr>\n";
  for (int index = 0; index < hits; ++index) body += hit_row(keyword, page, index);
  // The pager link sits in HTML, so its '&' is written as &amp;. The next page is linked from
  // every page that has hits.
  body += "</table>\n<p class=\"pager\"><a href=\"search.php?keyword=" +
          percent_encode_all(*gbk_form(keyword)) + "&amp;page=" + std::to_string(page + 1) +
          "\">下一页</a></p>\n";
  return body + page_foot;
}

std::string detail_page(std::string info_hash) {
  // The hash is lowercased for display and links; it is taken by value, so the caller's text is
  // left alone.
  for (char& c : info_hash) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return page_head(std::string("种子详情 ") + info_hash + " - " + site_name) +
         "<h1>种子详情</h1>\n<p>特征码：" + info_hash +
         "</p>\n<p class=\"links\"><a href=\"play.php?hash=" + info_hash + "\">" +
         magnet_link_opening + html_text(magnet_link_for(info_hash)) + magnet_link_closing +
         "</p>\n" + page_foot;
}

std::string start_page() {
  return page_head(site_name) + "<h1>" + site_name + "</h1>\n<p><a href=\"" +
         html_text(gbk_result_target("毒战", 1)) + "\">毒战</a></p>\n" + page_foot;
}

}  // namespace

SitePage gbk_layout_page(const std::string& request_target, int hits_per_page) {
  // With no '?', find gives npos and substr keeps the whole target as the path.
  std::string path = request_target.substr(0, request_target.find('?'));
  std::string query = query_of(request_target);
  if (path == gbk_layout_prefix) return gbk_html_page(200, start_page());
  if (path == gbk_layout_prefix + "search.php") {
    return gbk_html_page(200, result_page(query, hits_per_page));
  }
  // A detail page needs a hash that is_info_hash accepts; anything else falls through to the 404
  // page, which is still sent in GBK.
  std::optional<std::string> hash = query_value(query, "hash");
  if (path == gbk_layout_prefix + "detail.php" && hash && is_info_hash(*hash)) {
    return gbk_html_page(200, detail_page(*hash));
  }
  return gbk_html_page(404, page_head("404") + "<h1>页面不存在</h1>\n" + page_foot);
}

std::string gbk_result_target(const std::string& keyword, int page) {
  std::optional<std::string> gbk_keyword = gbk_form(keyword);
  // Returns empty when the keyword has no GBK form. This target writes '&' raw, so start_page
  // passes it through html_text before putting it in the page.
  if (!gbk_keyword) return "";
  return gbk_layout_prefix + "search.php?keyword=" + percent_encode_all(*gbk_keyword) +
         "&page=" + std::to_string(page);
}

int gbk_hit_count(const std::string& keyword, int page, int hits_per_page) {
  return gbk_form(keyword) ? hit_count(keyword, page, hits_per_page) : 0;
}

GbkHit gbk_hit(const std::string& keyword, int page, int index) {
  std::string info_hash = hit_info_hash(keyword, page, index);
  // Each field draws on its own 8-digit part of the hash. The title is the plain keyword with its
  // year and ending and no markup, and the detail path is always the prefixed form.
  return {
      .title = keyword + " " + year_and_ending(info_hash),
      .detail_path = detail_path(info_hash),
      .size = hit_size(hash_part(info_hash, 1)),
      .date = hit_date(hash_part(info_hash, 2)),
      .seeders = peer_count(hash_part(info_hash, 3)),
      .leechers = peer_count(hash_part(info_hash, 4)),
      .magnet = magnet_link_for(info_hash),
  };
}
