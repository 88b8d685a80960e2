#pragma once
// The sound clips of an installed game. A build folder holds the clips synthesised at build
// time; an installed game ships only their recipes (a few kilobytes) and synthesises the clips
// into the user's cache on its first start, and again for a recipe or a version of the game
// that changed, so the installed game stays small.
#include <string>

namespace pr {

// The cache folder for this user: $XDG_CACHE_HOME/playroom, else ~/.cache/playroom, else
// `fallback`.
std::string UserCacheDir(const std::string& fallback);

// Makes <cacheDir>/sounds/<name>.wav for every <name>.txt in `recipeDir` that has no clip there
// made from the same recipe by the same `version`. Each clip is written whole or not at all.
// Returns how many were made, or -1 when the cache cannot be written (the game then plays
// without those sounds, and the reason is logged).
int PrepareClipCache(const std::string& recipeDir, const std::string& cacheDir,
                     const std::string& version);

}  // namespace pr
