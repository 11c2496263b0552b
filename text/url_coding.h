#pragma once
// Percent coding of addresses, byte by byte. The plus sign has no meaning here: it is encoded
// like any other byte and decoded as itself. A Text ends at its first NUL; what follows it is not
// read.

#include <memory>
#include <string>

#include "text/types.h"

// Every byte becomes "%" and two upper-case hexadecimal digits, except, with `keep_plain`, the
// hyphen, the full stop, the digits and the ASCII letters, which stay as they are. With
// `as_utf8` the GBK `text` is encoded in its UTF-8 form.
// Kept for completeness of the interface; the tool itself never passes `keep_plain`.
Text url_encode(const Text& text, bool keep_plain = false, bool as_utf8 = false);

// Every "%" takes the two bytes after it as hexadecimal digits, whatever they are (see the
// definition for the value of a byte that is not a digit, and of a missing one); a decoded zero
// byte is dropped. With `from_utf8` the decoded bytes are read as UTF-8 and given in GBK.
Text url_decode(const Text& text, bool from_utf8 = false);

// A fetched page decoded as url_decode(page, true) decodes it, in both the forms that matching it
// takes: the GBK text, and the UTF-16 units of gbk_to_shared_utf16(gbk), which the decoding
// mostly has on its way and so hands over rather than have them converted back. A page whose GBK
// was made otherwise may leave `units` null: whoever reads them then converts them from `gbk`.
struct DecodedPage {
  Text gbk;
  std::shared_ptr<const std::u16string> units;
  // True when `gbk` holds no zero byte and `units` are `gbk` read character by character, each
  // unit below 0x80 from one byte and every other unit from the two bytes it converts back to,
  // then the zero unit: the GBK of any run of units is the bytes at the same place, and a reader
  // takes those rather than converting the units.
  bool bytes_follow_units = false;
};
DecodedPage url_decode_page(const Text& page);
