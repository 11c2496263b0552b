#include "search/batch_resolution.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/url_opener/url_opener.h"
#include "search/control_names.h"
#include "search/hand_over.h"
#include "search/magnet.h"
#include "text/gbk_literal.h"

namespace {

constexpr std::size_t lookups_at_a_time = 4;

// What the fetching threads share. Each writes only the results of the hits it took; the count
// and its status are written under the lock, so the status never counts backwards.
struct Lookups {
  explicit Lookups(const std::vector<ChosenHit>& chosen) : hits(chosen), results(chosen.size()) {}

  const std::vector<ChosenHit> hits;
  std::vector<MagnetLookup> results;
  std::atomic<std::size_t> next_hit = 0;
  std::mutex count_guard;
  std::size_t finished = 0;
};

Text progress_status(std::size_t finished, std::size_t total) {
  return "正在解析 "_gbk + std::to_string(finished) + "/" + std::to_string(total);
}

void look_up_until_none_left(Lookups& lookups) {
  for (;;) {
    const std::size_t index = lookups.next_hit++;
    if (index >= lookups.hits.size()) return;
    lookups.results[index] = look_up_magnet_link(lookups.hits[index].detail_page_address,
                                                 lookups.hits[index].row_magnet);
    std::lock_guard lock(lookups.count_guard);
    ++lookups.finished;
    set_control_text(status_label(), progress_status(lookups.finished, lookups.hits.size()));
  }
}

void look_up_all(Lookups& lookups) {
  std::vector<std::thread> threads;
  const std::size_t thread_count = std::min(lookups_at_a_time, lookups.hits.size());
  for (std::size_t i = 1; i < thread_count; ++i) {
    try {
      threads.emplace_back([&lookups] { look_up_until_none_left(lookups); });
    } catch (const std::system_error&) {
      break;  // fewer at a time; this thread takes the rest
    }
  }
  look_up_until_none_left(lookups);
  for (std::thread& thread : threads) thread.join();
}

Text joined_lines(const std::vector<Text>& lines) {
  Text joined;
  for (const Text& line : lines) {
    if (!joined.empty()) joined += "\n";
    joined += line;
  }
  return joined;
}

// "第3、7行无链接", or empty text when every hit gave a link. The status line is narrow: its
// texts are short.
Text rows_without_link(const Lookups& lookups) {
  Text rows;
  for (std::size_t i = 0; i < lookups.hits.size(); ++i) {
    if (!lookups.results[i].link.empty()) continue;
    rows += rows.empty() ? "第"_gbk : "、"_gbk;
    rows += std::to_string(lookups.hits[i].row + 1);
  }
  return rows.empty() ? rows : rows + "行无链接"_gbk;
}

Text with_clause(const Text& status, const Text& clause) {
  if (clause.empty()) return status;
  if (status.empty()) return clause;
  return status + "，"_gbk + clause;
}

Text copy_links(const std::vector<Text>& links) {
  if (links.empty()) return Text();
  copy_to_clipboard(joined_lines(links));
  return "已复制 "_gbk + std::to_string(links.size()) + " 个磁力链接"_gbk;
}

// To the download client chosen at start, or else to the desktop's opener; a link neither took
// goes on the clipboard.
Text open_links(const std::vector<Text>& links) {
  if (links.empty()) return Text();
  if (std::optional<Text> client = download_client_name()) {
    std::vector<Text> not_sent;
    for (const Text& link : links) {
      if (!send_to_chosen_download_client(link)) not_sent.push_back(link);
    }
    const std::size_t sent = links.size() - not_sent.size();
    Text status;
    if (sent > 0) {
      status =
          "已发送 "_gbk + std::to_string(sent) + " 个磁力链接到下载工具（"_gbk + *client + "）"_gbk;
    }
    if (not_sent.empty()) return status;
    copy_to_clipboard(joined_lines(not_sent));
    return with_clause(status, std::to_string(not_sent.size()) + " 个未能发送，已复制到剪贴板"_gbk);
  }
  std::vector<Text> not_opened;
  for (const Text& link : links) {
    if (open_url(link) == OpenOutcome::failed) not_opened.push_back(link);
  }
  const std::size_t opened = links.size() - not_opened.size();
  Text status;
  if (opened > 0) status = "已打开 "_gbk + std::to_string(opened) + " 个磁力链接"_gbk;
  if (not_opened.empty()) return status;
  copy_to_clipboard(joined_lines(not_opened));
  return with_clause(status, std::to_string(not_opened.size()) + " 个未能打开，已复制到剪贴板"_gbk);
}

}  // namespace

void resolve_chosen_hits(const std::vector<ChosenHit>& hits, LinkUse use) {
  if (hits.empty()) return;
  set_control_text(status_label(), progress_status(0, hits.size()));
  // The fetching threads end before this routine returns, so they may share its own values.
  Lookups lookups(hits);
  look_up_all(lookups);
  std::vector<Text> links;
  for (const MagnetLookup& found : lookups.results) {
    if (!found.link.empty()) links.push_back(found.link);
  }
  const Text outcome = use == LinkUse::copy ? copy_links(links) : open_links(links);
  set_control_text(status_label(), with_clause(outcome, rows_without_link(lookups)));
}
