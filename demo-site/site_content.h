#pragma once
// The demo result site's pages, generated from the request alone: the same request always gets
// the same page. Pages are UTF-8. The site knows nothing of the tool's own text types on purpose:
// it stands for the outside site and shares no code with the program that reads it. The site's
// second layout, under /gbk/, is gbk_layout.h's.

#include <string>

// How the server hands a page's body to the reader.
enum class Delivery {
  whole,              // with its length, at once
  one_byte_a_second,  // with its length, one byte a second
  broken_off,         // with its length; the connection is reset once half of the body is out
  endless,            // chunked, the body over and over until the reader goes
};

struct SitePage {
  int status = 200;
  std::string content_type = "text/html; charset=utf-8";
  std::string body;
  std::string location;  // where a redirect leads
  Delivery delivery = Delivery::whole;
};

// Hits on every full result page when the caller does not ask for another number.
constexpr int default_hits_per_page = 20;

// The site's address as its own links spell it, e.g. "http://127.0.0.1:47321".
// `request_target` is the raw request target (path and query, escapes undecoded).
//   /s/<keyword's percent-encoded UTF-8>/<n>/   result page n of the keyword
//   /d/<40 hexadecimal digits>/                 a hit's detail page with its magnet link
//   /                                           a start page
// A keyword that is not valid UTF-8, an empty keyword and a page number past the last page get a
// result page without hits; any other target gets 404.
//
// A few keywords make the site play a broken, hostile or unusual one instead, on every result
// page:
//   滴漏    a 200 answer declaring 100000 bytes of body and delivering one byte a second
//   断线    a result page declaring its length, of which about half comes (whole hits in it)
//           before the connection is reset
//   无尽    a chunked body of hits that never ends
//   长行    10 MiB on a single line that opens anchor after anchor and never completes a hit
//   乱码    a result page whose titles carry bytes that are no UTF-8: a lone FF, a three-byte
//           sequence cut short, the overlong C0 AF and the encoded surrogate ED A0 80
//   空字节  a result page with a NUL byte between its hits
//   转圈    a 302 to the same page with "?again" after it, which answers a 302 back, for ever
//   伪链    a result page whose hits lead to /d/fake-1/ ... /d/fake-6/, detail pages that
//           carry the magnet markers around links that are no magnet link: "file:///etc/passwd",
//           "/etc/passwd", "javascript:alert(1)", "http://127.0.0.1:1/evil.torrent",
//           " magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567" (a space before
//           it) and "smb://host/share"
//   单行    the keyword's generated result pages, each on one line with a menu of 256 KiB of
//           links (none of them followed by a list item) before its hits
SitePage site_page(const std::string& request_target, const std::string& site_address,
                   int hits_per_page = default_hits_per_page);

// How many result pages with hits a keyword (raw UTF-8 bytes) has; never fewer than 3. This and
// the routines below describe the generated pages, not those of the keywords above but 单行.
int result_page_count(const std::string& keyword);

// The 40 lowercase hexadecimal digits of the info hash of hit `index` (from 0) on page `page`.
std::string hit_info_hash(const std::string& keyword, int page, int index);

// The title of a hit as a reader sees it once the page's percent escapes are decoded; the page
// writes some titles with escapes and some with a bold tag around the keyword.
std::string hit_title(const std::string& keyword, int page, int index);

// How many hits result page `page` of the keyword holds (0 past the last page).
int hit_count(const std::string& keyword, int page, int hits_per_page = default_hits_per_page);

// The magnet link that the detail page of `info_hash` carries, as the page writes it.
std::string magnet_link_for(const std::string& info_hash);

// The markers that enclose the magnet link on a detail page.
inline const std::string magnet_link_opening = "BTUP在线观看</a>\r\n<a href=\"";
inline const std::string magnet_link_closing = "\">磁力链接</a>";
