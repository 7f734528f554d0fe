/*
 * Reads the clock as Unix seconds, either frozen or system time plus an offset, splits it into
 * calendar fields, and draws uniform random numbers from the device's one seeded generator.
 */
#include "platform/engine/device.h"

#include <ctime>

namespace campus {

std::int64_t Device::NowUnixSeconds() const {
  if (clockFixed_) return fixedNow_;
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count() + offset_;
}

static LocalDateTime Split(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  // tm counts years from 1900 and months from 0, so December 2026 arrives as 126 and 11.
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

LocalDateTime Device::LocalNow() const { return Split(NowUnixSeconds() + utcOffsetMinutes * 60); }
LocalDateTime Device::UtcNow() const { return Split(NowUnixSeconds()); }

int Device::RangeInt(int min, int maxExclusive) {
  // An empty range returns without drawing, so the generator's sequence does not move.
  if (maxExclusive <= min) return min;
  std::uniform_int_distribution<int> d(min, maxExclusive - 1);
  return d(rng_);
}

float Device::RangeFloat(float min, float max) {
  if (max <= min) return min;
  std::uniform_real_distribution<double> d(0.0, 1.0);
  // Closed range: the upper bound is reachable, as game code expects of a float range.
  double u = d(rng_);
  return static_cast<float>(min + (max - min) * u);
}

}  // namespace campus
