#pragma once
// The rows of a result page as `fenlowe search` prints them, in UTF-8: tab-separated values or
// JSON. The columns are "title", "link", then `columns`: the optional groups the definition's
// pattern has, in the definition's group order (sites/page_rows.h, optional_columns), which is
// the order of each row's fields.

#include <string>
#include <string_view>
#include <vector>

#include "sites/page_rows.h"
#include "text/types.h"

// A header line of the column names, then one line per row; a tab, a line break or a carriage
// return inside a value becomes one space, so that each row stays one line of its columns.
std::string rows_as_tsv(const std::vector<SiteRow>& rows, const std::vector<Text>& columns);

// An array of objects, one per row, each keyed by column name, one row to a line.
std::string rows_as_json(const std::vector<SiteRow>& rows, const std::vector<Text>& columns);

// `utf8` as a JSON string, quotes included: the quote, the backslash and the control characters
// escaped, everything else as it is.
std::string json_string(std::string_view utf8);
