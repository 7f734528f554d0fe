#pragma once
// Compact JSON text for messages and documentation, with numbers that came from floats
// written the short way (0.1, not 0.10000000149011612).

#include <string>

#include "platform/engine/reflect.h"

namespace campus::app {

/// A number as a person writes it: the shortest text that reads back as the same float when
/// the value is one, else the shortest for the double.
std::string FormatNumber(double d);

/// The value as one line of JSON, numbers formatted with FormatNumber.
std::string FormatJson(const json& j);

}  // namespace campus::app
