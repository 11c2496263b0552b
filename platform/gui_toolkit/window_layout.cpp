/*
 * Builds a ControlLayout from its kind, name, placement and text, leaving font, colour, columns,
 * handlers and the rest at the struct's defaults.
 */
#include "platform/gui_toolkit/window_layout.h"

ControlLayout placed_control(ControlKind kind, const Text& name, int left, int top, int width,
                             int height, const Text& text) {
  ControlLayout control;
  control.kind = kind;
  control.name = name;
  control.left = left;
  control.top = top;
  control.width = width;
  control.height = height;
  control.text = text;
  return control;
}
