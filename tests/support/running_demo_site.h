#pragma once
// The demo site on a free loopback port for as long as the test holds it.

#include <string>

#include "demo-site/site_server.h"

struct RunningDemoSite {
  RunningDemoSite() : site(start_site(0)) {}
  ~RunningDemoSite() { stop_site(site); }
  RunningDemoSite(const RunningDemoSite&) = delete;
  RunningDemoSite& operator=(const RunningDemoSite&) = delete;
  // "http://127.0.0.1:PORT"
  std::string address() const { return "http://127.0.0.1:" + std::to_string(site.port); }
  RunningSite site;
};
