#include "platform/device/storage.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/base/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

// File access uses POSIX calls: every target (Linux, the browser's file system, phones)
// provides them, and they are the only portable way to reach fsync.

namespace pr {
namespace {

struct DataPathState {
  std::mutex mutex;
  std::string override;
  std::optional<std::string> cached;
};

DataPathState& PathState() {
  static DataPathState state;
  return state;
}

std::string ErrnoText(int err) { return std::generic_category().message(err); }

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

void StripTrailingSlashes(std::string& dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
}

std::string ResolveDataPath(const std::string& override) {
  std::string dir;
  if (!override.empty()) {
    dir = override;
  } else if (const char* env = std::getenv("PLAYROOM_DATA_DIR"); env && *env) {
    dir = env;
#ifdef __EMSCRIPTEN__
  } else if (true) {
    // The page mounts IndexedDB here before the game starts (web/pre.js).
    dir = "/data";
#endif
  } else if (char* pref = SDL_GetPrefPath("Playroom", "Playroom")) {
    dir = pref;
    SDL_free(pref);
  } else {
    LogWarning(std::string("storage: no user data folder (") + SDL_GetError() +
               "), using ./playroom-data");
    dir = "./playroom-data";
  }
  StripTrailingSlashes(dir);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) LogError("storage: cannot create data folder " + dir + ": " + ec.message());
  return dir;
}

// Unique within the process (counter) and across processes (pid).
std::string TempPathFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  return path + ".tmp" + std::to_string(static_cast<long>(getpid())) + "-" +
         std::to_string(counter.fetch_add(1));
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool SyncFd(int fd) {
#ifdef __EMSCRIPTEN__
  (void)fd;  // the browser's file system has nothing to flush
  return true;
#else
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return false;
  }
  return true;
#endif
}

// Makes the rename itself durable. Best effort: some file systems refuse fsync on a folder.
void SyncParentFolder(const std::string& path) {
#ifndef __EMSCRIPTEN__
  std::string dir = std::filesystem::path(path).parent_path().string();
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  SyncFd(fd);
  ::close(fd);
#else
  (void)path;
#endif
}

template <typename Container>
std::optional<Container> ReadWhole(const std::string& path, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int err = errno;
    SetError(error, "cannot open " + path + ": " + ErrnoText(err));
    return std::nullopt;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    SetError(error, "cannot read " + path + ": " + ErrnoText(err));
    return std::nullopt;
  }
  // Reading a folder fails late and a pipe could block forever: only plain files qualify.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    SetError(error, "cannot read " + path +
                        (S_ISDIR(st.st_mode) ? ": is a directory" : ": not a regular file"));
    return std::nullopt;
  }
  Container out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      SetError(error, "cannot read " + path + ": " + ErrnoText(err));
      return std::nullopt;
    }
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  return out;
}

}  // namespace

std::string DataPath() {
  DataPathState& s = PathState();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.cached) s.cached = ResolveDataPath(s.override);
  return *s.cached;
}

void SetDataPathOverride(const std::string& dir) {
  DataPathState& s = PathState();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.override = dir;
  s.cached.reset();
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes,
                     std::string* error) {
  if (path.empty()) {
    SetError(error, "cannot write a file with an empty name");
    return false;
  }
  // A leftover from a crashed run can hold the name (same pid after a reboot): take the next.
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    temp = TempPathFor(path);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    int err = errno;
    SetError(error, "cannot create " + temp + ": " + ErrnoText(err));
    return false;
  }
  // Called right after the failing call, before anything else can change errno.
  auto fail = [&](const char* what) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    SetError(error, std::string(what) + " " + temp + ": " + ErrnoText(err));
    return false;
  };
  if (!WriteAll(fd, bytes.data(), bytes.size())) return fail("cannot write");
  if (!SyncFd(fd)) return fail("cannot flush");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) return fail("cannot close");
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    SetError(error, "cannot replace " + path + ": " + ErrnoText(err));
    return false;
  }
  SyncParentFolder(path);
#ifdef __EMSCRIPTEN__
  // Carries the browser's in-memory files over to IndexedDB (the page coalesces calls).
  EM_ASM({ if (Module.playroomSyncData) Module.playroomSyncData(); });
#endif
  return true;
}

bool WriteFileAtomic(const std::string& path, std::string_view text, std::string* error) {
  return WriteFileAtomic(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
      error);
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, std::string* error) {
  return ReadWhole<std::vector<uint8_t>>(path, error);
}

std::optional<std::string> ReadFileText(const std::string& path, std::string* error) {
  return ReadWhole<std::string>(path, error);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace pr
