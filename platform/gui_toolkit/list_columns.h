#pragma once
// A list view's columns chosen while the program runs, and rows sorted by a click on a column's
// header. Like the other control operations, each may be called from any thread; it runs on the
// window's thread and returns once it has taken effect.

#include <cstdint>
#include <vector>

#include "platform/gui_toolkit/window_layout.h"
#include "text/types.h"

// Gives the list these columns, in this order, in place of those it has; its rows go.
void set_list_columns(const Text& list, const std::vector<ListColumn>& columns);

int list_column_count(const Text& list);
Text column_header(const Text& list, int column);

// The value the cell sorts by in place of its text, such as a size's bytes: cells with a key
// sort by it, before those without one, which sort by their text.
void set_cell_sort_key(const Text& list, int row, int column, std::uint64_t key);

// A text kept with a row and not shown, such as a link the row's page gave with it: it stays
// with its row when the rows are sorted. Empty for a row without one, or no such row.
void set_row_hidden_text(const Text& list, int row, const Text& text);
Text row_hidden_text(const Text& list, int row);

// From now on a click on a column's header sorts the rows by that column, ascending, and a
// second click on the same header descending. Until a header is clicked the rows stay in the
// order they were added, and rows added later are added at the end. The selection stays with its
// row.
void sort_rows_on_header_click(const Text& list);
