#include "search/magnet.h"

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/url_opener/url_opener.h"
#include "search/control_names.h"
#include "search/hand_over.h"
#include "search/magnet_link.h"
#include "text/gbk_literal.h"
#include "web/http_request.h"

void resolve_magnet(const Text& detail_page_address) {
  set_control_text(status_label(), "开始解析.."_gbk);
  Text page = fetch_text(detail_page_address);
  if (page.empty()) {
    set_control_text(status_label(), "获取失败，请稍后重试"_gbk);
    return;
  }
  set_control_text(status_label(), "开始解析..."_gbk);
  Text link = magnet_link_in_page(page);
  set_control_text(status_label(), "开始解析."_gbk);
  if (!may_open_link(link)) {
    set_control_text(status_label(), "解析失败，未找到磁力链接"_gbk);
    return;
  }
  if (hand_over_to_download_client(link)) return;
  switch (open_url(link)) {
    case OpenOutcome::opened:
      set_control_text(status_label(), "解析完毕，已经打开磁力链接"_gbk);
      return;
    case OpenOutcome::still_running_after_wait:
      set_control_text(status_label(), "解析完毕，已交给默认程序打开"_gbk);
      return;
    case OpenOutcome::failed:
      // The link is not lost: it can be pasted into the download client by hand.
      copy_to_clipboard(link);
      set_control_text(status_label(), "未能打开磁力链接，已复制到剪贴板"_gbk);
      return;
  }
}
