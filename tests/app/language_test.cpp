/*
 * Checks how a language is chosen, how its table is parsed, how labels follow a change and how
 * locale names become language numbers. The main fixture writes small XML tables into a temporary
 * folder, then points the asset root and the device language at known values; both are
 * process-wide, so its destructor puts them back. A test builds units, lets Awake load the
 * device's language, calls SetLanguage and reads back the unit, strings, buttons and log. The
 * MultiText tests build on the same fixture, while the parsing, case and locale tests call static
 * or free functions with no engine.
 */
#include "app/language.h"

#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/multi_text.h"
#include "platform/core/engine.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/resources.h"
#include "platform/device/locale.h"
#include "platform/ui/controls.h"
#include "platform/ui/text.h"
#include "tests/log_capture.h"
#include "tests/hostile_files.h"
#include "tests/temp_dir.h"

namespace pr {
namespace {

// Both arguments go into the XML unescaped, so `hello` must hold no bare < or &, and `extra` has
// to be whole elements.
std::string TableText(const std::string& hello, const std::string& extra = "") {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Language><Translation>"
         "<Text name=\"hello\">" + hello + "</Text>" + extra + "</Translation></Language>";
}

// Tables under a fresh asset root and a Language with one unit per table; the device
// language is pinned.
class LanguageTest : public ::testing::Test {
 protected:
  // The old asset root is read in the initialiser list, before the body replaces it; read any
  // later, the destructor would restore the temporary folder.
  LanguageTest() : previousRoot_(Resources::AssetRoot()) {
    std::filesystem::create_directories(dir.path + "/lang");
    Write("lang/en.xml", TableText("Hello"));
    Write("lang/ru.xml", TableText("Привет"));
    Write("lang/zh.xml", TableText("你好"));
    // Text is never closed here, so this is malformed XML. The next table is well formed but has
    // Words where Translation belongs. The two reach the same "no Translation" result by different
    // ways.
    Write("lang/broken.xml", "<Language><Translation><Text name=\"hello\">Hi</Translation>");
    Write("lang/bare.xml", "<Language><Words><Text name=\"hello\">Hi</Text></Words></Language>");
    Resources::SetAssetRoot(dir.path);
    SetSystemLanguageOverride(lang::English);
  }
  ~LanguageTest() override {
    SetSystemLanguageOverride(std::nullopt);
    Resources::SetAssetRoot(previousRoot_);
  }

  // The folder must exist already, since ofstream creates none. The stream is a temporary that
  // closes at the end of the statement, so the table is complete on disk before a following line
  // loads it.
  void Write(const std::string& relative, const std::string& text) {
    std::ofstream(dir.path + "/" + relative, std::ios::binary) << text;
  }

  using Unit = Language::LanguageUnit;
  // `name` is used for the button's object first and moved into the unit only afterwards; the
  // other order would name the object from a moved-from string.
  Unit MakeUnit(std::string name, int language, std::string xml, std::string font = "") {
    auto* button = engine.CreateObject(name + " button")->AddComponent<Button>();
    return Unit{std::move(name), language, std::move(xml), std::move(font), button};
  }
  // The first three units load. German names a file that is never written, French names no file,
  // and the Dutch and Polish files exist but fail to parse. Tests rely on Ukrainian and Japanese
  // having no unit here.
  std::vector<Unit> StandardUnits() {
    return {MakeUnit("English", lang::English, "lang/en.xml", "Comfortaa-Regular"),
            MakeUnit("Русский", lang::Russian, "lang/ru.xml", "DejaVuSans"),
            MakeUnit("中文", lang::Chinese, "lang/zh.xml"),
            MakeUnit("Deutsch", lang::German, "lang/missing.xml"),
            MakeUnit("Français", lang::French, ""),
            MakeUnit("Broken", lang::Dutch, "lang/broken.xml"),
            MakeUnit("Bare", lang::Polish, "lang/bare.xml")};
  }
  // Awake runs as the scope closes: the device's language is shown at once.
  Language* MakeLanguage(std::vector<Unit> units) {
    SceneObject* o = engine.CreateObject("Language");
    // The scope has to open before AddComponent: the units and the label can only be assigned once
    // the component exists, and Awake must find both in place.
    Engine::ConstructionScope scope(engine);
    auto* l = o->AddComponent<Language>();
    l->LanguageUnits = std::move(units);
    l->currentLanguage = o->AddComponent<Text>();
    return l;
  }
  // The names of the units whose button is disabled.
  static std::vector<std::string> DisabledButtons(const Language& l) {
    // Names come out in unit order, which lets tests compare the whole list. Units without a
    // button are passed over.
    std::vector<std::string> names;
    for (const Unit& u : l.LanguageUnits)
      if (u.button && !u.button->interactable) names.push_back(u.name);
    return names;
  }
  // Gives an empty string while no unit is current, so a comparison with an expected name fails
  // cleanly instead of reading through null.
  static std::string Shown(const Language& l) {
    return l.currentUnit() ? l.currentUnit()->name : "";
  }

  // `dir` stands before `engine`, so the engine and its objects are destroyed first, while the
  // folder still exists.
  test::TempDataDir dir;
  Engine engine;

 private:
  std::string previousRoot_;
};

TEST_F(LanguageTest, RequestsMapToTheUnitWithATableAndFallBackToEnglish) {
  // `request` goes to SetLanguage and `device` is the pinned system language, which decides the
  // result when the request is lang::Unknown. `shown` is the expected unit name and `hello` the
  // string from its table.
  struct Case {
    int request;
    int device;
    const char* shown;
    const char* hello;
  };
  // Ukrainian has no unit and lands on the Russian one; both Chinese variants land on the plain
  // Chinese unit. The last two rows pin the device to Russian to show that a request which cannot
  // be met goes to English, not to the device's language.
  const Case cases[] = {
      {lang::Russian, lang::English, "Русский", "Привет"},
      {lang::Ukrainian, lang::English, "Русский", "Привет"},
      {lang::ChineseSimplified, lang::English, "中文", "你好"},
      {lang::ChineseTraditional, lang::English, "中文", "你好"},
      {lang::Unknown, lang::Ukrainian, "Русский", "Привет"},
      {lang::Unknown, lang::ChineseTraditional, "中文", "你好"},
      {lang::Unknown, lang::Unknown, "English", "Hello"},
      {lang::Japanese, lang::Russian, "English", "Hello"},  // no unit
      {lang::French, lang::Russian, "English", "Hello"},    // a unit without a table
  };
  // The fixture pinned the device to English, so that is what Awake has loaded before the first
  // row runs.
  Language* l = MakeLanguage(StandardUnits());
  EXPECT_EQ(Shown(*l), "English");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.request) + " on a device of " + std::to_string(c.device));
    SetSystemLanguageOverride(c.device);
    // Another table first: the request must replace it.
    l->SetLanguage(std::string(c.shown) == "Русский" ? lang::Chinese : lang::Russian);
    l->SetLanguage(c.request);
    EXPECT_EQ(Shown(*l), c.shown);
    EXPECT_EQ(l->GetString("hello"), c.hello);
    EXPECT_EQ(l->currentLanguage->text, c.shown);
    // Comparing the whole list also proves that the button of the language shown before has been
    // enabled again.
    EXPECT_EQ(DisabledButtons(*l), std::vector<std::string>{c.shown});
  }
}

// The Ukrainian device resolves to Russian, which two units carry here. The later one supplies the
// name and the strings, yet both buttons end up disabled, so the button state goes by language
// number and not by the current unit.
TEST_F(LanguageTest, AwakeShowsTheDeviceLanguageAndTheLastMatchingUnitWins) {
  SetSystemLanguageOverride(lang::Ukrainian);
  std::vector<Unit> units = StandardUnits();
  // Written before MakeLanguage, because Awake reads the table as soon as the component is set up.
  Write("lang/ru2.xml", TableText("Здравствуй"));
  units.push_back(MakeUnit("Русский 2", lang::Russian, "lang/ru2.xml"));
  Language* l = MakeLanguage(std::move(units));
  EXPECT_EQ(Language::Instance(), l);
  EXPECT_EQ(Shown(*l), "Русский 2");
  EXPECT_EQ(l->GetString("hello"), "Здравствуй");
  EXPECT_EQ(DisabledButtons(*l), (std::vector<std::string>{"Русский", "Русский 2"}));
}

TEST_F(LanguageTest, EveryLoadRaisesTheEventToListenersInOrder) {
  Language* l = MakeLanguage(StandardUnits());
  std::vector<std::string> calls;
  // Subscribing after MakeLanguage keeps Awake's own load out of `calls`. The listener records the
  // shown unit, which proves that the new unit is already current when the event is raised.
  auto first = Language::OnChangeLanguage.Subscribe([&] { calls.push_back("a:" + Shown(*l)); });
  {
    // The subscription lasts as long as its handle: leaving the block drops "b", so the second
    // Russian load reaches only the first listener.
    auto second = Language::OnChangeLanguage.Subscribe([&] { calls.push_back("b"); });
    l->SetLanguage(lang::Russian);
  }
  l->SetLanguage(lang::Russian);  // the same language loads again
  // Reset ends the subscription early, so the English load that follows adds nothing to the three
  // recorded calls.
  first.Reset();
  l->SetLanguage(lang::English);
  EXPECT_EQ(calls, (std::vector<std::string>{"a:Русский", "b", "a:Русский"}));
  // The event is static and outlives the test, while the listeners refer to locals; one left
  // behind would be called by a later test with dangling references.
  EXPECT_EQ(Language::OnChangeLanguage.subscriberCount(), 0u);
}

TEST_F(LanguageTest, AMissingTableFileIsLoggedAndEnglishShown) {
  Language* l = MakeLanguage(StandardUnits());
  // Capturing starts after Awake's load, so the count of one line covers the German request alone:
  // the fallback to English adds no line of its own.
  test::LogCapture log;
  l->SetLanguage(lang::German);
  EXPECT_EQ(log.Count("[MyLog] missing language table " + dir.path + "/lang/missing.xml"), 1);
  EXPECT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(Shown(*l), "English");
  EXPECT_EQ(l->GetString("hello"), "Hello");
}

// A folder, a FIFO, a device or a huge file where a table should be: the table is missing
// (named, with the reason) and English is shown; nothing blocks or reads for ever.
TEST_F(LanguageTest, ATableThatIsNoRegularFileOrTooLargeIsMissing) {
  for (test::Hostile kind : test::kAllHostile) {
    SCOPED_TRACE(test::Name(kind));
    // Each kind gets its own file name, so one left by an earlier round cannot stand in for the
    // next.
    const std::string file = std::string("lang/") + test::Name(kind) + ".xml";
    ASSERT_TRUE(test::MakeHostile(kind, dir.path + "/" + file));
    std::vector<Unit> units = StandardUnits();
    units.push_back(MakeUnit("Svenska", lang::Swedish, file));
    Language* l = MakeLanguage(units);
    test::LogCapture log;
    l->SetLanguage(lang::Swedish);
    // An assertion, not an expectation: the next check looks for the path inside a line, since the
    // reason that goes with it differs from kind to kind.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.Contains("[MyLog] missing language table " + dir.path + "/" + file));
    EXPECT_EQ(Shown(*l), "English");
  }
}

TEST_F(LanguageTest, BrokenXmlOrNoTranslationLeavesAnEmptyTableAndRaisesNothing) {
  Language* l = MakeLanguage(StandardUnits());
  int raised = 0;
  auto sub = Language::OnChangeLanguage.Subscribe([&] { ++raised; });
  for (const auto& [language, file] :
       {std::pair{lang::Dutch, "broken.xml"}, std::pair{lang::Polish, "bare.xml"}}) {
    // English is loaded first so that the table has entries to lose; otherwise the Polish round
    // would find Strings still empty from the Dutch one and prove nothing.
    l->SetLanguage(lang::English);
    // The English load has just raised the event, so the counter starts again for the failing
    // request.
    raised = 0;
    test::LogCapture log;
    l->SetLanguage(language);
    // The line as it always was, then the file that failed.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "[MyLog] no Translation in file",
                             "[MyLog] the language table that failed is \"" + dir.path +
                                 "/lang/" + file + "\""}));
    EXPECT_TRUE(l->Strings.empty());
    EXPECT_EQ(raised, 0);
    // Unlike a missing file, a table that fails to parse brings no fallback strings. The check
    // asks only that label and current unit agree, whichever unit that is.
    EXPECT_EQ(l->currentLanguage->text, Shown(*l));
  }
}

TEST_F(LanguageTest, WithoutAnEnglishTableTheFallbackStopsWithOneError) {
  // Capturing starts before MakeLanguage because Awake's failed request is part of the counts
  // below.
  test::LogCapture log;
  Language* l = MakeLanguage({MakeUnit("Deutsch", lang::German, "lang/missing.xml"),
                              MakeUnit("English", lang::English, "lang/gone.xml")});
  EXPECT_TRUE(l->Strings.empty());
  EXPECT_EQ(Shown(*l), "English");
  l->SetLanguage(lang::German);
  EXPECT_EQ(log.Count("no English language table"), 2);  // once per request
  // Awake tries gone.xml (1); the German request tries missing.xml (2) and then gone.xml again as
  // the fallback (3).
  EXPECT_EQ(log.Count("missing language table"), 3);
  // Without units there is no file to try, so only the error count rises, from 2 to 3, and no unit
  // becomes current.
  Language* none = MakeLanguage({});
  EXPECT_EQ(none->currentUnit(), nullptr);
  EXPECT_EQ(log.Count("no English language table"), 3);
}

TEST_F(LanguageTest, LookupsAndPrintsLogWhatTheTableHolds) {
  Write("lang/abba.xml", "<L><Translation><Text name=\"k\">abba</Text></Translation></L>");
  Language* l = MakeLanguage({MakeUnit("English", lang::English, "lang/abba.xml")});
  test::LogCapture log;
  // A missing key yields nullopt, which differs from an entry whose text is empty, and leaves one
  // log line.
  EXPECT_EQ(l->GetString("nope"), std::nullopt);
  // From "abba", false logs AB and true logs ab: each letter once, in order of first appearance.
  l->PrintAllCharacters(false);
  l->PrintAllCharacters(true);
  l->PrintAllWords();
  // The mode selects the case of the heading, and an unknown mode logs nothing. That is why the
  // eight calls in this test leave seven lines.
  Language::PrintAllChars(lang::English, "lang/abba.xml", "original");
  Language::PrintAllChars(lang::English, "lang/abba.xml", "upper");
  Language::PrintAllChars(lang::English, "lang/abba.xml", "lower");
  Language::PrintAllChars(lang::English, "lang/abba.xml", "other");
  EXPECT_EQ(log.lines, (std::vector<std::string>{
                           "[MyLog] ContainsKey null - nope", "[MyLog] Uniq chars:\nAB",
                           "[MyLog] Uniq chars:\nab", "[MyLog] Words:\nabba\n",
                           "[MyLog] Uniq chars:\n", "[MyLog] UNIQUE CHARS:\n",
                           "[MyLog] uniq chars:\n"}));
}

// The names of the root and of the entries do not matter, only Translation does. Nested markup
// keeps its text and loses its tags, CDATA and character references are decoded (&#x444; is ф), an
// entry without a name gets the empty key, and of two entries with one name the later wins.
TEST(LanguageTable, ParsesEntriesAndFlattensMarkup) {
  Language::Table t;
  ASSERT_TRUE(Language::ParseTable(
      "<Any><!-- c --><Translation>"
      "<Text name=\"a\">big <b>red</b> <i>ball</i></Text>"
      "<Text name=\"b\"><![CDATA[<x>]]> &amp; &#x444;</Text>"
      "<Other name=\"o\">again</Other><Text>no name</Text>"
      "<Text name=\"e\"/><Text name=\"e\">later</Text>"
      "</Translation></Any>",
      t));
  EXPECT_EQ(t, (Language::Table{{"", "no name"},
                                {"a", "big red ball"},
                                {"b", "<x> & ф"},
                                {"e", "later"},
                                {"o", "again"}}));
  // `t` still holds the entries parsed above, so the first round shows that a failed parse clears
  // the output instead of leaving old strings in it.
  for (const char* bad : {"", "<Language>", "not xml", "<L><Words/></L>", "<Translation/>"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Language::ParseTable(bad, t));
    EXPECT_TRUE(t.empty());
  }
}

// The pairs have to map both ways. Characters without a one-to-one partner, such as ß or the
// Chinese ones, must pass through unchanged.
TEST(LanguageTable, CaseMappingCoversLatinCyrillicAndGreek) {
  const std::pair<const char*, const char*> pairs[] = {
      {"abc xyz 123", "ABC XYZ 123"},
      {"àéïñøþ", "ÀÉÏÑØÞ"},
      {"ąćęłńśźżčřšžőű", "ĄĆĘŁŃŚŹŻČŘŠŽŐŰ"},
      {"şğüöç", "ŞĞÜÖÇ"},
      {"ășțơư", "ĂȘȚƠƯ"},
      {"привет ёж їґ", "ПРИВЕТ ЁЖ ЇҐ"},
      {"καλημέρα όλοι ϊ", "ΚΑΛΗΜΈΡΑ ΌΛΟΙ Ϊ"},
      {"你好 ß", "你好 ß"},
  };
  for (const auto& [lower, upper] : pairs) {
    EXPECT_EQ(Language::ToUpper(lower), upper);
    EXPECT_EQ(Language::ToLower(upper), lower);
  }
  // These are checked one way only: ı shares its capital with i, and ς shares Σ with σ, so mapping
  // back could not restore them. İ likewise becomes plain i, whose capital is I.
  EXPECT_EQ(Language::ToUpper("ÿıς"), "ŸIΣ");
  EXPECT_EQ(Language::ToLower("İ"), "i");
}

// In the first call "ёлка" gives four characters, "лак" adds none and "ab" adds two. In the
// second, a byte that is never valid, a lead byte without its continuation and a sequence cut
// short at the end all fold into one replacement character, placed where the first of them stood.
TEST(LanguageTable, DistinctCharactersKeepFirstAppearanceOfEachCodePoint) {
  // Cyrillic "а" and Latin "a" are different characters.
  EXPECT_EQ(Language::DistinctCharacters({{"a", "ёлка"}, {"b", "лак"}, {"c", "ab"}}),
            "ёлкаab");
  // Bytes that are no UTF-8 read as U+FFFD, once.
  EXPECT_EQ(Language::DistinctCharacters({{"a", "x\xff\xc3y\xe2\x82"}}), "x\xEF\xBF\xBDy");
}

// ---- the shipped tables ----

std::vector<uint32_t> CodePoints(const std::string& s) {
  // Expects well-formed UTF-8; nothing is validated.
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<uint8_t>(s[i]);
    // The high bits of the lead byte give the length. For ф (D1 84), D1 >> 5 is 6, so n is 2; the
    // mask 0x3F >> 1 keeps 0x11, and (0x11 << 6) | 0x04 is 0x444.
    const int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    uint32_t cp = n == 1 ? b : b & (0x3F >> (n - 1));
    // The second condition keeps a sequence cut off by the end of the string from reading past it;
    // `i` then steps beyond the size and the outer loop ends.
    for (int k = 1; k < n && i + static_cast<size_t>(k) < s.size(); ++k)
      cp = (cp << 6) | (static_cast<uint8_t>(s[i + static_cast<size_t>(k)]) & 0x3F);
    out.push_back(cp);
    i += static_cast<size_t>(n);
  }
  return out;
}

// Every table parses, has exactly the English keys, and the app's font draws every
// character of it: a language ships only with a font that covers its script.
TEST(LanguageAssets, EveryTableMatchesEnglishAndTheFontCoversIt) {
  // This is the app's real asset folder, not the fixture's temporary one, so adding or editing a
  // shipped table can make this test fail.
  const std::filesystem::path dir = std::filesystem::path(PLAYROOM_ASSET_DIR) / "lang";
  auto load = [](const std::filesystem::path& file, Language::Table& t) {
    std::string text;
    return Resources::ReadText(file.string(), text) && Language::ParseTable(text, t);
  };
  Language::Table english;
  ASSERT_TRUE(load(dir / "en.xml", english));
  // With an empty English table, an equally empty translation would pass the key comparison.
  ASSERT_FALSE(english.empty());

  ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
  const std::string fontFile = ResolveFontFile("");
  // The point size has no bearing on the result: whether a glyph exists depends on the font file
  // alone.
  TTF_Font* font = TTF_OpenFont(fontFile.c_str(), 16);
  ASSERT_NE(font, nullptr) << fontFile << ": " << TTF_GetError();
  int tables = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".xml") continue;
    SCOPED_TRACE(entry.path().filename().string());
    ++tables;
    Language::Table t;
    ASSERT_TRUE(load(entry.path(), t));
    // Only the keys are compared, so a translation fails for a key it lacks as well as for one
    // that English does not have.
    std::vector<std::string> keys, englishKeys;
    for (const auto& [key, value] : t) keys.push_back(key);
    for (const auto& [key, value] : english) englishKeys.push_back(key);
    EXPECT_EQ(keys, englishKeys);
    for (const auto& [key, value] : t) {
      EXPECT_FALSE(value.empty()) << key;
      for (uint32_t cp : CodePoints(value))
        EXPECT_TRUE(TTF_GlyphIsProvided32(font, cp)) << key << ": U+" << std::hex << cp;
    }
  }
  // English itself counts as one, so this demands at least one translation and keeps a nearly
  // empty folder from passing.
  EXPECT_GT(tables, 1);
  // SDL_ttf wants every font closed before TTF_Quit.
  TTF_CloseFont(font);
  TTF_Quit();
}

// ---- MultiText ----

class MultiTextTest : public LanguageTest {
 protected:
  // Text is added before MultiText, and the key, prefix and suffix are set inside the scope so
  // that the first refresh sees them. "placeholder" marks a label that no refresh has written to.
  MultiText* MakeLabel(std::string key, std::string before = "", std::string after = "") {
    SceneObject* o = CreateUiObject(engine, "Label");
    Engine::ConstructionScope scope(engine);
    auto* text = o->AddComponent<Text>();
    text->text = "placeholder";
    auto* m = o->AddComponent<MultiText>();
    m->text_key = std::move(key);
    m->before_string = std::move(before);
    m->after_string = std::move(after);
    return m;
  }
};

// The label is made after the language has loaded, so its first text comes from its own start and
// not from the event; the Russian load then tests the event.
TEST_F(MultiTextTest, ShowsPrefixValueSuffixInTheLanguageFontAndFollowsChanges) {
  Language* l = MakeLanguage(StandardUnits());
  MultiText* m = MakeLabel("hello", "« ", "! »");
  EXPECT_EQ(m->thisText->text, "« Hello! »");
  EXPECT_EQ(m->thisText->font, "Comfortaa-Regular");
  l->SetLanguage(lang::Russian);
  EXPECT_EQ(m->thisText->text, "« Привет! »");
  EXPECT_EQ(m->thisText->font, "DejaVuSans");
}

TEST_F(MultiTextTest, AMissingKeyKeepsTheTextAndLogsEachRefresh) {
  Language* l = MakeLanguage(StandardUnits());
  test::LogCapture log;
  MultiText* m = MakeLabel("absent");
  m->log = true;
  l->SetLanguage(lang::Russian);
  EXPECT_EQ(m->thisText->text, "placeholder");
  EXPECT_EQ(m->thisText->font, "DejaVuSans");
  // One miss comes from the refresh when the label is made and one from the Russian load. The font
  // changes in spite of the miss; only the text stays.
  EXPECT_EQ(log.Count("[MyLog] ContainsKey null - absent"), 2);
  EXPECT_EQ(log.Count("[MyLog] RefreshText"), 1);  // logging was off at the first refresh
}

TEST_F(MultiTextTest, AnInactiveLabelCatchesUpWhenEnabledAgain) {
  Language* l = MakeLanguage(StandardUnits());
  MultiText* m = MakeLabel("hello");
  m->gameObject()->SetActive(false);
  l->SetLanguage(lang::Russian);
  // The Russian load has gone by without touching the inactive label, so the text seen after
  // SetActive(true) comes from enabling it.
  EXPECT_EQ(m->thisText->text, "Hello");
  m->gameObject()->SetActive(true);
  EXPECT_EQ(m->thisText->text, "Привет");

  engine.Destroy(m->gameObject());
  // Destroy only marks the object; the flush frees it, and by then the label must have dropped its
  // subscription.
  engine.FlushDestroyed();
  EXPECT_EQ(Language::OnChangeLanguage.subscriberCount(), 0u);
  l->SetLanguage(lang::English);  // no call into the freed label
}

// No Language is created in this test, so the label must get through its start without one.
TEST_F(MultiTextTest, WithoutALanguageServiceNothingChanges) {
  MultiText* m = MakeLabel("hello");
  EXPECT_EQ(m->thisText->text, "placeholder");
  EXPECT_EQ(m->thisText->font, "");
}

// ---- device language ----

TEST(SystemLocale, LocaleNamesMapToLanguageNumbers) {
  // The language part ends at an underscore, hyphen, dot or @, and case is ignored, but "eng" is
  // no match for "en". For Chinese a script outranks the region: zh-Hant-CN is Traditional
  // although zh_CN is Simplified.
  const std::pair<const char*, int> cases[] = {
      {"en", lang::English},          {"en_US.UTF-8", lang::English},
      {"uk_UA", lang::Ukrainian},     {"ru-RU", lang::Russian},
      {"be_BY", lang::Belarusian},    {"pt_BR", lang::Portuguese},
      {"DE", lang::German},           {"nb_NO", lang::Norwegian},
      {"nn", lang::Norwegian},        {"sr@latin", lang::SerboCroatian},
      {"bs_BA", lang::SerboCroatian}, {"iw_IL", lang::Hebrew},
      {"in", lang::Indonesian},       {"hi_IN", lang::Hindi},
      {"zh", lang::Chinese},          {"zh_CN", lang::ChineseSimplified},
      {"zh-Hans", lang::ChineseSimplified}, {"zh_SG", lang::ChineseSimplified},
      {"zh_TW", lang::ChineseTraditional},  {"zh-Hant-CN", lang::ChineseTraditional},
      {"zh_HK.UTF-8", lang::ChineseTraditional},
      {"xx", lang::Unknown},          {"C", lang::Unknown},
      {"", lang::Unknown},            {"eng", lang::Unknown},
  };
  for (const auto& [locale, expected] : cases)
    EXPECT_EQ(LanguageFromLocale(locale), expected) << locale;
}

#ifdef __linux__
// The desktop reads the environment: the first known language of the list wins.
TEST(SystemLocale, TheDeviceLanguageComesFromThePreferredLocales) {
  struct SavedEnv {
    const char* name;
    // Empty means the variable was not set, which is different from set to an empty string and is
    // restored differently.
    std::optional<std::string> value;
  };
  std::vector<SavedEnv> saved;
  // All four are cleared so that the machine's own settings cannot leak in. The value is copied
  // before unsetenv, which may invalidate the pointer from getenv.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = getenv(name);
    saved.push_back({name, v ? std::optional<std::string>(v) : std::nullopt});
    unsetenv(name);
  }
  setenv("LANG", "xx_YY.UTF-8", 1);
  // "qq" is unknown and skipped, pt_BR matches, and the later "en" is not used.
  setenv("LANGUAGE", "qq:pt_BR:en", 1);
  EXPECT_EQ(SystemLanguage(), lang::Portuguese);
  // Neither LANGUAGE nor LANG now names a known language, so the result is Unknown and not a
  // default such as English.
  setenv("LANGUAGE", "qq", 1);
  EXPECT_EQ(SystemLanguage(), lang::Unknown);
  SetSystemLanguageOverride(lang::Greek);
  EXPECT_EQ(SystemLanguage(), lang::Greek);
  SetSystemLanguageOverride(std::nullopt);
  // The checks above are expectations, not assertions, so the environment is restored even when
  // one of them fails.
  for (const SavedEnv& s : saved) {
    if (s.value)
      setenv(s.name, s.value->c_str(), 1);
    else
      unsetenv(s.name);
  }
}
#endif

}  // namespace
}  // namespace pr
