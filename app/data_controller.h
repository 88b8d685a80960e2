#pragma once
// The persisted settings: the sound volume, kept in "/gameData.dat" in the app's data
// folder as one binary-serialized DataFile record.
#include <cstddef>
#include <string>

#include "app/singleton.h"

namespace pr {

class DataController : public Singleton<DataController> {
 public:
  // The record that goes to disk.
  struct DataFile {
    float audio_volume = 0.5f;
  };

  static constexpr float kDefaultVolume = 0.5f;
  // The serialized class name and the code library written beside it.
  static constexpr const char* kClassName = "DataController+DataFile";
  static constexpr const char* kLibraryName = "Playroom";
  // The record is a few hundred bytes: a larger file is unreadable (and replaced).
  static constexpr size_t kMaxFileBytes = 4096;

  float audio_volume = kDefaultVolume;

  // Loads the settings first, so they hold before the controller registers.
  void Awake() override;
  void OnApplicationQuit() override;

  // Reads the file into the fields; a missing or unreadable file is replaced by defaults.
  void Load();
  void Save();
  // Writes the defaults, then reads them back.
  void Clear();
  void QuitApp();

  static std::string FilePath();

 private:
  void Load(bool clearOnFailure);
  bool Write(const DataFile& data);
};

}  // namespace pr
