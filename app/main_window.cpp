/*
 * Describes the main window as a WindowLayout of placed controls, each wired to a handler of
 * app/events.h or app/row_actions.h, and hands it to create_window. The hit list's columns are
 * then shown for the site definition in use.
 */
#include "app/main_window.h"

#include <utility>

#include "app/events.h"
#include "app/publisher.h"
#include "app/row_actions.h"
#include "platform/gui_toolkit/gui_window.h"
#include "search/control_names.h"
#include "search/hit_columns.h"
#include "search/site_in_use.h"
#include "text/gbk_literal.h"

namespace {

// Text colours are packed as red + 256 * green + 65536 * blue, so 255 is full red and 0 is black.
constexpr int red = 255;
constexpr int black = 0;

// With the default on_pressed of nullptr a label has no handler; only the hint and advert labels
// are given one.
ControlLayout label(const Text& name, int left, int top, int width, int height, const Text& text,
                    int colour, TextAlignment alignment, FontChoice font = {},
                    EventHandler on_pressed = nullptr) {
  ControlLayout control = placed_control(ControlKind::label, name, left, top, width, height, text);
  control.text_colour = colour;
  control.alignment = alignment;
  control.font = std::move(font);
  control.on_event = on_pressed;
  return control;
}

ControlLayout push_button(const Text& name, int left, int top, const Text& text,
                          EventHandler on_clicked) {
  // Every push button is 80 by 32, so only its position and text differ.
  ControlLayout control = placed_control(ControlKind::push_button, name, left, top, 80, 32, text);
  control.alignment = TextAlignment::centre;
  control.on_event = on_clicked;
  return control;
}

ControlLayout keyword_box_layout() {
  ControlLayout control =
      placed_control(ControlKind::edit_box, keyword_box(), 95, 56, 240, 32, "毒战"_gbk);
  control.alignment = TextAlignment::centre;
  control.font = {"微软雅黑"_gbk, 16, 400, false};
  // Enter in the box searches, as a click on the search button does.
  control.on_event = on_search_button_clicked;
  control.accessible_name = "关键词"_gbk;
  return control;
}

ControlLayout result_list() {
  ControlLayout control = placed_control(ControlKind::list_view, hit_list(), 16, 177, 480, 280);
  // The second column, index 1, holds the address that on_list_double_clicked reads from the
  // selected row.
  control.columns = {{"标题"_gbk, 200}, {"下站地址"_gbk, 200}};
  control.on_event = on_list_double_clicked;
  control.row_menu = {
      {"打开磁力链接"_gbk, on_open_links_chosen},
      {"复制磁力链接"_gbk, on_copy_links_chosen},
      {"复制下站地址"_gbk, on_copy_addresses_chosen},
      {"在浏览器中打开详情页"_gbk, on_open_detail_page_chosen},
  };
  // The copy command copies addresses, as the menu's address item does.
  control.on_copy = on_copy_addresses_chosen;
  control.accessible_name = "搜索结果"_gbk;
  return control;
}

ControlLayout clock_layout() {
  ControlLayout control = placed_control(ControlKind::timer, colour_clock(), 0, 0, 0, 0);
  // One tick a second, each giving the advert label a new colour.
  control.period_milliseconds = 1000;
  control.on_event = on_clock_tick;
  return control;
}

WindowLayout main_window() {
  WindowLayout window;
  // The caption ends with publisher_address, the same address the advert label shows and opens
  // when pressed.
  window.caption = "Fenlowe—"_gbk + publisher_address;
  window.outer_width = 516;
  window.outer_height = 619;
  // on_main_window_created runs the first search, so results load without a click.
  window.on_created = on_main_window_created;
  // In reading order, which is also the order in which Tab moves the focus among the box, the
  // buttons, the list and the two labels that can be pressed.
  window.controls = {
      label(notice_label(), 144, 16, 232, 24, "请配合，讯雷、QQ旋风等下载工具"_gbk, red,
            TextAlignment::left),
      keyword_box_layout(),
      push_button(search_button(), 351, 56, "搜  索"_gbk, on_search_button_clicked),
      label(status_label(), 123, 120, 232, 24, Text(), red, TextAlignment::centre),
      result_list(),
      label(hint_label(), 56, 488, 184, 32, "如果搜索后没有结果请点此"_gbk, red,
            TextAlignment::left, {"宋体"_gbk, 12, 400, true}, on_hint_label_pressed),
      push_button(next_page_button(), 309, 494, "下一页"_gbk, on_next_page_button_clicked),
      push_button(append_button(), 408, 494, "加入下一页"_gbk, on_append_button_clicked),
      label(advert_label(), 32, 536, 400, 32,
            "全国QQ业务批发平台:Velsor社区("_gbk + publisher_address + ")"_gbk, black,
            TextAlignment::left, {"黑体"_gbk, 16, 700, false}, on_advert_label_pressed),
      clock_layout(),
  };
  return window;
}

}  // namespace

void create_main_window() {
  create_window(main_window());
  show_hit_list_columns(site_definition_in_use());
}
