#pragma once
// The three web interfaces, one routine each: the exchanges that hand a link to that client.

#include <string>

#include "platform/download_client/client_settings.h"

// aria2's JSON-RPC: aria2.addUri, with "token:" and the secret first when there is one.
ClientAnswer send_to_aria2(const ClientSettings& client, const std::string& magnet_utf8);

// Transmission's RPC: torrent-add, repeated once with the session id its 409 answer hands out.
ClientAnswer send_to_transmission(const ClientSettings& client, const std::string& magnet_utf8);

// qBittorrent's Web API: a login that leaves a session cookie, then torrents/add.
ClientAnswer send_to_qbittorrent(const ClientSettings& client, const std::string& magnet_utf8);
