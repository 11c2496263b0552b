#pragma once
// Download clients run as daemons for tests: each in a scratch folder of its own, its web
// interface on a free 127.0.0.1 port, everything that would reach beyond this machine switched
// off (DHT, local peer discovery, peer exchange, port mapping, block lists) and added links
// left stopped where the client allows it. A daemon is killed, and its folder removed, when its
// object goes, so a failing test stops it too.

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/child_process.h"

struct RunningDaemon {
  RunningDaemon() = default;
  RunningDaemon(const RunningDaemon&) = delete;
  RunningDaemon& operator=(const RunningDaemon&) = delete;
  ~RunningDaemon();

  std::filesystem::path folder;
  std::unique_ptr<ChildProcess> process;
  int port = 0;
  // The web interface's address as the tool's settings name it.
  std::string address;
  // What it was started with: aria2's secret, or the login of the other two.
  std::string token;
  std::string user;
  std::string password;
  // Empty once the web interface answers; else what went wrong, with the daemon's output.
  std::string failure;
};

std::unique_ptr<RunningDaemon> start_aria2(const std::string& secret);
std::unique_ptr<RunningDaemon> start_transmission(const std::string& user,
                                                  const std::string& password);
std::unique_ptr<RunningDaemon> start_qbittorrent(const std::string& user,
                                                 const std::string& password);

// The daemon's own list of what it holds, as its web interface answers it (aria2 tellActive and
// tellWaiting, Transmission torrent-get, qBittorrent torrents/info), read with the curl program.
std::string aria2_downloads(const RunningDaemon& daemon);
std::string transmission_torrents(const RunningDaemon& daemon);
std::string qbittorrent_torrents(const RunningDaemon& daemon);

// A 127.0.0.1 port that nothing listens on at the moment.
int free_loopback_port();
