#pragma once
// The window lives in a program of its own, so that `fenlowe search` and `fenlowe magnet` start
// without loading the toolkit, its fonts and its window system. `fenlowe` without a subcommand
// becomes that program: in the build folder it stands beside `fenlowe`, installed it is
// libexec/fenlowe/fenlowe-window under the same prefix.

// Replaces this process with the window's program, with the same arguments (so the same name in
// argv[0]) and the same environment. Answers only when that program cannot be started: one line
// on standard error says why, and the answer is the status to end with, 1, as for a window that
// cannot open.
int become_window_program(char** argv);
