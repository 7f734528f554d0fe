#pragma once
// The holder of the whole story: every mission's conversations in one array, written to and read
// from the story data file, and handed out to the per-mission holders the dialogue box plays from.

#include "platform/engine/component.h"
#include "game/story/dialogue_records.h"
#include "game/story/story_records.h"

/// The whole story. Its record types are the story records (serialized as "allDialouges+…").
/// Its three operations are bound in the scene; nothing in the game calls them.
class allDialouges : public campus::Component {
  CAMPUS_TYPE(allDialouges, campus::Component)

 public:
  using ddata = campus::story::ddata;
  using storychunks = campus::story::storychunks;
  using levelData = campus::story::levelData;
  using playerE = campus::story::playerE;

  /// Entry m − 1 holds the conversations of mission m; null when absent.
  campus::story::StoryArray ALL;
  /// Index of the current conversation within the current mission.
  int iChunk = 0;
  levelData currentLev;
  storychunks currentChunk;
  /// Node whose child i carries the dialoguesSimplePerMission of mission i + 1.
  campus::Ref<campus::SceneNode> ANOTHER_OBJECT;

  void Created() override;

  /// Selection step: the current mission's conversations and its first conversation.
  void selectCurrentMission();
  /// Advances to the next conversation of the current mission; an empty chunk past the end.
  storychunks nextStoryChunk();
  /// Writes ALL to "<persistent data folder>/Data.dat".
  void SaveData();
  /// Replaces ALL with the file's content; a missing or unreadable file leaves ALL as it was.
  void LoadData();
  /// Copies each mission's entry into its per-mission holder under ANOTHER_OBJECT.
  void setDIALSTOANOTHERSCRIPT();
};
