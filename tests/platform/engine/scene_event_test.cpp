// Scene events wired into cycles: a raise of an event that is already being raised is refused
// with an error, and the program keeps running.
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/ui.h"

using namespace campus;

namespace {

SceneCall PressOf(ButtonWidget* button) { return SceneCall{Ref<Object>(button), "Press", {}}; }

TEST(SceneEventTest, ReentrantRaiseIsRefusedNamingTheCallThatRaisedIt) {
  struct Case {
    const char* name;
    int buttons;                                // buttons A, B, C on nodes of those names
    std::vector<std::pair<int, int>> wiring;    // button i's onClick presses button j
    int pressCountOfA;                          // A's presses, the refused one included
    const char* error;
  } cases[] = {
      {"presses itself", 1, {{0, 0}}, 2,
       "SceneEvent: /A:ButtonWidget.Press raises an event that is already being raised; refused"},
      {"two press each other", 2, {{0, 1}, {1, 0}}, 2,
       "SceneEvent: /A:ButtonWidget.Press raises an event that is already being raised; refused"},
      {"a cycle of three, entered at A", 3, {{0, 1}, {1, 2}, {2, 0}}, 2,
       "SceneEvent: /A:ButtonWidget.Press raises an event that is already being raised; refused"},
      {"a chain without a cycle", 3, {{0, 1}, {1, 2}}, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    std::vector<ButtonWidget*> buttons;
    for (int i = 0; i < c.buttons; ++i) {
      buttons.push_back(e.CreateNode(std::string(1, char('A' + i)))->AddComponent<ButtonWidget>());
    }
    for (auto [from, to] : c.wiring) buttons[from]->onClick.calls.push_back(PressOf(buttons[to]));
    const std::size_t logFrom = Log::Size();

    EXPECT_TRUE(buttons[0]->Press());
    EXPECT_EQ(buttons[0]->pressCount, c.pressCountOfA);
    for (std::size_t i = 1; i < buttons.size(); ++i) EXPECT_EQ(buttons[i]->pressCount, 1);
    int errors = 0;
    for (std::size_t i = logFrom; i < Log::Size(); ++i) {
      if (Log::Entries()[i].level == LogLevel::Error) ++errors;
    }
    if (c.error) {
      EXPECT_TRUE(Log::Contains(c.error, logFrom));
      EXPECT_EQ(errors, 1);
    } else {
      EXPECT_EQ(errors, 0);
    }

    // The refusal lasts only while the first raise runs: the next press goes round again.
    EXPECT_TRUE(buttons[0]->Press());
    EXPECT_EQ(buttons[0]->pressCount, 2 * c.pressCountOfA);
  }
}

TEST(SceneEventTest, ListenerThatRaisesItsOwnEventIsRefusedToo) {
  Engine e;
  SceneEvent event;
  int raised = 0;
  event.AddListener([&] {
    ++raised;
    event.Invoke();
  });
  const std::size_t logFrom = Log::Size();
  event.Invoke();
  EXPECT_EQ(raised, 1);
  EXPECT_TRUE(Log::Contains(
      "SceneEvent: a listener raises an event that is already being raised; refused", logFrom));
}

}  // namespace
