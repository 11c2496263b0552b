#pragma once
// What the search and window-event tests share: where the search routines look for the site,
// the texts the status label went through, the rows of the hit list, the magnet links handed to
// the URL opener, and waiting on the window's thread while its events keep flowing.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "demo-site/site_server.h"
#include "text/types.h"

// Points the search routines at `base` as the program does when it starts. Until a test does,
// they point nowhere.
void point_search_site_at(const std::string& base);

// Every text written to status_label() from now on, in order.
void start_recording_statuses();
std::vector<Text> recorded_statuses();

// What the URL opener was handed (UTF-8) since the recording started; nothing is started, and
// each one counts as opened.
void start_recording_opened_urls();
std::vector<std::string> recorded_opened_urls();

// The rows of hit_list(): title and link.
using ListedRow = std::pair<Text, Text>;
std::vector<ListedRow> listed_rows();

// The rows that result page `page` of `keyword` (UTF-8) on the demo site at `site_address`
// lists, as the tool shows them (GBK).
std::vector<ListedRow> demo_site_rows(const std::string& keyword, int page,
                                      const std::string& site_address,
                                      int hits_per_page = default_hits_per_page);

// The magnet link on the detail page of hit `index` of result page `page` of `keyword` (UTF-8)
// on the demo site, as the tool hands it on: as the page writes it, its escapes kept.
std::string demo_site_magnet(const std::string& keyword, int page, int index);

// On the window's thread: keeps the window's events flowing until `done` holds or `limit` has
// passed; answers whether `done` held.
bool dispatch_until(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(20));

// Runs `action` on the window's thread and answers the longest time its events went unanswered
// meanwhile, as a timer that ticks every 10 ms there sees it: what a user would have seen as a
// frozen window.
std::chrono::milliseconds longest_unanswered_time(const std::function<void()>& action);

// "http://127.0.0.1:PORT" of a running demo site.
std::string site_address(const RunningSite& site);
