// The behaviour every KeyValueStore backend shares, run against each of them.

#include "platform/store/key_value_store.h"

#include <functional>
#include <memory>

#include "platform/store/store_test_support.h"

namespace campus {
namespace {

using store_test::Entry;
using store_test::Value;

// Runs one set of behaviour checks against every store in kBackends, so the memory and file stores
// have to act alike. For each pairing of test and backend gtest builds a new fixture, whose SetUp
// opens a store in its own scratch folder; the tests then reach it only through store_. Each test
// therefore starts with an empty store and does not depend on the order of the others. A backend
// added to the table goes through all of these tests.
struct Backend {
  // Becomes the last part of the test name, so it must be unique and use only characters gtest
  // accepts there, such as letters and digits.
  const char* name;
  std::function<std::unique_ptr<KeyValueStore>(const std::filesystem::path& dir)> open;
};

const Backend kBackends[] = {
    {"Memory", [](const std::filesystem::path&) { return MakeMemoryStore(); }},
    {"File",
     [](const std::filesystem::path& dir) {
       StoreOpenResult opened = OpenFileStore(dir / "store.db");
       EXPECT_EQ(opened.error, "");
       // The explicit move is needed because store is a member of a local object, which a return
       // does not move by itself.
       return std::move(opened.store);
     }},
};

class KeyValueStoreTest : public ::testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    store_ = GetParam().open(dir_.path());
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can use store_ without
    // checking it.
    ASSERT_NE(store_, nullptr);
  }

  store_test::ScratchDir dir_;
  // Declared after dir_ and so destroyed first: the database is closed before its folder is
  // removed.
  std::unique_ptr<KeyValueStore> store_;
};

TEST_P(KeyValueStoreTest, EachValueReadsBackWithItsType) {
  const auto entries = store_test::EdgeEntries();
  for (const Entry& entry : entries) store_test::Put(*store_, entry);
  // Reading starts only after all the writes, so keys that wrongly share a row, such as one cut
  // short at its NUL byte, would show up.
  for (const Entry& entry : entries) store_test::ExpectHolds(*store_, entry);
  EXPECT_EQ(store_->Keys().size(), entries.size());
}

// Values are not converted between types: "numeric text" holds the string "42", yet GetInt gives
// 77, and CASH holds 1500, yet GetFloat gives 7.5.
TEST_P(KeyValueStoreTest, ReadingWithAnotherTypeGivesTheDefault) {
  for (const Entry& entry : store_test::EdgeEntries()) {
    SCOPED_TRACE("key \"" + entry.key + "\"");
    store_test::Put(*store_, entry);
    const StoreValueKind kind = store_test::KindOfValue(entry.value);
    if (kind != StoreValueKind::Int) {
      EXPECT_EQ(store_->GetInt(entry.key, 77), 77);
      EXPECT_EQ(store_->GetInt(entry.key), 0);
    }
    if (kind != StoreValueKind::Float) {
      EXPECT_EQ(store_->GetFloat(entry.key, 7.5f), 7.5f);
      EXPECT_EQ(store_->GetFloat(entry.key), 0.f);
    }
    if (kind != StoreValueKind::String) {
      EXPECT_EQ(store_->GetString(entry.key, "fallback"), "fallback");
      EXPECT_EQ(store_->GetString(entry.key), "");
    }
  }
}

TEST_P(KeyValueStoreTest, AbsentKeyReadsAsDefault) {
  store_->SetInt("CASH", 10);
  // Near misses of the stored key: other letter case, a trailing space, and the empty key, which
  // is legal but was not written here.
  for (const std::string key : {"OPENLEVELS", "cash", "CASH ", ""}) {
    SCOPED_TRACE("key \"" + key + "\"");
    EXPECT_FALSE(store_->HasKey(key));
    EXPECT_EQ(store_->KindOf(key), std::nullopt);
    EXPECT_EQ(store_->GetInt(key), 0);
    EXPECT_EQ(store_->GetInt(key, 5), 5);
    EXPECT_EQ(store_->GetFloat(key), 0.f);
    EXPECT_EQ(store_->GetFloat(key, 2.5f), 2.5f);
    EXPECT_EQ(store_->GetString(key), "");
    EXPECT_EQ(store_->GetString(key, "#FFFFFFFF"), "#FFFFFFFF");
  }
}

TEST_P(KeyValueStoreTest, WritingAnotherTypeReplacesTheValue) {
  // Every kind followed by every other kind under one key.
  const Value sequence[] = {1, 2.5f, std::string("text"), 3, std::string("again"), 4.5f, 5};
  // The six steps between these seven values cover the six ordered pairs of different kinds, from
  // int to float at the start to float to int at the end.
  for (const Value& value : sequence) {
    const Entry entry{"locSave1", value};
    store_test::Put(*store_, entry);
    store_test::ExpectHolds(*store_, entry);
    EXPECT_EQ(store_->Keys(), std::vector<std::string>{"locSave1"});
  }
}

TEST_P(KeyValueStoreTest, DeleteKeyRemovesOnlyThatKey) {
  for (const Entry& entry : store_test::EdgeEntries()) store_test::Put(*store_, entry);
  const std::vector<std::string> deleted = {"CASH", "it's \"quoted\"", "", "not a number"};
  for (const std::string& key : deleted) store_->DeleteKey(key);
  // Deleting an absent key must change nothing, which the count at the end confirms.
  store_->DeleteKey("never written");

  for (const Entry& entry : store_test::EdgeEntries()) {
    if (std::find(deleted.begin(), deleted.end(), entry.key) != deleted.end()) {
      EXPECT_FALSE(store_->HasKey(entry.key)) << entry.key;
      EXPECT_EQ(store_->GetInt(entry.key, 9), 9);
      EXPECT_EQ(store_->GetString(entry.key, "gone"), "gone");
    } else {
      store_test::ExpectHolds(*store_, entry);
    }
  }
  // Holds only while each deleted key is one of the edge entries: 23 entries less 4 leaves 19.
  EXPECT_EQ(store_->Keys().size(), store_test::EdgeEntries().size() - deleted.size());
}

TEST_P(KeyValueStoreTest, DeleteAllRemovesEveryKeyAndTheStoreGoesOn) {
  for (const Entry& entry : store_test::EdgeEntries()) store_test::Put(*store_, entry);
  store_->DeleteAll();
  EXPECT_TRUE(store_->Keys().empty());
  EXPECT_FALSE(store_->HasKey("initOnce"));
  EXPECT_FALSE(store_->HasKey("CASH"));
  EXPECT_EQ(store_->GetInt("CASH"), 0);

  store_->SetInt("initOnce", 100);
  EXPECT_EQ(store_->GetInt("initOnce"), 100);
  EXPECT_EQ(store_->Keys(), std::vector<std::string>{"initOnce"});
}

TEST_P(KeyValueStoreTest, KeysAreListedInByteOrder) {
  // Written in reverse of the expected order; byte order puts upper case before lower case and
  // multi-byte UTF-8 after ASCII, whatever the locale.
  const std::vector<std::string> expected = {
      "",      "A", "B", "CURRENTLEVEL", "CURRENTLEVEL1", "GUNS10",
      "GUNS2", "a", "b", "\xC3\xA4",     "\xE6\x97\xA5"};
  // GUNS10 comes before GUNS2 because '1' is less than '2'; digits are not compared as numbers.
  // Bytes must compare as unsigned, or 0xC3 and 0xE6 would sort before the letters.
  for (auto it = expected.rbegin(); it != expected.rend(); ++it) store_->SetInt(*it, 1);
  EXPECT_EQ(store_->Keys(), expected);
}

TEST_P(KeyValueStoreTest, OverwritingKeepsOneEntryWithTheLatestValue) {
  store_->SetInt("CASH", 100);
  store_->SetInt("CASH", 250);
  store_->SetString("sysString", "first");
  store_->SetString("sysString", "second");
  EXPECT_EQ(store_->GetInt("CASH"), 250);
  EXPECT_EQ(store_->GetString("sysString"), "second");
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(store_->Keys(), (std::vector<std::string>{"CASH", "sysString"}));
}

// Names each run after its backend, as in Backends/KeyValueStoreTest.AbsentKeyReadsAsDefault/File.
INSTANTIATE_TEST_SUITE_P(Backends, KeyValueStoreTest, ::testing::ValuesIn(kBackends),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace campus
