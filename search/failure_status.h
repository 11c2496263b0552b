#pragma once
// What the status line tells the user when a fetch of the site's pages gave no usable page: the
// kind of failure, and, where it helps, the site's host. Over plain values: it touches neither
// the window nor the network.

#include <optional>

#include "text/types.h"
#include "web/http_request.h"

// Why the fetch of `address` that gave `outcome` failed, as a short phrase (GBK) to follow
// "获取失败，" or "解析失败，"; none when the page came whole with a status below 400. A response
// with an error status is a failure here, whatever body it brought.
std::optional<Text> fetch_failure_reason(const FetchOutcome& outcome, const Text& address);
