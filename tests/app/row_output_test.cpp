/*
 * Checks the text forms a list of hits can be written in: a JSON string escaper, tab-separated
 * rows and a JSON array of row objects. The two row forms take GBK titles and give UTF-8.
 */
#include "app/row_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/code_pages.h"

namespace {

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string json;
  };
  const Case cases[] = {
      {"", "\"\""},
      {"毒战 <b>1080P</b>", "\"毒战 <b>1080P</b>\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\files", "\"C:\\\\files\""},
      {"a\tb\nc\rd", "\"a\\tb\\nc\\rd\""},
      {std::string("\x01\x1f", 2), "\"\\u0001\\u001f\""},
      {"/ and \x7f", "\"/ and \x7f\""},
  };
  for (const Case& one : cases) EXPECT_EQ(json_string(one.text), one.json) << one.text;
}

TEST(RowOutput, KeepsEachRowOnOneLineOfItsColumns) {
  SiteRow row;
  row.title = utf8_to_gbk("毒战\t2013\n蓝光");
  row.link = "http://127.0.0.1/d/1/";
  row.fields = {"700 MB", "12"};
  const std::vector<Text> columns = {"size", "seeders"};
  // Tabs and newlines in a title become spaces, so each row stays one TSV line under a header of
  // title, link and the given columns. The JSON form escapes them instead. An empty column list
  // leaves only title and link, and no rows give "[]\n".
  EXPECT_EQ(rows_as_tsv({row}, columns),
            "title\tlink\tsize\tseeders\n"
            "毒战 2013 蓝光\thttp://127.0.0.1/d/1/\t700 MB\t12\n");
  EXPECT_EQ(rows_as_json({row, row}, {}),
            "[\n"
            "{\"title\":\"毒战\\t2013\\n蓝光\",\"link\":\"http://127.0.0.1/d/1/\"},\n"
            "{\"title\":\"毒战\\t2013\\n蓝光\",\"link\":\"http://127.0.0.1/d/1/\"}\n"
            "]\n");
  EXPECT_EQ(rows_as_json({}, columns), "[]\n");
}

}  // namespace
