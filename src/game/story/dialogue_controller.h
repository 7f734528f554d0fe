#pragma once
// The open world's dialogue: the controller that types each mission's conversations into the
// dialogue box (dialouges_script), the per-mission holders of those conversations
// (dialoguesSimplePerMission) and an authoring holder with no role at run time (dialouges_data).

#include <string>
#include <vector>

#include "game/core/links/dialogue.h"
#include "game/core/links/player_character.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/engine/ui.h"
#include "game/story/dialogue_records.h"

/// One mission's conversations, on child i of the mission-dialogue root for mission i + 1.
/// `iChunk` only ever grows, so a failed attempt resumes at the first unfinished conversation.
class dialoguesSimplePerMission : public campus::Component {
  CAMPUS_TYPE(dialoguesSimplePerMission, campus::Component)

 public:
  campus::story::levelData ALL;
  /// Index of the current conversation.
  int iChunk = 0;
  /// Working copy of ALL.
  campus::story::levelData currentLev;
  /// The conversation at iChunk; a chunk without lines once iChunk has run past the end.
  campus::story::storychunks currentChunk;

  void Created() override;

  /// Selection step: takes a fresh copy of ALL and selects the conversation at iChunk.
  void selectCurrentChunk();
  /// Moves to the next conversation and returns it (a chunk without lines past the end,
  /// leaving currentChunk as it was).
  campus::story::storychunks nextStoryChunk();
};

/// A speaker's display name, indexed by the speaker's numeric value.
struct characterThings {
  CAMPUS_RECORD(characterThings)
  int indexRender = 0;
  std::string name;
};

/// One set of small-talk answers; answer k replies to question k + 1.
struct TalkAnswr {
  CAMPUS_RECORD(TalkAnswr)
  std::string Name;
  std::vector<std::string> TalkAnswers;
};

/// The dialogue controller of a gameplay scene (the one created last): shows the current
/// mission's conversation one typed line at a time, and answers small talk.
class dialouges_script : public campus::Component,
                         public dialogueLink,
                         public conversationLink,
                         public playerCharacterUser {
  CAMPUS_TYPE(dialouges_script, campus::Component)

 public:
  /// Seconds per character after a tap during typing.
  static constexpr float fastTypeDelay = 0.003f;
  /// Game seconds the partner's "Talk" animation parameter stays set.
  static constexpr float talkAnimTime = 0.5f;
  /// Missions with conversations run 1 to this.
  static constexpr int lastStoryMission = 14;

  static inline campus::Static<campus::Ref<dialouges_script>> instance{};

  /// The conversation being shown, or to be shown next.
  campus::story::storychunks chunks;
  /// Next line of `chunks` to show.
  int indexTempD = 0;
  campus::Ref<dialoguesSimplePerMission> currentMissionDScript;
  /// Child i carries the conversations of mission i + 1.
  campus::Ref<campus::SceneNode> allDialougesActorObject;
  /// The dialogue box (also the objective message's panel).
  campus::Ref<campus::SceneNode> objectivePanel;
  campus::Ref<campus::TextLabel> messageText;
  /// The line being typed and the speaker's name.
  campus::Ref<campus::TextLabel> dialT1;
  campus::Ref<campus::TextLabel> MainNameOnDial;
  std::vector<characterThings> characterList;
  float typeSpeed = 0.01f;
  /// Seconds per character at normal speed: 1 / (typeSpeed × 10).
  float typeDelay = 0.01f;
  /// Seconds per character for the line being typed.
  float typeDelayPMain = 0.01f;
  bool vImpTextFlowing = false;
  std::vector<TalkAnswr> AiTalk;
  campus::Ref<campus::SceneNode> Talk;
  campus::Ref<campus::SceneNode> Skip;
  campus::Ref<campus::SceneNode> TalkText;
  campus::Ref<campus::SceneNode> Sit;
  /// The player character's node.
  campus::Ref<campus::SceneNode> Player;

  void Created() override;
  void Started() override;

  /// Start-up step: follow the current mission (run at start and after every mission).
  void initialize_for_next_level() override;
  campus::SceneNode* TalkButton() override { return Talk.Get(); }
  campus::SceneNode* SkipButton() override { return Skip.Get(); }
  campus::SceneNode* TalkLabel() override { return TalkText.Get(); }
  campus::SceneNode* PlayerNode() override { return Player.Get(); }
  campus::SceneNode* SitButton() override { return Sit.Get(); }
  /// Follows the character the customization made the player.
  void usePlayerCharacter(campus::SceneNode* character) override {
    Player = campus::Ref<campus::SceneNode>(character);
  }
  /// Plays `chunks` from line `indexTempD`.
  void startDialouges() override;
  /// Opens the dialogue box with an objective text in `messageText`.
  void showObjectiveMessage(const std::string& message) override;
  /// Shows the next line, or ends the conversation when none is left.
  void initText();
  /// A tap on the dialogue box: fast-forwards the typing line, or shows the next line.
  void skipText();
  void KaamNahiHoRaha();
  void eg_eg(int i);
  void isSit_Stand();
  void isTalking();
  /// Answers small-talk question `Que` (from 1) with a random answer set.
  void TalkAnswers_(int Que);

 private:
  campus::Routine typeTextC(campus::Ref<campus::TextLabel> dial, campus::story::Text msg);
  campus::Routine TalkAnim(int value);
  void endConversation();
  void showControls();
};

/// Authoring holder of one mission's conversations; nothing uses it at run time.
class dialouges_data : public campus::Component {
  CAMPUS_TYPE(dialouges_data, campus::Component)

 public:
  campus::story::levelData tempData;

  /// Authoring stub: for mission 2, two empty conversations, the first with one empty line.
  void mission(int num);
};
