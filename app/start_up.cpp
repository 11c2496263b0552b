/*
 * Registers release_shared_state to run at exit, creates the main window, runs the message loop,
 * then answers 0.
 */
#include "app/start_up.h"

#include "app/main_window.h"
#include "platform/gui_toolkit/gui_window.h"
#include "platform/threads/program_end.h"
#include "search/shared_state.h"

int start_up() {
  register_exit_routine(release_shared_state);
  create_main_window();
  run_message_loop();
  return 0;
}
