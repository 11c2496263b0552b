#pragma once
// The operations on the main window's controls, by control name (a GBK Text, those of
// search/control_names.h).
//
// Any thread may call them. On the window's thread they act at once; from another thread each one
// is carried to the window's thread and has taken effect, in the order issued, before it returns.
// Before the window exists and after it has closed they return at once without effect: reads
// answer empty text, -1 or 0. A name that is not a control of the window, or a control of another
// kind, has no effect either.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "text/types.h"

// The text of an edit box, label or push button. A label whose text is wider than the label
// shows the whole text as a tooltip.
Text control_text(const Text& control);
void set_control_text(const Text& control, const Text& text);
// The same in UTF-8, for text that GBK cannot hold: the keyword as the user typed it, and a
// status that repeats it.
std::string control_text_utf8(const Text& control);
void set_control_text_utf8(const Text& control, const std::string& utf8_text);

// Colour as red + 256 * green + 65536 * blue, each component from 0 to 255.
void set_control_text_colour(const Text& control, int colour);

// List view rows and cells; rows and columns count from 0. A row is named after the text of its
// first column, for a screen reader to read it by.
void delete_all_rows(const Text& list);
// Adds an empty row at the end and answers its index.
int add_row(const Text& list);
void set_cell_text(const Text& list, int row, int column, const Text& text);
Text cell_text(const Text& list, int row, int column);

// A row with everything it shows and keeps: its cells from the first column on, each with the
// key it sorts by when it has one, and its hidden text (both as platform/gui_toolkit/list_columns.h
// says).
struct ListCell {
  Text text;
  std::optional<std::uint64_t> sort_key;
};
struct ListRow {
  std::vector<ListCell> cells;
  Text hidden_text;
};
// Adds `row` at the end of the list in one operation, as add_row, set_cell_text,
// set_cell_sort_key and set_row_hidden_text would one after the other, and answers its index.
// A worker listing many rows pays one round trip to the window's thread a row. Cells beyond the
// list's columns are left out.
int add_whole_row(const Text& list, const ListRow& row);
// The first selected row, or -1 when no row is selected.
int selected_row(const Text& list);
// Every selected row, from the top of the list down; empty when no row is selected.
std::vector<int> selected_rows(const Text& list);

// Puts `text` on the desktop's clipboard, where the program holds it until something else is
// copied. Once the program has ended it can still be pasted only where a clipboard manager has
// taken a copy: the program leaves without handing it over.
void copy_to_clipboard(const Text& text);

// Runs `operations` on the window's thread in one go: no event of the window is handled until
// they have all run, and the operations above act at once inside them. Answers once they have
// run; before the window exists and after it has closed, at once without running them.
void run_as_one_step(const std::function<void()>& operations);

// Tests that follow a control's texts over time: the observer is called on the window's thread
// after every text write that took effect, with the control's name and the new text. Null stops
// the observing.
using TextWriteObserver = void (*)(const Text& control, const Text& text);
void observe_text_writes(TextWriteObserver observer);
