#pragma once
// A plain TCP client for the demo site's tests: they look at the bytes on the wire themselves.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

// A socket connected to 127.0.0.1:`port` whose reads give up after `wait_milliseconds`;
// -1 when the connection cannot be made.
inline int connect_to(int port, int wait_milliseconds = 3000) {
  int socket_fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(socket_fd);
    return -1;
  }
  timeval timeout{wait_milliseconds / 1000, (wait_milliseconds % 1000) * 1000};
  setsockopt(socket_fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  return socket_fd;
}
