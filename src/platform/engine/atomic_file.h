#pragma once
// Reading a whole file, and replacing a file so that a crash or a power cut at any moment leaves
// either the old file or the whole new one, never a torn mix.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace campus {

/// Reads the whole file, bytes as they are. False, leaving `out` as it was, when it cannot be
/// opened or read, or is a folder.
bool ReadWholeFile(const std::filesystem::path& path, std::string& out);

/// Why an atomic write failed.
struct FileWriteError {
  /// What failed and where, with the system's reason: "cannot create /g/Data.dat.tmp: No such
  /// file or directory", "cannot write ...", "cannot replace /g/Data.dat: ...", "cannot flush
  /// the folder /g: ...".
  std::string reason;
  /// Bytes of the new contents that had reached the temporary file when writing it failed; 0 when
  /// the failure was not in writing it.
  std::size_t written = 0;
};

/// Replaces `path` with `bytes`: writes PATH.tmp, flushes it to the disk, renames it over PATH and
/// flushes the folder so the rename itself survives a crash. Nothing on failure, apart from a
/// folder that could not be flushed (the new file is then in place but may not survive a crash),
/// changes `path`; the temporary file is removed again. Returns the failure, or nothing.
std::optional<FileWriteError> WriteFileAtomically(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes);

}  // namespace campus
