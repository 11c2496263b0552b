#pragma once
// One character's UTF-8 form, for the texts a definition reader and a page reader make of code
// points (character references, swapped characters).

#include <string>

// Appends the UTF-8 form of `character`, which is at most U+10FFFF and no surrogate.
void append_utf8(std::string& text, char32_t character);
