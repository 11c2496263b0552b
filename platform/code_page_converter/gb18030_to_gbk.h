#pragma once
// GB18030 pages as the program's GBK text.

#include <memory>
#include <string>
#include <string_view>

// The GBK form of a GB18030 text. GB18030 writes every character GBK holds, bar a few, with the
// same bytes, so a text made only of those is its own GBK form and is taken as it stands; any
// other text is converted character by character, with the same result.
std::string gb18030_to_gbk(std::string_view gb18030);

// The UTF-16 units of a GB18030 text that is its own GBK form, as GBK reads them back (as
// multibyte_to_terminated_wide(gb18030, CP_GBK) makes them, the zero unit after them): one pass
// both finds that the text is its own GBK form and reads it. Null for any other text, and for an
// empty one. Each unit below 0x80 is then one byte of the text and each other unit two bytes,
// which are what wide_to_multibyte writes for it in GBK.
std::shared_ptr<const std::u16string> own_gbk_units(std::string_view gb18030);
