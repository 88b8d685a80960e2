#pragma once
// Texts in the device's language. The scene lists the languages the app ships, each with its
// XML table and font; SetLanguage picks one (the device's at start), loads its table into
// Strings and raises OnChangeLanguage, to which MultiText labels subscribe.
//
// A table is XML: a root element of any name with a child <Translation>, whose children are
// <Text name="key">value</Text>; a value's nested markup is flattened to its text.
// Ukrainian shows the Russian table, both Chinese scripts the Chinese one; a language without
// a table shows English.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/singleton.h"
#include "platform/base/event.h"
#include "platform/device/locale.h"

namespace pr {

class Button;
class Text;

class Language : public Singleton<Language> {
 public:
  using Table = std::map<std::string, std::string>;
  using ChangeAction = std::function<void()>;

  struct LanguageUnit {
    std::string name;  // shown in its own language: "Deutsch"
    int language = lang::Unknown;
    std::string xml_file;    // under the asset root: "lang/de.xml"
    std::string font_asset;  // a font name for the labels; "" the default
    Ref<Button> button;      // disabled while its language is shown
  };

  // The change event: listeners run in subscription order after each table loaded.
  using ChangeEvent = Event<>;

  // A table file larger than this is unreadable (the largest shipped is a few kilobytes).
  static constexpr size_t kMaxTableBytes = size_t{4} << 20;

  std::vector<LanguageUnit> LanguageUnits;
  // Index into LanguageUnits of the language shown; -1 for none.
  int currentLanguageUnit = -1;
  // Optional label showing the current unit's name.
  Ref<Text> currentLanguage;
  // Raised after every table that loaded.
  static inline ChangeEvent OnChangeLanguage;
  // A language code that nothing sets; it stays empty.
  static inline std::string enabledLangCode;
  // The loaded table, key to text; a new map on every load.
  Table Strings;

  // Registers the service, then shows the device's language.
  void Awake() override;

  // Shows `newLanguage` (a lang:: number; lang::Unknown asks the device), falling back to
  // English when no unit has a table for it.
  void SetLanguage(int newLanguage);
  // The unit shown, or nullptr.
  const LanguageUnit* currentUnit() const;

  // The text for `name`; a miss is logged.
  std::optional<std::string> GetString(const std::string& name) const;
  void PrintAllWords() const;
  // Every distinct character of the table, upper-cased when `uppercase` is false.
  void PrintAllCharacters(bool uppercase) const;
  // Logs the distinct characters of a table as they are ("original"), upper-cased ("upper")
  // or lower-cased ("lower").
  static void PrintAllChars(int id, std::string xml_path, std::string type);
  // A table for a language id and path: always a new, empty one.
  static Table GetHashtable(int id, const std::string& xml_path);

  // Fills `out` (cleared first) from the table text; false when the text is no XML or has
  // no <Translation>.
  static bool ParseTable(std::string_view xml, Table& out);
  // The distinct code points of the values in map order, as UTF-8 (bytes that are no UTF-8
  // read as U+FFFD).
  static std::string DistinctCharacters(const Table& table);
  // Simple case mapping for Latin, Cyrillic and Greek letters; other characters unchanged.
  static std::string ToUpper(std::string_view utf8);
  static std::string ToLower(std::string_view utf8);
  // The language a request shows: Unknown → the device's, Ukrainian → Russian, either
  // Chinese script → Chinese.
  static int MapLanguage(int language);

 private:
  // Picks the last unit of `language` and sets every unit's button; -1 when none matches.
  int SelectUnit(int language);
};

}  // namespace pr
