#pragma once
// Cutting out the GBK text between two markers.

#include "text/types.h"

// The bytes after the first occurrence of `first_marker` (searched from `start_position`) up to
// the next occurrence of `second_marker`; empty when either is missing. "#引号" in a marker
// stands for a double quote. `ignore_case` folds the ASCII letters of the markers only.
// Kept for completeness of the interface; the tool itself never passes `start_position` or
// `ignore_case`.
Text text_between(const Text& text, const Text& first_marker, const Text& second_marker,
                  int start_position = 1, bool ignore_case = false);
