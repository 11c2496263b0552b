/*
 * Hands a magnet link to aria2 through its JSON-RPC addUri call, then turns the reply into a
 * ClientAnswer: a transport failure, a body that is not a JSON object, a 200 with a result, an
 * "Unauthorized" error, or any other error message.
 */
#include <nlohmann/json.hpp>

#include "platform/download_client/client_protocols.h"
#include "platform/download_client/web_exchange.h"

ClientAnswer send_to_aria2(const ClientSettings& client, const std::string& magnet_utf8) {
  nlohmann::json parameters = nlohmann::json::array();
  // The secret, when set, must come first, ahead of the list of links.
  if (!client.token.empty()) parameters.push_back("token:" + client.token);
  parameters.push_back(nlohmann::json::array({magnet_utf8}));
  nlohmann::json call = {
      {"jsonrpc", "2.0"}, {"id", "fenlowe"}, {"method", "aria2.addUri"}, {"params", parameters}};

  WebSession session(client);
  WebAnswer answer = post(session, {.url = client.address,
                                    .header_lines = {"Content-Type: application/json"},
                                    .body = call.dump()});
  if (answer.failure != WebFailure::none) return failure_answer(answer);
  // aria2 answers an error with a status of 400 and the error in the body.
  nlohmann::json reply = nlohmann::json::parse(answer.body, nullptr, false);
  // Parsed without exceptions, a body that is not JSON yields a discarded value, which is not an
  // object.
  if (!reply.is_object()) return {ClientOutcome::error_answer, status_message(answer)};
  if (answer.status == 200 && reply.contains("result")) return {ClientOutcome::accepted, ""};
  const nlohmann::json& error = reply.value("error", nlohmann::json::object());
  std::string message = error.is_object() ? error.value("message", "") : "";
  // aria2 says "Unauthorized" for a wrong or missing token.
  if (message == "Unauthorized") return {ClientOutcome::login_refused, ""};
  return {ClientOutcome::error_answer,
          message.empty() ? status_message(answer) : one_line(message)};
}
