/*
 * Checks the text fetch_failure_reason gives for each RequestFailure and for HTTP status codes.
 * With no failure, a 200 or 302 status gives no reason, while 404 and 500 name the code.
 * Connection, name, timeout and certificate failures name the host. A failure kind other than none
 * gives a reason even when the status is 200 or 302.
 */
#include "search/failure_status.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "text/code_pages.h"

namespace {

TEST(FetchFailureReason, NamesEachKindOfFailureAndTheHostWhereItHelps) {
  // Only the host bt.example appears in the reasons; the port and path are left out.
  const Text address = "http://bt.example:8080/s/%61/1/";
  struct Case {
    RequestFailure failure;
    int status_code;
    const char* reason;  // UTF-8; null: no failure
  };
  const Case cases[] = {
      {RequestFailure::none, 200, nullptr},
      {RequestFailure::none, 302, nullptr},
      {RequestFailure::none, 404, "站点返回错误（404）"},
      {RequestFailure::none, 500, "站点返回错误（500）"},
      {RequestFailure::connection_refused, 0, "无法连接 bt.example"},
      {RequestFailure::connection_not_opened, 0, "站点地址无效"},
      {RequestFailure::name_not_resolved, 0, "找不到站点 bt.example"},
      {RequestFailure::timed_out, 0, "站点 bt.example 响应超时"},
      {RequestFailure::certificate_rejected, 0, "站点 bt.example 的证书不受信任"},
      {RequestFailure::secure_channel_failed, 0, "无法与站点 bt.example 建立安全连接"},
      {RequestFailure::connection_broken, 200, "连接中断"},
      {RequestFailure::body_over_limit, 200, "页面过大"},
      {RequestFailure::redirect_failed, 302, "站点跳转失败"},
      {RequestFailure::invalid_response, 0, "站点应答无效"},
      {RequestFailure::service_not_opened, 0, "代理设置无效"},
      {RequestFailure::transport_failed, 0, "请稍后重试"},
  };
  for (const Case& one : cases) {
    FetchOutcome outcome;
    outcome.failure = one.failure;
    outcome.status_code = one.status_code;
    std::optional<Text> reason = fetch_failure_reason(outcome, address);
    if (one.reason == nullptr) {
      // The failure is printed as its number so that a wrong case can be found.
      EXPECT_FALSE(reason.has_value()) << static_cast<int>(one.failure) << " " << one.status_code;
    } else {
      EXPECT_EQ(reason, utf8_to_gbk(one.reason)) << one.reason;
    }
  }
}

}  // namespace
