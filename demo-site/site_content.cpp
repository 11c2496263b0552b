/*
 * Generates every page of the demo site's first layout from the request alone. Nothing is stored:
 * each hit's info hash, title and size come from hashing the keyword, page number and hit index,
 * so the same request with the same settings gets the same page. site_page splits the path into
 * segments and chooses the start page, a result page, a detail page or 404. A result request first
 * goes through broken_result_page, which serves the keywords that make the site misbehave. Every
 * other keyword gets result_page, and one keyword gets it minified behind a long menu.
 */
#include "demo-site/site_content.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

#include "demo-site/page_text.h"

namespace {

// Each byte is xored into the state, which is then multiplied. The state starts from a basis xored
// with the seed, so different seeds give unrelated hashes of the same bytes.
std::uint64_t fnv1a(const std::string& bytes, std::uint64_t seed) {
  std::uint64_t hash = 0xcbf29ce484222325ULL ^ seed;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ULL;
  }
  // Neighbouring keys differ in their last bytes only; a final mix spreads that over every bit.
  hash = (hash ^ (hash >> 30)) * 0xbf58476d1ce4e5b9ULL;
  hash = (hash ^ (hash >> 27)) * 0x94d049bb133111ebULL;
  return hash ^ (hash >> 31);
}

std::uint64_t keyword_hash(const std::string& keyword) {
  return fnv1a(keyword, 0);
}

// NUL bytes keep the parts from running together: without them, keyword "x1" on page 2 and keyword
// "x" on page 12 would give the same key. The seed chooses which value of a hit is drawn: 1 to 3
// for the info hash, 5 for the title, 7 for the size.
std::uint64_t hit_hash(const std::string& keyword, int page, int index, std::uint64_t seed) {
  std::string key = keyword;
  key += '\0';
  key += std::to_string(page);
  key += '\0';
  key += std::to_string(index);
  return fnv1a(key, seed);
}

// Letters and digits stay as they are; every other byte becomes an escape.
std::string percent_encode_marks(const std::string& text) {
  std::string encoded;
  for (unsigned char byte : text) {
    bool plain = (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') ||
                 (byte >= 'A' && byte <= 'Z');
    // Example: "A 1" becomes "A%201". Multibyte letters are not ASCII, so they are escaped byte by
    // byte.
    encoded += plain ? std::string(1, static_cast<char>(byte)) : percent_encode_byte(byte);
  }
  return encoded;
}

// A reader decodes every percent escape of the page before reading it, so a literal '%' in
// the text is written as an escape of its own.
std::string escape_percent(const std::string& text) {
  std::string escaped;
  for (char c : text) escaped += c == '%' ? std::string("%25") : std::string(1, c);
  return escaped;
}

// Checks the lead byte's range, rebuilds the code point from the trail bytes, then rejects
// overlong forms, surrogates and values past 0x10FFFF. Example: "\xED\xA0\x80" rebuilds to 0xD800
// and fails as a surrogate.
bool is_valid_utf8(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    unsigned char lead = static_cast<unsigned char>(text[i]);
    int length;
    std::uint32_t code_point;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      code_point = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      code_point = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      code_point = lead & 0x07;
    } else {
      return false;
    }
    // A sequence cut short by the end of the text fails here, before any trail byte is read.
    if (i + length > text.size()) return false;
    for (int k = 1; k < length; ++k) {
      unsigned char trail = static_cast<unsigned char>(text[i + k]);
      if ((trail & 0xC0) != 0x80) return false;
      code_point = (code_point << 6) | (trail & 0x3F);
    }
    // Two-byte forms need no overlong check: leads C0 and C1, the only ones that could make one,
    // already failed above.
    bool overlong = (length == 3 && code_point < 0x800) || (length == 4 && code_point < 0x10000);
    bool surrogate = code_point >= 0xD800 && code_point <= 0xDFFF;
    if (overlong || surrogate || code_point > 0x10FFFF) return false;
    i += length;
  }
  return true;
}

// Splits after the leading '/' and keeps empty segments. "/s/kw/2/" gives s, kw, 2 and an empty
// last segment; "/" gives one empty segment.
std::vector<std::string> path_segments(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string::npos) slash = path.size();
    segments.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return segments;
}

const std::array<const char*, 8> title_endings = {
    "高清国语中字", "蓝光1080P",  "导演剪辑版", "国粤双语",
    "未删减版",     "超清修复版", "BD中英双字", "全集打包",
};

std::string hit_size(const std::string& keyword, int page, int index) {
  std::uint64_t hash = hit_hash(keyword, page, index, 7);
  char size[32];
  // The hash picks 300 to 9299 thousandths of a gigabyte, so sizes run from "0.30 GB" to "9.30
  // GB"; a value of 2830 gives "2.83 GB".
  std::snprintf(size, sizeof size, "%.2f GB", static_cast<double>(hash % 9000 + 300) / 1000.0);
  return size;
}

std::string hit_link(const std::string& site_address, const std::string& info_hash, int index) {
  std::string link = site_address + "/d/" + info_hash + "/";
  // For every third hit (index 2, 5, 8 and so on), each '/' of the link becomes "%2F", including
  // those inside site_address. The other hits keep the link as it is.
  if (index % 3 != 2) return link;
  std::string escaped;
  for (char c : link) escaped += c == '/' ? std::string("%2F") : std::string(1, c);
  return escaped;
}

std::string written_title(const std::string& keyword, int page, int index) {
  std::string title = hit_title(keyword, page, index);
  // Titles at index 1, 5, 9 and so on escape every byte except letters and digits; the rest escape
  // only '%'. A reader that decodes every escape gets the same title either way.
  return index % 4 == 1 ? percent_encode_marks(title) : escape_percent(title);
}

SitePage html_page(int status, std::string body, Delivery delivery = Delivery::whole) {
  SitePage page;
  page.status = status;
  page.body = std::move(body);
  page.delivery = delivery;
  return page;
}

std::string hit_line(const std::string& link, const std::string& written_title,
                     const std::string& size) {
  // Each hit fills exactly one line: an item holding the anchor, then a second item holding the
  // size.
  return "<li><a href=\"" + link + "\">" + written_title + "</a></li><li>大小：" + size + "</li>\n";
}

std::string generated_hit_line(const std::string& keyword, int page, int index,
                               const std::string& site_address) {
  return hit_line(hit_link(site_address, hit_info_hash(keyword, page, index), index),
                  written_title(keyword, page, index), hit_size(keyword, page, index));
}

// Declares UTF-8 in a meta tag. The "<body>" it writes is the marker minified_with_menu searches
// for.
std::string page_head(const std::string& title) {
  return "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" + title +
         "</title>\n</head>\n<body>\n";
}

const char page_foot[] = "</body>\n</html>\n";

std::string result_page(const std::string& keyword_segment, const std::string& keyword, int page,
                        const std::string& site_address, int hits_per_page) {
  // Bytes that are not UTF-8 are never echoed into the page.
  std::string shown_keyword = is_valid_utf8(keyword) ? escape_percent(html_text(keyword)) : "";
  // hit_count returns 0 for an empty or non-UTF-8 keyword and for a page out of range, so all of
  // these take the branch without hits.
  int hits = hit_count(keyword, page, hits_per_page);
  std::string body = page_head(shown_keyword + " - 第" + std::to_string(page) + "页 - 演示种子站") +
                     "<h1>“" + shown_keyword + "”的搜索结果</h1>\n";
  if (hits == 0) {
    body += "<p class=\"summary\">没有找到相关结果</p>\n<ul class=\"hits\">\n</ul>\n";
    return body + page_foot;
  }
  int pages = result_page_count(keyword);
  body += "<p class=\"summary\">第" + std::to_string(page) + "/" + std::to_string(pages) +
          "页</p>\n<ul class=\"hits\">\n";
  for (int index = 0; index < hits; ++index) {
    body += generated_hit_line(keyword, page, index, site_address);
  }
  body += "</ul>\n";
  // The pager reuses the keyword segment still escaped, as it arrived. It is written on every page
  // that has hits, so the last page links one past the end, which gets the page without hits.
  body += "<p class=\"pager\"><a href=\"/s/" + keyword_segment + "/" + std::to_string(page + 1) +
          "/\">下一页</a></p>\n";
  return body + page_foot;
}

// The pages of the keywords that make the site play a broken or hostile one.

const std::string dripping_keyword = "滴漏";
const std::string breaking_keyword = "断线";
const std::string endless_keyword = "无尽";
const std::string long_line_keyword = "长行";
const std::string invalid_utf8_keyword = "乱码";
const std::string nul_bytes_keyword = "空字节";
const std::string redirect_loop_keyword = "转圈";
const std::string fake_links_keyword = "伪链";

const std::string one_line_keyword = "单行";
const std::size_t one_line_menu_size = 256u << 10;

const std::size_t dripping_body_size = 100000;
const std::size_t long_line_size = 10u << 20;
const char redirect_loop_query[] = "again";

const std::array<std::string, 4> invalid_utf8_sequences = {
    "\xFF",          // a byte that never occurs in UTF-8
    "\xE6\xAF",      // a three-byte sequence cut short
    "\xC0\xAF",      // an overlong '/'
    "\xED\xA0\x80",  // a surrogate
};

// Each hit on the broken-links keyword's detail pages shows one of these in place of a proper
// magnet link. The fifth differs from a plain magnet link only by a leading space.
const std::array<std::string, 6> fake_magnet_links = {
    "file:///etc/passwd",
    "/etc/passwd",
    "javascript:alert(1)",
    "http://127.0.0.1:1/evil.torrent",
    " magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567",
    "smb://host/share",
};
const char fake_detail_prefix[] = "fake-";

std::string listing_page(const std::string& keyword, int page, const std::string& hit_lines) {
  return page_head(keyword + " - 第" + std::to_string(page) + "页 - 演示种子站") + "<h1>“" +
         keyword + "”的搜索结果</h1>\n<ul class=\"hits\">\n" + hit_lines + "</ul>\n" + page_foot;
}

std::string generated_hit_lines(const std::string& keyword, int page, int count,
                                const std::string& site_address) {
  std::string lines;
  for (int index = 0; index < count; ++index) {
    lines += generated_hit_line(keyword, page, index, site_address);
  }
  return lines;
}

std::string invalid_utf8_hit_lines(int page, int count, const std::string& site_address) {
  std::string lines;
  for (int index = 0; index < count; ++index) {
    // Each title carries one of the four bad sequences, chosen by index modulo 4, between two
    // valid characters.
    std::string title = escape_percent(hit_title(invalid_utf8_keyword, page, index)) + " 坏" +
                        invalid_utf8_sequences[index % invalid_utf8_sequences.size()] + "字";
    lines +=
        hit_line(hit_link(site_address, hit_info_hash(invalid_utf8_keyword, page, index), index),
                 title, hit_size(invalid_utf8_keyword, page, index));
  }
  return lines;
}

std::string nul_split_hit_lines(int page, int count, const std::string& site_address) {
  std::string lines;
  for (int index = 0; index < count; ++index) {
    // A single NUL byte goes just before the middle hit: with 10 hits it comes before hit 5. With
    // 0 hits the loop never runs and no NUL is written.
    if (index == count / 2) lines += '\0';
    lines += generated_hit_line(nul_bytes_keyword, page, index, site_address);
  }
  return lines;
}

std::string unfinished_anchors_line(int page, const std::string& site_address) {
  std::string anchor = "<li><a href=\"" + site_address + "/d/" +
                       hit_info_hash(long_line_keyword, page, 0) + "/\">" + long_line_keyword +
                       " 未完";
  std::string line;
  line.reserve(long_line_size + anchor.size());
  while (line.size() < long_line_size) line += anchor;
  return line;
}

std::string fake_link_hit_lines(int page, const std::string& site_address) {
  std::string lines;
  for (std::size_t index = 0; index < fake_magnet_links.size(); ++index) {
    lines +=
        hit_line(site_address + "/d/" + fake_detail_prefix + std::to_string(index + 1) + "/",
                 fake_links_keyword + "：" + escape_percent(html_text(fake_magnet_links[index])),
                 hit_size(fake_links_keyword, page, static_cast<int>(index)));
  }
  return lines;
}

std::optional<SitePage> broken_result_page(const std::string& result_path, const std::string& query,
                                           const std::string& keyword, int page,
                                           const std::string& site_address, int hits_per_page) {
  // A negative hits_per_page counts as 0. These pages never check the keyword or page number, so
  // even page 0 of one of these keywords gets its special page.
  int hits = std::max(hits_per_page, 0);
  if (keyword == dripping_keyword) {
    std::string body =
        listing_page(keyword, page, generated_hit_lines(keyword, page, hits, site_address));
    // Pads the page with spaces to exactly 100000 bytes, or cuts it there, so the length of the
    // drip does not depend on the hits.
    body.resize(dripping_body_size, ' ');
    return html_page(200, body, Delivery::one_byte_a_second);
  }
  if (keyword == breaking_keyword) {
    return html_page(
        200, listing_page(keyword, page, generated_hit_lines(keyword, page, hits, site_address)),
        Delivery::broken_off);
  }
  if (keyword == endless_keyword) {
    // The endless body holds hit lines only, with no head or foot.
    return html_page(200, generated_hit_lines(keyword, page, hits, site_address),
                     Delivery::endless);
  }
  if (keyword == long_line_keyword) {
    // About ten MiB of anchors that are never closed, with no line break. The loop stops only
    // after an anchor reaches the size, so the line runs slightly past it.
    return html_page(200, unfinished_anchors_line(page, site_address));
  }
  if (keyword == invalid_utf8_keyword) {
    return html_page(200,
                     listing_page(keyword, page, invalid_utf8_hit_lines(page, hits, site_address)));
  }
  if (keyword == nul_bytes_keyword) {
    return html_page(200,
                     listing_page(keyword, page, nul_split_hit_lines(page, hits, site_address)));
  }
  if (keyword == redirect_loop_keyword) {
    std::string next = site_address + result_path;
    // A request without the "again" query is sent to the path with "?again", and a request with it
    // is sent back to the bare path. The redirects therefore alternate forever.
    if (query != redirect_loop_query) next += std::string("?") + redirect_loop_query;
    SitePage moved = html_page(302, page_head("302") + "<h1>页面已移动</h1>\n" + page_foot);
    moved.location = next;
    return moved;
  }
  if (keyword == fake_links_keyword) {
    return html_page(200, listing_page(keyword, page, fake_link_hit_lines(page, site_address)));
  }
  return std::nullopt;
}

// Links to the site's sections, as many a page opens with before its hits: anchor after anchor,
// none of them followed by a list item.
std::string section_menu(std::size_t size) {
  std::string menu = "<div class=\"menu\">";
  // Keeps adding anchors until the menu reaches size, so it ends up to one anchor longer than
  // asked: just over 256 KiB for the one-line keyword.
  for (int section = 1; menu.size() < size; ++section) {
    menu +=
        "<a href=\"/t/" + std::to_string(section) + "/\">分类" + std::to_string(section) + "</a> ";
  }
  return menu + "</div>";
}

// A page as a site that minifies its pages sends it: on one line, here with a menu of links
// between the opening of its body and the rest.
std::string minified_with_menu(std::string page, std::size_t menu_size) {
  const std::string body_opening = "<body>";
  // A result page always holds the "<body>" from page_head, so find succeeds. The menu goes right
  // after it, then every line break is removed, those between hits included.
  page.insert(page.find(body_opening) + body_opening.size(), section_menu(menu_size));
  std::erase(page, '\n');
  return page;
}

std::optional<std::string> fake_magnet_link(const std::string& detail_segment) {
  for (std::size_t index = 0; index < fake_magnet_links.size(); ++index) {
    // Matches "fake-1" to "fake-6", numbered from 1 as fake_link_hit_lines numbers them. Any other
    // segment gives nothing, and site_page falls through to 404.
    if (detail_segment == fake_detail_prefix + std::to_string(index + 1)) {
      return fake_magnet_links[index];
    }
  }
  return std::nullopt;
}

std::string fake_detail_page(const std::string& detail_segment, const std::string& link) {
  return page_head("种子详情 " + detail_segment) +
         "<h1>种子详情</h1>\n<p class=\"links\"><a href=\"/play/" + detail_segment + "/\">" +
         magnet_link_opening + link + magnet_link_closing + "</p>\n" + page_foot;
}

std::string detail_page(const std::string& info_hash) {
  std::string hash = info_hash;
  // Only A to F are lowered, by adding 32; site_page calls this only after checking the hash is
  // hexadecimal. The page and its magnet link show the hash in lowercase whatever case was
  // requested.
  std::transform(hash.begin(), hash.end(), hash.begin(),
                 [](char c) { return c >= 'A' && c <= 'F' ? static_cast<char>(c + 32) : c; });
  return page_head("种子详情 " + hash) + "<h1>种子详情</h1>\n<p>特征码：" + hash +
         "</p>\n<p class=\"links\"><a href=\"/play/" + hash + "/\">" + magnet_link_opening +
         magnet_link_for(hash) + magnet_link_closing + "</p>\n" + page_foot;
}

std::string start_page() {
  return page_head("演示种子站") +
         "<h1>演示种子站</h1>\n<p><a href=\"/s/%E6%AF%92%E6%88%98/1/\">毒战</a></p>\n" + page_foot;
}

SitePage not_found() {
  return html_page(404, page_head("404") + "<h1>页面不存在</h1>\n" + page_foot);
}

}  // namespace

int result_page_count(const std::string& keyword) {
  // Each keyword has a fixed count of 3 to 5 pages.
  return 3 + static_cast<int>(keyword_hash(keyword) % 3);
}

int hit_count(const std::string& keyword, int page, int hits_per_page) {
  if (keyword.empty() || !is_valid_utf8(keyword) || hits_per_page < 1) return 0;
  int pages = result_page_count(keyword);
  if (page < 1 || page > pages) return 0;
  if (page < pages) return hits_per_page;
  // The last page holds 5 to 15 hits, capped by hits_per_page. With 4 pages and 10 per page, pages
  // 1 to 3 hold 10 each and page 4 between 5 and 10.
  int last_page_hits = 5 + static_cast<int>((keyword_hash(keyword) >> 8) % 11);
  return std::min(hits_per_page, last_page_hits);
}

std::string hit_info_hash(const std::string& keyword, int page, int index) {
  char digits[49];
  // Three seeded hashes give 48 hex digits, plus the terminating NUL, in 49 bytes; the first 40
  // digits form the info hash.
  std::snprintf(digits, sizeof digits, "%016llx%016llx%016llx",
                static_cast<unsigned long long>(hit_hash(keyword, page, index, 1)),
                static_cast<unsigned long long>(hit_hash(keyword, page, index, 2)),
                static_cast<unsigned long long>(hit_hash(keyword, page, index, 3)));
  return std::string(digits, 40);
}

std::string hit_title(const std::string& keyword, int page, int index) {
  std::uint64_t hash = hit_hash(keyword, page, index, 5);
  std::string shown_keyword = html_text(keyword);
  // Hits 3, 8, 13 and so on wrap the keyword in a bold tag. The keyword was escaped first, so the
  // tag is the only markup.
  if (index % 5 == 3) shown_keyword = "<b>" + shown_keyword + "</b>";
  // The year runs from 1990 to 2024. The ending is chosen by the hash shifted right by 16 bits.
  return shown_keyword + " " + std::to_string(1990 + hash % 35) + " " +
         title_endings[(hash >> 16) % title_endings.size()];
}

std::string magnet_link_for(const std::string& info_hash) {
  // The display name is escaped byte by byte, letters included, and joined to the hash with a raw
  // '&'.
  return "magnet:?xt=urn:btih:" + info_hash +
         "&dn=" + percent_encode_all("演示资源-" + info_hash.substr(0, 8));
}

SitePage site_page(const std::string& request_target, const std::string& site_address,
                   int hits_per_page) {
  // Routing uses the path with the query cut off. Only the redirect-loop keyword reads the query.
  std::string path = request_target.substr(0, request_target.find('?'));
  if (path == "/") return html_page(200, start_page());
  // A target without a leading '/', such as "*" or a full URL, gets 404.
  if (path.empty() || path[0] != '/') return not_found();
  std::vector<std::string> segments = path_segments(path);
  // Drops the empty segment a trailing slash leaves, so "/s/kw/2/" and "/s/kw/2" both give three
  // segments.
  if (segments.size() == 4 && segments[3].empty()) segments.pop_back();
  if (segments.size() == 3 && segments[0] == "s") {
    std::string keyword = percent_decode(segments[1]);
    // A page segment that is not a page number becomes 0, and hit_count answers 0 with no hits.
    int page = page_number(segments[2]).value_or(0);
    std::size_t query_start = request_target.find('?');
    std::string query =
        query_start == std::string::npos ? "" : request_target.substr(query_start + 1);
    if (std::optional<SitePage> broken =
            broken_result_page(path, query, keyword, page, site_address, hits_per_page)) {
      return *broken;
    }
    std::string page_text = result_page(segments[1], keyword, page, site_address, hits_per_page);
    // The one-line keyword gets its ordinary page, but minified, with a 256 KiB menu before its
    // hits.
    if (keyword == one_line_keyword) {
      page_text = minified_with_menu(std::move(page_text), one_line_menu_size);
    }
    return html_page(200, std::move(page_text));
  }
  // A detail target needs its trailing slash, which leaves the empty third segment. "/d/<hash>"
  // without it has only two segments and gets 404.
  if (segments.size() == 3 && segments[0] == "d" && segments[2].empty() &&
      is_info_hash(segments[1])) {
    return html_page(200, detail_page(segments[1]));
  }
  if (segments.size() == 3 && segments[0] == "d" && segments[2].empty()) {
    if (std::optional<std::string> link = fake_magnet_link(segments[1])) {
      return html_page(200, fake_detail_page(segments[1], *link));
    }
  }
  return not_found();
}
