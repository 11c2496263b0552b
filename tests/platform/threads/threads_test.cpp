#include "platform/threads/threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace {

struct Finished {
  std::thread::id thread;
  std::string carried;
};

// Where a thread can be started, what becomes of the routine without one changes nothing.
class StartDetachedThread : public testing::TestWithParam<WithoutThread> {};

TEST_P(StartDetachedThread, RunsTheRoutineWithWhatItHoldsOnAnotherThreadWithoutWaitingForIt) {
  auto release = std::make_shared<std::promise<void>>();
  auto finished = std::make_shared<std::promise<Finished>>();
  std::future<Finished> finished_on = finished->get_future();
  // The routine cannot end before it is released, so the call must come back first.
  start_detached_thread(
      [release, finished, carried = std::string("the row's link")] {
        release->get_future().wait();
        finished->set_value({std::this_thread::get_id(), carried});
      },
      GetParam());
  EXPECT_EQ(finished_on.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
  release->set_value();
  ASSERT_EQ(finished_on.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  const Finished result = finished_on.get();
  EXPECT_NE(result.thread, std::this_thread::get_id());
  EXPECT_EQ(result.carried, "the row's link");
}

INSTANTIATE_TEST_SUITE_P(EitherWay, StartDetachedThread,
                         testing::Values(WithoutThread::drop_routine, WithoutThread::run_here),
                         [](const testing::TestParamInfo<WithoutThread>& info) {
                           return info.param == WithoutThread::run_here ? "RunHere" : "DropRoutine";
                         });

}  // namespace
