// The main of every test executable. Workers that a test started may still be running when the
// tests are done, so the executable ends as the program does: without tearing anything down
// under them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/threads/program_end.h"

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  end_program(RUN_ALL_TESTS());
}
