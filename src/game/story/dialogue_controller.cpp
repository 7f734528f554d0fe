/*
 * Plays a mission's conversations in the dialogue box, one typed line at a time, and shows the
 * partner's answers in a bubble. initialize_for_next_level copies the conversation selected by the
 * mission's holder into chunks; startDialouges opens the box, and each initText shows the line at
 * indexTempD and moves the index on. When the lines run out, the box closes and the holder's next
 * conversation is loaded, ready for the next startDialouges. A tap arrives at skipText, which
 * either hurries the typing or asks for the next line.
 */
#include "game/story/dialogue_controller.h"

#include "game/core/conversation_partner.h"
#include "game/core/gameUIController.h"
#include "game/core/playerPrefz.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/world/animator.h"
#include "game/core/links/dialogue.h"
#include "game/core/links/seat.h"
#include "game/core/links/talk_sensor.h"
#include "game/core/links/tutorial.h"

using campus::Log;
using campus::Ref;
using campus::Routine;
using campus::SceneNode;
using campus::TextLabel;
namespace story = campus::story;

namespace {

// The controller answers the core's and the missions' calls while it is alive.
const bool linked = [] {
  // instance is read when the lambda runs, because no controller exists yet when this registration
  // happens.
  coreLink<dialogueLink>::Provide([]() -> dialogueLink* { return dialouges_script::instance->Get(); });
  coreLink<conversationLink>::Provide([]() -> conversationLink* { return dialouges_script::instance->Get(); });
  return true;
}();


// Bytes of the UTF-8 sequence starting with `lead` (1 for stray continuation bytes, so
// damaged text still types out byte by byte instead of stalling).
std::size_t utf8Length(unsigned char lead) {
  // Tested from the highest range down: 0xE2 gives 3, 0xC3 gives 2, and 0x41 gives 1. A byte above
  // 0xF7 fails here and gets 1 from the next test.
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

// --- dialoguesSimplePerMission ---------------------------------------------------------------

CAMPUS_DEFINE_TYPE(dialoguesSimplePerMission) {
  CAMPUS_FIELD(ALL);
  CAMPUS_FIELD(iChunk);
  CAMPUS_FIELD(currentLev);
  CAMPUS_FIELD(currentChunk);
  CAMPUS_OP(selectCurrentChunk);
  CAMPUS_OP(nextStoryChunk);
}

void dialoguesSimplePerMission::Created() { selectCurrentChunk(); }

// Copies ALL afresh, so a story handed to the holder after its creation is picked up. iChunk is
// kept, so selecting again stays at the conversation already reached; an index outside the list
// gives an empty chunk.
void dialoguesSimplePerMission::selectCurrentChunk() {
  currentLev = ALL;
  const auto& list = currentLev.story_chunks;
  if (list && iChunk >= 0 && iChunk < static_cast<int>(list->size())) {
    currentChunk = (*list)[static_cast<std::size_t>(iChunk)];
  } else {
    currentChunk = story::storychunks{};
  }
}

// The index moves before the check. With two conversations, the first call from 0 returns entry 1
// and the next returns an empty chunk; iChunk is then 2, so a later selectCurrentChunk also finds
// nothing.
story::storychunks dialoguesSimplePerMission::nextStoryChunk() {
  Log::Info("Story");
  ++iChunk;
  const auto& list = currentLev.story_chunks;
  if (list && iChunk >= 0 && iChunk < static_cast<int>(list->size())) {
    currentChunk = (*list)[static_cast<std::size_t>(iChunk)];
    return currentChunk;
  }
  return story::storychunks{};
}

// --- dialouges_script ------------------------------------------------------------------------

CAMPUS_DEFINE_RECORD(characterThings) {
  CAMPUS_FIELD(indexRender);
  CAMPUS_FIELD(name);
}

CAMPUS_DEFINE_RECORD(TalkAnswr) {
  CAMPUS_FIELD(Name);
  CAMPUS_FIELD(TalkAnswers);
}

CAMPUS_DEFINE_TYPE(dialouges_script) {
  CAMPUS_FIELD(chunks);
  CAMPUS_FIELD(indexTempD);
  CAMPUS_FIELD(currentMissionDScript);
  CAMPUS_FIELD(allDialougesActorObject);
  CAMPUS_FIELD(objectivePanel);
  CAMPUS_FIELD(messageText);
  CAMPUS_FIELD(dialT1);
  CAMPUS_FIELD(MainNameOnDial);
  CAMPUS_FIELD(characterList);
  CAMPUS_FIELD(typeSpeed);
  CAMPUS_FIELD(typeDelay);
  CAMPUS_FIELD(typeDelayPMain);
  CAMPUS_FIELD(vImpTextFlowing);
  CAMPUS_FIELD(AiTalk);
  CAMPUS_FIELD(Talk);
  CAMPUS_FIELD(Skip);
  CAMPUS_FIELD(TalkText);
  CAMPUS_FIELD(Sit);
  CAMPUS_FIELD(Player);
  CAMPUS_OP(initialize_for_next_level);
  CAMPUS_OP(startDialouges);
  CAMPUS_OP(showObjectiveMessage);
  CAMPUS_OP(initText);
  CAMPUS_OP(skipText);
  CAMPUS_OP(KaamNahiHoRaha);
  CAMPUS_OP(eg_eg);
  CAMPUS_OP(isSit_Stand);
  CAMPUS_OP(isTalking);
  CAMPUS_OP(TalkAnswers_);
}

void dialouges_script::Created() { instance = Ref<dialouges_script>(this); }

void dialouges_script::Started() { initialize_for_next_level(); }

void dialouges_script::initialize_for_next_level() {
  // Past the last mission with a story the previous mission's data stays.
  const int m = playerPrefz::getCurrentLevel(1);
  if (m > lastStoryMission) {
    Log::Info("game ended!");
    return;
  }
  // The current mission's holder selects its conversation. A mission without a holder
  // has no conversation, so a later startDialouges closes the box at once.
  dialoguesSimplePerMission* holder = nullptr;
  // Missions count from 1 and children from 0: mission 3 uses child 2. A mission above the child
  // count leaves the holder null.
  if (SceneNode* root = allDialougesActorObject.Get(); root && m >= 1 && m <= root->childCount()) {
    holder = root->GetChild(m - 1)->GetComponent<dialoguesSimplePerMission>();
  }
  currentMissionDScript = Ref<dialoguesSimplePerMission>(holder);
  if (holder) {
    holder->selectCurrentChunk();
    chunks = holder->currentChunk;
  } else {
    Log::Warning("dialouges_script: no dialoguesSimplePerMission for mission " + std::to_string(m) +
                 " under allDialougesActorObject");
    chunks = story::storychunks{};
  }
  // Seconds per character; a speed of 0 or less would stop the typing for good.
  if (typeSpeed > 0) {
    // A typeSpeed of 5 gives 1 / 50, or 0.02 seconds per character.
    typeDelay = 1.f / (typeSpeed * 10.f);
  } else {
    Log::Error("dialouges_script: typeSpeed must be above 0, got " + std::to_string(typeSpeed) +
               "; keeping " + std::to_string(typeDelay) + " s per character");
  }
  // Say that the story is ready.
  Log::Info("Story");
}

void dialouges_script::startDialouges() {
  // Raised before initText, which lowers it again within the same call when there is no
  // conversation; the other order would leave it raised with the box closed.
  dialouge_runnin = true;
  if (gameUIController* hud = gameUIController::instance->Get()) hud->hideControls();
  campus::SetActive(objectivePanel, true);
  initText();
}

void dialouges_script::showObjectiveMessage(const std::string& message) {
  campus::SetActive(objectivePanel, true);
  if (TextLabel* t = messageText.Get()) t->SetText(message);
}

void dialouges_script::showControls() {
  if (gameUIController* hud = gameUIController::instance->Get()) hud->showControls();
}

// Leaves dialouge_runnin alone; initText lowers it after each call to this method.
void dialouges_script::endConversation() {
  campus::SetActive(objectivePanel, false);
  showControls();
}

// Each call handles one step: with three lines, the first three calls show them and the fourth
// closes the box and loads the next conversation.
void dialouges_script::initText() {
  // No conversation at all: close at once, keeping the position.
  if (!chunks.dialouges) {
    endConversation();
    dialouge_runnin = false;
    return;
  }
  const std::vector<story::ddata>& lines = *chunks.dialouges;
  // eg_eg stores whatever index it is given, so a negative one is caught here before it is used on
  // the list.
  if (indexTempD < 0) {
    Log::Error("dialouges_script: line index " + std::to_string(indexTempD) + " is before the first line; starting at 0");
    indexTempD = 0;
  }
  // The next line: speaker's name, then the typed text.
  if (indexTempD < static_cast<int>(lines.size())) {
    campus::SetActive(objectivePanel, true);
    const story::ddata& line = lines[static_cast<std::size_t>(indexTempD)];
    const auto speaker = static_cast<long long>(line.player);
    // Stays empty for a speaker outside characterList, so the label shows a lone colon and the
    // line is still typed.
    std::string name;
    if (speaker >= 0 && speaker < static_cast<long long>(characterList.size())) {
      name = characterList[static_cast<std::size_t>(speaker)].name;
    } else {
      Log::Error("dialouges_script: characterList has no entry " + std::to_string(speaker) + " for the speaker of line " +
                 std::to_string(indexTempD));
    }
    if (TextLabel* label = MainNameOnDial.Get()) label->SetText(name + ":");
    // The typing runs on after this call returns, so it gets its own copy of the text and does not
    // depend on chunks staying unchanged.
    story::Text text = line.dialouge;
    ++indexTempD;
    StartRoutine(typeTextC(dialT1, std::move(text)));
    return;
  }
  // All lines shown: close and move on to the mission's next conversation.
  endConversation();
  // Back to the first line, or the next conversation would start at the old one's end.
  indexTempD = 0;
  if (dialoguesSimplePerMission* holder = currentMissionDScript.Get()) {
    // lines refers into chunks, so it must not be read after this assignment.
    chunks = holder->nextStoryChunk();
  } else {
    chunks = story::storychunks{};
  }
  dialouge_runnin = false;
}

// Both parameters are taken by value because the routine is suspended between characters and
// outlives its caller's variables. A null message clears the label and types nothing.
Routine dialouges_script::typeTextC(Ref<TextLabel> dial, story::Text msg) {
  vImpTextFlowing = true;
  // Each line starts at normal speed, undoing a tap that hurried the line before.
  typeDelayPMain = typeDelay;
  if (TextLabel* t = dial.Get()) t->SetText("");
  const std::string_view s = msg ? *msg : std::string_view();
  for (std::size_t i = 0; i < s.size();) {
    // Whole characters are added, so valid text is not shown with half a character. The limit
    // covers text cut off at its end: a lead byte asking for 3 bytes with 2 left takes 2.
    const std::size_t n = std::min(utf8Length(static_cast<unsigned char>(s[i])), s.size() - i);
    // Looked up again for each character, since the label may go away during a wait; the loop then
    // runs on without it.
    if (TextLabel* t = dial.Get()) t->text.append(s, i, n);
    i += n;
    // Read afresh before every wait, so a tap takes effect at the next character.
    co_await campus::wait(static_cast<double>(typeDelayPMain));
  }
  vImpTextFlowing = false;
  co_await campus::wait(0.0001);
}

// The first tap during typing speeds up the rest of the line without advancing or telling the
// tutorial. A tap after the typing has finished moves on and is reported to the tutorial.
void dialouges_script::skipText() {
  if (vImpTextFlowing) {
    typeDelayPMain = fastTypeDelay;
    return;
  }
  typeDelayPMain = typeDelay;
  initText();
  if (tutorialLink* tutorial = coreLink<tutorialLink>::Find()) tutorial->handOnTap();
}

// Advances directly, without the typing check and the tutorial call of skipText.
void dialouges_script::KaamNahiHoRaha() { initText(); }

// Chooses the line the next initText shows: 2 makes it the third. An index at or past the end
// makes that call close the conversation.
void dialouges_script::eg_eg(int i) { indexTempD = i; }

void dialouges_script::isSit_Stand() {
  if (seatLink* seat = coreLink<seatLink>::Find()) seat->Sit_StandCall();
}

void dialouges_script::isTalking() {
  if (talkSensorLink* sensor = coreLink<talkSensorLink>::Find()) sensor->TalkingCall();
}

// Questions count from 1: Que 2 takes the second answer of the chosen set. If that set has no such
// answer, the bubble still opens and keeps the text it had.
void dialouges_script::TalkAnswers_(int Que) {
  // The partner's bubble.
  SceneNode* bar = nullptr;
  if (talkSensorLink* sensor = coreLink<talkSensorLink>::Find()) bar = sensor->TalkBar();
  if (bar) bar->SetActive(true);
  // A random answer set; its answer to this question goes into the bubble.
  const int a = campus::engine().device.RangeInt(0, static_cast<int>(AiTalk.size()));
  // Covers an empty AiTalk, where the range is 0 to 0 and no index is valid.
  if (a >= 0 && a < static_cast<int>(AiTalk.size())) {
    const std::vector<std::string>& answers = AiTalk[static_cast<std::size_t>(a)].TalkAnswers;
    if (Que >= 1 && Que <= static_cast<int>(answers.size()) && bar && bar->childCount() > 0) {
      if (TextLabel* label = bar->GetChild(0)->GetComponent<TextLabel>()) label->SetText(answers[static_cast<std::size_t>(Que - 1)]);
    }
  }
  // The bubble shows for a while, then closes.
  StartRoutine(TalkAnim(Que));
}

// Holds the question number in the animator's "Talk" parameter for talkAnimTime seconds, then sets
// it to 0.
Routine dialouges_script::TalkAnim(int value) {
  Ref<campus::AnimatorHandle> animator;
  if (SceneNode* partner = conversationPartner::Get())
    animator = partner->GetComponentInParent<campus::AnimatorHandle>(true);
  if (campus::AnimatorHandle* a = animator.Get()) a->SetInteger("Talk", value);
  co_await campus::wait(static_cast<double>(talkAnimTime));
  // Resolved again after the wait, because the partner may have been removed meanwhile.
  if (campus::AnimatorHandle* a = animator.Get()) a->SetInteger("Talk", 0);
}

// --- dialouges_data --------------------------------------------------------------------------

CAMPUS_DEFINE_TYPE(dialouges_data) {
  CAMPUS_FIELD(tempData);
  CAMPUS_OP(mission);
}

// Mission 2 replaces tempData's conversations with two: the first has one default line, the second
// no line list. Other numbers leave tempData unchanged.
void dialouges_data::mission(int num) {
  Log::Info("XXXXXXXXXXXXXXXXXXXXXXXXX");
  if (num != 2) return;
  std::vector<story::storychunks> list(2);
  list[0].dialouges = std::vector<story::ddata>(1);
  tempData.story_chunks = std::move(list);
}
