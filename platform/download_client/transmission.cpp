#include <nlohmann/json.hpp>

#include "platform/download_client/client_protocols.h"
#include "platform/download_client/web_exchange.h"

namespace {

constexpr const char* session_id_header = "X-Transmission-Session-Id";

}  // namespace

ClientAnswer send_to_transmission(const ClientSettings& client, const std::string& magnet_utf8) {
  nlohmann::json call = {{"method", "torrent-add"}, {"arguments", {{"filename", magnet_utf8}}}};
  WebRequest request{.url = client.address,
                     .header_lines = {"Content-Type: application/json"},
                     .body = call.dump(),
                     .user = client.user,
                     .password = client.password};
  WebSession session(client);
  WebAnswer answer = post(session, request);
  // The first request of a session is answered 409 with the id that later requests must carry,
  // against requests forged by another site.
  if (answer.failure == WebFailure::none && answer.status == 409) {
    std::string session_id = header_value(answer, session_id_header);
    if (!session_id.empty()) {
      request.header_lines.push_back(std::string(session_id_header) + ": " + session_id);
      answer = post(session, request);
    }
  }
  if (answer.failure != WebFailure::none) return failure_answer(answer);
  if (answer.status == 401) return {ClientOutcome::login_refused, ""};
  if (answer.status != 200) return {ClientOutcome::error_answer, status_message(answer)};
  nlohmann::json reply = nlohmann::json::parse(answer.body, nullptr, false);
  if (!reply.is_object() || !reply.contains("result") || !reply["result"].is_string()) {
    return {ClientOutcome::error_answer, "an answer that is not Transmission's"};
  }
  std::string result = reply["result"];
  // A link the client holds already is answered "success" with "torrent-duplicate" in its
  // arguments; some versions answer "duplicate torrent" instead.
  if (result == "success" || result == "duplicate torrent") return {ClientOutcome::accepted, ""};
  return {ClientOutcome::error_answer, one_line(result)};
}
