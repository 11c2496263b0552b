#include "app/start_up.h"
#include "platform/program_end.h"

int main() {
  end_program(start_up());
}
