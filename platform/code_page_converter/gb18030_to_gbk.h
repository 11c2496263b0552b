#pragma once
// GB18030 pages as the program's GBK text.

#include <string>
#include <string_view>

// The GBK form of a GB18030 text. GB18030 writes every character GBK holds, bar a few, with the
// same bytes, so a text made only of those is its own GBK form and is taken as it stands; any
// other text is converted character by character, with the same result.
std::string gb18030_to_gbk(std::string_view gb18030);
