#pragma once
// The encoding a fetched page is read in, and the page as the program's text. A page says what
// it is written in through the charset of its Content-Type header or, failing that, a
// <meta charset> or <meta http-equiv="Content-Type"> within its first 1 KiB; where the header
// and the markup disagree, the header wins. A declaration that names an encoding not read here
// counts as none; a page that declares nothing is read as UTF-8.

#include <optional>
#include <string_view>

#include "text/types.h"

// The encodings a page or a keyword may be written in. GBK pages are read as GB18030, which
// holds all of GBK; a keyword is written in GBK itself, where a character GBK lacks becomes "?".
enum class Charset { utf8, gbk, gb18030, big5 };

// The code page of text/code_pages.h that writes `charset`.
int charset_code_page(Charset charset);

// The charset a name stands for, in any letter case: utf-8, gbk, gb2312, gb18030, big5 and
// their common aliases (x-gbk, cp936, windows-936, euc-cn, cp950, ...).
std::optional<Charset> charset_named(std::string_view name);

// The charset a Content-Type header value declares ("text/html; charset=gbk").
std::optional<Charset> charset_in_content_type(std::string_view content_type);

// The charset the page's first 1 KiB declares in a <meta> tag.
std::optional<Charset> charset_in_markup(std::string_view page);

// What a page is read in: as `fixed` when given, else as declared, else UTF-8. GBK reads as
// GB18030.
Charset page_charset(std::string_view content_type, std::string_view page,
                     std::optional<Charset> fixed = std::nullopt);

// `page` in GBK, read in `charset`; with `decode_percent_escapes` its escapes are decoded first,
// as the described site's pages need.
Text page_text(const Text& page, Charset charset, bool decode_percent_escapes);
