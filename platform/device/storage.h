#pragma once
// The app's persistent data folder and plain file access.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pr {

// The folder for everything the app keeps between runs, without a trailing slash
// (callers append "/name"). Resolved once and cached, first match wins:
//   1. the override from SetDataPathOverride (the game's --data-dir),
//   2. the environment variable PLAYROOM_DATA_DIR,
//   3. the user's data folder from SDL_GetPrefPath("Playroom", "Playroom"),
//   4. "./playroom-data".
// The folder is created when missing; a failure to create it is logged and the path is
// still returned, so later writes fail with their own errors.
std::string DataPath();

// An empty dir removes the override. Either way the cached path is dropped, so the next
// DataPath() resolves again (this also picks up a changed PLAYROOM_DATA_DIR).
void SetDataPathOverride(const std::string& dir);

// Replaces the file at path so that readers, a crash or a power loss see either the old
// content or the new, never a mix or an empty file: the bytes go to a fresh temporary file
// beside the target, are flushed to disk, and the temporary is renamed over the target.
// On failure the temporary is removed, the old file is untouched, false is returned and
// *error (when given) says what went wrong. The folder must exist.
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes,
                     std::string* error = nullptr);
bool WriteFileAtomic(const std::string& path, std::string_view text,
                     std::string* error = nullptr);

// The limit of the reads that do not name their own.
constexpr size_t kDefaultReadLimit = size_t{16} << 20;

// The whole file, or nullopt with *error set: missing, unreadable, not a regular file (a
// folder, a pipe, a device), or larger than maxBytes. Only regular files are opened for
// reading at all, so a FIFO or a device never blocks or streams for ever; the memory taken
// is bounded by maxBytes whatever size the file claims.
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path, size_t maxBytes,
                                                  std::string* error = nullptr);
std::optional<std::string> ReadFileText(const std::string& path, size_t maxBytes,
                                        std::string* error = nullptr);
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path,
                                                  std::string* error = nullptr);
std::optional<std::string> ReadFileText(const std::string& path, std::string* error = nullptr);

// True for an existing regular file (a directory is not a file).
bool FileExists(const std::string& path);

// Empty when `path` is a regular file of at most maxBytes, else why it is not readable as
// one ("is a directory", "is larger than ..."). Loaders that hand a path to a library check
// it with this first.
std::string CheckRegularFile(const std::string& path, size_t maxBytes);

// Writes the file in place (created or truncated), checking every write and the close, so a
// full disk is an error and never a short file reported as saved. For outputs the user
// names (screenshots); the app's own data goes through WriteFileAtomic.
bool WriteFileChecked(const std::string& path, std::span<const uint8_t> bytes,
                      std::string* error = nullptr);

// Removes what a save cut short left in `dir`: temporary files of WriteFileAtomic's naming
// ("<name>.tmp<pid>-<n>") whose writer is gone or that are older than an hour. Only regular
// files directly in `dir` of exactly that form are touched. Returns how many went.
int RemoveStaleTempFiles(const std::string& dir);

}  // namespace pr
