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

}  // namespace campus
