/*
 * Ends with the status from apply_command_line when it answers one; otherwise starts the window.
 */
#include "app/command_line.h"
#include "app/start_up.h"
#include "platform/threads/program_end.h"

int main(int argc, char** argv) {
  if (std::optional<int> status = apply_command_line(argc, argv)) end_program(*status);
  end_program(start_up());
}
