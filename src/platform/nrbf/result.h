#pragma once
// Outcome of reading or writing an MS-NRBF stream: the value, or where and why it failed.

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace campus::nrbf {

/// Why a stream could not be read or written, and the byte offset at which that was found.
struct Error {
  std::size_t offset = 0;
  std::string reason;

  /// "offset N: reason", for log lines.
  std::string message() const { return "offset " + std::to_string(offset) + ": " + reason; }
};

/// Either a value or the Error that prevented it.
template <class T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  /// The value; only valid when ok().
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }

  /// The error; only valid when !ok().
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

/// Success, or the Error of an operation that yields nothing.
class Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)) {}

  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  /// The error; only valid when !ok().
  const Error& error() const { return *error_; }

 private:
  std::optional<Error> error_;
};

}  // namespace campus::nrbf
