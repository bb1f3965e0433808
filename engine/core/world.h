// The World owns every scene object and runs the frame loop. One World is "current" at a time
// (the latest constructed one still alive); static accessors (time, input, lookups) go through it.
//
// One frame, step(dt):
//   1 input events of this frame applied      6 tweens step, their callbacks run
//   2 trigger volumes: enter events           7 animation controllers step, clip events fire
//   3 first-frame calls of new behaviours     8 late per-frame updates
//   4 per-frame updates (stable order)        9 destruction queue
//   5 frame-stepped routines resume          (10 rendering is the backend's, after step)
// Services (tweens, triggers, animation, effects) hook into their phase through addPhaseHook.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/behaviour.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/core/string_hash.h"
#include "engine/input/input.h"

namespace eng {

class World;

enum class Phase { Triggers, Tweens, Animation, Effects, Count };

// A per-world system, made on demand by World::service<T>() with a World& constructor argument.
class Service {
 public:
  virtual ~Service() = default;
  // Called in every phase the service registered for.
  virtual void onPhase(Phase, float /*dt*/) {}
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The current world; throws MissingReference when there is none.
  static World& current();
  static World* currentOrNull();

  // ---- objects -------------------------------------------------------------------------------
  // A new active object; under `parent` if given (keeping local values = identity).
  Object* create(std::string name, Object* parent = nullptr);
  // A new template root: a hierarchy kept out of the live scene.
  Object* createTemplate(std::string name);
  // Deep copy of `source` (template or live object) with its components (values set with the
  // scene); the copy's root is named by cloneName, and refs into the source point into the copy.
  // The copy keeps the source's local transform, under `parent` (a scene root when null).
  Object* instantiate(const Object& source, Object* parent = nullptr);
  // The name a copy gets: the source's name followed by the clone suffix.
  static std::string cloneName(std::string_view sourceName) {
    return std::string(sourceName) + "(copy)";
  }
  // Deferred: the object and its descendants go away in this frame's destruction phase.
  void destroy(Object* object);
  bool isAlive(const ObjectId& id) const;
  // True while the world is being torn down: components must not call services then.
  bool tearingDown() const { return tearingDown_; }
  Object* resolve(const ObjectId& id) const;
  // Destroys every scene root not kept across loads (a scene load), at the end of this frame.
  void unloadScene();

  // Active scene object with this tag (not pending destruction, not a template); null if none.
  Object* findWithTag(std::string_view tag) const;
  void findAllWithTag(std::string_view tag, std::vector<Object*>& out) const;
  // Active scene object with this name, depth first over the roots; null if none.
  Object* findByName(std::string_view name) const;
  const std::vector<Object*>& roots() const { return roots_; }
  size_t objectCount() const { return liveCount_; }
  // Changes whenever an object is made, destroyed or moved to another parent (not on activation):
  // a tool that collects components of a subtree may keep its list while this stays the same.
  uint64_t hierarchyVersion() const { return hierarchyVersion_; }

  // ---- frame loop ----------------------------------------------------------------------------
  // Runs one frame of `dt` real seconds (clamped to 0..0.1).
  void step(float dt);
  uint64_t frame() const { return frame_; }
  float deltaTime() const { return delta_; }  // game time of this frame (scaled)
  float unscaledDeltaTime() const { return unscaledDelta_; }
  float timeScale() const { return timeScale_; }
  void setTimeScale(float s) { timeScale_ = s < 0.f ? 0.f : s; }
  double time() const { return time_; }          // game seconds since start (scaled)
  double realTime() const { return realTime_; }  // real seconds since start
  // Developer switches: while paused only input is applied; stepOnce runs one paused frame.
  void setPaused(bool p) { paused_ = p; }
  bool paused() const { return paused_; }
  void stepOnce() { stepOnce_ = true; }

  Input& input() { return input_; }

  // ---- services ------------------------------------------------------------------------------
  template <class T>
  T& service() {
    const std::type_index key(typeid(T));
    for (auto& [k, s] : services_)
      if (k == key) return static_cast<T&>(*s);
    auto made = std::make_unique<T>(*this);
    T& ref = *made;
    services_.emplace_back(key, std::move(made));
    return ref;
  }
  template <class T>
  T* findService() const {
    const std::type_index key(typeid(T));
    for (auto& [k, s] : services_)
      if (k == key) return static_cast<T*>(s.get());
    return nullptr;
  }
  void addPhaseHook(Phase phase, Service* service);

  // ---- routines (used by Behaviour) -----------------------------------------------------------
  RoutineId startRoutine(Behaviour* host, Routine routine);
  void stopRoutine(Behaviour* host, RoutineId id);
  void stopAllRoutines(Behaviour* host);
  size_t routineCount() const;

  // Runs fn, logging an exception instead of letting it leave the frame.
  template <class Fn>
  void guarded(const char* what, Fn&& fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      reportException(what, e.what());
    } catch (...) {
      reportException(what, "unknown error");
    }
  }

  // Internal hooks for Object.
  void onAttached(Behaviour* b);
  void wake(Behaviour* b);
  void onTagChanged(Object* o, const std::string& oldTag);
  void onReparented(Object* o, Object* oldParent);

 private:
  struct Slot {
    std::unique_ptr<Object> object;
    uint32_t generation = 1;
  };
  struct RoutineSlot {
    Routine::Handle handle{};
    Behaviour* host = nullptr;
    RoutineId id = 0;
    bool stopRequested = false;
  };

  Object* allocate(std::string name);
  static void markTemplate(Object* o, bool tmpl);
  void copyTree(const Object& src, Object* dstParent, RefRemap& remap, std::vector<Object*>& made,
                bool isRoot);
  void runStarts();
  void runUpdates(bool late);
  void runRoutines();
  bool resumeRoutine(RoutineSlot& slot);  // false when the routine is over
  void runDestruction();
  void destroyNow(Object* o);
  void reportException(const char* what, const char* message);

  static World* current_;
  World* previous_ = nullptr;
  uint32_t serial_;

  std::vector<Slot> slots_;
  std::vector<uint32_t> freeSlots_;
  size_t liveCount_ = 0;
  uint64_t hierarchyVersion_ = 0;
  std::vector<Object*> roots_;
  std::vector<Object*> templates_;
  StringMap<std::vector<Object*>> tagged_;

  std::vector<Behaviour*> behaviours_;
  // The started ones, in the order they were attached (the order updates run in): templates'
  // behaviours never start, so the per-step walk does not pass them.
  std::vector<Behaviour*> running_;
  uint64_t attached_ = 0;
  std::vector<Behaviour*> snapshot_;
  std::vector<Behaviour*> pendingStart_;
  std::vector<Behaviour*> startSnapshot_;
  bool behavioursDirty_ = false;

  std::vector<RoutineSlot> routines_;
  RoutineId nextRoutineId_ = 1;
  std::vector<RoutineId> runningStack_;  // routines executing right now, outermost first
  bool isRunning(RoutineId id) const;
  bool routinesDirty_ = false;

  std::vector<Object*> destroyQueue_;
  std::vector<std::pair<std::type_index, std::unique_ptr<Service>>> services_;
  std::vector<Service*> hooks_[static_cast<int>(Phase::Count)];

  Input input_;
  uint64_t frame_ = 0;
  float delta_ = 0.f, unscaledDelta_ = 0.f, timeScale_ = 1.f;
  double time_ = 0.0, realTime_ = 0.0;
  bool paused_ = false, stepOnce_ = false;
  bool tearingDown_ = false;
  int copying_ = 0;
};

// Shorthands for the current world's clock and input.
namespace time {
inline float delta() { return World::current().deltaTime(); }
inline float unscaledDelta() { return World::current().unscaledDeltaTime(); }
inline float scale() { return World::current().timeScale(); }
inline void setScale(float s) { World::current().setTimeScale(s); }
inline double sinceStart() { return World::current().time(); }
inline double realSinceStart() { return World::current().realTime(); }
inline uint64_t frame() { return World::current().frame(); }
}  // namespace time

inline Input& input() { return World::current().input(); }

}  // namespace eng
