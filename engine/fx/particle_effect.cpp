/*
 * Emits and ages particles in a pool whose first count_ entries are the living ones. play()
 * restarts the emission clock and emits the burst; from then on FxService calls simulate() in the
 * effects phase, which emits the share owed by the rate, then ages, moves and removes particles.
 * The service holds plain pointers, so an effect registers on waking and must unregister before it
 * goes away.
 */
#include "engine/fx/particle_effect.h"

#include <algorithm>
#include <cmath>

#include "engine/core/world.h"

namespace eng {

namespace {
// One counter shared by all effects, so those given no seed of their own draw different sequences.
uint64_t nextSeed() {
  static uint64_t s = 0x9E3779B97F4A7C15ull;
  s += 0x9E3779B97F4A7C15ull;
  return s;
}
}  // namespace

// Copies settings and start colour only. Were registered_ copied, the copy would skip add() on
// waking and never be stepped. A new setting must be added to this list by hand.
ParticleEffect::ParticleEffect(const ParticleEffect& o)
    : Behaviour(o),
      burstCount(o.burstCount),
      rate(o.rate),
      duration(o.duration),
      looping(o.looping),
      lifetime(o.lifetime),
      lifetimeSpread(o.lifetimeSpread),
      startSpeed(o.startSpeed),
      speedSpread(o.speedSpread),
      spreadAngle(o.spreadAngle),
      emitRadius(o.emitRadius),
      startSize(o.startSize),
      endSizeFactor(o.endSizeFactor),
      gravity(o.gravity),
      endAlpha(o.endAlpha),
      maxParticles(o.maxParticles),
      playOnWake(o.playOnWake),
      worldSpace(o.worldSpace),
      startColor_(o.startColor_) {}

// Covers an effect that goes away with registered_ still set; onDestroy() clears it. During
// teardown the service is left alone, since service() would create one if it found none.
ParticleEffect::~ParticleEffect() {
  if (registered_ && owner() && !object().world().tearingDown())
    object().world().service<FxService>().remove(this);
}

void ParticleEffect::onWake() {
  if (!registered_) {
    object().world().service<FxService>().add(this);
    registered_ = true;
  }
  // Zero means no seed yet, so one given through setSeed() before waking is kept.
  if (rng_ == 0) rng_ = nextSeed();
  // The particle array is made here, with the scene, so that a first play in mid-game (a boss's
  // first hit) does not allocate.
  pool_.resize(size_t(std::max(0, maxParticles)));
  // Starts this effect alone; a descendant follows its own playOnWake.
  if (playOnWake) play(false);
}

void ParticleEffect::onDestroy() {
  if (!registered_) return;
  object().world().service<FxService>().remove(this);
  registered_ = false;
}

float ParticleEffect::rand01() {
  // xorshift64*: the effect's own sequence, so effects never shift the game's random draws.
  if (rng_ == 0) rng_ = nextSeed();
  rng_ ^= rng_ >> 12;
  rng_ ^= rng_ << 25;
  rng_ ^= rng_ >> 27;
  // The top 24 bits over 2^24 fit a float exactly, giving 0 up to but not including 1.
  return float((rng_ * 0x2545F4914F6CDD1Dull) >> 40) / float(1u << 24);
}

void ParticleEffect::play(bool withChildren) {
  if (owner() && object().activeInHierarchy()) {
    const int cap = std::max(0, maxParticles);
    // Follows a change of maxParticles since waking; the count is cut as well so that it never
    // exceeds the pool.
    if (int(pool_.size()) != cap) {
      pool_.resize(size_t(cap));
      count_ = std::min(count_, cap);
    }
    playing_ = true;
    elapsed_ = 0.f;
    emitDebt_ = 0.f;
    emit(burstCount);
  }
  if (!withChildren || !owner()) return;
  playBelow(object(), true);
}

void ParticleEffect::playBelow(Object& o, bool play) {
  // Depth first over active descendants; an effect found plays (or stops) its own subtree.
  for (Object* c : o.children()) {
    // Only playing skips inactive children; stopping reaches them too.
    if (play && !c->activeSelf()) continue;
    // No descent below an effect that was found: its own play() or stop() does that, and going on
    // here would start the subtree twice.
    if (auto* e = c->get<ParticleEffect>()) {
      if (play)
        e->play(true);
      else
        e->stop(true, stopClear_);
    } else {
      playBelow(*c, play);
    }
  }
}

void ParticleEffect::stop(bool withChildren, bool clear) {
  playing_ = false;
  if (clear) clearParticles();
  if (!withChildren || !owner()) return;
  // playBelow() has no parameter for clear, so the flag travels in this field.
  stopClear_ = clear;
  playBelow(object(), false);
}

void ParticleEffect::emit(int n) {
  if (n <= 0 || !owner() || pool_.empty()) return;
  const Mat4 m = object().worldMatrix();
  const Quat rot = object().rotation();
  // Height on a sphere is proportional to area, so drawing z evenly from cosMax to 1 spreads
  // directions evenly: 0 degrees gives z = 1, 90 the upper half, 180 the full -1 to 1.
  const float cosMax = std::cos(glm::radians(std::clamp(spreadAngle, 0.f, 180.f)));
  for (int i = 0; i < n && count_ < int(pool_.size()); ++i) {
    Particle& p = pool_[size_t(count_++)];
    // Direction uniform over the spherical cap around +y of half-angle spreadAngle.
    const float z = 1.f - rand01() * (1.f - cosMax);
    const float phi = rand01() * 6.2831853f;
    const float r = std::sqrt(std::max(0.f, 1.f - z * z));
    const Vec3 dirLocal{r * std::cos(phi), z, r * std::sin(phi)};
    const float speed = startSpeed * (1.f + speedSpread * (rand01() * 2.f - 1.f));
    Vec3 offset{0.f};
    if (emitRadius > 0.f) {
      // The cube root fills the sphere evenly by volume; a plain random radius would crowd the
      // centre.
      const float t = emitRadius * std::cbrt(rand01());
      const float z2 = rand01() * 2.f - 1.f, phi2 = rand01() * 6.2831853f;
      const float r2 = std::sqrt(std::max(0.f, 1.f - z2 * z2));
      offset = Vec3{r2 * std::cos(phi2), z2, r2 * std::sin(phi2)} * t;
    }
    p.age = 0.f;
    // The floor keeps the later division by lifetime valid.
    p.lifetime = std::max(1e-3f, lifetime * (1.f + lifetimeSpread * (rand01() * 2.f - 1.f)));
    p.size = startSize;
    p.color = startColor_;
    p.startAlpha = startColor_.a;
    if (worldSpace) {
      p.position = Vec3(m * Vec4(offset, 1.f));
      p.velocity = rot * dirLocal * speed;
    } else {
      p.local = offset;
      p.velocity = dirLocal * speed;
      p.position = Vec3(m * Vec4(offset, 1.f));
    }
  }
}

void ParticleEffect::simulate(float dt) {
  if (!owner()) return;
  if (!object().activeInHierarchy()) {
    // An effect switched off loses its particles and stops, like any hidden object.
    playing_ = false;
    count_ = 0;
    return;
  }
  if (playing_) {
    elapsed_ += dt;
    const bool inWindow = looping || elapsed_ <= duration;
    if (rate > 0.f && inWindow) {
      // Whole particles are emitted and the fraction is carried over: at rate 30 and dt 0.016 the
      // debt goes 0.48, 0.96, 1.44, so the third step emits one and keeps 0.44.
      emitDebt_ += rate * dt;
      const int n = int(emitDebt_);
      emitDebt_ -= float(n);
      emit(n);
    }
    // The wrap keeps the overshoot, 1.02 becoming 0.02 for a period of 1, so loops do not drift. A
    // zero period is excluded because fmod by zero gives NaN.
    if (looping && duration > 0.f && elapsed_ > duration) {
      // Each loop starts with the burst again.
      elapsed_ = std::fmod(elapsed_, duration);
      emit(burstCount);
    }
    if (!looping && elapsed_ > duration) playing_ = false;
  }
  if (count_ == 0) {
    // Needed because the return below skips the same check at the end, for instance when
    // burstCount is 0.
    if (playing_ && !looping && rate <= 0.f) playing_ = false;
    return;
  }
  // Only particles that move with the effect need its pose (walking the parents costs).
  const Mat4 m = worldSpace ? Mat4(1.f) : object().worldMatrix();
  const Vec3 g{0.f, -gravity, 0.f};
  // Local velocities are turned by the object's pose when drawn, so gravity is turned back first
  // to keep pulling along world -y.
  const Vec3 gLocal = worldSpace ? g : glm::inverse(object().rotation()) * g;
  for (int i = 0; i < count_;) {
    Particle& p = pool_[size_t(i)];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The index stays put, so the particle moved into this place is stepped next.
      p = pool_[size_t(--count_)];  // swap-remove keeps the alive ones at the front
      continue;
    }
    const float t = p.age / p.lifetime;
    if (worldSpace) {
      p.velocity += g * dt;
      p.position += p.velocity * dt;
    } else {
      p.velocity += gLocal * dt;
      p.local += p.velocity * dt;
      p.position = Vec3(m * Vec4(p.local, 1.f));
    }
    p.size = startSize * (1.f + (endSizeFactor - 1.f) * t);
    // Computed from the alpha at emission, not the current one, so the fade does not compound: 0.8
    // fading to 0 is 0.6 after a quarter of the life.
    p.color.a = p.startAlpha * (1.f + (endAlpha - 1.f) * t);
    ++i;
  }
  // A burst-only effect is over once its particles are.
  if (playing_ && !looping && rate <= 0.f && count_ == 0) playing_ = false;
}

// ---- FxService --------------------------------------------------------------------------------

FxService::FxService(World& world) : world_(world) {
  effects_.reserve(256);
  world_.addPhaseHook(Phase::Effects, this);
}

void FxService::onPhase(Phase phase, float dt) {
  if (phase != Phase::Effects) return;
  for (size_t i = 0; i < effects_.size(); ++i) {
    ParticleEffect* e = effects_[i];
    if (!e->isAlive()) continue;
    // An exception in one effect is logged and the others still get their step.
    world_.guarded("ParticleEffect", [&] { e->simulate(dt); });
  }
}

void FxService::add(ParticleEffect* e) {
  // A second entry would step the effect twice per frame.
  if (std::find(effects_.begin(), effects_.end(), e) == effects_.end()) effects_.push_back(e);
}

void FxService::remove(ParticleEffect* e) {
  effects_.erase(std::remove(effects_.begin(), effects_.end(), e), effects_.end());
}

}  // namespace eng
