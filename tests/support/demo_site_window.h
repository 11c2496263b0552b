#pragma once
// The main window as the program opens it, with its own handlers, against a demo site that the
// test starts on a free port; the statuses and the opened links are recorded from the start.

#include <gtest/gtest.h>

#include <QWidget>
#include <string>

#include "demo-site/site_server.h"
#include "platform/gui_toolkit/main_window_widgets.h"
#include "search/shared_state.h"
#include "tests/support/tool_test_support.h"

class DemoSiteWindowTest : public testing::Test {
 protected:
  explicit DemoSiteWindowTest(int hits_per_page = default_hits_per_page)
      : hits_per_page_(hits_per_page) {}

  void SetUp() override {
    site = start_site(0, hits_per_page_);
    ASSERT_GT(site.port, 0);
    address = site_address(site);
    point_search_site_at(address);
    start_recording_statuses();
    start_recording_opened_urls();
    current_page = 0;
  }
  void TearDown() override {
    if (QWidget* window = main_window_widget()) window->close();
    stop_site(site);
    release_shared_state();
  }

  RunningSite site;
  std::string address;

 private:
  int hits_per_page_;
};
