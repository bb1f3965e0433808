/*
 * Runs tweens from pooled records: a creation function fills a record, its handle adjusts it, and
 * onPhase() steps the running ones in the Tweens phase. A record waits out its delay, becomes
 * Playing in start(), which reads the start value only then, and returns to Free in release().
 * Index and generation together identify one use of a record, so old handles and running_ entries
 * are recognised as stale. Callbacks may create or kill tweens during a step, so slots released in
 * the phase are not reused until it ends.
 */
#include <algorithm>

#include "engine/core/log.h"
#include "engine/spline/catmull_rom.h"
#include "engine/tween/tween_system.h"

namespace eng {

// ---- registry of live systems (handles find their system by serial) ---------------------------

namespace {
// Never destroyed, so a world that outlives static destruction can still unregister.
std::vector<TweenSystem*>& registry() {
  static auto* systems = new std::vector<TweenSystem*>();
  return *systems;
}
// Serial of each registered system, kept beside the registry (same order).
std::vector<uint32_t>& serials() {
  static auto* s = new std::vector<uint32_t>();
  return *s;
}
uint32_t nextSerial() {
  // The first serial is 1, which leaves 0 to mean no system.
  static uint32_t serial = 0;
  return ++serial;
}
}  // namespace

TweenSystem::TweenSystem(World& world) : world_(world), serial_(nextSerial()) {
  registry().push_back(this);
  serials().push_back(serial_);
  world_.addPhaseHook(Phase::Tweens, this);
  reserve(256);
}

TweenSystem::~TweenSystem() {
  auto& reg = registry();
  auto& ser = serials();
  for (size_t i = 0; i < reg.size(); ++i) {
    if (reg[i] == this) {
      // Both vectors must lose the same position, because fromSerial() finds the index in one and
      // reads the other with it.
      reg.erase(reg.begin() + static_cast<long>(i));
      ser.erase(ser.begin() + static_cast<long>(i));
      break;
    }
  }
}

// Handles keep a serial instead of a pointer, so a handle that outlives its system gets null here
// rather than a dangling address.
TweenSystem* TweenSystem::fromSerial(uint32_t serial) {
  if (serial == 0) return nullptr;
  const auto& ser = serials();
  for (size_t i = 0; i < ser.size(); ++i)
    if (ser[i] == serial) return registry()[i];
  return nullptr;
}

// ---- records -----------------------------------------------------------------------------------

void TweenSystem::reserve(size_t n) {
  // Grows by whole chunks. Existing chunks stay where they are, so a Record reference held during
  // a callback survives the creation of more tweens.
  while (capacity_ < n) {
    chunks_.push_back(std::make_unique<Record[]>(kChunk));
    // Room for every index at once, so returning slots to the list later needs no allocation.
    free_.reserve(capacity_ + kChunk);
    // Lowest indices handed out first.
    for (uint32_t i = kChunk; i-- > 0;) free_.push_back(capacity_ + i);
    capacity_ += kChunk;
  }
  if (running_.capacity() < n) running_.reserve(n);
  if (releasedInPhase_.capacity() < n) releasedInPhase_.reserve(n);
}

uint32_t TweenSystem::allocate() {
  if (free_.empty()) reserve(capacity_ + kChunk);
  const uint32_t index = free_.back();
  free_.pop_back();
  return index;
}

// Call this once per live record: a second call would lower live_ again and list the index twice,
// handing one slot to two tweens.
void TweenSystem::release(uint32_t index) {
  Record& r = at(index);
  // From here on lookup() rejects the old handles, and onPhase() drops the running_ entry when it
  // next reaches it.
  ++r.generation;
  r.state = Record::State::Free;
  --live_;
  if (inPhase_) {
    // A callback of this record may be running right now: its functions go at the phase end.
    releasedInPhase_.push_back(index);
  } else {
    r.getter = nullptr;
    r.setter = nullptr;
    r.onPlay = nullptr;
    r.onComplete = nullptr;
    free_.push_back(index);
  }
}

// Resets the whole record, since a reused slot still holds the previous tween's values. Clearing
// the path vectors keeps their storage for reuse. The caller fills in the duration, the end value
// and any target pointer afterwards.
TweenSystem::Record& TweenSystem::make(Kind kind, const Object& owner, TweenHandle& handle) {
  const uint32_t index = allocate();
  Record& r = at(index);
  r.state = Record::State::Waiting;
  r.kind = kind;
  r.ease = kDefaultEase;
  r.loopKind = LoopKind::Restart;
  r.legs = 1;
  r.legsDone = 0;
  r.owner = owner.id();
  r.floatTarget = nullptr;
  r.colorTarget = nullptr;
  r.from = r.to = Vec4(0.f);
  r.qFrom = r.qTo = Quat(1.f, 0.f, 0.f, 0.f);
  r.duration = 0.f;
  r.delay = 0.f;
  r.elapsed = 0.f;
  r.pathPoints.clear();
  r.pathSamples.clear();
  r.pathLengths.clear();
  r.pathResolution = 10;
  r.getter = nullptr;
  r.setter = nullptr;
  r.onPlay = nullptr;
  r.onComplete = nullptr;
  running_.push_back({index, r.generation});
  ++live_;
  handle.system_ = serial_;
  handle.index_ = index;
  handle.generation_ = r.generation;
  return r;
}

TweenSystem::Record* TweenSystem::lookup(const TweenHandle& h) const {
  // The index is checked before at() is called, so a handle with an index beyond the pool never
  // reaches the chunks.
  if (h.system_ != serial_ || h.index_ >= capacity_) return nullptr;
  Record& r = at(h.index_);
  if (r.generation != h.generation_ || r.state == Record::State::Free) return nullptr;
  return &r;
}

bool TweenSystem::kill(const TweenHandle& h) {
  if (!lookup(h)) return false;
  release(h.index_);
  return true;
}

// release() leaves running_ alone, so records can be freed while the loop walks it. The generation
// test skips entries whose slot now belongs to another tween.
int TweenSystem::killAll(const ObjectId& owner) {
  int n = 0;
  for (const Entry& e : running_) {
    Record& r = at(e.index);
    if (r.generation == e.generation && r.state != Record::State::Free && r.owner == owner) {
      release(e.index);
      ++n;
    }
  }
  return n;
}

// ---- stepping ----------------------------------------------------------------------------------

namespace {
// Frame times summed in floats drift by a few millionths: a leg that is due within this slack
// ends in this step rather than one frame late (frames are thousands of times longer).
constexpr float kTimeSlack = 1e-4f;
}  // namespace

void TweenSystem::onPhase(Phase phase, float dt) {
  if (phase != Phase::Tweens) return;
  inPhase_ = true;
  // Tweens made by callbacks during this phase are appended and start in the next frame's phase.
  // One pass steps and compacts; an entry killed after it was kept is dropped in the next pass.
  const size_t count = running_.size();
  // w never gets ahead of i, so entries are only written over ones already read: if B of A, B, C
  // ends, C moves to position 1.
  size_t w = 0;
  for (size_t i = 0; i < count; ++i) {
    // Copied by value, because a callback in advance() may append to running_ and move its
    // storage.
    const Entry e = running_[i];
    if (at(e.index).generation != e.generation) continue;  // killed
    if (advance(e.index, dt)) running_[w++] = e;
  }
  inPhase_ = false;
  for (size_t i = count; i < running_.size(); ++i) running_[w++] = running_[i];
  running_.resize(w);
  // The slots become available only now. Reusing one earlier would let make() overwrite functions
  // that were still being called.
  for (uint32_t index : releasedInPhase_) {
    Record& r = at(index);
    r.getter = nullptr;
    r.setter = nullptr;
    r.onPlay = nullptr;
    r.onComplete = nullptr;
    free_.push_back(index);
  }
  releasedInPhase_.clear();
}

// Reads the start value when the delay has passed, so the tween sets out from where the target is
// by then. False means either that the target is gone or that onPlay killed this record; advance()
// tells them apart by the generation.
bool TweenSystem::start(uint32_t index) {
  Record& r = at(index);
  Object* target = world_.resolve(r.owner);
  if (!target) return false;
  switch (r.kind) {
    case Kind::Position:
      r.from = Vec4(target->position(), 0.f);
      break;
    case Kind::LocalPosition:
    case Kind::LocalX:
    case Kind::LocalY:
      // LocalX and LocalY also store the whole position, but apply() uses only their own axis.
      r.from = Vec4(target->localPosition(), 0.f);
      break;
    case Kind::Rotation:
      r.qFrom = target->rotation();
      break;
    case Kind::LocalRotation:
      r.qFrom = target->localRotation();
      break;
    case Kind::LocalScale:
      r.from = Vec4(target->localScale(), 0.f);
      break;
    case Kind::FloatPtr:
      // This is a plain pointer, so the value must stay alive until the tween ends, is killed or
      // loses its owner.
      r.from.x = *r.floatTarget;
      break;
    case Kind::FloatFn:
      // Without a getter, from.x keeps the 0 set by make().
      if (r.getter) world_.guarded("tween", [&] { r.from.x = r.getter(); });
      break;
    case Kind::Alpha:
      r.from.x = r.colorTarget->a;
      break;
    case Kind::ColorPtr: {
      const Color& c = *r.colorTarget;
      r.from = Vec4(c.r, c.g, c.b, c.a);
      break;
    }
    case Kind::LocalPath:
      buildPath(r, target->localPosition());
      break;
  }
  if (r.kind == Kind::Rotation || r.kind == Kind::LocalRotation) {
    // q and -q are the same rotation. A negative dot product means the path is longer than 180
    // degrees, so a turn of 270 degrees becomes 90 the other way.
    if (glm::dot(r.qFrom, r.qTo) < 0.f) r.qTo = -r.qTo;  // the short way round
  }
  r.state = Record::State::Playing;
  r.elapsed = 0.f;
  if (r.onPlay) {
    const uint32_t gen = r.generation;
    // Moved to a local first, so the function being run does not live in a record that its own
    // call could release.
    std::function<void()> fn = std::move(r.onPlay);
    r.onPlay = nullptr;
    world_.guarded("tween on-play", fn);
    if (at(index).generation != gen) return false;  // killed by its own callback
  }
  return true;
}

void TweenSystem::buildPath(Record& r, const Vec3& startPoint) {
  // The control list is the start point followed by the given points; reuse pathSamples' storage
  // for the control list first, then sample into pathSamples from a copy held in pathPoints.
  r.pathPoints.insert(r.pathPoints.begin(), startPoint);
  // Start S with points A and B gives the controls S, A, B, which at resolution 10 make 21
  // samples. With no points given only S remains, and the tween holds the object there.
  catmull_rom::sample(r.pathPoints, r.pathResolution, r.pathSamples, 0.f);
  catmull_rom::cumulativeLengths(r.pathSamples, r.pathLengths);
}

// f is already eased and can leave 0..1 with the Back curves; the linear mixes then go past their
// end values.
void TweenSystem::apply(Record& r, Object* target, float f) {
  auto mix3 = [&] { return Vec3(r.from) + (Vec3(r.to) - Vec3(r.from)) * f; };
  switch (r.kind) {
    case Kind::Position:
      target->setPosition(mix3());
      break;
    case Kind::LocalPosition:
      target->setLocalPosition(mix3());
      break;
    case Kind::LocalX: {
      // Reads the current position again, so the other axes stay free for other movers, such as a
      // LocalY tween running at the same time.
      Vec3 p = target->localPosition();
      p.x = r.from.x + (r.to.x - r.from.x) * f;
      target->setLocalPosition(p);
      break;
    }
    case Kind::LocalY: {
      Vec3 p = target->localPosition();
      p.y = r.from.y + (r.to.y - r.from.y) * f;
      target->setLocalPosition(p);
      break;
    }
    case Kind::Rotation:
      target->setRotation(eng::slerp(r.qFrom, r.qTo, f));
      break;
    case Kind::LocalRotation:
      target->setLocalRotation(eng::slerp(r.qFrom, r.qTo, f));
      break;
    case Kind::LocalScale:
      target->setLocalScale(mix3());
      break;
    case Kind::FloatPtr:
      *r.floatTarget = r.from.x + (r.to.x - r.from.x) * f;
      break;
    case Kind::FloatFn:
      if (r.setter) {
        const float v = r.from.x + (r.to.x - r.from.x) * f;
        world_.guarded("tween", [&] { r.setter(v); });
      }
      break;
    case Kind::Alpha:
      r.colorTarget->a = r.from.x + (r.to.x - r.from.x) * f;
      break;
    case Kind::ColorPtr: {
      const Vec4 c = r.from + (r.to - r.from) * f;
      *r.colorTarget = Color(c.x, c.y, c.z, c.w);
      break;
    }
    case Kind::LocalPath: {
      Vec3 p;
      // Back curves do not overshoot on a path: values above 1 stop at the last point here, and
      // atDistance() holds negative ones at the first.
      if (f >= 1.f) {
        p = r.pathSamples.back();  // exactly the last point
      } else {
        p = catmull_rom::atDistance(r.pathSamples, r.pathLengths, f * r.pathLengths.back());
      }
      target->setLocalPosition(p);
      break;
    }
  }
}

// Steps one record. A return of false tells onPhase() to drop the entry, and by then the record
// has been released on every such path.
bool TweenSystem::advance(uint32_t index, float dt) {
  Record* r = &at(index);
  const uint32_t gen = r->generation;
  // Destruction is deferred to the end of the frame, so the target stays valid for this step.
  Object* target = world_.resolve(r->owner);
  if (!target) {
    release(index);  // owner destroyed: stop silently
    return false;
  }
  if (r->state == Record::State::Waiting) {
    r->elapsed += dt;
    if (r->elapsed < r->delay - kTimeSlack) return true;
    // Time beyond the delay goes into the first leg: a delay of 0.5 with 0.52 elapsed leaves dt =
    // 0.02.
    dt = r->elapsed > r->delay ? r->elapsed - r->delay : 0.f;
    if (!start(index)) {
      // An unchanged generation means the target was missing. Otherwise onPlay has killed the
      // record already, and it must not be released twice.
      if (at(index).generation == gen) release(index);
      return false;
    }
  }
  r->elapsed += dt;
  // A long step can finish several legs: with duration 0.1 and 0.25 elapsed, two legs are applied
  // at their end values and the third starts 0.05 in.
  for (;;) {
    const bool backwards = r->loopKind == LoopKind::PingPong && (r->legsDone % 2) == 1;
    if (r->duration > 0.f && r->elapsed < r->duration - kTimeSlack) {
      const float t = r->elapsed / r->duration;
      // A returning leg mirrors the time before easing, so it retraces the outward curve: a
      // quarter of the way back, OutQuad is evaluated at 0.75 and gives 0.9375.
      apply(*r, target, evaluateEase(r->ease, backwards ? 1.f - t : t));
      return at(index).generation == gen;
    }
    // The leg is over: its exact end value.
    apply(*r, target, backwards ? 0.f : 1.f);
    if (at(index).generation != gen) return false;  // killed from a setter
    ++r->legsDone;
    // A negative leg count never meets this test, so the tween repeats until it is killed or its
    // owner goes.
    if (r->legs >= 0 && r->legsDone >= r->legs) {
      // The callback is taken out and the record released before the call, so the handle is
      // already inactive when onComplete runs.
      std::function<void()> done = std::move(r->onComplete);
      r->onComplete = nullptr;
      release(index);
      if (done) world_.guarded("tween on-complete", done);
      return false;
    }
    // Without this return, an endless tween of zero duration would never leave the loop.
    if (r->duration <= 0.f) {
      r->elapsed = 0.f;  // a zero-length loop takes one leg per step
      return true;
    }
    // The slack can end a leg slightly before its full duration; the negative remainder then
    // counts as 0.
    r->elapsed = r->elapsed > r->duration ? r->elapsed - r->duration : 0.f;
  }
}

// ---- handle ------------------------------------------------------------------------------------

bool TweenHandle::active() const {
  TweenSystem* s = TweenSystem::fromSerial(system_);
  return s && s->lookup(*this);
}

// Still false while the delay runs, though active() is already true. It is true inside onPlay,
// since start() sets the state first.
bool TweenHandle::playing() const {
  TweenSystem* s = TweenSystem::fromSerial(system_);
  auto* r = s ? s->lookup(*this) : nullptr;
  return r && r->state == TweenSystem::Record::State::Playing;
}

void TweenHandle::kill() {
  if (TweenSystem* s = TweenSystem::fromSerial(system_)) s->kill(*this);
}

// Like the other handle setters, this does nothing once the record is gone and returns the handle
// for chaining. A new ease set in mid-leg applies from the next step, so the value may jump.
TweenHandle& TweenHandle::ease(Ease e) {
  TweenSystem* s = TweenSystem::fromSerial(system_);
  if (auto* r = s ? s->lookup(*this) : nullptr) r->ease = e;
  return *this;
}

// Counts legs, not round trips: 2 with PingPong goes there and back once. A negative n repeats
// endlessly, and 0 is treated as 1.
TweenHandle& TweenHandle::loops(int n, LoopKind kind) {
  TweenSystem* s = TweenSystem::fromSerial(system_);
  if (auto* r = s ? s->lookup(*this) : nullptr) {
    r->legs = n < 0 ? -1 : (n == 0 ? 1 : n);
    r->loopKind = kind;
  }
  return *this;
}

TweenHandle& TweenHandle::delay(float seconds) {
  TweenSystem* s = TweenSystem::fromSerial(system_);
  auto* r = s ? s->lookup(*this) : nullptr;
  // Only a waiting tween accepts a delay, since start() has already read the start value of a
  // playing one.
  if (r && r->state == TweenSystem::Record::State::Waiting)
    r->delay = seconds > 0.f ? seconds : 0.f;
  return *this;
}

TweenHandle& TweenHandle::onPlay(std::function<void()> fn) {
  TweenSystem* s = TweenSystem::fromSerial(system_);
  auto* r = s ? s->lookup(*this) : nullptr;
  // Refused after the start, when start() has already taken its callback and would not look again.
  if (r && r->state == TweenSystem::Record::State::Waiting) r->onPlay = std::move(fn);
  return *this;
}

// Can be set or replaced until the last leg ends, also while the tween is playing.
TweenHandle& TweenHandle::onComplete(std::function<void()> fn) {
  TweenSystem* s = TweenSystem::fromSerial(system_);
  if (auto* r = s ? s->lookup(*this) : nullptr) r->onComplete = std::move(fn);
  return *this;
}

// ---- creation functions ------------------------------------------------------------------------

namespace tween {
namespace {
using Kind = TweenSystem::Kind;

const Object& need(const Object* o) {
  if (!o) throw MissingReference("tween target is missing");
  return *o;
}

// The target is checked before a record is allocated, so a null target throws and leaves nothing
// running. The tween goes to the system of the target's own world.
TweenSystem::Record& make(Kind kind, const Object* target, float duration, TweenHandle& h) {
  const Object& o = need(target);
  TweenSystem::Record& r = o.world().service<TweenSystem>().make(kind, o, h);
  r.duration = duration;
  return r;
}

template <class T>
T& needPtr(T* p) {
  if (!p) throw MissingReference("tween value is missing");
  return *p;
}
}  // namespace

TweenHandle moveTo(Object* target, const Vec3& end, float duration) {
  TweenHandle h;
  make(Kind::Position, target, duration, h).to = Vec4(end, 0.f);
  return h;
}

TweenHandle localMoveTo(Object* target, const Vec3& end, float duration) {
  TweenHandle h;
  make(Kind::LocalPosition, target, duration, h).to = Vec4(end, 0.f);
  return h;
}

TweenHandle localMoveXTo(Object* target, float endX, float duration) {
  TweenHandle h;
  // Only x is set; the other components of `to` stay 0 and are not read for this kind.
  make(Kind::LocalX, target, duration, h).to.x = endX;
  return h;
}

TweenHandle localMoveYTo(Object* target, float endY, float duration) {
  TweenHandle h;
  make(Kind::LocalY, target, duration, h).to.y = endY;
  return h;
}

TweenHandle rotateTo(Object* target, const Quat& end, float duration) {
  TweenHandle h;
  // Slerp works on unit quaternions, so an end value of another length is scaled to 1 first.
  make(Kind::Rotation, target, duration, h).qTo = glm::normalize(end);
  return h;
}

TweenHandle localRotateTo(Object* target, const Quat& end, float duration) {
  TweenHandle h;
  make(Kind::LocalRotation, target, duration, h).qTo = glm::normalize(end);
  return h;
}

TweenHandle scaleTo(Object* target, const Vec3& end, float duration) {
  TweenHandle h;
  make(Kind::LocalScale, target, duration, h).to = Vec4(end, 0.f);
  return h;
}

TweenHandle floatTo(TweenOwner owner, float* value, float end, float duration) {
  // Has to come before make(): throwing afterwards would leave a running record with a null
  // pointer for start() to read.
  needPtr(value);
  TweenHandle h;
  auto& r = make(Kind::FloatPtr, owner.object, duration, h);
  r.floatTarget = value;
  r.to.x = end;
  return h;
}

// With an empty `get` the value starts from 0; with an empty `set` the tween runs and completes
// without writing anything.
TweenHandle floatTo(TweenOwner owner, std::function<float()> get, std::function<void(float)> set,
                    float end, float duration) {
  TweenHandle h;
  auto& r = make(Kind::FloatFn, owner.object, duration, h);
  r.getter = std::move(get);
  r.setter = std::move(set);
  r.to.x = end;
  return h;
}

TweenHandle alphaTo(TweenOwner owner, Color* color, float endAlpha, float duration) {
  needPtr(color);
  TweenHandle h;
  auto& r = make(Kind::Alpha, owner.object, duration, h);
  r.colorTarget = color;
  // The end alpha sits in to.x, matching from.x in start() and apply(), not in the w component.
  r.to.x = endAlpha;
  return h;
}

TweenHandle colorTo(TweenOwner owner, Color* color, const Color& end, float duration) {
  needPtr(color);
  TweenHandle h;
  auto& r = make(Kind::ColorPtr, owner.object, duration, h);
  r.colorTarget = color;
  r.to = Vec4(end.r, end.g, end.b, end.a);
  return h;
}

TweenHandle localPathTo(Object* target, const std::vector<Vec3>& points, float duration,
                        int resolution) {
  TweenHandle h;
  auto& r = make(Kind::LocalPath, target, duration, h);
  // Holds only the given points for now; buildPath() puts the start position in front when the
  // tween starts.
  r.pathPoints.assign(points.begin(), points.end());
  r.pathResolution = resolution < 1 ? 1 : resolution;
  return h;
}

// Returns how many tweens were killed; a null owner or a world with no tween system gives 0.
// Tweens are matched by owner id, so those that drive a float or colour for this object go too.
int killAll(TweenOwner owner) {
  if (!owner.object) return 0;
  TweenSystem* s = owner.object->world().findService<TweenSystem>();
  return s ? s->killAll(owner.object->id()) : 0;
}

}  // namespace tween
}  // namespace eng
