#pragma once
// Fixture of the dialogue tests: a dialogue controller with its box, labels, speaker names and
// per-mission conversation holders, built into the open-world scene of the mission fixture.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/missions/mission_fixture.h"
#include "game/story/dialogue_controller.h"
#include "game/core/links/dialogue.h"

namespace dialoguetest {

using Line = std::pair<campus::story::playerE, std::string>;
using Conversation = std::vector<Line>;
/// Conversations of mission m at index m - 1.
using Story = std::vector<std::vector<Conversation>>;

inline campus::story::levelData MissionStory(const std::vector<Conversation>& conversations) {
  campus::story::levelData level;
  level.story_chunks.emplace();
  for (const Conversation& c : conversations) {
    campus::story::storychunks chunk;
    chunk.dialouges.emplace();
    for (const auto& [who, text] : c) chunk.dialouges->push_back({who, campus::story::makeText(text)});
    level.story_chunks->push_back(std::move(chunk));
  }
  return level;
}

/// The dialogue controller's nodes.
struct Dialogue {
  dialouges_script* controller = nullptr;
  campus::SceneNode* box = nullptr;
  campus::TextLabel* line = nullptr;
  campus::TextLabel* speaker = nullptr;
  campus::TextLabel* message = nullptr;
  std::vector<dialoguesSimplePerMission*> holders;
};

/// Speaker names: entry v is the name of speaker value v.
inline std::vector<characterThings> SpeakerNames() {
  std::vector<characterThings> names;
  const char* list[] = {"-",     "Max",   "Nerd",  "Bully", "Bully2", "Girl",  "Prep",   "Preppy",
                        "Sporty", "Jock", "Boss",  "Guard", "Info",   "Senior", "Char"};
  int i = 0;
  for (const char* n : list) names.push_back({i++, n});
  return names;
}

/// Adds the dialogue controller (typeSpeed `typeSpeed`) and one holder per mission of `story`.
inline std::unique_ptr<campus::SceneNode> DialogueRoot(campus::Engine& e, const Story& story, Dialogue& d,
                                                       float typeSpeed = 5.f) {
  auto root = e.CreateDetached("Dialogue");
  d.box = missiontest::Child(root.get(), "Box", false);
  d.line = missiontest::Child(d.box, "Line")->AddComponent<campus::TextLabel>();
  d.speaker = missiontest::Child(d.box, "Name")->AddComponent<campus::TextLabel>();
  d.message = missiontest::Child(d.box, "Message")->AddComponent<campus::TextLabel>();
  campus::SceneNode* holders = missiontest::Child(root.get(), "Missions");
  for (std::size_t m = 0; m < story.size(); ++m) {
    auto* h = missiontest::Child(holders, "Mission" + std::to_string(m + 1))->AddComponent<dialoguesSimplePerMission>();
    h->ALL = MissionStory(story[m]);
    d.holders.push_back(h);
  }
  d.controller = root->AddComponent<dialouges_script>();
  d.controller->allDialougesActorObject = holders;
  d.controller->objectivePanel = d.box;
  d.controller->dialT1 = d.line;
  d.controller->MainNameOnDial = d.speaker;
  d.controller->messageText = d.message;
  d.controller->characterList = SpeakerNames();
  d.controller->typeSpeed = typeSpeed;
  return root;
}

/// The open world of the mission fixture with a dialogue controller added.
inline missiontest::World BuildWorldWithDialogue(campus::Engine& e, const Story& story, Dialogue& d,
                                                 missiontest::WorldOptions o = {}) {
  auto previous = o.extra;
  o.extra = [&, previous](campus::Engine& engine, std::vector<std::unique_ptr<campus::SceneNode>>& roots) {
    roots.push_back(DialogueRoot(engine, story, d));
    if (previous) previous(engine, roots);
  };
  return missiontest::BuildWorld(e, o);
}

/// Taps until the conversation is over (at most `maxTaps`), letting each line finish first.
inline void TapThrough(campus::Engine& e, dialouges_script* c, int maxTaps = 50) {
  for (int i = 0; i < maxTaps && conversationLink::dialouge_runnin.get(); ++i) {
    while (c->vImpTextFlowing) e.Tick(missiontest::kFrame);
    c->skipText();
  }
}

}  // namespace dialoguetest
