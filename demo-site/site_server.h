#pragma once
// The demo site served over HTTP/1.1 on the loopback interface only: the pages of site_content.h,
// and under /gbk/ those of its second layout (gbk_layout.h).

#include <memory>
#include <string>
#include <thread>

#include "demo-site/site_content.h"

namespace httplib {
class Server;
}
struct SiteStopSignal;

constexpr int default_site_port = 47321;

struct RunningSite {
  std::shared_ptr<httplib::Server> server;
  std::thread listener;
  std::shared_ptr<SiteStopSignal> stop_signal;
  int port = 0;
};

// Starts serving on 127.0.0.1 at `port` (0: any free port) on a thread of its own and returns
// once the server accepts connections. The answer's port is 0 when the port cannot be bound.
RunningSite start_site(int port, int hits_per_page = default_hits_per_page);

// Stops accepting, ends the answers still being delivered (a drip or an endless body among
// them), ends the listener thread and frees the port.
void stop_site(RunningSite& site);
