/*
 * Holds the download-client choice as a chain of allocated records and hands links to the client
 * it names. set_download_client puts a new record at the head. Each reader loads the head once and
 * keeps using that record, which is never freed, so the reader's record stays valid however the
 * choice changes later. hand_over_to_download_client writes a status and falls back to the
 * clipboard; send_to_chosen_download_client only answers whether the client took the link.
 */
#include "search/hand_over.h"

#include <atomic>

#include "platform/download_client/download_client.h"
#include "platform/gui_toolkit/gui_controls.h"
#include "search/control_names.h"
#include "text/code_pages.h"
#include "text/gbk_literal.h"

namespace {

// Every choice made stays allocated, each keeping the one before it reachable: a worker that read
// an earlier one may still be using it.
struct Choice {
  std::optional<ClientSettings> client;
  const Choice* earlier;
};

constinit std::atomic<const Choice*> latest_choice{nullptr};

Text status_for(ClientOutcome outcome, WebClient kind) {
  // The client's name in full-width parentheses, appended after each outcome's phrase.
  const Text name = "（"_gbk + client_name(kind) + "）"_gbk;
  switch (outcome) {
    case ClientOutcome::accepted:
      return "已发送到下载工具"_gbk + name;
    case ClientOutcome::login_refused:
      return "下载工具拒绝登录"_gbk + name + "，已复制到剪贴板"_gbk;
    case ClientOutcome::not_running:
      return "下载工具未运行"_gbk + name + "，已复制到剪贴板"_gbk;
    case ClientOutcome::error_answer:
      return "下载工具返回错误"_gbk + name + "，已复制到剪贴板"_gbk;
    case ClientOutcome::timed_out:
      return "下载工具没有应答"_gbk + name + "，已复制到剪贴板"_gbk;
  }
  return "下载工具返回错误"_gbk + name + "，已复制到剪贴板"_gbk;
}

}  // namespace

void set_download_client(const std::optional<ClientSettings>& client) {
  latest_choice.store(new Choice{client, latest_choice.load()});
}

bool hand_over_to_download_client(const Text& link) {
  const Choice* choice = latest_choice.load();
  if (choice == nullptr || !choice->client) return false;
  const ClientSettings& client = *choice->client;
  // The client receives the link in UTF-8, while the clipboard and the status keep it in GBK.
  ClientAnswer answer = send_to_download_client(client, gbk_to_utf8(link));
  if (answer.outcome != ClientOutcome::accepted) copy_to_clipboard(link);
  set_control_text(status_label(), status_for(answer.outcome, client.kind));
  return true;
}

std::optional<Text> download_client_name() {
  const Choice* choice = latest_choice.load();
  if (choice == nullptr || !choice->client) return std::nullopt;
  return Text(client_name(choice->client->kind));
}

bool send_to_chosen_download_client(const Text& link) {
  const Choice* choice = latest_choice.load();
  if (choice == nullptr || !choice->client) return false;
  return send_to_download_client(*choice->client, gbk_to_utf8(link)).outcome ==
         ClientOutcome::accepted;
}
