/*
 * Passes a store's failures to its handlers, with standard error as the fallback for messages.
 */
#include "platform/store/key_value_store.h"

#include <iostream>

namespace campus {

void KeyValueStore::ReportError(const std::string& message) const {
  if (errorHandler_) {
    errorHandler_(message);
  } else {
    std::cerr << "campus store: " << message << '\n';
  }
}

void KeyValueStore::ReportSaveOutcome(bool saved, const std::string& reason) {
  // Updated even when the state is unchanged, so a repeated failure refreshes the reason without
  // calling the handler.
  saveFailure_ = saved ? std::string() : reason;
  if (saved == saving_) return;
  saving_ = saved;
  if (saveStatusHandler_) saveStatusHandler_(saved ? std::nullopt : std::optional<std::string>(reason));
}

}  // namespace campus
