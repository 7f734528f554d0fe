// Batches of the file store: the writes of one batch reach the file whole or not at all, even when
// the process dies in the middle; a batch that cannot be committed is undone and reported, and
// the store says when saving works again.

#include <sys/wait.h>
#include <unistd.h>

#include "platform/store/key_value_store.h"
#include "platform/store/store_test_support.h"

namespace campus {
namespace {

class StoreBatchTest : public ::testing::Test {
 protected:
  std::unique_ptr<KeyValueStore> Open() {
    StoreOpenResult opened = OpenFileStore(file_);
    EXPECT_EQ(opened.error, "");
    return std::move(opened.store);
  }

  // Runs `writes` in a child process that dies without closing anything, right after them.
  void InChildThatDies(const std::function<void(KeyValueStore&)>& writes) {
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      StoreOpenResult opened = OpenFileStore(file_);
      if (!opened.error.empty()) _exit(2);
      writes(*opened.store);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
  }

  store_test::ScratchDir dir_;
  std::filesystem::path file_ = dir_ / "store.db";
};

// A mission's pass: the mission opened, the reward paid, the pass remembered.
void Pass(KeyValueStore& store) {
  store.SetInt("OPENLEVELS", 3);
  store.SetInt("CASH", store.GetInt("CASH") + 150);
  store.SetInt("PASSEDLEVEL", 2);
  store.DeleteKey("locSave1");
}

TEST_F(StoreBatchTest, AProcessKilledBeforeTheBatchEndsLeavesNoneOfItsWrites) {
  {
    auto store = Open();
    store->SetInt("OPENLEVELS", 2);
    store->SetInt("CASH", 100);
    store->SetFloat("locSave1", 4.f);
  }
  InChildThatDies([](KeyValueStore& store) {
    store.BeginBatch();
    Pass(store);
    EXPECT_EQ(store.GetInt("CASH"), 250);  // read back at once inside the batch
  });
  {
    auto store = Open();
    EXPECT_EQ(store->GetInt("OPENLEVELS"), 2);
    EXPECT_EQ(store->GetInt("CASH"), 100);
    EXPECT_FALSE(store->HasKey("PASSEDLEVEL"));
    EXPECT_EQ(store->GetFloat("locSave1"), 4.f);
  }

  // Nested batches join the outer one: only its end commits.
  InChildThatDies([](KeyValueStore& store) {
    StoreBatch outer(store);
    { StoreBatch inner(store); Pass(store); }
    store.BeginBatch();
    store.EndBatch();
  });
  // ...which the child did reach here: the outer scope ended before _exit.
  auto store = Open();
  EXPECT_EQ(store->GetInt("OPENLEVELS"), 3);
  EXPECT_EQ(store->GetInt("CASH"), 250);
  EXPECT_EQ(store->GetInt("PASSEDLEVEL"), 2);
  EXPECT_FALSE(store->HasKey("locSave1"));
}

TEST_F(StoreBatchTest, AnInnerBatchEndingCommitsNothing) {
  InChildThatDies([](KeyValueStore& store) {
    store.BeginBatch();
    { StoreBatch inner(store); Pass(store); }
  });
  auto store = Open();
  EXPECT_TRUE(store->Keys().empty());
}

TEST_F(StoreBatchTest, ABatchThatCannotBeCommittedIsUndoneAndSavingReportsItsState) {
  auto store = Open();
  store->SetInt("OPENLEVELS", 2);
  store->SetInt("CASH", 100);
  store->SetFloat("locSave1", 4.f);
  std::vector<std::string> errors;
  std::vector<std::optional<std::string>> status;
  store->SetErrorHandler([&errors](const std::string& message) { errors.push_back(message); });
  store->SetSaveStatusHandler(
      [&status](const std::optional<std::string>& failure) { status.push_back(failure); });

  store_test::RawConnection other(file_);
  other.Run("BEGIN EXCLUSIVE");  // holds the write lock for longer than the store waits
  {
    StoreBatch batch(*store);
    Pass(*store);
  }
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot write \"CASH\", \"OPENLEVELS\", \"PASSEDLEVEL\", \"locSave1\""),
            std::string::npos)
      << errors[0];
  EXPECT_FALSE(store->saving());
  ASSERT_EQ(status.size(), 1u);
  EXPECT_EQ(status[0], std::optional<std::string>("database is locked"));
  // Undone in memory as well as in the file.
  EXPECT_EQ(store->GetInt("OPENLEVELS"), 2);
  EXPECT_EQ(store->GetInt("CASH"), 100);
  EXPECT_FALSE(store->HasKey("PASSEDLEVEL"));
  EXPECT_EQ(store->GetFloat("locSave1"), 4.f);

  // A second failure says nothing new about saving; the first success says it works again.
  store->SetInt("CASH", 1);
  EXPECT_EQ(status.size(), 1u);
  other.Run("ROLLBACK");
  store->SetInt("CASH", 120);
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[1], std::nullopt);
  EXPECT_TRUE(store->saving());
  EXPECT_EQ(Open()->GetInt("CASH"), 120);
}

TEST_F(StoreBatchTest, DeleteAllInABatchIsUndoneWithTheRest) {
  auto store = Open();
  store->SetInt("CASH", 100);
  store->SetString("HairSel", "2");
  store->SetErrorHandler([](const std::string&) {});
  store_test::RawConnection other(file_);
  other.Run("BEGIN EXCLUSIVE");
  {
    StoreBatch batch(*store);
    store->SetInt("CASH", 5);
    store->DeleteAll();
    store->SetInt("initOnce", 100);
    EXPECT_EQ(store->Keys(), std::vector<std::string>{"initOnce"});
  }
  other.Run("ROLLBACK");
  EXPECT_EQ(store->Keys(), (std::vector<std::string>{"CASH", "HairSel"}));
  EXPECT_EQ(store->GetInt("CASH"), 100);
  EXPECT_EQ(Open()->Keys(), (std::vector<std::string>{"CASH", "HairSel"}));
}

TEST_F(StoreBatchTest, RowsOfAnotherKindAreReportedOnceWithWhatTheyHold) {
  Open().reset();
  {
    store_test::RawConnection other(file_);
    other.Run(
        "INSERT INTO entries VALUES ('CASH', 0, 'ten'), ('OPENLEVELS', 7, 1), "
        "('locSave1', 1, 1e300), ('good', 0, 5)");
  }
  auto store = Open();
  std::vector<std::string> errors;
  store->SetErrorHandler([&errors](const std::string& message) { errors.push_back(message); });
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(store->GetInt("CASH", -1), -1);
    EXPECT_EQ(store->KindOf("OPENLEVELS"), std::nullopt);
    EXPECT_EQ(store->GetFloat("locSave1", -1.f), -1.f);
    EXPECT_EQ(store->GetInt("good"), 5);
  }
  const std::string at = "store file " + file_.string() + ": key ";
  EXPECT_EQ(errors, (std::vector<std::string>{
                        at + "\"CASH\" is marked as int but holds text; it reads as absent",
                        at + "\"OPENLEVELS\" has an unknown kind (7); it reads as absent",
                        at + "\"locSave1\" is a float too large for one (1.0e+300); it reads as absent",
                    }));
}

}  // namespace
}  // namespace campus
