#include "platform/device/screen.h"

namespace pr {

// A zero or negative size (a minimised window) would make every ratio divide by zero;
// the last usable size stays.
void Screen::SetSize(int width, int height) {
  if (width <= 0 || height <= 0) return;
  width_ = width;
  height_ = height;
}

void Screen::SetDpi(float dpi) {
  if (dpi > 0) dpi_ = dpi;
}

}  // namespace pr
