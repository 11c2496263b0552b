#include "app/program_parts.h"
#include "app/program_start.h"
#include "platform/threads/program_end.h"

int main(int argc, char** argv) {
  if (!names_a_subcommand(argc, argv)) {
    end_program(become_program_part(ProgramPart::window, argv));
  }
  // A subcommand always ends with a status: its own, or 2 for a refusal.
  end_program(read_command_line(argc, argv).status.value_or(2));
}
