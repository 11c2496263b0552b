#pragma once
// How the program ends.
//
// Detached workers may still be running once the window has closed, and a worker can reach
// almost anything: the program's statics and text literals, the search site's address, libcurl's
// and the TLS library's global state, ICU, Qt. Tearing any of it down under a running worker
// reads freed memory or deadlocks. So the program tears nothing down: once its exit routines have
// run, it flushes its output and leaves, and the system reclaims memory, sockets and threads. This
// holds for every static and every library at once; nothing needs to remember to outlive the
// workers, and nothing waits for a worker stuck in a slow transfer.

#include <utility>

using ExitRoutine = void (*)();

// Runs `routine` once when the program ends, through end_program or through exit(); registering
// the same routine again changes nothing. Later registrations run first.
void register_exit_routine(ExitRoutine routine);

// Ends the program with `status`: runs the exit routines that have not run yet, flushes standard
// output and standard error, and ends the process without destroying statics and without the
// libraries' exit handlers. A build with LeakSanitizer checks for leaks first, as an ordinary exit
// would. Every program of the project, the tests included, ends here.
[[noreturn]] void end_program(int status);

// A value made on first use that is never destroyed, for a static that a worker or an exit
// routine may still reach while the program ends (an ordinary exit() would destroy a plain
// static): `static Registry& registry = never_destroyed<Registry>();`.
template <typename T, typename... Arguments>
T& never_destroyed(Arguments&&... arguments) {
  return *new T(std::forward<Arguments>(arguments)...);
}
