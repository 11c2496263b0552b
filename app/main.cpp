#include "app/command_line.h"
#include "app/start_up.h"

int main(int argc, char** argv) {
  if (std::optional<int> status = apply_command_line(argc, argv)) return *status;
  return start_up();
}
