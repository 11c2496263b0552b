// The definitions the package installs, read as files, against the pages of the layouts they are
// for: each must find every hit of a page with all its fields.

#include <gtest/gtest.h>

#include <sstream>

#include "demo-site/gbk_layout.h"
#include "demo-site/page_text.h"
#include "tests/demo-site/shipped_definition.h"
#include "tests/support/demo_gbk_rows.h"

namespace {

// Checks the definition files the package installs by reading the demo site's own pages with them
// and comparing what they capture with what the site generates. For the GBK layout, rows_read
// recodes each page to UTF-8, optionally decodes escapes, and matches the definition's pattern. It
// then cleans each field with markup_removed, references_read and absolute_link before comparing
// the rows with demo_gbk_rows. For the built-in definition, the pattern runs line by line over the
// decoded first-layout page, and its magnet markers are checked on a detail page.
const std::string site = "http://127.0.0.1:47321";
const std::string du_zhan = "毒战";

// Encodes one code point as UTF-8 by its range: one byte below 0x80, two below 0x800, three below
// 0x10000, else four. For U+00E9 the two-byte branch gives 0xC0|0x03 = 0xC3 and a trail of
// 0x80|0x29 = 0xA9.
std::string utf8_of(char32_t code_point) {
  auto byte = [](char32_t bits) { return static_cast<char>(bits); };
  auto trail = [&](int shift) { return byte(0x80 | ((code_point >> shift) & 0x3F)); };
  if (code_point < 0x80) return {byte(code_point)};
  if (code_point < 0x800) return {byte(0xC0 | code_point >> 6), trail(0)};
  if (code_point < 0x10000) return {byte(0xE0 | code_point >> 12), trail(6), trail(0)};
  return {byte(0xF0 | code_point >> 18), trail(12), trail(6), trail(0)};
}

// Character references read as a reader of markup reads them.
std::string references_read(const std::string& text) {
  // Only these four named references are read; any other "&name;" passes through unchanged.
  static const std::pair<std::string, std::string> named[] = {
      {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}};
  std::string read;
  // Each position is tried first against the named references, then as a decimal numeric reference
  // up to the next ';', and otherwise one byte is copied. The output is never read again, so
  // "&amp;lt;" becomes "&lt;", while "&#10;" becomes a newline.
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    for (const auto& [reference, character] : named) {
      if (text.compare(i, reference.size(), reference) == 0) {
        read += character;
        i += reference.size();
        replaced = true;
        break;
      }
    }
    std::size_t end = text.find(';', i);
    if (!replaced && text.compare(i, 2, "&#") == 0 && end != std::string::npos) {
      read += utf8_of(static_cast<char32_t>(std::stoul(text.substr(i + 2, end - i - 2))));
      i = end + 1;
    } else if (!replaced) {
      read += text[i++];
    }
  }
  return read;
}

// Drops everything from a '<' through the next '>', both included. A '>' outside a tag is kept, so
// "a>b<i>c</i>" gives "a>bc".
std::string markup_removed(const std::string& text) {
  std::string kept;
  bool in_tag = false;
  for (char c : text) {
    if (c == '<') in_tag = true;
    if (!in_tag) kept += c;
    if (c == '>') in_tag = false;
  }
  return kept;
}

// A link of the page at `page_target` taken against the page's address.
std::string absolute_link(const std::string& link, const std::string& page_target) {
  // Rooted links take only the site address. Others resolve against the page's directory, with the
  // query cut first, so "x.html" on "/g/s/1.html?k=v" gives site + "/g/s/x.html". A path without
  // '/' makes rfind give npos, which wraps to 0 with the added one and leaves site + link.
  if (link.starts_with("/")) return site + link;
  const std::string page_path = page_target.substr(0, page_target.find('?'));
  return site + page_path.substr(0, page_path.rfind('/') + 1) + link;
}

// The keyword goes into the page template as its GBK bytes, escaped, matching the keyword_encoding
// of "gbk" asserted below.
std::string escaped_gbk(const std::string& keyword) {
  return percent_encode_all(recoded(keyword, "UTF-8", "GBK"));
}

// The rows that `definition` reads from the GBK layout's page at `target`, as the definition
// says to read them.
std::vector<DemoGbkRow> rows_read(const ShippedDefinition& definition, const std::string& target) {
  // The layout's body is GBK, while the pattern and the expected rows are UTF-8, so the page is
  // recoded before any match.
  std::string page = recoded(gbk_layout_page(target).body, "GBK", "UTF-8");
  if (definition.decode_percent_escapes) page = percent_decode(page);
  std::vector<DemoGbkRow> rows;
  for (NamedGroups groups : named_matches(definition.pattern, page, definition.ignore_case)) {
    std::string title = groups["title"];
    // Markup is stripped before references are read, so a title holding "&lt;b&gt;" keeps "<b>" as
    // text instead of losing it as a tag. Only titles marked "text" are cleaned; others stay as
    // captured.
    if (definition.title == "text") title = references_read(markup_removed(title));
    // Links and magnets have their references read because attribute values write "&" as "&amp;".
    // The link is then made absolute against this page's target.
    rows.push_back({title, absolute_link(references_read(groups["link"]), target), groups["size"],
                    groups["date"], groups["seeders"], groups["leechers"],
                    references_read(groups["magnet"])});
  }
  return rows;
}

TEST(ShippedDefinitions, DemoGbkReadsEveryRowOfEveryPageOfTheGbkLayoutWithAllItsFields) {
  std::optional<ShippedDefinition> definition = shipped_definition("demo-gbk.toml");
  ASSERT_TRUE(definition);
  EXPECT_EQ(definition->addresses, std::vector<std::string>{site});
  // The layout declares its encoding and reads the keyword in GBK.
  EXPECT_EQ(definition->encoding, "auto");
  ASSERT_EQ(definition->keyword_encoding, "gbk");
  for (const std::string& keyword : {du_zhan, std::string("abc"), std::string("天下无贼 2")}) {
    const int pages = result_page_count(keyword);
    // One page past the last is requested too, and it must read as no rows.
    for (int page = 1; page <= pages + 1; ++page) {
      const std::string target =
          filled_template(definition->page_template, escaped_gbk(keyword), page);
      const std::vector<DemoGbkRow> expected = demo_gbk_rows(keyword, page, site);
      // These checks hold the expectation itself to full pages, a non-empty last page and an empty
      // page after it, so that a short or empty expectation cannot make the comparison pass
      // trivially.
      if (page < pages) {
        EXPECT_EQ(expected.size(), static_cast<std::size_t>(default_hits_per_page));
      } else if (page == pages) {
        EXPECT_FALSE(expected.empty());
      } else {
        EXPECT_TRUE(expected.empty());
      }
      EXPECT_EQ(rows_read(*definition, target), expected) << target;
    }
  }
}

// The tool's own definition, written out for users to copy, reads the first layout as the tool
// does: the whole page's escapes decoded, the pattern over one line at a time.
TEST(ShippedDefinitions, TheBuiltInDefinitionReadsTheFirstLayoutAndItsDetailPages) {
  std::optional<ShippedDefinition> definition = shipped_definition("built-in.toml");
  ASSERT_TRUE(definition);
  EXPECT_EQ(definition->addresses, std::vector<std::string>{site});
  ASSERT_EQ(definition->keyword_encoding, "utf-8");
  ASSERT_TRUE(definition->decode_percent_escapes);
  ASSERT_EQ(definition->title, "as-written");
  // Matching per line means no match spans a newline. Each hit is expected to link to its detail
  // page at site + "/d/" + hash + "/".
  for (int page = 1; page <= 2; ++page) {
    const std::string target =
        filled_template(definition->page_template, percent_encode_all(du_zhan), page);
    std::istringstream lines(percent_decode(site_page(target, site).body));
    std::vector<std::pair<std::string, std::string>> read;
    for (std::string line; std::getline(lines, line);) {
      for (NamedGroups groups : named_matches(definition->pattern, line, definition->ignore_case)) {
        read.emplace_back(groups["title"], groups["link"]);
      }
    }
    std::vector<std::pair<std::string, std::string>> expected;
    for (int index = 0; index < hit_count(du_zhan, page); ++index) {
      expected.emplace_back(hit_title(du_zhan, page, index),
                            site + "/d/" + hit_info_hash(du_zhan, page, index) + "/");
    }
    EXPECT_EQ(read, expected) << target;
  }

  // The magnet is the text between the start marker and the next end marker. Both markers must be
  // set in the definition and present on the detail page of page 1's first hit.
  ASSERT_TRUE(definition->magnet_start && definition->magnet_end);
  const std::string hash = hit_info_hash(du_zhan, 1, 0);
  const std::string detail = site_page("/d/" + hash + "/", site).body;
  const std::size_t start = detail.find(*definition->magnet_start);
  ASSERT_NE(start, std::string::npos);
  const std::size_t link_start = start + definition->magnet_start->size();
  // The search for the end marker starts past the start marker, so an end marker earlier in the
  // page is never paired with it.
  const std::size_t end = detail.find(*definition->magnet_end, link_start);
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(detail.substr(link_start, end - link_start), magnet_link_for(hash));
}

}  // namespace
