/*
 * Renders sound recipes to WAV files in a cache folder, skipping those already up to date.
 * PrepareClipCache compares each recipe's version and text with the key stored beside its clip,
 * and renders again when they differ or either file is missing. The clip and its key both go to
 * disk through WriteWhole. In a browser build nothing is rendered.
 */
#include "shell/clip_cache.h"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/base/log.h"
#ifndef __EMSCRIPTEN__  // the browser build packs its clips with the page
#include "tools/synth/recipe.h"
#include "tools/synth/render.h"
#include "tools/synth/wav.h"
#endif

namespace pr {

namespace fs = std::filesystem;

namespace {

[[maybe_unused]] bool ReadAll(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::stringstream s;
  s << in.rdbuf();
  out = s.str();
  return static_cast<bool>(in) || in.eof();
}

// Written beside and moved into place, so a start cut short leaves no half file behind.
[[maybe_unused]] bool WriteWhole(const fs::path& path, const void* data, size_t size) {
  const fs::path temp = path.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Flushing here makes a write error that was still buffered show in the check below, before
    // the rename.
    out.flush();
    if (!out) {
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) fs::remove(temp, ec);
  return !ec;
}

}  // namespace

std::string UserCacheDir(const std::string& fallback) {
  // Only an absolute path counts, so an empty or relative variable falls through to the next
  // choice instead of tying the cache to the working directory.
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg && xdg[0] == '/')
    return std::string(xdg) + "/playroom";
  if (const char* home = std::getenv("HOME"); home && *home && home[0] == '/')
    return std::string(home) + "/.cache/playroom";
  return fallback;
}

int PrepareClipCache(const std::string& recipeDir, const std::string& cacheDir,
                     const std::string& version) {
#ifdef __EMSCRIPTEN__
  (void)recipeDir, (void)cacheDir, (void)version;
  return 0;
#else
  std::error_code ec;
  std::vector<fs::path> recipes;
  for (fs::directory_iterator it(recipeDir, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".txt") recipes.push_back(it->path());
  // Directory order is unspecified; sorting makes the rendering and log order repeatable.
  std::sort(recipes.begin(), recipes.end());
  const fs::path sounds = fs::path(cacheDir) / "sounds";
  fs::create_directories(sounds, ec);
  if (ec || !fs::is_directory(sounds)) {
    LogError("[sound] cannot make the clip cache " + sounds.string() + ": " + ec.message());
    return -1;
  }
  int made = 0;
  for (const fs::path& recipePath : recipes) {
    std::string recipe;
    if (!ReadAll(recipePath, recipe)) continue;
    const std::string name = recipePath.stem().string();
    const fs::path clip = sounds / (name + ".wav");
    const fs::path madeFrom = sounds / (name + ".recipe");
    // What the clip was made from: the game's version, then the recipe's text.
    const std::string key = version + "\n" + recipe;
    std::string cachedKey;
    // A clip without its key file, or a key without its clip, counts as stale.
    if (fs::is_regular_file(clip, ec) && ReadAll(madeFrom, cachedKey) && cachedKey == key) continue;
    try {
      const std::vector<uint8_t> wav = synth::EncodeWav(synth::Render(synth::LoadRecipe(recipePath.string())));
      // The clip goes first and its key last: a stop between the two leaves no matching key for
      // this recipe, so the next start renders it again.
      if (!WriteWhole(clip, wav.data(), wav.size()) || !WriteWhole(madeFrom, key.data(), key.size())) {
        LogError("[sound] cannot write the clip " + clip.string());
        return -1;
      }
      ++made;
    } catch (const std::exception& e) {
      // One bad recipe is logged and not counted, and the loop goes on, whereas a failed write
      // ends the whole call with -1.
      LogError("[sound] the recipe " + recipePath.string() + " cannot be rendered: " + e.what());
    }
  }
  if (made > 0) Log("[sound] synthesised " + std::to_string(made) + " clips into " + sounds.string());
  return made;
#endif
}

}  // namespace pr
