/*
 * Checks absolute_link against a table of page address and link pairs covering browser-style
 * resolution. The table includes absolute and scheme-relative links, and root and relative paths
 * with . and .. segments. It also covers query-only and fragment-only links, and cases left
 * unchanged. The page address carries an escaped path, a query and a fragment, so each case shows
 * which parts are kept.
 */
#include "sites/absolute_link.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LinkCase {
  std::string page_address;
  std::string link;
  std::string absolute;
};

TEST(AbsoluteLink, ResolvesAsABrowserDoes) {
  // Relative paths resolve against the directory /gbk/s/%B6%BE/2/ and drop the query and fragment.
  // A link of "?page=3" keeps the path, and "#rows" keeps the query as well.
  const std::string page = "http://127.0.0.1:47321/gbk/s/%B6%BE/2/?order=size#top";
  // Extra .. segments stop at the root, and a base without a path acts as "/".
  const LinkCase cases[] = {
      {page, "https://other.test/d/1", "https://other.test/d/1"},
      {page, "HTTP://other.test/d/1", "HTTP://other.test/d/1"},
      {page, "//mirror.test/d/1", "http://mirror.test/d/1"},
      {page, "/d/1.html", "http://127.0.0.1:47321/d/1.html"},
      {page, "d/1.html", "http://127.0.0.1:47321/gbk/s/%B6%BE/2/d/1.html"},
      {page, "../../../d/1.html", "http://127.0.0.1:47321/gbk/d/1.html"},
      {page, "./d/../e/./1.html", "http://127.0.0.1:47321/gbk/s/%B6%BE/2/e/1.html"},
      {page, "../../../../../../x", "http://127.0.0.1:47321/x"},
      {page, "?page=3", "http://127.0.0.1:47321/gbk/s/%B6%BE/2/?page=3"},
      {page, "#rows", "http://127.0.0.1:47321/gbk/s/%B6%BE/2/?order=size#rows"},
      {page, "/d/a/../1?x=../y", "http://127.0.0.1:47321/d/1?x=../y"},
      // A segment that only starts with a dot, and dots in the query alone, resolve nothing.
      {page, ".hidden/1", "http://127.0.0.1:47321/gbk/s/%B6%BE/2/.hidden/1"},
      {page, "/d/..x/.y", "http://127.0.0.1:47321/d/..x/.y"},
      {page, "/d/1?x=/./y/../z", "http://127.0.0.1:47321/d/1?x=/./y/../z"},
      {"https://a.test/list/", ".", "https://a.test/list/"},
      {"https://a.test/list/", "./..", "https://a.test/"},
      {"https://a.test", "d/1", "https://a.test/d/1"},
      {"https://a.test", "?q", "https://a.test/?q"},
      {"https://a.test/list", "..", "https://a.test/"},
      // Without a page address, or an empty link, nothing changes; nor does a magnet link.
      {"", "/d/1", "/d/1"},
      {page, "", ""},
      {page, "magnet:?xt=urn:btih:0", "magnet:?xt=urn:btih:0"},
      {page, "d/a:b", "http://127.0.0.1:47321/gbk/s/%B6%BE/2/d/a:b"},
  };
  for (const LinkCase& c : cases) {
    EXPECT_EQ(absolute_link(c.page_address, c.link), c.absolute)
        << c.page_address << " + " << c.link;
  }
}

}  // namespace
