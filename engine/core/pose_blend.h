// Drawing between two world steps: for a few objects whose movement the eye follows (the camera,
// the thing it rides with), the local positions before and after the last step are kept, and a
// frame drawn part-way to the next step shows them blended by the clock's interpolation factor
// (eng::FixedClock::alpha). The blend is put in place for the draw only and taken out again
// bit for bit, so the game's state never sees it. A jump (a level rebuilt, a camera cut) is
// shown as it is.
#pragma once

#include <vector>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {

class PoseBlend {
 public:
  static constexpr float kMaxJump = 2.f;  // local units in one step: more is a cut, not motion

  // The objects to blend, asked again every displayed frame (null entries are skipped).
  void setTracked(const std::vector<Object*>& objects);
  // Call right before every world step: notes the poses the step starts from.
  void beforeStep();
  // Puts the blended positions in place for drawing (alpha 0: the previous step, 1: the last).
  void apply(float alpha);
  // Takes them out again: every tracked object has exactly its stepped position back.
  void restore();

 private:
  struct Entry {
    Ref<Object> object;
    Vec3 before{0.f}, after{0.f};
    bool hasBefore = false;
  };
  std::vector<Entry> entries_;
  bool applied_ = false;
};

}  // namespace eng
