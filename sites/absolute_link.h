#pragma once
// A link as a page writes it, made into the address it stands for, as a browser resolves it
// against the address the page came from.

#include "text/types.h"

// `link` resolved against `page_address`: a link with a scheme of its own ("https:", "magnet:",
// ...) stays as it is; "//host/..." takes the page's scheme; "/path" the page's scheme and host
// with its port; "?query" the page's path; any other link the page's folder; "." and ".." segments
// are resolved. Without a page address, or with one that is not http(s), the link stays as
// written; so does an empty link.
Text absolute_link(const Text& page_address, const Text& link);
