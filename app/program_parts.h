#pragma once
// `fenlowe` is a small program that becomes one of the tool's two parts, each a program of its
// own: the terminal's, which runs the subcommands "search" and "magnet" and never loads the
// window's libraries, and the window's, which loads them and opens the window. So neither pays
// for loading what only the other needs. In the build folder the parts stand beside `fenlowe`;
// installed they are libexec/fenlowe/fenlowe-terminal and libexec/fenlowe/fenlowe-window under
// the same prefix.

enum class ProgramPart { terminal, window };

// Whether the command line names a subcommand: "search" or "magnet" as its first argument. The
// terminal's part runs those; the window's part everything else.
bool names_a_subcommand(int argc, const char* const* argv);

// Replaces this process with `part`, with the same arguments (so the same name in argv[0]) and the
// same environment. Answers only when that part cannot be started: one line on standard error
// says why, and the answer is the status to end with: 1 for the window, as for a window that
// cannot open, and 2 for the terminal's part, as for any error of a subcommand.
int become_program_part(ProgramPart part, char** argv);
