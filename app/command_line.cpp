#include "app/command_line.h"

#include <unistd.h>

#include "app/program_parts.h"
#include "app/program_start.h"
#include "platform/gui_toolkit/gui_application.h"
#include "search/hand_over.h"

std::optional<int> apply_command_line(int argc, const char* const* argv) {
  const ProgramStart start = read_command_line(argc, argv);
  // Started from the desktop's menu, nobody reads standard error: there the refusal shows in a
  // message window too. Whether standard error is a terminal is what tells the two apart: a
  // person who sent it elsewhere from a terminal chose where to read it. A subcommand runs in a
  // terminal or a script, where a window that waits to be closed has no place.
  if (!start.refusal.empty() && !names_a_subcommand(argc, argv) && isatty(STDERR_FILENO) == 0) {
    show_message_and_end("fenlowe", "fenlowe 未能启动，请改正设置后再试。\n\n" + start.refusal,
                         *start.status);
  }
  if (start.status) return start.status;
  set_download_client(start.download_client);
  return std::nullopt;
}
