/*
 * Appends each message to one process-wide list and, with echo on, also prints it to stderr under
 * its level's tag.
 */
#include "platform/engine/log.h"

#include <cstdio>

namespace campus {

void Log::Write(LogLevel level, const std::string& message) {
  entries_.push_back({level, message});
  if (echo_) {
    const char* tag = level == LogLevel::Info ? "info" : level == LogLevel::Warning ? "warning" : "error";
    std::fprintf(stderr, "[%s] %s\n", tag, message.c_str());
  }
}

// A `from` at or past the end finds nothing.
bool Log::Contains(const std::string& message, std::size_t from) {
  for (std::size_t i = from; i < entries_.size(); ++i)
    if (entries_[i].message == message) return true;
  return false;
}

}  // namespace campus
