#include "demo-site/site_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <httplib.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <set>

#include "demo-site/gbk_layout.h"

// Raised by stop_site, so that answers that would go on for ever (a drip, an endless body) end
// and the server's threads can be joined.
struct SiteStopSignal {
  std::mutex mutex;
  std::condition_variable raised;
  bool stopping = false;
  // The connections of those answers: stop_site shuts them down, so that a write to a reader
  // who no longer reads does not hold the stop up for the library's whole write time-out.
  std::set<int> endless_connections;
};

namespace {

using namespace std::chrono_literals;

const char loopback_host[] = "127.0.0.1";

// Links point back at the address the reader asked for, so a reader that reached the site
// through another name or port follows them there. A Host header with anything but a host name
// and port in it is not trusted.
std::string site_address(const httplib::Request& request, int port) {
  std::string host = request.get_header_value("Host");
  bool plain =
      !host.empty() && host.size() <= 255 && std::all_of(host.begin(), host.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
      });
  if (!plain) host = std::string(loopback_host) + ":" + std::to_string(port);
  return "http://" + host;
}

// False when the site began to stop before `duration` had passed.
bool wait_unless_stopping(SiteStopSignal& signal, std::chrono::milliseconds duration) {
  std::unique_lock lock(signal.mutex);
  return !signal.raised.wait_for(lock, duration, [&] { return signal.stopping; });
}

bool is_stopping(SiteStopSignal& signal) {
  std::lock_guard lock(signal.mutex);
  return signal.stopping;
}

int port_of(const sockaddr_in& address) {
  return address.sin_family == AF_INET ? ntohs(address.sin_port) : -1;
}

// The library keeps a connection's socket to itself, so it is found among the process's open
// descriptors by its two ends; -1 when there is none.
int connection_socket(int local_port, int remote_port) {
  DIR* descriptors = opendir("/proc/self/fd");
  if (descriptors == nullptr) return -1;
  int found = -1;
  while (dirent* entry = readdir(descriptors)) {
    int fd = std::atoi(entry->d_name);
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9' || fd == dirfd(descriptors)) continue;
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t local_size = sizeof local;
    socklen_t peer_size = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) == 0 &&
        port_of(local) == local_port &&
        getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) == 0 &&
        port_of(peer) == remote_port) {
      found = fd;
      break;
    }
  }
  closedir(descriptors);
  return found;
}

// Resets the connection once what was written to it has left: with a zero linger time the
// close sends RST instead of FIN. The descriptor is closed by putting /dev/null in its place, so
// that the library's own shutdown and close later on act on that and on nobody else's socket.
void reset_connection(int local_port, int remote_port, SiteStopSignal& stop) {
  int fd = connection_socket(local_port, remote_port);
  if (fd < 0) return;
  for (int waited = 0; waited < 100; ++waited) {
    int unsent = 0;
    if (ioctl(fd, SIOCOUTQ, &unsent) != 0 || unsent == 0) break;
    if (!wait_unless_stopping(stop, 10ms)) break;
  }
  linger abort_on_close{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort_on_close, sizeof abort_on_close);
  int null_fd = open("/dev/null", O_RDWR | O_CLOEXEC);
  if (null_fd < 0) return;
  dup2(null_fd, fd);
  close(null_fd);
}

// Enters the connection among those that stop_site shuts down; the answer calls what this returns
// when it is done, before the library closes the connection, so that no other socket can have
// taken the descriptor by the time stop_site shuts it down.
httplib::ContentProviderResourceReleaser shut_down_on_stop(
    int local_port, int remote_port, const std::shared_ptr<SiteStopSignal>& stop) {
  int fd = connection_socket(local_port, remote_port);
  if (fd < 0) return nullptr;
  std::lock_guard lock(stop->mutex);
  stop->endless_connections.insert(fd);
  return [fd, stop](bool) {
    std::lock_guard lock(stop->mutex);
    stop->endless_connections.erase(fd);
  };
}

// Hands the page to the reader as its delivery says.
void deliver(const SitePage& page, const httplib::Request& request, int port,
             const std::shared_ptr<SiteStopSignal>& stop, httplib::Response& response) {
  response.status = page.status;
  if (!page.location.empty()) response.set_header("Location", page.location);
  switch (page.delivery) {
    case Delivery::whole:
      response.set_content(page.body, page.content_type.c_str());
      return;
    case Delivery::one_byte_a_second:
      response.set_content_provider(
          page.body.size(), page.content_type,
          [body = page.body, stop](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            return sink.write(body.data() + offset, 1) && wait_unless_stopping(*stop, 1s);
          },
          shut_down_on_stop(port, request.remote_port, stop));
      return;
    case Delivery::broken_off:
      response.set_content_provider(
          page.body.size(), page.content_type,
          [body = page.body, stop, port, remote_port = request.remote_port](
              std::size_t, std::size_t, httplib::DataSink& sink) {
            if (sink.write(body.data(), body.size() / 2)) {
              reset_connection(port, remote_port, *stop);
            }
            return false;
          });
      return;
    case Delivery::endless: {
      // Large pieces keep the chunk framing and the calls few.
      std::string piece = page.body;
      while (!piece.empty() && piece.size() < std::size_t{64} * 1024) piece += piece;
      response.set_chunked_content_provider(
          page.content_type,
          [piece, stop](std::size_t, httplib::DataSink& sink) {
            return !piece.empty() && !is_stopping(*stop) && sink.write(piece.data(), piece.size());
          },
          shut_down_on_stop(port, request.remote_port, stop));
      return;
    }
  }
}

}  // namespace

RunningSite start_site(int port, int hits_per_page) {
  RunningSite site;
  site.server = std::make_shared<httplib::Server>();
  site.stop_signal = std::make_shared<SiteStopSignal>();
  httplib::Server& server = *site.server;
  server.set_keep_alive_timeout(2);
  server.set_read_timeout(5);
  server.set_write_timeout(5);
  // The library's default would let a second site share the port and take half its requests.
  server.set_socket_options([](int socket_fd) {
    int on = 1;
    setsockopt(socket_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  });
  if (port == 0) {
    site.port = std::max(server.bind_to_any_port(loopback_host), 0);
  } else if (server.bind_to_port(loopback_host, port)) {
    site.port = port;
  }
  if (site.port == 0) return site;
  // Every request is answered here, before the library's pattern routing, so that no target,
  // however long or strange, reaches a regular expression.
  server.set_pre_routing_handler([port = site.port, hits_per_page, stop = site.stop_signal](
                                     const httplib::Request& request, httplib::Response& response) {
    if (request.method != "GET" && request.method != "HEAD") {
      response.status = 405;
      response.set_header("Allow", "GET, HEAD");
      return httplib::Server::HandlerResponse::Handled;
    }
    const SitePage page =
        request.target.starts_with(gbk_layout_prefix)
            ? gbk_layout_page(request.target, hits_per_page)
            : site_page(request.target, site_address(request, port), hits_per_page);
    deliver(page, request, port, stop, response);
    return httplib::Server::HandlerResponse::Handled;
  });
  auto listener_done = std::make_shared<std::atomic<bool>>(false);
  site.listener = std::thread([&server, listener_done] {
    server.listen_after_bind();
    *listener_done = true;
  });
  // A stop that came before the listener is running would be lost.
  while (!server.is_running() && !*listener_done) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return site;
}

void stop_site(RunningSite& site) {
  if (site.stop_signal) {
    std::lock_guard lock(site.stop_signal->mutex);
    site.stop_signal->stopping = true;
    for (int fd : site.stop_signal->endless_connections) shutdown(fd, SHUT_RDWR);
    site.stop_signal->raised.notify_all();
  }
  if (site.server) site.server->stop();
  if (site.listener.joinable()) site.listener.join();
  site.server.reset();
  site.stop_signal.reset();
  site.port = 0;
}
