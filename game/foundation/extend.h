// Small stateless helpers: colour tags for log lines, keeping objects across scene loads,
// re-parenting that keeps the world placement, resource loading, a random scatter point for
// interface effects and the short text of large numbers ("1234567" -> "1.234M").
#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/platform/resources.h"

namespace Util::Tools {

class Extend {
 public:
  Extend() = delete;

  // "<color=#RRGGBB>" + str + "</color>": channels x 255 rounded, clamped, upper-case hex; alpha
  // is ignored (pure red gives FF0000, the log yellow FFEB04).
  static std::string StringColor(std::string_view str, const eng::Color& color);
  // "<color=" + colorName + ">" + str + "</color>", the name inserted unchanged.
  static std::string StringColor(std::string_view str, std::string_view colorName);

  // Marks `go` as kept across scene loads; returns it.
  static eng::Object* DontDestory(eng::Object* go);
  // Makes `parent` the parent of `child`, keeping the child's world placement; returns child.
  static eng::Object* SetParent(eng::Object* child, eng::Object* parent);

  // The resource at `path`; T{} (none) when nothing is there; std::bad_any_cast for another type.
  template <class T>
  static T Load(const std::string& path) {
    return eng::resources::load<T>(path);
  }

  // `pos` moved at random by up to half = (canvasWidth / 2 - 50) sideways and half of that
  // vertically (both ends included), all in canvas units, so the scatter spans the same share of
  // the canvas on every screen; pos.z is dropped. A canvas under 100 units wide gives no scatter.
  static eng::Vec2 RangeUIPos(const eng::Vec3& pos, float canvasWidth);

  // At most four leading digits and a group suffix; further digits are cut off, trailing zeros
  // of the fraction dropped: 999 -> 999, 1050 -> 1.05K, 123456 -> 123.4K, 1234567 -> 1.234M.
  static std::string ShortNumStr(const std::string& num);
};

}  // namespace Util::Tools
