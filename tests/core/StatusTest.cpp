// A Status is one pointer; a failure's facts travel with every copy, and
// the step and file it is first said to have happened in stay.
#include <gtest/gtest.h>

#include <utility>

#include "tablefile/Status.h"

namespace tbl {
namespace {

TEST(StatusTest, ACopyHasTheFactsAndGoesItsOwnWay) {
  const Status cause = Status::System(StatusCode::kNoSpace, 28, "No space left on device");
  const Status failure = Status::Failure(StatusCode::kNeedsRecovery, "x")
                             .Because(cause)
                             .In(StatusStep::kWriteFile, "a.tbl");
  Status copy = failure;
  copy = copy.In(StatusStep::kOpenFile, "b.tbl");  // named already: stays
  for (const Status* s : {&failure, static_cast<const Status*>(&copy)}) {
    EXPECT_EQ(s->code(), StatusCode::kNeedsRecovery);
    EXPECT_EQ(s->detail(), "x");
    EXPECT_EQ(s->step(), StatusStep::kWriteFile);
    EXPECT_EQ(s->path(), "a.tbl");
    ASSERT_NE(s->cause(), nullptr);
    EXPECT_EQ(s->cause()->errorNumber(), 28);
  }
  EXPECT_NE(copy.cause(), failure.cause());  // its own copy of the cause

  Status moved = std::move(copy);
  EXPECT_EQ(moved.path(), "a.tbl");
  copy = failure;  // a moved-from Status may be given a new value
  EXPECT_EQ(copy.code(), StatusCode::kNeedsRecovery);
}

TEST(StatusTest, SuccessStaysSuccessAndSaysNothing) {
  const Status ok = Status::Ok().In(StatusStep::kReadFile, "a.tbl");
  const Status also = Status().Because(Status::Failure(StatusCode::kIoError));
  for (const Status* s : {&ok, &also}) {
    EXPECT_TRUE(s->ok());
    EXPECT_EQ(s->code(), StatusCode::kOk);
    EXPECT_EQ(s->step(), StatusStep::kNone);
    EXPECT_TRUE(s->path().empty());
    EXPECT_TRUE(s->detail().empty());
    EXPECT_EQ(s->cause(), nullptr);
  }
}

}  // namespace
}  // namespace tbl
