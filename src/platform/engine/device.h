#pragma once
// Device and application services: clock, random numbers, opening addresses, quitting, identity.

#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace campus {

/// Platforms the game distinguishes; the headless engine reports LinuxPlayer unless told otherwise.
enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer, WindowsPlayer, OSXPlayer, Editor };

/// A local date and time as the device's clock shows it.
struct LocalDateTime {
  int year, month, day, hour, minute, second;
};

/// The device the game runs on. Tests and scenarios set the clock and the random seed.
class Device {
 public:
  // Clock. Unless set, the clock is the system clock; once set it stands still until advanced.
  std::int64_t NowUnixSeconds() const;
  void SetNowUnixSeconds(std::int64_t t) { fixedNow_ = t; clockFixed_ = true; }
  void AdvanceClock(std::int64_t seconds) {
    if (clockFixed_) fixedNow_ += seconds;
    else offset_ += seconds;
  }
  void UseSystemClock() { clockFixed_ = false; offset_ = 0; }
  /// Minutes east of UTC of the device's time zone (0 unless set).
  int utcOffsetMinutes = 0;
  LocalDateTime LocalNow() const;
  LocalDateTime UtcNow() const;

  // Random numbers.
  void Seed(std::uint64_t seed) { rng_.seed(seed); }
  /// Uniform whole number in [min, maxExclusive); min when the range is empty.
  int RangeInt(int min, int maxExclusive);
  /// Uniform number in [min, max].
  float RangeFloat(float min, float max);
  /// Uniform number in [0, 1].
  float Value() { return RangeFloat(0.f, 1.f); }
  std::mt19937_64& Engine() { return rng_; }

  // Application.
  void OpenURL(const std::string& url) { openedUrls.push_back(url); }
  void Quit() { quitRequested = true; }
  /// A native alert box with the message, shown through the named platform plugin. Headless
  /// there is no system dialog: the alert is recorded.
  struct NativeAlert {
    std::string plugin;
    std::string message;
  };
  void ShowNativeAlert(const std::string& plugin, const std::string& message) {
    nativeAlerts.push_back({plugin, message});
  }
  std::vector<NativeAlert> nativeAlerts;
  std::vector<std::string> openedUrls;
  bool quitRequested = false;
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  std::string packageIdentifier = "com.example.campus";
  std::string version = "1.0.0";
  bool internetReachable = true;

 private:
  bool clockFixed_ = false;
  std::int64_t fixedNow_ = 0;
  std::int64_t offset_ = 0;
  std::mt19937_64 rng_{20261222};
};

}  // namespace campus
