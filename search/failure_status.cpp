/*
 * Maps a fetch outcome to the phrase the status line shows, and names the address's host where the
 * user can act on it. A fetch with no transport failure counts as failed only by its status code.
 */
#include "search/failure_status.h"

#include <string>

#include "text/gbk_literal.h"
#include "web/url_parts.h"

std::optional<Text> fetch_failure_reason(const FetchOutcome& outcome, const Text& address) {
  const Text host = url_host(address);
  switch (outcome.failure) {
    case RequestFailure::none:
      // A status of 404 gives 站点返回错误（404）; statuses such as 200 or 301 give none.
      if (outcome.status_code >= 400) {
        return "站点返回错误（"_gbk + std::to_string(outcome.status_code) + "）"_gbk;
      }
      return std::nullopt;
    case RequestFailure::connection_refused:
      return "无法连接 "_gbk + host;
    case RequestFailure::connection_not_opened:
      return "站点地址无效"_gbk;
    case RequestFailure::name_not_resolved:
      return "找不到站点 "_gbk + host;
    case RequestFailure::timed_out:
      return "站点 "_gbk + host + " 响应超时"_gbk;
    case RequestFailure::certificate_rejected:
      return "站点 "_gbk + host + " 的证书不受信任"_gbk;
    case RequestFailure::secure_channel_failed:
      return "无法与站点 "_gbk + host + " 建立安全连接"_gbk;
    case RequestFailure::connection_broken:
      return "连接中断"_gbk;
    case RequestFailure::body_over_limit:
      return "页面过大"_gbk;
    case RequestFailure::redirect_failed:
      return "站点跳转失败"_gbk;
    case RequestFailure::invalid_response:
      return "站点应答无效"_gbk;
    case RequestFailure::service_not_opened:
      return "代理设置无效"_gbk;
    // These three cases, and any value the switch does not name, share the generic retry phrase
    // below.
    case RequestFailure::request_not_opened:
    case RequestFailure::stopped:
    case RequestFailure::transport_failed:
      return "请稍后重试"_gbk;
  }
  return "请稍后重试"_gbk;
}
