// Loading a language table: parsing the XML and building the key-to-text map, for a table
// of 500 keys with texts of Latin and Cyrillic letters and nested markup.
#include <benchmark/benchmark.h>

#include <string>

#include "app/language.h"

namespace pr {
namespace {

std::string MakeTable(int keys) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Language><Translation>\n";
  for (int i = 0; i < keys; ++i) {
    const std::string n = std::to_string(i);
    xml += "  <Text name=\"key_" + n + "\">Fifteen little games <b>" + n +
           "</b> — пятнадцать маленьких игр</Text>\n";
  }
  return xml + "</Translation></Language>\n";
}

void BM_LoadLanguageTable(benchmark::State& state) {
  const std::string xml = MakeTable(static_cast<int>(state.range(0)));
  Language::Table table;
  for (auto _ : state) {
    if (!Language::ParseTable(xml, table)) state.SkipWithError("table did not parse");
    benchmark::DoNotOptimize(table);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(xml.size()));
}
BENCHMARK(BM_LoadLanguageTable)->Arg(500)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pr
