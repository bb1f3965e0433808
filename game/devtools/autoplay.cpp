#include "game/devtools/autoplay.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/spline/track_follower.h"
#include "engine/spline/track_spline.h"
#include "engine/ui/ui_rect.h"
#include "game/player/battle_manager.h"
#include "game/player/player_behaviour.h"
#include "game/player/slide_controller.h"
#include "game/run/game_manager.h"
#include "game/run/level_manager.h"
#include "game/run/play_state_manager.h"
#include "game/ui/ui_manager.h"
#include "game/world/object_behaviour.h"

namespace devtools {
namespace {

using Velquin::Enum::ChooseWay;
using Velquin::Enum::ItemType;
using Velquin::Enum::PlayState;
using Velquin::Enum::UIState;
namespace M = Velquin::Manager;

constexpr float kLookAhead = 14.f;  // world units of track the perfect player looks at
constexpr float kFarthest = 40.f;   // the human-like player's eye ends at the fog
constexpr float kRunnerRadius = 0.45f;
constexpr float kMaxStep = 0.14f;   // world units per frame the player asks the steering for
constexpr float kDragLimit = 90.f;  // pixels per frame of finger movement at most
constexpr float kEdge = 40.f;       // the finger lifts and comes back before the screen edge

float sq(float v) { return v * v; }

uint64_t key(const eng::ObjectId& id) { return (uint64_t(id.index) << 32) | id.generation; }

}  // namespace

AutoPlayer::AutoPlayer(AutoPlayOptions options)
    : opt_(options), rng_(options.seed ^ 0xA5A5F00Dull) {
  // A person keeps clear of a trap by more than its own unsteadiness.
  if (opt_.skill == Skill::HumanLike) margin_ = 0.3f + 2.f * opt_.human.aimSpread;
  known_.reserve(512);
  near_.reserve(64);
  items_.reserve(256);
  decisions_.reserve(128);
}

float AutoPlayer::gaussian() {
  // Sum of four uniforms: close enough to a normal spread, cheap and reproducible everywhere.
  float s = 0.f;
  for (int i = 0; i < 4; ++i) s += float(rng_() >> 40) * (1.f / float(1 << 24));
  return (s - 2.f) * 1.7320508f;
}

bool AutoPlayer::onScreen(const eng::Vec3& world) const {
  const eng::Camera* cam = eng::Camera::main();
  if (!cam) return true;
  const eng::Vec3 s = cam->worldToScreenPoint(world);
  return s.z > cam->nearPlane && s.x >= 0.f && s.x <= float(cam->pixelWidth()) && s.y >= 0.f &&
         s.y <= float(cam->pixelHeight());
}

void AutoPlayer::chooseWay() {
  switch (opt_.way) {
    case WayChoice::Future:
      want_ = ChooseWay::Future;
      break;
    case WayChoice::Ancient:
      want_ = ChooseWay::Ancient;
      break;
    case WayChoice::Random:
      want_ = (rng_() & 1) ? ChooseWay::Future : ChooseWay::Ancient;
      break;
  }
  const int level = M::LevelManager::HasInstance() ? M::LevelManager::Instance()->curLevel() : 0;
  losingRun_ = opt_.lose && lostLevel_ != level;
  decisions_.clear();
  aimError_ = 0.f;
}

void AutoPlayer::tap(eng::World& w, const eng::Vec2& at) {
  if (down_) return;
  w.input().pointerDown(at.x, at.y);
  pointer_ = at;
  down_ = true;
  releaseNext_ = true;
}

void AutoPlayer::release(eng::World& w) {
  if (!down_) return;
  w.input().pointerUp(pointer_.x, pointer_.y);
  down_ = false;
  releaseNext_ = false;
}

bool AutoPlayer::tapButton(eng::World& w, const char* name) {
  eng::Object* o = w.findByName(name);
  if (!o || !o->activeInHierarchy()) return false;
  auto* rect = o->get<eng::UIRect>();
  if (!rect) return false;
  eng::Vec3 c[4];
  rect->worldCorners(c);
  tap(w, {(c[0].x + c[2].x) * 0.5f, (c[0].y + c[2].y) * 0.5f});
  return true;
}

void AutoPlayer::beforeFrame(eng::World& w) {
  if (!M::PlayStateManager::HasInstance() || !M::UIManager::HasInstance()) return;
  if (releaseNext_) {
    release(w);
    return;
  }
  if (opt_.maxClaims > 0 && claims_ >= opt_.maxClaims) return;
  const PlayState state = M::PlayStateManager::Instance()->curState();
  const UIState panel = M::UIManager::Instance()->curState;
  if (state != lastState_) {
    if (state == PlayState::Fail) ++failures_;
    if (lastState_ == PlayState::Walk || state == PlayState::Walk) release(w);
    lastState_ = state;
    stateFrames_ = 0;
  }
  if (panel != lastPanel_) {
    lastPanel_ = panel;
    panelFrames_ = 0;
    tappedThisPanel_ = false;
  }
  ++stateFrames_;
  ++panelFrames_;

  switch (state) {
    case PlayState::Wait:
      if (panel == UIState::Main && !tappedThisPanel_ && panelFrames_ > opt_.settleFrames) {
        chooseWay();
        const float W = float(eng::screen::width()), H = float(eng::screen::height());
        tap(w, {W * 0.5f, H * 0.5f});
        tappedThisPanel_ = true;
      }
      break;
    case PlayState::Walk:
      steer(w);
      break;
    case PlayState::Battle:
      battle(w);
      break;
    case PlayState::Fail:
      if (panel == UIState::Failed && !tappedThisPanel_ && panelFrames_ > opt_.settleFrames) {
        if (tapButton(w, "RetryBtn")) {
          tappedThisPanel_ = true;
          if (losingRun_) lostLevel_ = M::LevelManager::Instance()->curLevel();
        }
      }
      break;
    case PlayState::Win:
      if (panel == UIState::Completed && !tappedThisPanel_ && panelFrames_ > opt_.settleFrames) {
        if (tapButton(w, "ClaimBtn")) {
          tappedThisPanel_ = true;
          ++claims_;
        }
      }
      break;
    case PlayState::AfterBattle:
      break;
  }
}

void AutoPlayer::battle(eng::World& w) {
  // Taps count once the runner stands in its battle place and no attack is under way.
  auto* bm = M::BattleManager::Instance();
  if (stateFrames_ < 30 || bm->IsAnimation || stateFrames_ % 4 != 0) return;
  const float W = float(eng::screen::width()), H = float(eng::screen::height());
  tap(w, {W * 0.5f, H * 0.4f});
}

// ---- steering -----------------------------------------------------------------------------------

void AutoPlayer::buildTable(const eng::TrackSpline& spline) {
  table_ = &spline;
  known_.clear();
  std::vector<eng::SplineSample> samples;
  spline.sampleEvenly(0.25f, samples, eng::SplineSpace::World);
  samplePos_.clear();
  sampleRight_.clear();
  sampleS_.clear();
  for (const auto& s : samples) {
    samplePos_.push_back(s.position);
    sampleRight_.push_back(s.right);
    sampleS_.push_back(s.distance);
  }
}

const AutoPlayer::Known& AutoPlayer::locate(eng::Object& o) {
  const eng::Vec3 p = o.position();
  Known& k = known_[key(o.id())];
  if (k.id == o.id() && k.pos == p) return k;
  k.id = o.id();
  k.pos = p;
  size_t best = 0;
  float bestD = 1e30f;
  for (size_t i = 0; i < samplePos_.size(); ++i) {
    const eng::Vec3 d = p - samplePos_[i];
    const float dd = d.x * d.x + d.z * d.z;
    if (dd < bestD) {
      bestD = dd;
      best = i;
    }
  }
  k.s = sampleS_[best];
  k.x = glm::dot(p - samplePos_[best], sampleRight_[best]);
  return k;
}

float AutoPlayer::cost(float x, float xNow) const {
  float c = 0.02f * std::abs(x - xNow);
  const float lo = std::min(x, xNow), hi = std::max(x, xNow);
  // The human-like player judges the way over, not only where it ends: the runner reaches x
  // after its reaction and the sideways move (about 8 units a second at 3 forward), and passes
  // the items before that on the way.
  const bool path = opt_.skill == Skill::HumanLike;
  const float still = 3.f * opt_.human.reaction, move = 3.f * std::abs(x - xNow) / 8.f;
  auto along = [&](float d) {  // where the runner is when d units further on
    if (!path) return x;
    return xNow + (x - xNow) * std::clamp((d - still) / std::max(move, 1e-3f), 0.f, 1.f);
  };
  for (const Candidate& n : near_) {
    const float reach = n.half + kRunnerRadius;
    if (n.good) {
      if (std::abs(along(n.d) - n.x) < reach - 0.15f) c -= 1.f / (0.5f + n.d);
    } else {
      const float band = reach + margin_;
      // An item is touched over a stretch of about 0.75 units each side of its middle.
      const float gap =
          path ? std::min({std::abs(along(n.d - 0.75f) - n.x), std::abs(along(n.d) - n.x),
                           std::abs(along(n.d + 0.75f) - n.x)})
               : std::abs(x - n.x);
      // Inside the reach is a touch; the margin beyond it costs less the farther out (by the
      // square, so where two traps leave only a narrow lane the cheapest place is its middle).
      // A trap ends the run, a wrong sign only costs points: where a wrong sign stands in the
      // only lane a pair of traps leaves, the player takes the sign.
      const float weight = n.trap ? 5.f : 1.f;
      if (gap < reach && n.d < 9.f)
        c += weight * 100.f / (0.5f + n.d);
      else if (gap < band && n.d < 9.f)
        c += weight * (100.f / (0.5f + n.d)) * (0.5f + 0.5f * sq((band - gap) / margin_));
      // Crossing a close bad item's band on the way over is as bad as ending in it.
      else if (!path && n.d < 2.f && hi > n.x - band && lo < n.x + band)
        c += weight * 40.f / (0.5f + n.d);
    }
  }
  return c;
}

void AutoPlayer::steer(eng::World& w) {
  auto* gm = M::GameManager::Instance();
  eng::TrackFollower* follower = gm->follower();
  eng::Object* runner = gm->runner() ? &gm->runner()->object() : nullptr;
  if (!follower || !runner || !follower->spline()) {
    release(w);
    return;
  }
  const eng::TrackSpline& spline = *follower->spline();
  if (table_ != &spline || samplePos_.empty()) buildTable(spline);

  const ChooseWay way = gm->chooseWay();
  const ItemType wantType = want_ == ChooseWay::Future ? ItemType::Future : ItemType::Ancient;
  const float sNow = follower->distance();
  const bool human = opt_.skill == Skill::HumanLike;
  const float xNow = runner->localPosition().x;

  near_.clear();
  // The level's items change only when objects come, go or move (a row refill): walk the level
  // again only then. Inactive items are skipped below.
  if (itemsVersion_ != w.hierarchyVersion() || itemsRoot_ != &spline) {
    items_.clear();
    spline.object().getAllInChildren(items_, true);
    itemsVersion_ = w.hierarchyVersion();
    itemsRoot_ = &spline;
  }
  for (auto* ob : items_) {
    eng::Object& o = ob->object();
    if (!o.activeInHierarchy()) continue;
    const Known& k = locate(o);
    const float d = k.s - sNow;
    // Kept until the runner is clear of it: a trap's touch reaches about 0.75 past its middle.
    if (d < -1.f) continue;
    if (human) {
      if (d > kFarthest || !onScreen(o.position() + eng::Vec3(0.f, 1.f, 0.f))) continue;
    } else if (d > kLookAhead) {
      continue;
    }
    float half = 0.6f;
    if (auto* col = o.get<eng::Collider>()) half = col->worldHalfExtents().x;
    bool good;
    if (ob->type == ItemType::Trap) {
      good = losingRun_;
    } else if (way == ChooseWay::None || ob->destoryFather) {
      // The gate of the wanted way chooses it; later gates of that way add to it.
      good = ob->type == wantType;
      if (losingRun_ && way != ChooseWay::None) good = !good;
    } else {
      good = (ob->type == wantType) != losingRun_;
    }
    near_.push_back({std::max(d, 0.f), k.x, half, good, ob->type == ItemType::Trap});
  }

  auto* slide = runner->get<Velquin::Controller::SlideController>();
  const float limit = slide ? slide->widthLimit : 2.f;
  // A person sticks to the side they picked unless another is clearly better; without this the
  // plan can flip between two equal sides each frame and the late hand swings between them.
  const float commit = human ? 3.f : 0.f;
  auto judged = [&](float x) {
    return cost(x, xNow) + (std::abs(x - target_) > 0.5f ? commit : 0.f);
  };
  float best = xNow, bestCost = judged(xNow);
  for (float x = -limit; x <= limit + 1e-4f; x += 0.1f) {
    const float c = judged(x);
    if (c < bestCost - 1e-4f) {
      bestCost = c;
      best = x;
    }
  }
  target_ = best;
  if (human) {
    // Steer for what was decided a reaction time ago; until then, hold the runner where it is.
    const float dt = w.deltaTime() > 0.f ? w.deltaTime() : 1.f / 60.f;
    now_ += dt;
    decisions_.push_back({now_, best});
    size_t use = decisions_.size();
    for (size_t i = decisions_.size(); i-- > 0;)
      if (decisions_[i].at <= now_ - double(opt_.human.reaction)) {
        use = i;
        break;
      }
    best = use < decisions_.size() ? decisions_[use].x : xNow;
    if (use > 0 && use < decisions_.size())
      decisions_.erase(decisions_.begin(), decisions_.begin() + long(use));
    // The aim error drifts: it keeps its spread and lasts about aimDrift seconds.
    const float keep = std::exp(-dt / std::max(opt_.human.aimDrift, 1e-3f));
    aimError_ = aimError_ * keep + opt_.human.aimSpread * std::sqrt(1.f - keep * keep) * gaussian();
    best = std::clamp(best + aimError_, -limit, limit);
  }
  aim_ = best;

  // Drag: the steering moves the runner by its smoothed drag times world units per pixel, so ask
  // for the finger movement that brings the smoothed drag to the step wanted this frame.
  const float W = float(eng::screen::width());
  const float proportion = limit / ((slide ? slide->speed : 0.4f) * W);
  const float err = best - xNow;
  float step = std::clamp(err * 0.35f, -kMaxStep, kMaxStep);
  if (std::abs(err) < 0.06f) step = 0.f;
  const float wantSlide = proportion > 0.f ? step / proportion : 0.f;
  const float f =
      std::clamp(w.unscaledDeltaTime() > 0.f ? w.unscaledDeltaTime() * 15.f : 0.25f, 0.f, 1.f);
  if (!down_) {
    // A press frame moves nothing; the drag starts on the next one.
    tap(w, {W * 0.5f, float(eng::screen::height()) * 0.3f});
    releaseNext_ = false;
    return;
  }
  float move = f > 0.f ? slideEstimate_ + (wantSlide - slideEstimate_) / f : 0.f;
  if (human) move *= 1.f + opt_.human.dragJitter * gaussian();
  move = std::clamp(move, -kDragLimit, kDragLimit);
  const float next = pointer_.x + move;
  if (next < kEdge || next > W - kEdge) {
    release(w);  // lift and put the finger down again in the middle next frame
    return;
  }
  slideEstimate_ += (move - slideEstimate_) * f;
  pointer_.x = next;
  w.input().pointerMove(pointer_.x, pointer_.y);
}

}  // namespace devtools
