#include "game/devtools/autoplay.h"

#include <algorithm>
#include <cmath>

#include "engine/physics/collider.h"
#include "engine/platform/screen.h"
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

constexpr float kLookAhead = 14.f;  // world units of track the player looks at
constexpr float kRunnerRadius = 0.45f;
constexpr float kMaxStep = 0.14f;   // world units per frame the player asks the steering for
constexpr float kDragLimit = 90.f;  // pixels per frame of finger movement at most
constexpr float kEdge = 40.f;       // the finger lifts and comes back before the screen edge

uint64_t key(const eng::ObjectId& id) { return (uint64_t(id.index) << 32) | id.generation; }

}  // namespace

AutoPlayer::AutoPlayer(AutoPlayOptions options)
    : opt_(options), rng_(options.seed ^ 0xA5A5F00Dull) {
  known_.reserve(512);
  near_.reserve(64);
  items_.reserve(256);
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
  for (const Candidate& n : near_) {
    const float reach = n.half + kRunnerRadius;
    if (n.good) {
      if (std::abs(x - n.x) < reach - 0.15f) c -= 1.f / (0.5f + n.d);
    } else {
      const float band = reach + 0.3f;
      if (std::abs(x - n.x) < band && n.d < 9.f) c += 100.f / (0.5f + n.d);
      // Crossing a close bad item's band on the way over is as bad as ending in it.
      else if (n.d < 2.f && hi > n.x - band && lo < n.x + band)
        c += 40.f / (0.5f + n.d);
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
  const float xNow = runner->localPosition().x;

  near_.clear();
  items_.clear();
  spline.object().getAllInChildren(items_, false);
  for (auto* ob : items_) {
    eng::Object& o = ob->object();
    if (!o.activeInHierarchy()) continue;
    const Known& k = locate(o);
    const float d = k.s - sNow;
    if (d < -0.3f || d > kLookAhead) continue;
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
    near_.push_back({std::max(d, 0.f), k.x, half, good});
  }

  auto* slide = runner->get<Velquin::Controller::SlideController>();
  const float limit = slide ? slide->widthLimit : 2.f;
  float best = xNow, bestCost = cost(xNow, xNow);
  for (float x = -limit; x <= limit + 1e-4f; x += 0.1f) {
    const float c = cost(x, xNow);
    if (c < bestCost - 1e-4f) {
      bestCost = c;
      best = x;
    }
  }
  target_ = best;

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
