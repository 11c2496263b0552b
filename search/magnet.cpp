/*
 * Looks up a hit's magnet link through the site definition in use and, for a single row, reports
 * and delivers it. look_up_magnet_link only turns a resolution into a link or a failure status.
 * resolve_magnet adds the status steps and tries the chosen download client first, then the
 * desktop's opener.
 */
#include "search/magnet.h"

#include <utility>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/url_opener/url_opener.h"
#include "search/control_names.h"
#include "search/hand_over.h"
#include "search/site_in_use.h"
#include "search/site_search.h"
#include "text/gbk_literal.h"

MagnetLookup look_up_magnet_link(const Text& detail_page_address, const Text& row_magnet) {
  MagnetResolution resolution =
      resolve_magnet(site_definition_in_use(), detail_page_address, row_magnet);
  // A failed fetch reports the fetch's own reason; a fetched page without a link still counts as
  // fetched.
  if (resolution.page.failure) return {false, Text(), "解析失败，"_gbk + *resolution.page.failure};
  if (resolution.magnet.empty()) return {true, Text(), "解析失败，未找到磁力链接"_gbk};
  return {true, std::move(resolution.magnet), Text()};
}

void resolve_magnet(const Text& detail_page_address, const Text& row_magnet) {
  set_control_text(status_label(), "开始解析.."_gbk);
  const MagnetLookup lookup = look_up_magnet_link(detail_page_address, row_magnet);
  if (!lookup.page_fetched) {
    set_control_text(status_label(), lookup.failure);
    return;
  }
  set_control_text(status_label(), "开始解析..."_gbk);
  set_control_text(status_label(), "开始解析."_gbk);
  if (!lookup.failure.empty()) {
    set_control_text(status_label(), lookup.failure);
    return;
  }
  // A chosen client has already written the status and filled the clipboard, so nothing more is
  // done here.
  if (hand_over_to_download_client(lookup.link)) return;
  switch (open_url(lookup.link)) {
    case OpenOutcome::opened:
      set_control_text(status_label(), "解析完毕，已经打开磁力链接"_gbk);
      return;
    case OpenOutcome::still_running_after_wait:
      set_control_text(status_label(), "解析完毕，已交给默认程序打开"_gbk);
      return;
    case OpenOutcome::failed:
      // The link is not lost: it can be pasted into the download client by hand.
      copy_to_clipboard(lookup.link);
      set_control_text(status_label(), "未能打开磁力链接，已复制到剪贴板"_gbk);
      return;
  }
}
