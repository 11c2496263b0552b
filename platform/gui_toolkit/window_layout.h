#pragma once
// A main window and its controls as plain values, from which the GUI toolkit lays the window out.

#include <vector>

#include "text/types.h"

using EventHandler = void (*)();

enum class ControlKind { label, edit_box, push_button, list_view, timer };

enum class TextAlignment { left, centre };

// A family name as the platform knows it (GBK) and a character height in pixels: the glyph height
// without the font's internal leading. An empty family means the platform's default GUI font.
struct FontChoice {
  Text family;
  int character_height = 0;
  int weight = 400;
  bool underline = false;
};

struct ListColumn {
  Text header;
  int width = 0;
};

// An entry of a list view's row menu, and what choosing it runs.
struct MenuEntry {
  Text text;
  EventHandler on_chosen = nullptr;
};

// One control. Places are relative to the window's client area. The handler answers the control's
// one event: a label's left button press, or Enter or Space while it has the focus; a push
// button's click, by the mouse or by Enter or Space; Enter in an edit box; a list view's left
// double-click, or Enter on its current row, which then becomes the one selected row; a timer's
// tick. A label with a handler takes the focus by Tab; one without takes none.
struct ControlLayout {
  ControlKind kind = ControlKind::label;
  Text name;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  Text text;
  FontChoice font;
  int text_colour = 0;  // red + 256 * green + 65536 * blue
  TextAlignment alignment = TextAlignment::left;
  std::vector<ListColumn> columns;
  int period_milliseconds = 0;
  EventHandler on_event = nullptr;
  // A list view's row menu, in its order: a right-click on a row, the menu key or Shift+F10 opens
  // it for the selected rows. Without entries there is no menu.
  std::vector<MenuEntry> row_menu;
  // A list view's Ctrl+C; without it Ctrl+C copies nothing.
  EventHandler on_copy = nullptr;
  // What a screen reader calls a control that shows no text of its own to name it by (an edit
  // box, a list view); a label or a button is named by its text.
  Text accessible_name;
};

// A control at its place with its text; the other properties keep their defaults.
ControlLayout placed_control(ControlKind kind, const Text& name, int left, int top, int width,
                             int height, const Text& text = Text());

// The outer size includes the frame and the title bar; the window opens centred on the screen.
// On a screen too small for it, it opens at the screen's top, or left, edge instead, so that its
// title bar is always on the screen.
struct WindowLayout {
  Text caption;
  int outer_width = 0;
  int outer_height = 0;
  std::vector<ControlLayout> controls;
  EventHandler on_created = nullptr;
};
