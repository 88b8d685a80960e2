#pragma once
// The yacht game: a picture made of lines traced one after another. The camera flies to a
// line and zooms in on it; when the line is traced it may zoom out to the whole picture
// before flying on; after the last line (always seen from the overview) the celebration runs.
#include <vector>

#include "framework/game.h"
#include "platform/timing/routine.h"

namespace pr {

class Tracer;

class GameYacht : public Game {
 public:
  static GameYacht* instance;

  ObjectRef LinesParent;
  std::vector<Ref<Tracer>> Lines;
  int currentLineID = 0;

  // The overview: the whole picture.
  static constexpr float kOverviewSize = 4;
  static constexpr float kCameraZ = -10;

  void Awake() override;
  void OnDestroy() override;
  void Start() override;

  // Lines: the first active tracer in or under each direct child of LinesParent, in order.
  void CollectLines();
  void InvokedStart();
  void GoToLine(int id);
  // Bound to each line's OnDrawComplete in the scene.
  void OnSplineDrawComplete(bool skipPreview);
  Routine SplineComplete(bool skipPreview);

  // The line being traced (or flown to), or nullptr.
  Tracer* CurrentLine() const;

 private:
  void MoveCamera(Vec3 to, float duration, Ease ease);

  bool finishing_ = false;
};

}  // namespace pr
