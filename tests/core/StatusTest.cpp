// A Status is one pointer; a failure's facts travel with every copy, and
// the step and file it is first said to have happened in stay.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "tablefile/Status.h"
#include "words/Reasons.h"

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

// A failure that others led to is said with each of them, in the order
// they happened.
TEST(StatusTest, DescribeSaysTheFailuresOnTheWay) {
  const Status full = Status::Failure(StatusCode::kNoSpace);
  const Status gone = Status::Failure(StatusCode::kNotFound);
  struct Case {
    const char* name;
    Status status;
    std::string said;
  };
  const std::string recover =
      "。表需要恢复：磁盘恢复正常后运行 “tbltool recover a.tbl” 或用编辑器打开此表";
  const Case cases[] = {
      {"rollback_alone",
       Status::Failure(StatusCode::kNeedsRecovery)
           .Because(full)
           .In(StatusStep::kWriteFile, "a.tbl"),
       "写入文件“a.tbl”失败：复原失败：磁盘已满" + recover},
      {"change_then_rollback",
       Status::Failure(StatusCode::kNeedsRecovery)
           .Because(gone)
           .Because(full)
           .In(StatusStep::kWriteFile, "a.tbl"),
       "写入文件“a.tbl”失败：文件不存在；复原也失败：磁盘已满" + recover},
      {"left_journal_not_rolled_back",
       Status::Failure(StatusCode::kLeftJournal).Because(full).In(StatusStep::kReadFile, "a.tbl"),
       "无法读取文件“a.tbl”：表有一次没有完成的写入，需要先恢复（磁盘已满）：运行 “tbltool recover "
       "a.tbl” 或用编辑器打开此表"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(c.status), c.said) << c.name;
  }
}

}  // namespace
}  // namespace tbl
