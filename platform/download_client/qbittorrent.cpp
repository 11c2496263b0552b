/*
 * Adds a magnet link through qBittorrent's web API. When a user is set, a form login comes first,
 * then a form POST of the link. Both requests use one session, so the cookie the login sets goes
 * with the add. Every request carries a Referer and an Origin that name the interface's own host.
 * The status and text body of each answer become the caller's outcome.
 */
#include <string>
#include <string_view>
#include <vector>

#include "platform/download_client/client_protocols.h"
#include "platform/download_client/web_exchange.h"

namespace {

// The interface checks that a request comes from its own page: its Origin or Referer must name
// the host the request is sent to.
std::string origin_of(std::string_view address) {
  std::size_t scheme_end = address.find("://");
  if (scheme_end == std::string_view::npos) return std::string(address);
  std::size_t path = address.find('/', scheme_end + 3);
  return std::string(address.substr(0, path));
}

std::string form_value(WebSession& session, const std::string& text) {
  if (session.easy == nullptr) return "";
  // Percent-escapes the text so that an '&' or '=' in a password or link cannot split the form.
  // Gives an empty string when the session has no handle or the escaping fails.
  char* escaped = curl_easy_escape(session.easy, text.data(), static_cast<int>(text.size()));
  if (escaped == nullptr) return "";
  std::string value = escaped;
  curl_free(escaped);
  return value;
}

}  // namespace

ClientAnswer send_to_qbittorrent(const ClientSettings& client, const std::string& magnet_utf8) {
  std::string root = client.address;
  while (root.ends_with('/')) root.pop_back();
  const std::vector<std::string> header_lines = {"Content-Type: application/x-www-form-urlencoded",
                                                 "Referer: " + root + "/",
                                                 "Origin: " + origin_of(root)};

  WebSession session(client);
  if (!client.user.empty()) {
    WebAnswer login = post(session, {.url = root + "/api/v2/auth/login",
                                     .header_lines = header_lines,
                                     .body = "username=" + form_value(session, client.user) +
                                             "&password=" + form_value(session, client.password)});
    if (login.failure != WebFailure::none) return failure_answer(login);
    // 403: this address is banned after too many refused logins.
    if (login.status == 403 || (login.status == 200 && login.body == "Fails.")) {
      return {ClientOutcome::login_refused, ""};
    }
    if (login.status != 200 || login.body != "Ok.") {
      return {ClientOutcome::error_answer, status_message(login)};
    }
  }
  WebAnswer added = post(session, {.url = root + "/api/v2/torrents/add",
                                   .header_lines = header_lines,
                                   .body = "urls=" + form_value(session, magnet_utf8)});
  if (added.failure != WebFailure::none) return failure_answer(added);
  // Without a login only an address the interface lets in without one gets through.
  if (added.status == 403) return {ClientOutcome::login_refused, ""};
  if (added.status == 200 && added.body == "Ok.") return {ClientOutcome::accepted, ""};
  // A 200 with any other body is the client's own refusal, passed on as one line of its text.
  if (added.status == 200) return {ClientOutcome::error_answer, one_line(added.body)};
  return {ClientOutcome::error_answer, status_message(added)};
}
