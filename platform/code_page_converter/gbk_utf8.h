#pragma once
// GBK to UTF-8 and back, for the layers above and for the platform's own services that hand text
// on in UTF-8. A Text ends at its first NUL: bytes after it are never read. Invalid input is
// replaced by the converter's substitute and a character GBK lacks becomes "?"; nothing fails.

#include "text/types.h"

Text gbk_to_utf8(const Text& text);
Text utf8_to_gbk(const Text& text);
