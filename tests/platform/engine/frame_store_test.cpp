// The store writes of one frame reach the store file together, in one commit as the frame ends.
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/engine.h"
#include "platform/store/store_test_support.h"

using namespace campus;

namespace {

class FrameWriter : public Component {
  CAMPUS_TYPE(FrameWriter, Component)

 public:
  std::function<void()> onFrame;
  void Frame() override {
    if (onFrame) onFrame();
  }
};
CAMPUS_DEFINE_TYPE(FrameWriter) {}

int RawCount(sqlite3* db) {
  sqlite3_stmt* statement = nullptr;
  int count = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM entries", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    count = sqlite3_column_int(statement, 0);
  }
  sqlite3_finalize(statement);
  return count;
}

TEST(FrameStoreTest, AFramesWritesAreCommittedTogetherWhenItEnds) {
  store_test::ScratchDir dir;
  StoreOpenResult opened = OpenFileStore(dir / "store.db");
  ASSERT_EQ(opened.error, "");
  Engine e(std::move(opened.store));
  store_test::RawConnection other(dir / "store.db");

  int seenDuringFrame = -1;
  auto* writer = e.CreateNode("Writer")->AddComponent<FrameWriter>();
  writer->onFrame = [&] {
    for (int i = 0; i < 10; ++i) Store().SetInt("ITEMS" + std::to_string(i), i);
    EXPECT_EQ(Store().GetInt("ITEMS9"), 9);  // read back at once
    seenDuringFrame = RawCount(other.get());
  };
  e.Tick(1.f / 60);
  EXPECT_EQ(seenDuringFrame, 0);  // nothing reached the file while the frame ran
  EXPECT_EQ(RawCount(other.get()), 10);

  // Outside a frame a write is its own commit.
  writer->onFrame = nullptr;
  Store().SetInt("CASH", 5);
  EXPECT_EQ(RawCount(other.get()), 11);
}

}  // namespace
