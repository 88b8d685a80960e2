// Scene-data registration of the platform's own components.
#include "platform/render/camera.h"
#include "platform/ui/rect_transform.h"
#include "platform/data/reflect.h"

namespace pr {

// The strings are the keys that scene data is matched against, separate from the member names: a
// member can be renamed without touching the data, a key cannot.
PR_REGISTER_COMPONENT(RectTransform) {
  t.Field("anchorMin", &RectTransform::anchorMin);
  t.Field("anchorMax", &RectTransform::anchorMax);
  t.Field("pivot", &RectTransform::pivot);
  t.Field("anchoredPosition", &RectTransform::anchoredPosition);
  t.Field("sizeDelta", &RectTransform::sizeDelta);
}

PR_REGISTER_COMPONENT(Camera) {
  t.Field("orthographicSize", &Camera::orthographicSize);
  t.Field("backgroundColor", &Camera::backgroundColor);
}

}  // namespace pr
