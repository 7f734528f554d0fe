#pragma once
// Gameplay feedback: the shared markers of the open world (particlesManager), hit, hurt and alarm
// sounds on every damage (soundFxHits), objective texts shown when a node switches off
// (ObjectiveMessage) and the start-up progress printout (check1).

#include <string>
#include <vector>

#include "platform/engine/assets.h"
#include "platform/engine/audio.h"
#include "platform/engine/component.h"
#include "platform/engine/statics.h"
#include "platform/packages/minimap.h"

/// Owns the open world's shared markers: the particle column on the current mission marker,
/// the beacon on the current stage target and that target's minimap icon. The manager created
/// last is the scene's.
class particlesManager : public campus::Component {
  CAMPUS_TYPE(particlesManager, campus::Component)

 public:
  static inline campus::Static<campus::Ref<particlesManager>> instance{};

  campus::Ref<campus::SceneNode> missionParticles;
  campus::Ref<campus::SceneNode> tParticles;
  campus::Ref<campus::MapIcon> miniMarkerIcon1;

  void Created() override;

  /// Puts the particle column on the mission marker `trans`.
  void setB_MISSION_Particles(campus::SceneNode* trans);
  void disableB_MISSION_Particles();
  /// Puts the beacon on the stage target `trans`.
  void setTrParticles(campus::SceneNode* trans);
  void disableTrParticles();
  /// Shows the target's minimap icon at `trans`.
  void setMarker1(campus::SceneNode* trans);
  void hideMarker1();
};

/// Hit, hurt and alarm sounds of the scene (the component created last). Every damage of any
/// character plays a hit at once and a hurt 0.4 game seconds later; the first hit of the scene
/// also sounds the alarm for 4 seconds.
class soundFxHits : public campus::Component {
  CAMPUS_TYPE(soundFxHits, campus::Component)

 public:
  /// Game seconds between a damage's hit sound and its hurt sound.
  static constexpr double hurtDelay = 0.4;
  /// Game seconds the alarm sounds.
  static constexpr double alarmTime = 4.0;

  static inline campus::Static<campus::Ref<soundFxHits>> instance{};

  campus::Ref<campus::SoundEmitter> AS_HIT;
  campus::Ref<campus::SoundEmitter> AS_HURT;
  campus::Ref<campus::SoundEmitter> AS_ALARM_FX;
  std::vector<campus::Ref<campus::SoundClip>> clipsHit;
  std::vector<campus::Ref<campus::SoundClip>> clipsHurt;
  /// The alarm has sounded in this scene.
  bool onceAlarm = false;

  void Created() override;

  /// A hit sound from the scene's sound component, unless one is still playing.
  static void PlayHitS();
  /// A hurt sound from the scene's sound component, unless one is still playing.
  static void PlayHurtS();

  void PlayHit();
  void PlayHurt();
  /// Stops the alarm.
  void alarm2();

 private:
  void alarm();
};

/// Shows `objectiveMessage` in the dialogue box when this component is switched off.
class ObjectiveMessage : public campus::Component {
  CAMPUS_TYPE(ObjectiveMessage, campus::Component)

 public:
  std::string objectiveMessage;

  void Disabled() override;
};

/// Writes the stored level mode and the current levels of modes 1 to 3 to the log at start.
class check1 : public campus::Component {
  CAMPUS_TYPE(check1, campus::Component)

 public:
  void Started() override;
};
