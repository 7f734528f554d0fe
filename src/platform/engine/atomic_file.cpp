/*
 * Reads files whole and replaces them through a temporary neighbour. Until the rename succeeds the
 * target is untouched, and a failed step removes the temporary once it has been created. The
 * reason reported comes from errno, so it is captured before any cleanup call can overwrite it.
 */
#include "platform/engine/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace campus {

bool ReadWholeFile(const std::filesystem::path& path, std::string& out) {
  // A folder opens as a stream that reads as empty: it is no file to read.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  // An empty file sets the fail bit on `ss`, not on `in`, so it still counts as read and gives an
  // empty string.
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

namespace {

std::string SystemError(const std::string& what, const std::filesystem::path& path) {
  return what + " " + path.string() + ": " + std::strerror(errno);
}

// Makes the folder's latest change (the rename) durable. A file system that cannot flush a folder
// (EINVAL) has nothing to flush, which is no failure.
std::optional<FileWriteError> FlushFolder(const std::filesystem::path& folder) {
  // A bare name such as "Data.dat" has an empty parent path, which open would reject; it stands
  // for the current folder.
  const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return FileWriteError{SystemError("cannot flush the folder", dir), 0};
  const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
  const int syncErrno = errno;
  ::close(fd);
  if (synced) return std::nullopt;
  errno = syncErrno;
  return FileWriteError{SystemError("cannot flush the folder", dir), 0};
}

}  // namespace

std::optional<FileWriteError> WriteFileAtomically(const std::filesystem::path& path,
                                                  std::span<const std::uint8_t> bytes) {
  std::filesystem::path temporary = path;
  // Appends to the file name, so the temporary shares the target's folder and the rename stays
  // within one file system.
  temporary += ".tmp";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return FileWriteError{SystemError("cannot create", temporary), 0};
  std::size_t done = 0;
  // A write may take only part: if 6 of 10 bytes go out, the next pass starts at offset 6 and asks
  // for 4. Empty contents skip the loop and give an empty file.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      FileWriteError error{SystemError("cannot write", temporary), done};
      ::close(fd);
      ::unlink(temporary.c_str());
      return error;
    }
    done += static_cast<std::size_t>(n);
  }
  const bool synced = ::fsync(fd) == 0;
  const int syncErrno = errno;
  // Closes even after a failed flush, so the descriptor is not leaked; the flush's error is then
  // the one reported.
  const bool closed = ::close(fd) == 0;
  if (!synced || !closed) {
    if (!synced) errno = syncErrno;
    FileWriteError error{SystemError("cannot write", temporary), done};
    ::unlink(temporary.c_str());
    return error;
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    FileWriteError error{SystemError("cannot replace", path), 0};
    ::unlink(temporary.c_str());
    return error;
  }
  return FlushFolder(path.parent_path());
}

}  // namespace campus
