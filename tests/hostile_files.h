#pragma once
// Files a careful tester puts where the app expects its own: a folder, a FIFO, a device that
// never ends, a sparse file of many gigabytes (no disk space taken).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace pr::test {

enum class Hostile { Folder, Fifo, Device, Huge };

inline const char* Name(Hostile h) {
  switch (h) {
    case Hostile::Folder: return "folder";
    case Hostile::Fifo: return "fifo";
    case Hostile::Device: return "device";
    default: return "huge";
  }
}

// Puts the hostile file at `path` (a device becomes a symlink to /dev/zero); false when the
// file system refuses (the caller skips the case).
inline bool MakeHostile(Hostile h, const std::string& path, off_t hugeSize = off_t{64} << 30) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  switch (h) {
    case Hostile::Folder: return std::filesystem::create_directory(path, ec);
    case Hostile::Fifo: return ::mkfifo(path.c_str(), 0600) == 0;
    case Hostile::Device:
      std::filesystem::create_symlink("/dev/zero", path, ec);
      return !ec;
    default: {
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (fd < 0) return false;
      const bool ok = ::ftruncate(fd, hugeSize) == 0;
      ::close(fd);
      return ok;
    }
  }
}

constexpr Hostile kAllHostile[] = {Hostile::Folder, Hostile::Fifo, Hostile::Device, Hostile::Huge};

}  // namespace pr::test
