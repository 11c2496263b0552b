#pragma once
// Hands a magnet link to a download client through the client's own web interface, the way its
// web page or remote does, and tells what became of it.
//
// Each call is one short exchange with the client over HTTP: a login where the client wants one,
// then the request that adds the link. Every exchange has a time limit, so a client that takes a
// connection and never answers cannot hold its caller; the call still waits for the client, so it
// belongs on a worker thread. It keeps nothing between calls and may run on several threads at
// once.
//
// Nothing the caller gives as a secret (the token, the password) is written anywhere or put in
// what the call answers.

#include <string>

#include "platform/download_client/client_settings.h"

ClientAnswer send_to_download_client(const ClientSettings& client, const std::string& magnet_utf8);

// The client's name as its makers write it: "qBittorrent", "Transmission", "aria2".
const char* client_name(WebClient kind);
