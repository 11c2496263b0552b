/*
 * Picks the protocol code for the client's kind and gives each kind its display name; a kind that
 * matches none of the three cases falls through the switch.
 */
#include "platform/download_client/download_client.h"

#include "platform/download_client/client_protocols.h"

ClientAnswer send_to_download_client(const ClientSettings& client, const std::string& magnet_utf8) {
  switch (client.kind) {
    case WebClient::qbittorrent:
      return send_to_qbittorrent(client, magnet_utf8);
    case WebClient::transmission:
      return send_to_transmission(client, magnet_utf8);
    case WebClient::aria2:
      return send_to_aria2(client, magnet_utf8);
  }
  // Reached only when the kind matches none of the three cases, so the caller still gets an
  // answer.
  return {ClientOutcome::error_answer, "unknown kind of client"};
}

const char* client_name(WebClient kind) {
  switch (kind) {
    case WebClient::qbittorrent:
      return "qBittorrent";
    case WebClient::transmission:
      return "Transmission";
    case WebClient::aria2:
      return "aria2";
  }
  return "";
}
