#include "search/magnet.h"

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/url_opener/url_opener.h"
#include "search/control_names.h"
#include "search/failure_status.h"
#include "search/magnet_link.h"
#include "text/gbk_literal.h"
#include "text/url_coding.h"
#include "web/http_request.h"

MagnetLookup look_up_magnet_link(const Text& detail_page_address) {
  const FetchOutcome outcome = fetch_with_reason(detail_page_address);
  if (std::optional<Text> reason = fetch_failure_reason(outcome, detail_page_address)) {
    return {false, Text(), "解析失败，"_gbk + *reason};
  }
  Text link = magnet_link_in_page(url_decode(outcome.text, true));
  if (!may_open_link(link)) return {true, Text(), "解析失败，未找到磁力链接"_gbk};
  return {true, link, Text()};
}

void resolve_magnet(const Text& detail_page_address) {
  set_control_text(status_label(), "开始解析.."_gbk);
  const MagnetLookup lookup = look_up_magnet_link(detail_page_address);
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
