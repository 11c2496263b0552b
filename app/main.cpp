/*
 * Replaces itself with the terminal's or window's part, by first argument.
 */
#include "app/program_parts.h"
#include "platform/threads/program_end.h"

int main(int argc, char** argv) {
  end_program(become_program_part(
      names_a_subcommand(argc, argv) ? ProgramPart::terminal : ProgramPart::window, argv));
}
