/*
 * Turns result rows into UTF-8 text, as tab-separated values or as a JSON array. Both formats take
 * their column names from all_columns and each row's values from row_values, and pair them by
 * position: the name at index i goes with the value at index i. A row with fewer values than names
 * gets empty strings for the rest, and values beyond the names are dropped. json_string quotes
 * both the keys and the values of the JSON output.
 */
#include "app/row_output.h"

#include <array>
#include <cstdio>

#include "text/code_pages.h"

namespace {

// The row's texts in UTF-8: title, link, then its optional groups' in `columns`' order.
std::vector<std::string> row_values(const SiteRow& row) {
  // Title and link come first so that they line up with the names "title" and "link" at indexes 0
  // and 1.
  std::vector<std::string> values = {gbk_to_utf8(row.title), gbk_to_utf8(row.link)};
  for (const Text& field : row.fields) values.push_back(gbk_to_utf8(field));
  return values;
}

std::vector<Text> all_columns(const std::vector<Text>& optional) {
  std::vector<Text> columns = {"title", "link"};
  columns.insert(columns.end(), optional.begin(), optional.end());
  return columns;
}

// Works byte by byte. The bytes of a multi-byte UTF-8 character are all 0x80 or above, so a
// character is never split.
std::string tsv_field(std::string value) {
  for (char& byte : value) {
    if (byte == '\t' || byte == '\n' || byte == '\r') byte = ' ';
  }
  return value;
}

}  // namespace

std::string rows_as_tsv(const std::vector<SiteRow>& rows, const std::vector<Text>& columns) {
  const std::vector<Text> names = all_columns(columns);
  std::string output;
  for (std::size_t index = 0; index < names.size(); ++index) {
    output += (index == 0 ? "" : "\t") + names[index];
  }
  output += '\n';
  for (const SiteRow& row : rows) {
    const std::vector<std::string> values = row_values(row);
    for (std::size_t index = 0; index < names.size(); ++index) {
      // With three names and a row of two values, the third field is written empty.
      output += (index == 0 ? "" : "\t") + tsv_field(index < values.size() ? values[index] : "");
    }
    output += '\n';
  }
  return output;
}

std::string rows_as_json(const std::vector<SiteRow>& rows, const std::vector<Text>& columns) {
  const std::vector<Text> names = all_columns(columns);
  std::string output = "[";
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Rows are joined by ",\n", giving "[\n{...},\n{...}\n]\n"; no rows give "[]\n".
    output += row == 0 ? "\n{" : ",\n{";
    const std::vector<std::string> values = row_values(rows[row]);
    for (std::size_t index = 0; index < names.size(); ++index) {
      output += (index == 0 ? "" : ",") + json_string(names[index]) + ":" +
                json_string(index < values.size() ? values[index] : "");
    }
    output += "}";
  }
  output += rows.empty() ? "]\n" : "\n]\n";
  return output;
}

std::string json_string(std::string_view utf8) {
  std::string quoted = "\"";
  for (char byte : utf8) {
    switch (byte) {
      case '"':
        quoted += "\\\"";
        break;
      case '\\':
        quoted += "\\\\";
        break;
      case '\n':
        quoted += "\\n";
        break;
      case '\r':
        quoted += "\\r";
        break;
      case '\t':
        quoted += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(byte) < 0x20) {
          std::array<char, 7> escape{};
          std::snprintf(escape.data(), escape.size(), "\\u%04x",
                        static_cast<unsigned>(static_cast<unsigned char>(byte)));
          quoted += escape.data();
        } else {
          quoted += byte;
        }
    }
  }
  return quoted + "\"";
}
