/*
 * Builds rich-text colour tags and shortened number text and wraps small object and position
 * operations, with no state of its own and no required call order.
 */
#include "game/foundation/extend.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/random.h"

namespace Util::Tools {
namespace {

// Halves round away from zero, so 0.5 gives 127.5 and then 128 (hex 80). The clamp keeps both hex
// digits of the result inside the 16-entry digit table.
int Channel(float c) {
  const long v = std::lround(static_cast<double>(c) * 255.0);
  return static_cast<int>(std::clamp(v, 0L, 255L));
}

constexpr std::array<const char*, 24> kSuffix = {"",   "K",  "M", "B", "t", "q",  "Q",  "S",
                                                 "O",  "n",  "d", "U", "D", "T",  "Qt", "Qd",
                                                 "Sd", "St", "N", "v", "c", "AM", "PM", "Af"};

}  // namespace

std::string Extend::StringColor(std::string_view str, const eng::Color& color) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "<color=#";
  for (float c : {color.r, color.g, color.b}) {
    const int v = Channel(c);
    out += kHex[v >> 4];
    out += kHex[v & 15];
  }
  out += '>';
  out += str;
  out += "</color>";
  return out;
}

std::string Extend::StringColor(std::string_view str, std::string_view colorName) {
  std::string out = "<color=";
  out += colorName;
  out += '>';
  out += str;
  out += "</color>";
  return out;
}

eng::Object* Extend::DontDestory(eng::Object* go) {
  if (go) go->keepAcrossLoads();
  return go;
}

eng::Object* Extend::SetParent(eng::Object* child, eng::Object* parent) {
  child->setParent(parent, true);
  return child;
}

eng::Vec2 Extend::RangeUIPos(const eng::Vec3& pos, float canvasWidth) {
  // A canvas 1080 wide gives half = 490, so x moves by up to 490 and y by up to 245.
  const float half = std::max(canvasWidth * 0.5f - 50.f, 0.f);
  const float dx = eng::random::range(-half, half);
  const float dy = eng::random::range(-0.5f * half, 0.5f * half);
  return {pos.x + dx, pos.y + dy};
}

std::string Extend::ShortNumStr(const std::string& num) {
  const int a = static_cast<int>(num.size()) - 1;
  if (a < 3) return num;
  const int m = a % 3;
  std::string out = num.substr(0, m + 1);
  // The whole part takes m + 1 digits and the fraction fills up to four: "123456" has a = 5 and m
  // = 2, giving "123" and "4".
  std::string fraction = num.substr(m + 1, 3 - m);
  // Trailing zeros go; an all-zero fraction goes with its point.
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
  const int g = a / 3;
  // Text of 70 to 72 digits takes the last suffix; from 73 digits on g is at least 24 and "E" is
  // used.
  out += g < static_cast<int>(kSuffix.size()) ? kSuffix[g] : "E";
  return out;
}

}  // namespace Util::Tools
