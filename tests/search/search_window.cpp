/*
 * Builds the window the result search tests drive and closes it again. It has a fixed size and
 * holds a keyword box preset with a keyword, a status label and a two-column hit list, stacked at
 * one left edge and width.
 */
#include "tests/search/search_window.h"

#include <QWidget>

#include "platform/gui_toolkit/gui_window.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "search/control_names.h"
#include "text/gbk_literal.h"

namespace {

// Every control shares left 16 and width 480; only the kind, name, top and height vary.
ControlLayout control(ControlKind kind, const Text& name, int top, int height) {
  ControlLayout layout;
  layout.kind = kind;
  layout.name = name;
  layout.left = 16;
  layout.top = top;
  layout.width = 480;
  layout.height = height;
  return layout;
}

}  // namespace

void open_search_window() {
  WindowLayout window;
  window.caption = "search"_gbk;
  window.outer_width = 516;
  window.outer_height = 619;
  ControlLayout keyword_box_layout = control(ControlKind::edit_box, keyword_box(), 16, 32);
  keyword_box_layout.text = "毒战"_gbk;
  ControlLayout hit_list_layout = control(ControlKind::list_view, hit_list(), 120, 280);
  hit_list_layout.columns = {{"标题"_gbk, 200}, {"下站地址"_gbk, 200}};
  window.controls = {keyword_box_layout, control(ControlKind::label, status_label(), 64, 24),
                     hit_list_layout};
  create_window(window);
}

void close_search_window() {
  // Does nothing when there is no main window.
  if (QWidget* window = main_window_widget()) window->close();
}
