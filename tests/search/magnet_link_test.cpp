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
    EXPECT_EQ(magnet_link_in_page(utf8_to_gbk(one.page)), utf8_to_gbk(one.link)) << one.name;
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
    EXPECT_EQ(may_open_link(utf8_to_gbk(one.link)), one.may_open) << one.link;
  }
}

}  // namespace
