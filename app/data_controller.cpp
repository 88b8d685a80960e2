/*
 * Keeps the sound volume in memory and moves it to and from a settings file. Load(true) answers a
 * missing or unreadable file with Clear, which writes the defaults and calls Load(false); that
 * flag ends the cycle, as a second failure only sets the default in memory. Awake loads and
 * OnApplicationQuit saves, so a change made in between reaches the disk through Save, not by
 * itself.
 */
#include "app/data_controller.h"

#include <cmath>
#include <optional>

#include "platform/base/log.h"
#include "platform/device/settings_record.h"
#include "platform/device/storage.h"

namespace pr {

namespace {

// The record's value, or a message saying why the bytes are not a DataFile.
std::optional<float> ParseDataFile(const std::vector<uint8_t>& bytes, std::string& error) {
  static const nrbf::ImpliedTypes kTypes = {{"audio_volume", nrbf::PrimitiveType::Single}};
  const nrbf::ReadResult r = nrbf::ReadClassRecord(bytes, DataController::kClassName, kTypes);
  if (!r.ok) {
    error = r.error;
    return std::nullopt;
  }
  const nrbf::Member* m = r.Find("audio_volume");
  if (!m) {
    error = "Member 'audio_volume' was not found.";
    return std::nullopt;
  }
  const std::optional<double> v = m->Number();
  if (m->kind != nrbf::Member::Kind::Primitive || !v) {
    error = "Member 'audio_volume' is not a number.";
    return std::nullopt;
  }
  // A volume the mixer cannot use (NaN, infinite) counts as unreadable; others clamp.
  if (!std::isfinite(*v)) {
    error = "Member 'audio_volume' is not a finite number.";
    return std::nullopt;
  }
  // Clamps to 0..1: 1.7 becomes 1 and -0.2 becomes 0. NaN has to be turned away earlier, because
  // fmax(0, NaN) is 0 and would pass for a muted volume.
  return static_cast<float>(std::fmin(1.0, std::fmax(0.0, *v)));
}

}  // namespace

std::string DataController::FilePath() { return DataPath() + "/gameData.dat"; }

void DataController::Awake() {
  Load();
  Singleton<DataController>::Awake();
}

void DataController::OnApplicationQuit() { Save(); }

void DataController::Load() { Load(true); }

void DataController::Load(bool clearOnFailure) {
  const std::string path = FilePath();
  if (!FileExists(path)) {
    // A missing file is replaced without a log message, unlike an unreadable one.
    if (clearOnFailure) {
      Clear();
    } else {
      audio_volume = kDefaultVolume;
    }
    return;
  }
  std::string error;
  std::optional<float> volume;
  if (const auto bytes = ReadFileBytes(path, kMaxFileBytes, &error))
    volume = ParseDataFile(*bytes, error);
  // Empty when either the read or the parse failed; both were given the same error string to fill.
  if (volume) {
    audio_volume = *volume;
    return;
  }
  Log(error);
  // Reading back what Clear wrote must not loop when the disk refuses the write.
  if (clearOnFailure) {
    Clear();
  } else {
    audio_volume = kDefaultVolume;
  }
}

void DataController::Save() {
  Log("Save!!! ");
  // The value is written unclamped; the limits apply when it is read back.
  Write(DataFile{audio_volume});
}

// The field is set from what the disk holds, not directly from the defaults, so it agrees with the
// file after a successful write.
void DataController::Clear() {
  Write(DataFile{});
  Load(false);
}

void DataController::QuitApp() { engine().RequestQuit(); }

bool DataController::Write(const DataFile& data) {
  // The member name must match the one ParseDataFile looks up, or a saved volume would be refused
  // at the next load.
  const std::vector<uint8_t> bytes =
      nrbf::WriteClassRecord(kClassName, kLibraryName, {{"audio_volume", data.audio_volume}});
  std::string error;
  if (!WriteFileAtomic(FilePath(), bytes, &error)) {
    LogError("[MyLog] could not write the settings file: " + error);
    return false;
  }
  return true;
}

}  // namespace pr

// ---- scene data ----
#include "platform/data/register.h"

namespace pr {

PR_REGISTER_COMPONENT(DataController) {
  t.Field("audio_volume", &DataController::audio_volume);
  t.Op("Save", &DataController::Save);
  t.Op("Clear", &DataController::Clear);
  t.Op("QuitApp", &DataController::QuitApp);
}

}  // namespace pr
