/*
 * Turns the state of the game into lines of text by comparing one reading with an earlier one.
 * ReadProbe takes a small reading, and Observe compares it with the last one the Narrator kept, so
 * that a turn between two frames is told once and counted. Diff keeps nothing in the Narrator: it
 * gets two whole screens from the caller and lists how they differ. Missions and finished dialogue
 * lines come from Observe, the rest of the changes from Diff, so a caller that wants both has to
 * call both.
 */
#include "app/lib/narration.h"

#include <map>

#include "app/lib/game_readings.h"
#include "platform/engine/engine.h"
#include "platform/engine/ui.h"

namespace campus::app {

// The dialogue texts are copied only while the box is shown, so a hidden box that still holds an
// old line gives an empty one here.
FrameProbe ReadProbe(Engine& e, bool progress) {
  const GameReadings g = ReadGame(e, progress);
  FrameProbe p;
  p.dialogueOpen = Shown(g.dialogueBox);
  if (p.dialogueOpen) {
    if (g.speaker) p.speaker = g.speaker->text;
    if (g.line) p.line = g.line->text;
    p.typing = g.typing;
  }
  p.passShown = Shown(g.passPanel);
  p.failShown = Shown(g.failPanel);
  p.inMission = g.inMission;
  p.mission = g.mission;
  p.missionTitle = g.missionTitle;
  return p;
}

std::string Narrator::MissionName(const FrameProbe& p) {
  std::string name = p.mission ? "Mission " + std::to_string(*p.mission) : std::string("The mission");
  if (!p.missionTitle.empty()) name += " \"" + p.missionTitle + "\"";
  return name;
}

// Tests the same three rising edges that Observe narrates by name. Keep the two in step: a turn
// missed here would be told as "The mission" without its number and title, when the probe was read
// without progress.
bool Narrator::NeedsProgress(const FrameProbe& p) const {
  const FrameProbe before = seen_ ? last_ : FrameProbe{};
  return (p.inMission && !before.inMission) || (p.passShown && !before.passShown) || (p.failShown && !before.failShown);
}

void Narrator::Observe(const FrameProbe& p, std::vector<std::string>& out) {
  const FrameProbe before = seen_ ? last_ : FrameProbe{};
  if (p.dialogueOpen && !p.typing && !p.line.empty()) {
    const std::string key = p.speaker + "\n" + p.line;
    // While the box stays open a finished line is told once, although it is seen again on later
    // frames. The speaker is part of the key, so the same words from someone else are told.
    if (key != lastLine_) {
      out.push_back(FormatLine(p.speaker, p.line));
      lastLine_ = key;
    }
  }
  // A box that closes lets the same line be said again in a later conversation.
  if (!p.dialogueOpen) lastLine_.clear();
  if (p.inMission && !before.inMission) out.push_back(MissionName(p) + " begins.");
  if (p.passShown && !before.passShown) {
    out.push_back("*** " + MissionName(p) + " passed! ***");
    ++passed_;
    // The summary needs a name for each pass, so it falls back from the title to "mission 4" and
    // then to "a mission".
    passedNames_.push_back(!p.missionTitle.empty() ? p.missionTitle
                           : p.mission             ? "mission " + std::to_string(*p.mission)
                                                   : "a mission");
  }
  if (p.failShown && !before.failShown) {
    out.push_back("*** " + MissionName(p) + " failed. ***");
    ++failed_;
  }
  // Kept even when nothing was told, because the next call looks for changes against this probe.
  last_ = p;
  seen_ = true;
}

std::vector<std::string> Narrator::Diff(const Screen& before, const Screen& after) const {
  std::vector<std::string> out;

  // Panels, by where they are in the scene.
  for (const ScreenPanel& p : before.panels)
    if (!after.FindPanel(p.path)) out.push_back("closed " + p.title);
  // A panel is the same one when its path is the same; changed content under an old path is told
  // again in full, without the word "opened".
  for (const ScreenPanel& p : after.panels) {
    const ScreenPanel* was = before.FindPanel(p.path);
    if (!was)
      out.push_back("opened " + FormatPanel(p));
    else if (!(*was == p))
      out.push_back(FormatPanel(p));
  }
  if (before.dialogue.open && !after.dialogue.open) out.push_back("(the conversation ends)");
  if (!after.dialogue.message.empty() && after.dialogue.message != before.dialogue.message)
    out.push_back("Dialogue: " + after.dialogue.message);

  // Scripted missions.
  if (!after.fingerOn.empty() && after.fingerOn != before.fingerOn)
    out.push_back("the finger points at [" + after.fingerOn + "]");
  if (after.fingerOn.empty() && !before.fingerOn.empty()) out.push_back("the finger is gone");
  if (!after.lockOnOnly.empty() && before.lockOnOnly.empty()) out.push_back("the lock-on takes training targets only");
  if (after.lockOnOnly.empty() && !before.lockOnOnly.empty()) out.push_back("the lock-on takes every target again");
  if (after.escorted && !before.escorted)
    out.push_back("escorting " + after.escorted->name + " (" + std::to_string(after.escorted->health) + "/" +
                  std::to_string(after.escorted->maxHealth) + ")");
  if (after.escorted && before.escorted && after.escorted->health != before.escorted->health)
    out.push_back(after.escorted->name + " " + std::to_string(before.escorted->health) + " -> " +
                  std::to_string(after.escorted->health));
  if (!after.escorted && before.escorted) out.push_back("the escort is over");

  // Progress.
  if (after.cash && after.cash.value_or(0) != before.cash.value_or(0)) {
    // Cash that could not be read before counts as 0, so a first reading of 50 is told as "+50
    // (now 50)". A fall from 100 to 70 gives -30, whose minus sign comes from to_string.
    const int delta = *after.cash - before.cash.value_or(0);
    out.push_back("cash " + std::string(delta >= 0 ? "+" : "") + std::to_string(delta) + " (now " +
                  std::to_string(*after.cash) + ")");
  }
  if (after.mission && before.mission && after.mission != before.mission)
    out.push_back("Next mission: " + std::to_string(*after.mission) +
                  (after.missionTitle.empty() ? "" : " \"" + after.missionTitle + "\"") + ".");
  if (!after.timer.empty() && before.timer.empty()) out.push_back("countdown: " + after.timer + " s left");
  if (after.timer.empty() && !before.timer.empty()) out.push_back("countdown gone");

  // The player.
  if (after.hasBody && before.hasBody) {
    // Going down or getting up replaces the health line, which would tell the same event twice.
    if (after.dead && !before.dead)
      out.push_back("You are down!");
    else if (!after.dead && before.dead)
      out.push_back("You are back on your feet.");
    else if (after.health != before.health)
      out.push_back("health " + std::to_string(before.health) + " -> " + std::to_string(after.health));
  }

  // The characters around.
  std::map<std::string, const PersonView*> was;
  // The map points into before.people, which stays unchanged while this method runs.
  for (const PersonView& p : before.people) was[p.path] = &p;
  std::string hits, down, coming;
  for (const PersonView& p : after.people) {
    auto it = was.find(p.path);
    // A newcomer has no earlier health to compare with, so it is mentioned only when it is
    // hostile.
    if (it == was.end()) {
      if (p.hostile) coming += (coming.empty() ? "" : ", ") + p.name;
      continue;
    }
    const PersonView& b = *it->second;
    if (p.health < b.health)
      hits += (hits.empty() ? "" : ", ") + p.name + " " + std::to_string(b.health) + " -> " +
              std::to_string(std::max(p.health, 0));
    if (p.dead && !b.dead) down += (down.empty() ? "" : ", ") + p.name;
    if (p.hostile && !b.hostile) coming += (coming.empty() ? "" : ", ") + p.name;
  }
  if (!hits.empty()) out.push_back("hit: " + hits);
  if (!down.empty()) out.push_back("down: " + down);
  if (!coming.empty()) out.push_back("coming at you: " + coming);

  // Texts in the world that came into view.
  for (const WorldText& w : after.worldTexts) {
    bool known = false;
    // Texts are compared whole, so one whose content changed counts as new; texts that went away
    // are not mentioned.
    for (const WorldText& o : before.worldTexts) known = known || o == w;
    if (!known) out.push_back(w.speaker.empty() ? "Sign: \"" + w.text + "\"" : w.speaker + " says: \"" + w.text + "\"");
  }

  const bool stoodStill = before.timeScale < 0.001f, standsStill = after.timeScale < 0.001f;
  if (standsStill && !stoodStill) out.push_back("(time stands still)");
  if (!standsStill && stoodStill) out.push_back("(time runs again)");
  // A cutscene plays slowed down; skipping speeds it up.
  const bool fastBefore = before.timeScale > 1.01f, fast = after.timeScale > 1.01f;
  if (fast && !fastBefore) out.push_back("(time runs fast)");
  // Standing still is kept apart from slow, so going from 0 to 1 says "runs again" and not also
  // "normal speed". Going from 0 to 0.3 says both "runs again" and "crawls", and 0.3 to 0 says
  // only "stands still".
  const bool slowBefore = !stoodStill && before.timeScale < 0.5f, slow = !standsStill && after.timeScale < 0.5f;
  if (slow && !slowBefore) out.push_back("(time crawls)");
  if (!slow && !fast && !standsStill && (slowBefore || fastBefore)) out.push_back("(time runs at normal speed)");
  return out;
}

}  // namespace campus::app
