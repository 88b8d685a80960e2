/*
 * Finds the app's data folder and moves whole files in and out of it. DataPath resolves the folder
 * on first use and keeps it in a mutex-guarded state, which SetDataPathOverride clears. The four
 * read functions share ReadWhole, which checks type and size before it takes memory.
 * WriteFileAtomic goes through a temporary file whose name carries the process id, and
 * RemoveStaleTempFiles parses that same form to find leftovers, so the two must change together.
 * Errors come back as text through an optional string; the helpers leave errno for their callers
 * to read at once.
 */
#include "platform/device/storage.h"

#include <SDL.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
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

// Both strings are read and written with the mutex held. An empty `cached` means the next
// DataPath() call has to resolve the folder again.
struct DataPathState {
  std::mutex mutex;
  std::string override;
  std::optional<std::string> cached;
};

// Built on the first call, so it is ready even when another static initialiser asks for the path.
DataPathState& PathState() {
  static DataPathState state;
  return state;
}

std::string ErrnoText(int err) { return std::generic_category().message(err); }

// Callers may pass null when they do not want the text.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// A lone "/" is kept, since stripping it would turn the root into an empty path: "/saves//"
// becomes "/saves" and "//" becomes "/".
void StripTrailingSlashes(std::string& dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
}

// An environment variable that is set but empty counts as not set. In the browser build the chain
// ends at "/data", so the SDL lookup after it never runs there.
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
    // SDL allocates this string, so it goes back through SDL_free once it has been copied.
    SDL_free(pref);
  } else {
    LogWarning(std::string("storage: no user data folder (") + SDL_GetError() +
               "), using ./playroom-data");
    dir = "./playroom-data";
  }
  StripTrailingSlashes(dir);
  // The error_code overload reports failure without throwing, and a folder that already exists is
  // no error.
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) LogError("storage: cannot create data folder " + dir + ": " + ec.message());
  return dir;
}

// Unique within the process (counter) and across processes (pid).
std::string TempPathFor(const std::string& path) {
  // Process 4321 saving "a" for the first time gets "a.tmp4321-0", then "a.tmp4321-1".
  // ParseTempName relies on this exact shape.
  static std::atomic<unsigned> counter{0};
  return path + ".tmp" + std::to_string(static_cast<long>(getpid())) + "-" +
         std::to_string(counter.fetch_add(1));
}

// One write may take only part of the data: if 4096 of 10000 bytes go through, the loop moves on
// by 4096 and tries the remaining 5904. An interrupted call is repeated. On false, errno still
// holds the reason; zero bytes succeed without a call.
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
  // A bare file name such as "save.dat" has no parent part and lives in the current folder.
  if (dir.empty()) dir = ".";
  int fd = ::open(dir.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  SyncFd(fd);
  ::close(fd);
#else
  (void)path;
#endif
}

std::string SizeText(uint64_t bytes) { return std::to_string(bytes) + " bytes"; }

template <typename Container>
std::optional<Container> ReadWhole(const std::string& path, size_t maxBytes, std::string* error) {
  // Not blocking: opening a FIFO for reading would wait for a writer. Regular files ignore it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // Saved first, because closing the file or building the message may change errno.
    int err = errno;
    SetError(error, "cannot read " + path + ": " + ErrnoText(err));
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
  const auto tooLarge = [&](uint64_t size) {
    ::close(fd);
    SetError(error, "cannot read " + path + ": " + SizeText(size) + ", more than the " +
                        SizeText(maxBytes) + " such a file may have");
    return std::nullopt;
  };
  // Checked before the reserve below, so a huge claimed size never turns into a huge allocation.
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes)
    return tooLarge(static_cast<uint64_t>(st.st_size));
  Container out;
  out.reserve(static_cast<size_t>(st.st_size));
  char buffer[16384];
  // Reads until end of file rather than for st_size bytes, so a file that shrinks or grows
  // meanwhile is still handled. With a limit of 100, a file that was 90 bytes at fstat and yields
  // 120 is refused before anything is appended.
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
    // The file may grow while it is read.
    if (out.size() + static_cast<size_t>(n) > maxBytes) return tooLarge(out.size() + n);
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  return out;
}

// "<name>.tmp<pid>-<n>": true with the pid when `name` has WriteFileAtomic's temporary form.
bool ParseTempName(const std::string& name, long& pid) {
  // The last ".tmp" counts, so a target that itself contains ".tmp" still parses. For
  // "a.tmp4321-0" the digits run from index 5 to 8, the dash is at 9, and pid becomes 4321.
  const size_t tmp = name.rfind(".tmp");
  if (tmp == std::string::npos || tmp == 0) return false;
  size_t i = tmp + 4;
  const size_t pidStart = i;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  // Nine digits at most keep std::stol in range even where long has 32 bits.
  if (i == pidStart || i - pidStart > 9 || i >= name.size() || name[i] != '-') return false;
  const size_t countStart = ++i;
  while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
  if (i == countStart || i != name.size()) return false;
  pid = std::stol(name.substr(pidStart, name.find('-', pidStart) - pidStart));
  return true;
}

bool WriterIsGone(long pid) {
#ifdef __EMSCRIPTEN__
  (void)pid;  // one page, one writer: whatever the folder held at start is left over
  return true;
#else
  // Zero and negative values address process groups in kill(), so they must not reach the call
  // below.
  if (pid <= 0) return true;
  if (pid == static_cast<long>(getpid())) return false;  // perhaps a save of this process
  // Signal 0 sends nothing and only tests for the process. Only ESRCH means it is gone; EPERM
  // means it exists but belongs to someone else.
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

}  // namespace

std::string DataPath() {
  DataPathState& s = PathState();
  std::lock_guard<std::mutex> lock(s.mutex);
  // Resolving under the lock makes simultaneous first callers share one result. The caller gets a
  // copy, so a later override cannot change it under them.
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
  // O_EXCL makes open fail with EEXIST when the name is taken, and only that error is worth
  // another name. Eight tries bound the loop, and errno still belongs to the last open when it
  // ends.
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
  // The data must be on disk before the rename; otherwise a power loss could keep the new name
  // with missing content.
  if (!SyncFd(fd)) return fail("cannot flush");
  int closed = ::close(fd);
  // The descriptor is given up even when close fails. Clearing it keeps fail() from closing a
  // number that another thread may already have been given.
  fd = -1;
  if (closed != 0) return fail("cannot close");
  // The temporary lies in the target's own folder, so the rename stays on one file system and
  // replaces the target in one step.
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

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, size_t maxBytes,
                                                  std::string* error) {
  return ReadWhole<std::vector<uint8_t>>(path, maxBytes, error);
}

std::optional<std::string> ReadFileText(const std::string& path, size_t maxBytes,
                                        std::string* error) {
  return ReadWhole<std::string>(path, maxBytes, error);
}

std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, std::string* error) {
  return ReadWhole<std::vector<uint8_t>>(path, kDefaultReadLimit, error);
}

std::optional<std::string> ReadFileText(const std::string& path, std::string* error) {
  return ReadWhole<std::string>(path, kDefaultReadLimit, error);
}

std::string CheckRegularFile(const std::string& path, size_t maxBytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return ErrnoText(errno);
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_size < 0 || static_cast<uint64_t>(st.st_size) > maxBytes)
    return SizeText(static_cast<uint64_t>(st.st_size)) + ", more than the " + SizeText(maxBytes) +
           " such a file may have";
  return {};
}

bool WriteFileChecked(const std::string& path, std::span<const uint8_t> bytes,
                      std::string* error) {
  // O_TRUNC drops the old content right here, so a later failure leaves a partial file behind,
  // unlike WriteFileAtomic.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    int err = errno;
    SetError(error, "cannot create " + path + ": " + ErrnoText(err));
    return false;
  }
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    int err = errno;
    ::close(fd);
    SetError(error, "cannot write " + path + ": " + ErrnoText(err));
    return false;
  }
  // Some file systems report a failed write only at close, so its result counts as part of the
  // save.
  if (::close(fd) != 0) {
    int err = errno;
    SetError(error, "cannot close " + path + ": " + ErrnoText(err));
    return false;
  }
#ifdef __EMSCRIPTEN__
  EM_ASM({ if (Module.playroomSyncData) Module.playroomSyncData(); });
#endif
  return true;
}

int RemoveStaleTempFiles(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // If the folder is missing or unreadable, ec is set, the loop does not run and the result is 0.
  fs::directory_iterator it(dir, ec), end;
  int removed = 0;
  const auto now = fs::file_time_type::clock::now();
  for (; !ec && it != end; it.increment(ec)) {
    long pid = 0;
    const std::string name = it->path().filename().string();
    if (!ParseTempName(name, pid)) continue;
    std::error_code statEc;
    // is_regular_file follows links, so the second test is needed to leave a link alone.
    if (!it->is_regular_file(statEc) || it->is_symlink(statEc)) continue;
    const auto written = it->last_write_time(statEc);
    // Age covers a pid that another process has since been given: a file 90 minutes old goes even
    // if that pid is running, while one 10 minutes old stays. An unreadable time counts as not
    // old.
    const bool old = !statEc && now - written > std::chrono::hours(1);
    if (!old && !WriterIsGone(pid)) continue;
    if (::unlink(it->path().c_str()) == 0) {
      ++removed;
      Log("storage: removed " + name + ", left over from a save that did not finish");
    }
  }
  return removed;
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

}  // namespace pr
