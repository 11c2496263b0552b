/*
 * Test hooks over the tool's window and search code. Status texts and opened URLs reach one
 * process-wide store under a mutex through an observer and a launcher hook. A test starts a
 * recording, which clears it before installing the hook, then reads copies of it. The hit list is
 * read back cell by cell, and demo-site expectations are built from hit_count, hit_title and
 * hit_info_hash.
 */
#include "tests/support/tool_test_support.h"

#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <mutex>

#include "platform/gui_toolkit/gui_controls.h"
#include "platform/gui_toolkit/gui_window.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "platform/url_opener/url_opener.h"
#include "search/control_names.h"
#include "search/site_base.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

struct Recordings {
  std::mutex guard;
  std::vector<Text> statuses;
  std::vector<std::string> opened_urls;
};

// Workers of a test may outlive it by a moment, so the recordings are never destroyed.
Recordings& recordings() {
  static Recordings& the_recordings = *new Recordings;
  return the_recordings;
}

void record_status(const Text& control, const Text& text) {
  // Writes to other controls are ignored.
  if (control != status_label()) return;
  std::lock_guard lock(recordings().guard);
  recordings().statuses.push_back(text);
}

OpenOutcome record_opened_url(const std::string& utf8_text) {
  std::lock_guard lock(recordings().guard);
  recordings().opened_urls.push_back(utf8_text);
  return OpenOutcome::opened;
}

}  // namespace

void point_search_site_at(const std::string& base) {
  set_search_site_base(base);
}

void start_recording_statuses() {
  {
    std::lock_guard lock(recordings().guard);
    recordings().statuses.clear();
  }
  // Cleared before the observer is installed, so no text written after installation is lost.
  observe_text_writes(record_status);
}

std::vector<Text> recorded_statuses() {
  std::lock_guard lock(recordings().guard);
  return recordings().statuses;
}

void start_recording_opened_urls() {
  {
    std::lock_guard lock(recordings().guard);
    recordings().opened_urls.clear();
  }
  url_launcher = record_opened_url;
}

std::vector<std::string> recorded_opened_urls() {
  std::lock_guard lock(recordings().guard);
  return recordings().opened_urls;
}

std::vector<ListedRow> listed_rows() {
  std::vector<ListedRow> rows;
  // The row count comes from the Qt widget itself; a control that is not a QTableWidget gives no
  // rows.
  auto* list = qobject_cast<QTableWidget*>(control_object(hit_list()));
  if (list == nullptr) return rows;
  for (int row = 0; row < list->rowCount(); ++row) {
    rows.emplace_back(cell_text(hit_list(), row, 0), cell_text(hit_list(), row, 1));
  }
  return rows;
}

std::vector<ListedRow> demo_site_rows(const std::string& keyword, int page,
                                      const std::string& site_address, int hits_per_page) {
  std::vector<ListedRow> rows;
  for (int index = 0; index < hit_count(keyword, page, hits_per_page); ++index) {
    // Titles are converted from UTF-8 to GBK, and links are site_address + "/d/" + info hash +
    // "/".
    rows.emplace_back(utf8_to_gbk(hit_title(keyword, page, index)),
                      site_address + "/d/" + hit_info_hash(keyword, page, index) + "/");
  }
  return rows;
}

std::string demo_site_magnet(const std::string& keyword, int page, int index) {
  return magnet_link_for(hit_info_hash(keyword, page, index));
}

// done is checked before each 5 ms dispatch, so a condition that already holds returns true
// without dispatching.
bool dispatch_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    wait_dispatching_events(5);
  }
  return true;
}

// The 10 ms timer fires only while the event loop runs, so each gap between ticks is a stretch
// with no events handled. The last gap, up to the end of action, is counted too. Example: an
// action that dispatches for 100 ms, then blocks for 300 ms, gives about 300.
std::chrono::milliseconds longest_unanswered_time(const std::function<void()>& action) {
  using Clock = std::chrono::steady_clock;
  Clock::time_point last_turn = Clock::now();
  Clock::duration longest{};
  auto note_turn = [&] {
    const Clock::time_point now = Clock::now();
    longest = std::max(longest, now - last_turn);
    last_turn = now;
  };
  QTimer ticks;
  ticks.setTimerType(Qt::PreciseTimer);
  QObject::connect(&ticks, &QTimer::timeout, note_turn);
  ticks.start(10);
  action();
  note_turn();
  return std::chrono::duration_cast<std::chrono::milliseconds>(longest);
}

std::string site_address(const RunningSite& site) {
  return "http://127.0.0.1:" + std::to_string(site.port);
}
