#include "app/program_start.h"
#include "app/window_program.h"
#include "platform/threads/program_end.h"

// The subcommands run here; everything else, the help and the refusals included, is the window
// program's, which reads the same command line the same way.
int main(int argc, char** argv) {
  if (!names_a_subcommand(argc, argv)) end_program(become_window_program(argv));
  // A subcommand always ends with a status: its own, or 2 for a refusal.
  end_program(read_command_line(argc, argv).status.value_or(2));
}
