#pragma once
// The device's screen as the app sees it: the drawable size in pixels and its density.
// The presentation layer keeps it current (window resizes); headless runs set it directly.
namespace pr {

class Screen {
 public:
  static int width() { return width_; }
  static int height() { return height_; }
  static float dpi() { return dpi_; }
  static void SetSize(int width, int height);
  static void SetDpi(float dpi);

 private:
  static inline int width_ = 1920;
  static inline int height_ = 1080;
  static inline float dpi_ = 96;
};

}  // namespace pr
