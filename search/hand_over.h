#pragma once
// Where resolved magnet links go: to the desktop's URL opener, or to a download client's web
// interface (platform/download_client/download_client.h), as chosen while the program starts.
//
// A link handed to a client is followed by a status in status_label() that names the client and
// says what became of the link; a link the client did not take goes on the clipboard, so that it
// can still be pasted by hand.

#include <optional>

#include "platform/download_client/client_settings.h"
#include "text/types.h"

// None: the desktop's URL opener. Set while the program starts, before its window opens; workers
// may read the choice at any moment, even while the program ends, and what was set stays valid for
// the rest of the process.
void set_download_client(const std::optional<ClientSettings>& client);

// With a download client chosen, hands it `link` (GBK), sets the status, copies the link to the
// clipboard unless the client took it, and answers true. With the desktop's opener chosen it does
// nothing and answers false: the link is the caller's to open. Waits for the client, so it
// belongs on a worker thread.
bool hand_over_to_download_client(const Text& link);

// The chosen download client's name as the status names it ("aria2"); none when links go to the
// desktop's URL opener.
std::optional<Text> download_client_name();

// For links handed over several at a time, with one status for all of them: hands `link` to the
// chosen download client and answers whether it took it, writing no status and copying nothing.
// False when no client is chosen. Waits for the client.
bool send_to_chosen_download_client(const Text& link);
