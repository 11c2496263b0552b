#pragma once
// An HTTP proxy for tests on a free 127.0.0.1 port. It takes plain-HTTP requests in absolute form
// ("GET http://127.0.0.1:PORT/path HTTP/1.1"), records them as they arrived, passes each on to
// the loopback server its address names and answers with that server's whole answer. A request
// it cannot pass on gets 502.

#include <string>
#include <vector>

#include "tests/support/loopback_http_server.h"

class ForwardingProxy {
 public:
  ForwardingProxy();

  // "127.0.0.1:PORT", as a proxy setting names it.
  std::string address() const;
  std::vector<std::string> request_lines() const;

 private:
  LoopbackHttpServer server_;
};
