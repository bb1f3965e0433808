// An animation controller read from any text: a fault is reported, never a crash; an accepted one
// drives an animator for a second of frames, its parameters set and its triggers pulled in an
// order drawn from the input, without a crash, a hang or a non-finite pose.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  eng::LogCapture quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto ctl = eng::AnimatorController::fromJson(text, "fuzz.json", &error);
  if (!ctl) return 0;

  eng::World world;
  eng::Object* root = world.create("Rig");
  // Every animated path exists, so the animator binds all its channels.
  for (const auto& ch : ctl->channels()) {
    eng::Object* at = root;
    size_t from = 0;
    while (from <= ch.path.size()) {
      size_t slash = ch.path.find('/', from);
      if (slash == std::string::npos) slash = ch.path.size();
      const std::string part = ch.path.substr(from, slash - from);
      if (!part.empty()) {
        eng::Object* next = at->find(part);
        at = next ? next : world.create(part, at);
      }
      from = slash + 1;
    }
  }
  auto* anim = root->add<eng::Animator>(ctl);
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  const auto& params = ctl->parameters();
  for (int frame = 0; frame < 60; ++frame) {
    if (!params.empty()) {
      h = h * 6364136223846793005ull + 1442695040888963407ull;
      const auto& p = params[(h >> 33) % params.size()];
      if (p.kind == eng::AnimParameter::Kind::Bool)
        anim->setBool(p.name, (h >> 20) & 1);
      else
        anim->setTrigger(p.name);
    }
    world.step(1.f / 60.f);
  }
  for (const auto& ch : ctl->channels()) {
    const eng::Object* o = ch.path.empty() ? root : root->find(ch.path);
    if (!o) continue;
    const eng::Vec3 p = o->localPosition(), s = o->localScale();
    const eng::Quat q = o->localRotation();
    for (float v : {p.x, p.y, p.z, s.x, s.y, s.z, q.x, q.y, q.z, q.w})
      if (!std::isfinite(v)) __builtin_trap();
  }
  return 0;
}
