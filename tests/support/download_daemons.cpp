/*
 * Starts aria2, Transmission and qBittorrent as child processes for tests and reads back what each
 * holds. Each start makes a scratch folder and takes free loopback ports. Where the daemon needs a
 * settings file, it is written first; the daemon is then started with ChildProcess and waited on
 * until its web port accepts a connection, with a failure recorded otherwise. The listing
 * functions talk to the web interfaces through the curl program, also run with ChildProcess, and
 * return its output as text. Destroying a RunningDaemon kills the process before its folder is
 * removed.
 */
#include "tests/support/download_daemons.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The program's path as the shell would find it on PATH; the name alone when it is not there, so
// that starting it fails and says so.
std::string program_path(const std::string& name) {
  // execve does not search PATH, so the folders are tried in order: with PATH=/usr/bin:/bin,
  // /usr/bin/curl and then /bin/curl, the first executable one winning. An empty entry yields the
  // bare name, checked against the current folder.
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "";
  while (!folders.empty()) {
    std::size_t end = std::min(folders.find(':'), folders.size());
    std::filesystem::path candidate = std::filesystem::path(folders.substr(0, end)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    // Without a further colon, end equals the size and the whole rest is dropped, which ends the
    // loop.
    folders.remove_prefix(std::min(end + 1, folders.size()));
  }
  return name;
}

// mkdtemp fills in the XXXXXX in place; on failure the path is empty, which the destructor then
// leaves alone.
std::filesystem::path scratch_folder(const std::string& name) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / ("fenlowe-" + name + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

bool accepts_connections(int port) {
  int socket_fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool connected = connect(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(socket_fd);
  return connected;
}

// Waits until the daemon listens on its port; a daemon that ends or takes too long is a failure.
void wait_until_listening(RunningDaemon& daemon) {
  const auto give_up = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < give_up) {
    // A 0 ms wait is one non-blocking check that also collects the daemon's output for the failure
    // text.
    if (daemon.process->ended_within(0ms)) {
      daemon.failure =
          "the daemon " + daemon.process->how_it_ended() + ":\n" + daemon.process->output();
      return;
    }
    if (accepts_connections(daemon.port)) return;
    std::this_thread::sleep_for(50ms);
  }
  daemon.process->ended_within(0ms);
  daemon.failure = "the daemon did not listen within 30 s:\n" + daemon.process->output();
}

std::unique_ptr<RunningDaemon> new_daemon(const std::string& name) {
  auto daemon = std::make_unique<RunningDaemon>();
  daemon->folder = scratch_folder(name);
  daemon->port = free_loopback_port();
  return daemon;
}

std::string run_curl(std::vector<std::string> arguments) {
  // --noproxy keeps proxy variables from diverting loopback requests, and --max-time 20 makes curl
  // end on its own within the 30 s wait. Its standard error shares the output, so --show-error
  // messages come back in the returned text.
  arguments.insert(arguments.begin(), {program_path("curl"), "--silent", "--show-error",
                                       "--noproxy", "127.0.0.1", "--max-time", "20"});
  ChildProcess curl(arguments);
  curl.ended_within(30s);
  return curl.output();
}

std::string base64(const unsigned char* bytes, int size) {
  // Base64 needs four characters per three bytes, rounded up: 16 salt bytes give 4 × 6 = 24, 64
  // hash bytes give 4 × 22 = 88. The text is then cut to the length EVP_EncodeBlock reports.
  std::string text(static_cast<std::size_t>(4 * ((size + 2) / 3)), '\0');
  int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), bytes, size);
  text.resize(static_cast<std::size_t>(written));
  return text;
}

// The web interface's password as qBittorrent stores it: PBKDF2-HMAC-SHA512 over 100000
// rounds with a random 16-byte salt, "salt:hash" in Base64.
std::string qbittorrent_password_hash(const std::string& password) {
  unsigned char salt[16];
  unsigned char hash[64];
  // A fresh salt on each call, so the same password gives a different stored text every time; 64
  // bytes is SHA-512's output size.
  RAND_bytes(salt, sizeof salt);
  PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, sizeof salt, 100000,
                    EVP_sha512(), sizeof hash, hash);
  return base64(salt, sizeof salt) + ":" + base64(hash, sizeof hash);
}

std::string json_string(const std::string& text) {
  std::string quoted = "\"";
  // Only quotes and backslashes are escaped: the text a"b comes out as "a\"b".
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

}  // namespace

RunningDaemon::~RunningDaemon() {
  // The daemon is killed first so it no longer writes into the folder removed next; errors of the
  // removal are ignored.
  process.reset();  // kills and reaps it
  std::error_code ignored;
  if (!folder.empty()) std::filesystem::remove_all(folder, ignored);
}

int free_loopback_port() {
  // Binding to port 0 lets the kernel pick an unused port, getsockname reads which one, and
  // closing the socket frees it again for the daemon.
  int socket_fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(socket_fd);
  return ntohs(address.sin_port);
}

std::unique_ptr<RunningDaemon> start_aria2(const std::string& secret) {
  auto daemon = new_daemon("aria2");
  daemon->token = secret;
  daemon->address = "http://127.0.0.1:" + std::to_string(daemon->port) + "/jsonrpc";
  const int peer_port = free_loopback_port();
  // --no-conf keeps any aria2 configuration of the user running the tests out; the peer port is a
  // second free port apart from the RPC one.
  daemon->process = std::make_unique<ChildProcess>(std::vector<std::string>{
      program_path("aria2c"), "--no-conf", "--quiet", "--enable-rpc", "--rpc-listen-all=false",
      "--rpc-listen-port=" + std::to_string(daemon->port), "--rpc-secret=" + secret,
      "--interface=127.0.0.1", "--disable-ipv6=true", "--enable-dht=false", "--enable-dht6=false",
      "--bt-enable-lpd=false", "--enable-peer-exchange=false", "--pause=true",
      "--pause-metadata=true", "--listen-port=" + std::to_string(peer_port),
      "--dir=" + daemon->folder.string()});
  wait_until_listening(*daemon);
  return daemon;
}

std::unique_ptr<RunningDaemon> start_transmission(const std::string& user,
                                                  const std::string& password) {
  auto daemon = new_daemon("transmission");
  daemon->user = user;
  daemon->password = password;
  daemon->address = "http://127.0.0.1:" + std::to_string(daemon->port) + "/transmission/rpc";
  const int peer_port = free_loopback_port();
  // Transmission reads settings.json from the folder named by --config-dir, so the file is written
  // before the start; user, password and folder go through json_string.
  std::ofstream(daemon->folder / "settings.json")
      << "{\n"
      << "\"dht-enabled\": false, \"lpd-enabled\": false, \"pex-enabled\": false,\n"
      << "\"utp-enabled\": false, \"port-forwarding-enabled\": false,\n"
      << "\"blocklist-enabled\": false, \"start-added-torrents\": false,\n"
      << "\"rpc-bind-address\": \"127.0.0.1\", \"rpc-port\": " << daemon->port << ",\n"
      << "\"rpc-whitelist-enabled\": true, \"rpc-whitelist\": \"127.0.0.1\",\n"
      << "\"rpc-authentication-required\": true, \"rpc-username\": " << json_string(user)
      << ", \"rpc-password\": " << json_string(password) << ",\n"
      << "\"peer-port\": " << peer_port << ", \"peer-port-random-on-start\": false,\n"
      << "\"bind-address-ipv4\": \"127.0.0.1\", \"bind-address-ipv6\": \"::1\",\n"
      << "\"download-dir\": " << json_string(daemon->folder.string()) << ",\n"
      << "\"incomplete-dir-enabled\": false, \"message-level\": 1\n"
      << "}\n";
  daemon->process = std::make_unique<ChildProcess>(
      std::vector<std::string>{program_path("transmission-daemon"), "--foreground", "--config-dir",
                               daemon->folder.string()});
  wait_until_listening(*daemon);
  return daemon;
}

std::unique_ptr<RunningDaemon> start_qbittorrent(const std::string& user,
                                                 const std::string& password) {
  auto daemon = new_daemon("qbittorrent");
  daemon->user = user;
  daemon->password = password;
  daemon->address = "http://127.0.0.1:" + std::to_string(daemon->port);
  const int peer_port = free_loopback_port();
  // With --profile the daemon reads qBittorrent/config/qBittorrent.conf under that folder, so the
  // folders are made and the file is written before the start, the password only as its PBKDF2
  // hash.
  std::filesystem::create_directories(daemon->folder / "qBittorrent" / "config");
  std::ofstream(daemon->folder / "qBittorrent" / "config" / "qBittorrent.conf")
      << "[LegalNotice]\nAccepted=true\n\n"
      << "[BitTorrent]\n"
      << "Session\\DHTEnabled=false\nSession\\LSDEnabled=false\nSession\\PeXEnabled=false\n"
      << "Session\\AddTorrentPaused=true\nSession\\Port=" << peer_port << "\n"
      << "Session\\Interface=lo\nSession\\InterfaceName=lo\n"
      << "Session\\InterfaceAddress=127.0.0.1\nSession\\AnonymousModeEnabled=true\n"
      << "Session\\DefaultSavePath=" << (daemon->folder / "downloads").string() << "\n\n"
      << "[Network]\nPortForwardingEnabled=false\n\n"
      << "[Preferences]\n"
      << "Connection\\UPnP=false\nGeneral\\Locale=en\n"
      << "WebUI\\Address=127.0.0.1\nWebUI\\Port=" << daemon->port << "\n"
      << "WebUI\\LocalHostAuth=true\nWebUI\\Username=" << user << "\n"
      << "WebUI\\Password_PBKDF2=\"@ByteArray(" << qbittorrent_password_hash(password) << ")\"\n";
  daemon->process = std::make_unique<ChildProcess>(std::vector<std::string>{
      program_path("qbittorrent-nox"), "--profile=" + daemon->folder.string()});
  wait_until_listening(*daemon);
  return daemon;
}

std::string aria2_downloads(const RunningDaemon& daemon) {
  std::string held;
  // Two calls, active downloads and then up to 1000 waiting ones from offset 0, each with "token:"
  // and the secret as its first parameter; each answer is followed by a newline.
  for (const std::string& call :
       {std::string(R"({"jsonrpc":"2.0","id":"1","method":"aria2.tellActive","params":[)") +
            json_string("token:" + daemon.token) + "]}",
        std::string(R"({"jsonrpc":"2.0","id":"1","method":"aria2.tellWaiting","params":[)") +
            json_string("token:" + daemon.token) + ",0,1000]}"}) {
    held += run_curl({"--data", call, daemon.address}) + "\n";
  }
  return held;
}

std::string transmission_torrents(const RunningDaemon& daemon) {
  const std::string login = daemon.user + ":" + daemon.password;
  // The first request only fetches the session id: headers go to standard output and the body is
  // discarded.
  std::string headers =
      run_curl({"--user", login, "--dump-header", "-", "--output", "/dev/null", daemon.address});
  const std::string name = "X-Transmission-Session-Id: ";
  std::size_t start = headers.find(name);
  if (start == std::string::npos) return "no session id in: " + headers;
  start += name.size();
  // The value runs to the next carriage return, so a header line "X-Transmission-Session-Id: abc"
  // followed by CR LF gives abc.
  std::string session_id = headers.substr(start, headers.find('\r', start) - start);
  // The second request repeats the login with that id and asks for each torrent's hash.
  return run_curl({"--user", login, "--header", "X-Transmission-Session-Id: " + session_id,
                   "--data", R"({"method":"torrent-get","arguments":{"fields":["hashString"]}})",
                   daemon.address});
}

std::string qbittorrent_torrents(const RunningDaemon& daemon) {
  const std::string jar = (daemon.folder / "cookies").string();
  const std::string referer = "Referer: " + daemon.address;
  // The login stores its cookie in a jar inside the daemon's folder, and the Referer header names
  // the interface's own address.
  std::string login = run_curl(
      {"--cookie-jar", jar, "--header", referer, "--data-urlencode", "username=" + daemon.user,
       "--data-urlencode", "password=" + daemon.password, daemon.address + "/api/v2/auth/login"});
  // Any answer but the text Ok. is returned as the login's failure instead of a list.
  if (login != "Ok.") return "the login was answered: " + login;
  return run_curl({"--cookie", jar, "--header", referer, daemon.address + "/api/v2/torrents/info"});
}
