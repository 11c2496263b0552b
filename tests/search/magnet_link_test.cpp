/*
 * Tests magnet_link_in_page and may_open_link. magnet_link_in_page cuts out the text between the
 * first start marker and the end marker after it. may_open_link accepts only a link starting with
 * "magnet:?" in any letter case. The cases pin the exact markers, which need CRLF and lower-case
 * tags, and they show that only the first pair counts. They also fix how the href value becomes
 * GBK: character references are read once, percent escapes are kept, and a link escaped as a whole
 * is decoded once. Text that GBK lacks is written as UTF-8 percent escapes.
 */
#include "search/magnet_link.h"

#include <gtest/gtest.h>

#include <string>

#include "text/code_pages.h"

namespace {

const std::string opening = "BTUP在线观看</a>\r\n<a href=\"";
const std::string closing = "\">磁力链接</a>";
const std::string magnet = "magnet:?xt=urn:btih:0123456789abcdef0123456789abcdef01234567";

TEST(MagnetLinkInPage, CutsTheTextBetweenTheFirstStartMarkerAndTheEndMarkerAfterIt) {
  struct Case {
    const char* name;
    std::string page;  // UTF-8
    std::string link;  // UTF-8
  };
  const Case cases[] = {
      {"the link alone", "<p><a href=\"/play\">" + opening + magnet + closing + "</p>", magnet},
      {"the first of two",
       opening + magnet + "&dn=first" + closing + "\n" + opening + magnet + "&dn=second" + closing,
       magnet + "&dn=first"},
      {"GBK in the link", opening + magnet + "&dn=毒战 HD" + closing, magnet + "&dn=毒战 HD"},
      {"an end marker before the start marker only", closing + opening + magnet, ""},
      {"a bare line feed between the anchors", "BTUP在线观看</a>\n<a href=\"" + magnet + closing,
       ""},
      {"closing tags in capitals", "BTUP在线观看</A>\r\n<A HREF=\"" + magnet + "\">磁力链接</A>",
       ""},
      {"no end marker", opening + magnet, ""},
      {"no start marker", magnet + closing, ""},
      {"nothing between the markers", opening + closing, ""},
      {"an empty page", "", ""},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(magnet_link_in_page(one.page), utf8_to_gbk(one.link)) << one.name;
  }
}

TEST(MagnetLinkInPage, KeepsTheLinkAsThePageWritesItReadingOnlyTheMarkup) {
  const std::string hash = "xt=urn:btih:0123456789abcdef0123456789abcdef01234567";
  struct Case {
    const char* name;
    std::string link_in_page;  // UTF-8, as the href value is written
    std::string link;          // UTF-8
  };
  const Case cases[] = {
      {"escapes in the name and in a tracker's query",
       "magnet:?" + hash +
           "&dn=Tom%26Jerry%20%E7%8C%AB&tr=http%3A%2F%2Ft.example%2Fannounce%3Fpk%3Dabc%26x%3D1",
       "magnet:?" + hash +
           "&dn=Tom%26Jerry%20%E7%8C%AB&tr=http%3A%2F%2Ft.example%2Fannounce%3Fpk%3Dabc%26x%3D1"},
      {"a plus sign and a percent sign escaped", "magnet:?" + hash + "&dn=%2B100%25",
       "magnet:?" + hash + "&dn=%2B100%25"},
      {"a plus sign and a space as written", "magnet:?" + hash + "&dn=a+b c",
       "magnet:?" + hash + "&dn=a+b c"},
      {"&amp; between the parameters", "magnet:?" + hash + "&amp;dn=x&amp;tr=udp%3A%2F%2Ft%3A1",
       "magnet:?" + hash + "&dn=x&tr=udp%3A%2F%2Ft%3A1"},
      {"a reference read once", "magnet:?" + hash + "&amp;amp;dn=x",
       "magnet:?" + hash + "&amp;dn=x"},
      {"numeric references", "magnet:?" + hash + "&#38;dn=&#29483;&#x26;x=&#X3D;",
       "magnet:?" + hash + "&dn=猫&x=="},
      {"references that are not understood stay as written",
       "magnet:?" + hash + "&dn=&nbsp;&#xD800;&#0;&#;& &amp",
       "magnet:?" + hash + "&dn=&nbsp;&#xD800;&#0;&#;& &amp"},
      {"a link escaped as a whole, decoded once",
       "magnet%3A%3F" + std::string("xt%3Durn%3Abtih%3Aabc%26dn%3DTom%2526Jerry%2B1"),
       "magnet:?xt=urn:btih:abc&dn=Tom%26Jerry+1"},
      {"the escaped scheme in small letters", "magnet%3a%3fxt%3Durn", "magnet:?xt=urn"},
      {"Chinese as written", "magnet:?" + hash + "&dn=毒战 HD", "magnet:?" + hash + "&dn=毒战 HD"},
      {"characters GBK lacks as the escapes of their UTF-8",
       "magnet:?" + hash + "&dn=기생충&#x1F600;",
       "magnet:?" + hash + "&dn=%EA%B8%B0%EC%83%9D%EC%B6%A9%F0%9F%98%80"},
      {"bytes that are no UTF-8 as escapes",
       "magnet:?" + hash +
           "&dn=a\xFF"
           "b\xE7\x8C",
       "magnet:?" + hash + "&dn=a%FFb%E7%8C"},
  };
  for (const Case& one : cases) {
    EXPECT_EQ(magnet_link_in_page(opening + one.link_in_page + closing), utf8_to_gbk(one.link))
        << one.name;
  }
}

TEST(MayOpenLink, OnlyAMagnetLinkMayBeOpened) {
  struct Case {
    std::string link;
    bool may_open;
  };
  const Case cases[] = {
      {magnet, true},
      {"MAGNET:?xt=urn:btih:0123", true},
      {"Magnet:?", true},
      {"magnet:xt=urn:btih:0123", false},
      {" magnet:?xt=urn:btih:0123", false},
      {"x magnet:?xt=urn:btih:0123", false},
      {"javascript:alert(1)", false},
      {"http://127.0.0.1/", false},
      {"magnet:", false},
      {"", false},
  };
  for (const Case& one : cases) {
    // The link is converted to GBK first, the encoding in which the tool keeps its text.
    EXPECT_EQ(may_open_link(utf8_to_gbk(one.link)), one.may_open) << one.link;
  }
}

}  // namespace
