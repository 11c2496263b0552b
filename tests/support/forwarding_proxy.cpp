#include "tests/support/forwarding_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

namespace {

struct Target {
  std::string host;
  int port = 80;
  std::string origin_form;  // the path and query the server itself is asked for
};

std::optional<Target> target_of(std::string_view request_line) {
  std::size_t first_space = request_line.find(' ');
  std::size_t last_space = request_line.rfind(' ');
  if (first_space == std::string_view::npos || last_space <= first_space) return std::nullopt;
  std::string_view address = request_line.substr(first_space + 1, last_space - first_space - 1);
  constexpr std::string_view scheme = "http://";
  if (!address.starts_with(scheme)) return std::nullopt;
  address.remove_prefix(scheme.size());
  std::size_t path_start = address.find('/');
  std::string_view host_and_port = address.substr(0, path_start);
  Target target;
  target.origin_form =
      path_start == std::string_view::npos ? "/" : std::string(address.substr(path_start));
  std::size_t colon = host_and_port.find(':');
  target.host = std::string(host_and_port.substr(0, colon));
  if (colon != std::string_view::npos) {
    target.port = std::stoi(std::string(host_and_port.substr(colon + 1)));
  }
  return target;
}

// The request as the server itself expects it: in origin form, and closed after its answer.
std::string origin_request(const RecordedRequest& request, const Target& target) {
  std::string line = request.request_line();
  return line.substr(0, line.find(" ")) + " " + target.origin_form + " HTTP/1.1\r\n" +
         request.header_text() + "\r\nConnection: close\r\n\r\n" + request.body;
}

// Whether `answer` holds a whole response by the length it declares. Without a declared length
// only the end of the connection ends it.
bool is_whole_by_its_length(const std::string& answer) {
  std::size_t head_end = answer.find("\r\n\r\n");
  if (head_end == std::string::npos) return false;
  std::string head = answer.substr(0, head_end);
  std::transform(head.begin(), head.end(), head.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::size_t length_at = head.find("\r\ncontent-length:");
  if (length_at == std::string::npos) return false;
  return answer.size() - (head_end + 4) >= std::stoul(head.substr(length_at + 17));
}

// The whole answer of the loopback server at `target`; empty when it cannot be had.
std::string exchange(const Target& target, const std::string& request_text) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(target.port));
  if (inet_pton(AF_INET, target.host.c_str(), &address.sin_addr) != 1) return {};
  int server = socket(AF_INET, SOCK_STREAM, 0);
  if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(server);
    return {};
  }
  timeval patience{10, 0};
  setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  std::string answer;
  // A server may keep the connection open after all, so a declared length ends the answer too.
  if (send(server, request_text.data(), request_text.size(), MSG_NOSIGNAL) ==
      static_cast<ssize_t>(request_text.size())) {
    char piece[16 * 1024];
    for (ssize_t got;
         !is_whole_by_its_length(answer) && (got = recv(server, piece, sizeof piece, 0)) > 0;) {
      answer.append(piece, got);
    }
  }
  close(server);
  return answer;
}

void forward(const RecordedRequest& request, ServerConnection& connection) {
  connection.close_after_reply();
  std::optional<Target> target = target_of(request.request_line());
  std::string answer = target ? exchange(*target, origin_request(request, *target)) : "";
  connection.send(answer.empty() ? http_response(502) : answer);
}

}  // namespace

ForwardingProxy::ForwardingProxy() : server_(forward) {}

std::string ForwardingProxy::address() const {
  return "127.0.0.1:" + std::to_string(server_.port());
}

std::vector<std::string> ForwardingProxy::request_lines() const {
  std::vector<std::string> lines;
  for (const RecordedRequest& request : server_.requests()) lines.push_back(request.request_line());
  return lines;
}
