#pragma once
// The names of the main window's controls, by which the window is laid out and every operation on
// a control finds it. Each is written here once; the window, the search and whatever drives them
// take it from here.

#include "text/gbk_literal.h"
#include "text/types.h"

// Where the keyword is typed.
inline const Text& keyword_box() {
  return "编辑框1"_gbk;
}
// The hits, one row each: the title in column 0, the detail page's address in column 1.
inline const Text& hit_list() {
  return "超级列表框1"_gbk;
}
// The status line: progress, failures and the double-click hint.
inline const Text& status_label() {
  return "透明标签1"_gbk;
}
// The hint to press when a search found nothing.
inline const Text& hint_label() {
  return "透明标签2"_gbk;
}
// The notice about the download tools to use with the tool.
inline const Text& notice_label() {
  return "透明标签3"_gbk;
}
// The advertisement line whose colour the clock changes.
inline const Text& advert_label() {
  return "透明标签4"_gbk;
}
inline const Text& search_button() {
  return "按钮1"_gbk;
}
inline const Text& append_button() {
  return "按钮2"_gbk;
}
inline const Text& next_page_button() {
  return "按钮3"_gbk;
}
inline const Text& colour_clock() {
  return "时钟1"_gbk;
}
