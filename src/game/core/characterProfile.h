#pragma once
// characterProfile: the player's four stored profile statistics (strength, stamina, charm,
// respect). Each increase adds one to its store key; the counting and the panel sit elsewhere.

/// Class-level reads and increases of the profile statistics.
class characterProfile {
 public:
  static void increase_strength();
  static void increase_stamina();
  static void increase_charm();
  static void increase_respect();
  static int get_strength();
  static int get_stamina();
  static int get_charm();
  static int get_respect();

  /// One attack started: counts it in `iFlg`; at 20 x strength + 25 attacks since the last gain,
  /// strength rises by one and the count starts again.
  static void recAtk(int& iFlg);
  /// One sprint started: counts it in `iFlgS`; at 19 x stamina + 22, stamina rises by one.
  static void recSprint(int& iFlgS);
};
