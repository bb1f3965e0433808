// Particle effects: a simple emitter on a scene object. play() starts the effect and every
// particle effect on its active descendants; each effect emits a burst at once and, when it has a
// rate, keeps emitting for `duration` seconds (for ever when looping). Particles move with their
// start velocity and gravity, fade (alpha from the start colour's alpha down to endAlpha) and
// shrink or grow over their lifetime, and die at its end. They are stepped by the world's
// FxService in Phase::Effects with game time (scaled); an inactive effect is not stepped and
// loses its particles. Particles live in a fixed-capacity array (allocated once, on first play)
// that the renderer reads: world position, size in world units, colour.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace eng {

struct Particle {
  Vec3 position{0.f};  // world position, also for effects simulated in local space
  Vec3 velocity{0.f};  // world units per second
  float size = 0.f;    // current diameter, world units
  Color color{};       // current colour, alpha already faded
  float age = 0.f;     // seconds since emission
  float lifetime = 1.f;
  float startAlpha = 1.f;  // alpha at emission; fades to startAlpha * endAlpha
  Vec3 local{0.f};         // position in the effect's own frame (local simulation only)
};

class ParticleEffect : public Behaviour {
 public:
  ParticleEffect() = default;
  ParticleEffect(const ParticleEffect& o);
  ParticleEffect& operator=(const ParticleEffect&) = delete;
  ~ParticleEffect() override;
  ENG_COMPONENT(ParticleEffect)

  // ---- emitter settings (set with the scene) ------------------------------------------------
  int burstCount = 12;   // particles emitted at once by play()
  float rate = 0.f;      // particles per second while emitting (0: burst only)
  float duration = 1.f;  // seconds of emission after play(); the period of a loop
  bool looping = false;
  float lifetime = 1.f;        // seconds each particle lives
  float lifetimeSpread = 0.f;  // +- fraction of lifetime drawn per particle (0..1)
  float startSpeed = 2.f;      // world units per second
  float speedSpread = 0.25f;   // +- fraction of startSpeed drawn per particle (0..1)
  float spreadAngle = 180.f;   // degrees around the object's +y: 0 = straight up, 180 = all ways
  float emitRadius = 0.f;      // particles start at random points within this sphere
  float startSize = 0.2f;      // world units
  float endSizeFactor = 1.f;   // size at the end of life, as a factor of startSize
  float gravity = 0.f;         // world units per second squared, pulling along world -y
  float endAlpha = 0.f;        // alpha factor at the end of life (1 keeps the start alpha)
  int maxParticles = 64;       // capacity of the particle array
  bool playOnWake = false;     // start playing when the object first wakes
  // World: particles stay where they were emitted when the object moves; local: they move with it.
  bool worldSpace = true;

  // ---- control --------------------------------------------------------------------------------
  // Starts (or restarts) this effect and, with withChildren, the effects on its active
  // descendants. A restart keeps the particles already alive.
  void play(bool withChildren = true);
  // Stops emitting (also on descendants when asked); alive particles live out their lifetime,
  // unless clear is set.
  void stop(bool withChildren = true, bool clear = false);
  bool isPlaying() const { return playing_; }
  // Playing or still showing particles.
  bool isAlive() const { return playing_ || count_ > 0; }

  // Colour given to particles emitted from now on; particles alive keep theirs.
  const Color& startColor() const { return startColor_; }
  void setStartColor(const Color& c) { startColor_ = c; }

  // ---- for the renderer -----------------------------------------------------------------------
  const Particle* particles() const { return pool_.data(); }
  int particleCount() const { return count_; }
  // Seeds this effect's own random sequence (effects never draw from the game's random source).
  void setSeed(uint64_t seed) { rng_ = seed ? seed : 1; }

  // Advances the simulation by dt game seconds (FxService calls it every frame).
  void simulate(float dt);

  void onWake() override;
  void onDestroy() override;

 private:
  void emit(int n);
  float rand01();
  void clearParticles() { count_ = 0; }
  void playBelow(Object& o, bool play);
  bool stopClear_ = false;

  Color startColor_{1.f, 1.f, 1.f, 1.f};
  std::vector<Particle> pool_;  // capacity maxParticles; the first count_ are alive
  int count_ = 0;
  bool playing_ = false;
  float elapsed_ = 0.f;   // seconds since play
  float emitDebt_ = 0.f;  // fractional particles owed by the rate
  uint64_t rng_ = 0;
  bool registered_ = false;
  friend class FxService;
};

// Steps every woken particle effect of the world in Phase::Effects. The renderer draws, from
// effects(), those whose object is active in the hierarchy and that have particles.
class FxService : public Service {
 public:
  explicit FxService(World& world);
  void onPhase(Phase phase, float dt) override;
  void add(ParticleEffect* e);
  void remove(ParticleEffect* e);
  const std::vector<ParticleEffect*>& effects() const { return effects_; }

 private:
  World& world_;
  std::vector<ParticleEffect*> effects_;
};

}  // namespace eng
