#pragma once
// This service's own, for a reader that learns a body's length before reading it: readies the
// room the body will fill, so that writing it costs no page fault per 4 KiB. Only a hint to the
// system: the room's contents and size are as they were, and where the system declines, nothing
// changes.

#include <cstddef>

// Readies `size` bytes at `data` for being written once, front to back: taken at once, on huge
// pages where the room spans them.
void prepare_body_room(void* data, std::size_t size);
