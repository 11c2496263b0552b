#include "sites/absolute_link.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "text/ascii_case.h"

namespace {

// The length of the "http://" or "https://" that `address` starts with, in any case; 0 without.
std::size_t scheme_length(std::string_view address) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (address.size() >= scheme.size() &&
        std::equal(scheme.begin(), scheme.end(), address.begin(),
                   [](char a, char b) { return a == fold_ascii(b); })) {
      return scheme.size();
    }
  }
  return 0;
}

// Where the first character that `is_wanted` takes lies in `text` at or after `from`; npos
// without. A loop of its own: the library's find_first_of looks each character up with a call,
// once for every row of a page.
template <typename IsWanted>
std::size_t find_first(std::string_view text, IsWanted is_wanted, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (is_wanted(text[i])) return i;
  }
  return std::string_view::npos;
}

bool starts_query(char c) {
  return c == '?' || c == '#';
}

bool starts_path(char c) {
  return c == '/' || starts_query(c);
}

// "." and ".." segments of a path that starts with "/" resolved; the query is left alone.
Text without_dot_segments(std::string_view path) {
  const std::size_t query = find_first(path, starts_query);
  const std::string_view segments_part = path.substr(0, query);
  std::vector<std::string_view> segments;
  std::size_t start = 1;
  while (start <= segments_part.size()) {
    std::size_t end = segments_part.find('/', start);
    if (end == std::string_view::npos) end = segments_part.size();
    const std::string_view segment = segments_part.substr(start, end - start);
    const bool last = end == segments_part.size();
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (segment == ".") {
      if (last) segments.emplace_back();
    } else {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  Text resolved;
  for (std::string_view segment : segments) {
    resolved += '/';
    resolved += segment;
  }
  if (resolved.empty()) resolved = "/";
  if (query != std::string_view::npos) resolved += path.substr(query);
  return resolved;
}

// `origin`, then `folder` and `link` as one path with its dot segments resolved. A path without a
// segment that starts with "." is its own resolution, as nearly every link's is, and is written
// once.
Text origin_and_path(std::string_view origin, std::string_view folder, std::string_view link) {
  Text address;
  address.reserve(origin.size() + folder.size() + link.size());
  address.append(origin).append(folder).append(link);
  const std::string_view path = std::string_view(address).substr(origin.size());
  if (path.substr(0, find_first(path, starts_query)).find("/.") == std::string_view::npos)
    return address;
  return Text(origin) + without_dot_segments(path);
}

// Whether `link` starts with a scheme of its own ("http:", "magnet:", ...).
bool has_scheme(std::string_view link) {
  const std::size_t colon = link.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_letter(link[0])) return false;
  return std::all_of(link.begin(), link.begin() + static_cast<std::ptrdiff_t>(colon), [&](char c) {
    return is_letter(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

Text absolute_link(const Text& page_address, const Text& link) {
  const std::size_t scheme = scheme_length(page_address);
  if (link.empty() || has_scheme(link) || scheme == 0) return link;
  const std::string_view page(page_address);
  const std::size_t path_start = std::min(find_first(page, starts_path, scheme), page.size());
  const std::string_view origin = page.substr(0, path_start);
  if (link.starts_with("//")) return Text(page.substr(0, scheme - 2)) + link;
  if (link.starts_with("/")) return origin_and_path(origin, "", link);
  const std::string_view path = page.substr(path_start);
  const std::string_view path_only = path.substr(0, find_first(path, starts_query));
  if (link.starts_with("#")) return Text(page.substr(0, page.find('#'))) + link;
  if (link.starts_with("?")) return Text(origin) + Text(path_only.empty() ? "/" : path_only) + link;
  const std::size_t folder_end = path_only.rfind('/');
  const std::string_view folder =
      folder_end == std::string_view::npos ? "/" : path_only.substr(0, folder_end + 1);
  return origin_and_path(origin, folder, link);
}
