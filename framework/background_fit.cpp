/*
 * Each LateUpdate resizes and recentres the sprite from the main camera's view, so it follows the
 * camera's moves and zooms.
 */
#include "framework/background_fit.h"

#include <algorithm>

#include "platform/render/camera.h"
#include "platform/data/register.h"
#include "platform/render/render.h"
#include "platform/render/sprite.h"
#include "platform/render/texture.h"

namespace pr {

void BackgroundFit::LateUpdate() { Fit(); }

void BackgroundFit::Fit() {
  const Camera* cam = Camera::Main();
  auto* sprite = GetComponent<SpriteRenderer>();
  RenderSystem* rs = RenderSystem::Current();
  Vec2 natural;
  if (!cam || !sprite || !rs || !rs->ready() || !rs->textures().ArtSize(sprite->sprite, natural) ||
      !(natural.y > 0))
    return;
  const Vec2 view = cam->viewSize();
  const Vec2 centre = cam->viewCenter();
  // For a view 10 high and art twice as wide as high, the width is at least 20: a view 16 wide
  // crops it, one 24 wide stretches it to 24.
  sprite->size = {std::max(view.x, view.y * natural.x / natural.y), view.y};
  gameObject()->SetPosition({centre.x, centre.y, gameObject()->position().z});
}

PR_REGISTER_COMPONENT(BackgroundFit) {}

}  // namespace pr
