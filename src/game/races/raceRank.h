#pragma once
// Checkpoint ranking of a race: raceRank (on the node whose children are the checkpoint
// triggers) counts every racer's in-order checkpoint passes, shows the player's place every frame,
// decides win or loss once a racer passes the finish count and opens the result panel;
// raceTriggersRank (on each checkpoint trigger) reports the racers entering it; raceCode moves a
// visible checkpoint marker from checkpoint to checkpoint in front of the player.

#include <vector>

#include <glm/vec3.hpp>

#include "platform/engine/component.h"
#include "platform/engine/ui.h"

/// One racer of a race, as the ranking keeps it.
struct RacingActors {
  CAMPUS_RECORD(RacingActors)
  /// The racer's node: the node of the collider that enters the checkpoint triggers.
  campus::Ref<campus::NodeTransform> trans;
  /// Checkpoints passed in order since the start.
  int score = 0;
  /// Index of the checkpoint the racer must pass next.
  int nextCheckpointNumber = 0;
  /// Position in the local frame of the player's node, refreshed while at the leading score.
  glm::vec3 localSpacePos{0.f};
  /// 0 when the score reached the running maximum in the last ranking pass, 100 otherwise.
  int Position = 0;
};

/// The ranking of one race. Entry 0 of raceAc is the player.
class raceRank : public campus::Component {
  CAMPUS_TYPE(raceRank, campus::Component)

 public:
  /// Position of a racer at the leading score, and of one below it.
  static constexpr int atLeadingScore = 0;
  static constexpr int belowLeadingScore = 100;

  std::vector<RacingActors> raceAc;
  /// Checkpoint passes after which a racer has finished.
  int finshLineIndex = 1;
  /// Highest score seen so far; never decreases.
  int maxScore = 0;
  /// The player's place computed in the last frame.
  int rankUpdMain = 0;
  /// Outcome of the last finish decision.
  bool playerWin = false;
  campus::Ref<campus::TextLabel> rankT;
  campus::Ref<campus::TextLabel> LapText;
  campus::Ref<campus::SceneNode> resultsPanel;
  campus::Ref<campus::SceneNode> winG;
  campus::Ref<campus::SceneNode> loseG;

  /// The ranking pass: the place is stored in rankUpdMain and shown in rankT.
  void Frame() override;

  /// A racer's node entered checkpoint `checkNumber`.
  void checkActor(campus::NodeTransform* trans, int checkNumber);
  /// The player's place, 1-based (also updates every racer's Position and localSpacePos).
  int getCurrentPlayerRank();
  /// A racer passed a checkpoint beyond the finish count: decide win or loss and show it.
  void checkFinish(campus::NodeTransform* rTransform, bool player);
  /// A racer passed a checkpoint beyond twice the finish count.
  void checkFinish2(campus::NodeTransform* rTransform, bool player);
  /// Shows the result panel with the win or the loss content.
  void ResultUI();
  /// The result panel's continue button: the mission flow after a win, a restart after a loss.
  void continueButton();

  /// Number of racers.
  int racers() const { return static_cast<int>(raceAc.size()); }
};

/// On each checkpoint trigger (a child of the raceRank node; the order of the children is the
/// order in which the checkpoints must be passed): reports every collider entering it.
class raceTriggersRank : public campus::Component {
  CAMPUS_TYPE(raceTriggersRank, campus::Component)

 public:
  campus::Ref<raceRank> mainR;
  /// This trigger's index among its parent's children.
  int childNumber = 0;

  void Started() override;
  void TriggerEntered(campus::Collider& other) override;
};

/// Moves a visible checkpoint marker (a cylinder) to the checkpoint the player heads for.
class raceCode : public campus::Component {
  CAMPUS_TYPE(raceCode, campus::Component)

 public:
  /// Its children are the marker positions.
  campus::Ref<campus::NodeTransform> parentCheckPoints;
  /// The marker.
  campus::Ref<campus::NodeTransform> CylinderCheck;
  /// Current marker position.
  int index = 0;

  void Started() override;
  /// Moves the marker to marker position `index`.
  void setCheckPoint();
  /// Advances the marker to the next position (wrapping to the first).
  void nextCheckPoint();
};
