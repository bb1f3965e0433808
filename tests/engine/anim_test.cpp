// Animation controllers: parameters and transitions, clip sampling, events to receivers, JSON.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/resources.h"

namespace {

using namespace eng;

// A sixteenth of a second has an exact binary form, so step counts turn into clip times without
// rounding: 8 steps are exactly 0.5 s and 16 are exactly 1 s.
constexpr float kDt = 1.f / 16.f;

// Records the events it is given; answers only the names it knows.
struct Recorder : Behaviour, AnimationEventReceiver {
  // Keeps its own copy of the name, because the string_view handed to the receiver owns no text
  // and the tests read the calls many frames later.
  struct Call {
    std::string function;
    AnimationEventArg arg;
    double time;
  };
  std::vector<Call> calls;
  // Tests replace this list to make an event go unanswered without changing the clip.
  std::vector<std::string> known{"GetDamager", "IsAnim", "Attack"};
  bool onAnimationEvent(std::string_view function, const AnimationEventArg& arg) override {
    for (const auto& k : known) {
      if (k == function) {
        calls.push_back({std::string(function), arg, owner()->world().time()});
        return true;
      }
    }
    // False tells the animator that nobody took the event, which it reports as a warning; nothing
    // is recorded then, so `calls` holds handled events only.
    return false;
  }
};

// A fighter: idle (looping), attack (1 s, blow at 0.5 s), hurt; walk on a bool.
std::shared_ptr<const AnimatorController> fighter() {
  // Has a track for Body alone. Whatever attack or walk did to an arm or leg must therefore be
  // undone by the animator on return to idle, not by this clip.
  auto idle = ClipBuilder("idle", 1.f)
                  .loop()
                  .position("Body", {{0.f, {0, 1, 0}}, {1.f, {0, 1, 0}}})
                  .build();
  // The first and last keys are equal, so the loop closes without a jump: 30 degrees at 0 s, -30
  // at 0.5 s, 30 again at 1 s.
  auto walk =
      ClipBuilder("walk", 1.f)
          .loop()
          .rotation("Body/LegL", {{0.f, {30, 0, 0}}, {0.5f, {-30, 0, 0}}, {1.f, {30, 0, 0}}})
          .build();
  // Two events sit on the clip's very ends. The one at 0 s must fire in the frame the clip starts,
  // and the one at 1 s falls together with the exit time, so it has to fire before the state is
  // left.
  auto attack =
      ClipBuilder("attack", 1.f)
          .rotation("Body/ArmR", {{0.f, {0, 0, 0}}, {0.5f, {-90, 0, 0}}, {1.f, {0, 0, 0}}})
          .event(0.f, "IsAnim", AnimationEventArg::ofInt(1))
          .event(0.5f, "GetDamager", AnimationEventArg::ofString("boss"))
          .event(1.f, "IsAnim", AnimationEventArg::ofInt(0))
          .build();
  auto hurt =
      ClipBuilder("hurt", 0.5f).scale("Body", {{0.f, {1, 0.8f, 1}}, {0.5f, {1, 1, 1}}}).build();
  // Each condition belongs to the transition named just before it, so the order of the calls
  // matters. No default state is given; the tests count on idle, the first one added, being the
  // start. Attack can be reached from idle only, hurt from any state.
  return ControllerBuilder("fighter")
      .boolean("walk")
      .trigger("attack")
      .trigger("gethurt")
      .trigger("rotate")
      .state("idle", idle)
      .state("walk", walk)
      .state("attack", attack)
      .state("hurt", hurt)
      .transition("idle", "walk")
      .whenBool("walk", true)
      .transition("walk", "idle")
      .whenBool("walk", false)
      .transition("idle", "attack")
      .whenTrigger("attack")
      .transition("attack", "idle")
      .exitTime(1.f)
      .transition("any", "hurt")
      .whenTrigger("gethurt")
      .allowSelf()
      .transition("hurt", "idle")
      .exitTime(1.f)
      .build();
}

// The object names form the paths that the clips use, relative to the object holding the animator:
// Body/ArmR is found below Model. Renaming a part here would leave its track without a target.
struct AnimWorld : ::testing::Test {
  World world;
  Object* model = nullptr;
  Object* armR = nullptr;
  Object* legL = nullptr;
  Animator* animator = nullptr;
  Recorder* recorder = nullptr;

  void SetUp() override {
    model = world.create("Model");
    Object* body = world.create("Body", model);
    armR = world.create("ArmR", body);
    legL = world.create("LegL", body);
    // An offset that no clip animates, so a test can tell whether the animator leaves such values
    // alone.
    armR->setLocalPosition({0.5f, 1.f, 0.f});
    recorder = model->add<Recorder>();
    animator = model->add<Animator>(fighter());
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) world.step(kDt);
  }
};

TEST_F(AnimWorld, EventCallsTheNamedOperationAtItsTime) {
  frames(1);
  animator->setTrigger("attack");
  // Taken before the attack starts. The clip stands at k/16 s after k further steps, so the blow
  // comes at the 8th step and the last event at the 16th, 0.5 s and 1 s after this time.
  const double fired = world.time();
  frames(1);  // idle -> attack in this frame's animation step; the clip starts
  ASSERT_TRUE(animator->isInState("attack"));
  ASSERT_EQ(recorder->calls.size(), 1u);
  EXPECT_EQ(recorder->calls[0].function, "IsAnim");
  EXPECT_EQ(recorder->calls[0].arg.asInt(), 1);
  // With the step above this makes 21, five more than the attack lasts, so the return to idle is
  // covered too.
  frames(20);
  ASSERT_EQ(recorder->calls.size(), 3u);
  EXPECT_EQ(recorder->calls[1].function, "GetDamager");
  EXPECT_EQ(recorder->calls[1].arg.type, AnimationEventArg::Type::String);
  EXPECT_EQ(recorder->calls[1].arg.asString(), "boss");
  // The blow at 0.5 s of the clip; the clip has run one step in the frame it started.
  EXPECT_NEAR(recorder->calls[1].time - fired, 0.5, 1e-6);
  EXPECT_EQ(recorder->calls[2].function, "IsAnim");
  EXPECT_EQ(recorder->calls[2].arg.asInt(), 0);
  EXPECT_NEAR(recorder->calls[2].time - fired, 1.0, 1e-6);
  EXPECT_TRUE(animator->isInState("idle"));            // back by exit time
  EXPECT_EQ(armR->localRotation(), Quat(1, 0, 0, 0));  // rest pose again
}

TEST_F(AnimWorld, EventsAndExitTimesAreOnTimeAtSixtyFrames) {
  world.step(1.f / 60.f);
  animator->setTrigger("attack");
  // Hides the fixture's frames(), which is why the loop steps the world itself. A 60th of a second
  // has no exact binary form, so thirty steps need not add up to exactly 0.5 s; the event must
  // still not slip to frame 31.
  std::vector<int> frames;
  // Runs ten frames past the end of the clip, so that a late or repeated event would show up in
  // the list.
  for (int f = 1; f <= 70; ++f) {
    const size_t before = recorder->calls.size();
    world.step(1.f / 60.f);
    if (recorder->calls.size() != before) frames.push_back(f);
  }
  // IsAnim(1) in the first frame, the blow in the 30th (0.5 s), IsAnim(0) in the 60th (1 s);
  // each exactly once.
  EXPECT_EQ(frames, (std::vector<int>{1, 30, 60}));
  EXPECT_EQ(recorder->calls.size(), 3u);
}

TEST_F(AnimWorld, UnhandledEventWarnsOncePerName) {
  LogCapture log;
  recorder->known = {"IsAnim"};
  for (int round = 0; round < 3; ++round) {
    animator->setTrigger("attack");
    // The attack takes 16 steps, so every round is back in idle before the next trigger is set,
    // and the blow goes unanswered three times.
    frames(20);
  }
  EXPECT_EQ(log.count("GetDamager"), 1);
  // Counts warnings of every kind, so nothing besides the missing operation may have been
  // reported.
  EXPECT_EQ(log.count(LogLevel::Warning), 1);
  EXPECT_EQ(recorder->calls.size(), 6u);  // IsAnim 1 and 0, three times
}

TEST_F(AnimWorld, FiredTriggersAreConsumedByTheTransitionTheyCause) {
  frames(1);
  animator->setTrigger("attack");
  // getBool reads triggers as well: true from setTrigger until a transition uses it up or
  // resetTrigger clears it.
  EXPECT_TRUE(animator->getBool("attack"));
  frames(1);
  EXPECT_TRUE(animator->isInState("attack"));
  EXPECT_FALSE(animator->getBool("attack"));  // consumed
  // Set again during the attack: nothing leads from attack on it, so it waits...
  animator->setTrigger("attack");
  // The attack is now five steps old. The 16 steps further down take it past its end at step 16
  // and leave the second attack a few steps in.
  frames(4);
  EXPECT_TRUE(animator->getBool("attack"));
  // ...until the attack returns to idle, where it starts the next attack at once.
  frames(16);
  EXPECT_TRUE(animator->isInState("attack"));
  EXPECT_FALSE(animator->getBool("attack"));
  // A trigger no transition uses stays set; resetTrigger clears it.
  animator->setTrigger("rotate");
  frames(3);
  EXPECT_TRUE(animator->getBool("rotate"));
  animator->resetTrigger("rotate");
  EXPECT_FALSE(animator->getBool("rotate"));
  // Any-state hurt interrupts the attack (its remaining events never fire) and may restart itself.
  const size_t before = recorder->calls.size();
  animator->setTrigger("gethurt");
  frames(1);
  EXPECT_TRUE(animator->isInState("hurt"));
  animator->setTrigger("gethurt");
  frames(2);
  EXPECT_TRUE(animator->isInState("hurt"));
  // The restart is what this proves: two steps since hurt was entered again, where an
  // uninterrupted hurt would stand at three.
  EXPECT_NEAR(animator->stateTime(), kDt * 2, 1e-6);
  // Hurt lasts 8 steps and has 6 left, so 12 are enough to reach idle. They also run past the time
  // at which the broken-off attack would have sent its IsAnim(0).
  frames(12);
  EXPECT_TRUE(animator->isInState("idle"));
  EXPECT_EQ(recorder->calls.size(), before);
}

TEST_F(AnimWorld, BoolTransitionsAndClipSampling) {
  frames(1);
  EXPECT_TRUE(animator->isInState("idle"));
  animator->setBool("walk", true);
  frames(1);  // enters walk, samples time kDt
  ASSERT_TRUE(animator->isInState("walk"));
  frames(7);  // 0.5 s into the walk: the leg swings back
  const Quat back = eulerToQuat({-30.f, 0.f, 0.f});
  // A quaternion and its negative are the same rotation, so the absolute value of the dot product
  // is compared: 1 means equal whatever the sign.
  EXPECT_NEAR(std::abs(glm::dot(legL->localRotation(), back)), 1.f, 1e-5f);
  frames(24);  // loops: 2 s in, at the start pose
  EXPECT_NEAR(std::abs(glm::dot(legL->localRotation(), eulerToQuat({30.f, 0.f, 0.f}))), 1.f, 1e-5f);
  animator->setBool("walk", false);
  frames(1);
  EXPECT_TRUE(animator->isInState("idle"));
  // Exact comparison is possible because this transition has no blend: the rest rotation is put
  // back in the one step.
  EXPECT_EQ(legL->localRotation(), Quat(1, 0, 0, 0));      // parts return to their rest pose
  EXPECT_EQ(armR->localPosition(), Vec3(0.5f, 1.f, 0.f));  // never animated: untouched
}

TEST_F(AnimWorld, UnknownParameterWarnsOncePerName) {
  LogCapture log;
  for (int i = 0; i < 5; ++i) {
    // Both setters use the same unknown name, ten calls in all, and share a single warning; the
    // read gives false.
    animator->setBool("battleidle", true);
    animator->setTrigger("battleidle");
    EXPECT_FALSE(animator->getBool("battleidle"));
    frames(1);
  }
  animator->setTrigger("jian1");
  EXPECT_EQ(log.count("battleidle"), 1);
  EXPECT_EQ(log.count("jian1"), 1);
  EXPECT_EQ(log.count(LogLevel::Warning), 2);
  // Lives on the stack and is never added to an object, so it has neither an owner nor parts to
  // look up.
  Animator bare;
  bare.setBool("walk", true);  // no controller, no object: a warning, not a crash
  EXPECT_EQ(log.count(LogLevel::Warning), 3);
}

TEST_F(AnimWorld, ReactivationStartsOverAndInactiveAnimatorsDoNotStep) {
  animator->setBool("walk", true);
  frames(4);
  ASSERT_TRUE(animator->isInState("walk"));
  model->setActive(false);
  // Read after the deactivation, so the exact comparison below covers just the ten frames in which
  // the animator must stand still.
  const float t = animator->stateTime();
  frames(10);
  EXPECT_EQ(animator->stateTime(), t);
  model->setActive(true);
  frames(1);
  // Default state first, then the kept parameter walks it again in a later step.
  EXPECT_TRUE(animator->getBool("walk"));
  EXPECT_TRUE(animator->isInState("walk"));
  // Shows a fresh start: a walk that had merely gone on would stand at t + kDt.
  EXPECT_NEAR(animator->stateTime(), kDt, 1e-6);
}

TEST_F(AnimWorld, CopiesShareTheControllerButNotTheState) {
  // This template has a Body but no limbs, although the fighter's clips have tracks for them;
  // changing state does not depend on finding the parts.
  Object* tmpl = world.createTemplate("Boss");
  world.create("Body", tmpl);
  auto* ta = tmpl->add<Animator>(fighter());
  Object* a = world.instantiate(*tmpl);
  Object* b = world.instantiate(*tmpl);
  auto* aa = a->get<Animator>();
  auto* ba = b->get<Animator>();
  // The same pointer, not an equal copy: the controller is const and shared, while parameters and
  // current state belong to each animator.
  EXPECT_EQ(aa->controller().get(), ta->controller().get());
  aa->setBool("walk", true);
  frames(2);
  EXPECT_TRUE(aa->isInState("walk"));
  EXPECT_TRUE(ba->isInState("idle"));
  // The template is checked as well, since a value set on a copy must not find its way back into
  // it.
  EXPECT_FALSE(ta->getBool("walk"));
}

TEST(AnimatorControllerJson, DoorOpensFromAContentFile) {
  const char* text = R"({
    "name": "door",
    "parameters": [{"name": "character_nearby", "type": "bool"}],
    "clips": {
      "closed": {"length": 0.1, "tracks": [
        {"path": "Wing", "property": "rotation", "keys": [[0, [0, 0, 0]]]}]},
      "open": {"length": 1.0, "tracks": [
        {"path": "Wing", "property": "rotation", "interp": "smooth",
         "keys": [[0, [0, 0, 0]], [1, [0, 90, 0]]]}],
        "events": [{"time": 1.0, "function": "Opened", "int": 1}]}
    },
    "states": [{"name": "closed", "clip": "closed"}, {"name": "open", "clip": "open"}],
    "default": "closed",
    "transitions": [
      {"from": "closed", "to": "open", "when": [{"bool": "character_nearby", "equals": true}]},
      {"from": "open", "to": "closed", "when": [{"bool": "character_nearby", "equals": false}],
       "blend": 0.25}]
  })";
  std::string error;
  auto ctl = AnimatorController::fromJson(text, "door.json", &error);
  ASSERT_TRUE(ctl) << error;
  World world;
  Object* door = world.create("EndFutureDoor");
  Object* wing = world.create("Wing", door);
  struct Opened : Behaviour, AnimationEventReceiver {
    int count = 0;
    bool onAnimationEvent(std::string_view f, const AnimationEventArg& a) override {
      if (f != "Opened") return false;
      // Adds the event's int, which is 1, so a second firing would give 2 and fail the check
      // below.
      count += a.asInt();
      return true;
    }
  };
  auto* opened = door->add<Opened>();
  auto* anim = door->add<Animator>(ctl);
  world.step(kDt);
  anim->setBool("character_nearby", true);
  // 20 steps are 1.25 s, longer than the 1 s clip, which does not loop: the wing must hold its
  // last key at 90 degrees and the event must not come again.
  for (int i = 0; i < 20; ++i) world.step(kDt);
  EXPECT_NEAR(std::abs(glm::dot(wing->localRotation(), eulerToQuat({0, 90, 0}))), 1.f, 1e-5f);
  EXPECT_EQ(opened->count, 1);
  // Closing cross-fades: half way through the blend the wing is between the two poses.
  anim->setBool("character_nearby", false);
  // The blend of 0.25 s is four steps long, so two steps are half of it.
  world.step(kDt);
  world.step(kDt);
  const float angle = glm::degrees(glm::angle(wing->localRotation()));
  // The wide bounds rule out both end poses, 0 and 90 degrees, without fixing the exact curve of
  // the blend.
  EXPECT_GT(angle, 10.f);
  EXPECT_LT(angle, 80.f);
}

TEST(AnimatorControllerJson, FaultsNameTheFileAndThePath) {
  // `expect` is a part of the message, not the whole, so a case can check just the path and the
  // start of the reason.
  struct Case {
    const char* text;
    const char* expect;
  };
  // The two number cases fit a double but pass the largest float, about 3.4e38; they must be
  // refused when read, before they can turn into infinity.
  const Case cases[] = {
      {"{", "door.json: not valid JSON"},
      {R"({"states": [{"name": "a", "clip": "nope"}]})", "door.json: states[0].clip: no clip"},
      {R"({"clips": {"c": {"tracks": [{"path": "W", "property": "colour", "keys": [[0, [0,0,0]]]}]}},
          "states": [{"name": "a"}]})",
       "door.json: clips.c.tracks[0].property: unknown property"},
      {R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "b"}]})", "no state 'b'"},
      {R"({"states": [{"name": "a"}], "transitions": [{"from": "a", "to": "a",
          "when": [{"trigger": "x"}]}]})",
       "no parameter 'x'"},
      // Found by the fuzz target: a key beyond a float made the pose infinite.
      {R"({"clips": {"c": {"tracks": [{"path": "W", "property": "rotation",
          "keys": [[0, [31111111111111111111111111111111111111111111111111111111110, 0, 0]]]}]}},
          "states": [{"name": "a", "clip": "c"}]})",
       "door.json: clips.c.tracks[0].keys[0][1][0]: is too large for a 32-bit number"},
      {R"({"states": [{"name": "a", "speed": 1e39}]})", "door.json: states[0].speed: is too large"},
  };
  for (const Case& c : cases) {
    std::string error;
    // A refused text gives no controller at all, not a partly built one, and the reason goes to
    // `error`.
    EXPECT_EQ(AnimatorController::fromJson(c.text, "door.json", &error), nullptr) << c.text;
    EXPECT_NE(error.find(c.expect), std::string::npos) << error;
  }
}

TEST(AnimatorControllerJson, LoadsFromTheContentFolderAndReportsByFileName) {
  namespace fs = std::filesystem;
  // The root is shared by the whole process, so it is kept here and put back at the end for the
  // tests that follow.
  const std::string oldRoot = resources::root();
  // The process id keeps test programs running at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("vq_anim_" + std::to_string(::getpid()));
  fs::create_directories(dir / "anim");
  // The stream is a temporary, closed at the end of the statement, so the text is on disk before
  // load() reads it. A state without a clip is valid; the next file fails only because it names a
  // clip that does not exist.
  std::ofstream(dir / "anim" / "ok.json") << R"({"states": [{"name": "idle"}]})";
  std::ofstream(dir / "anim" / "bad.json") << R"({"states": [{"name": "idle", "clip": "opne"}]})";
  resources::setRoot(dir.string());
  LogCapture log;
  auto ok = AnimatorController::load("anim/ok.json");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->states().front().name, "idle");
  EXPECT_EQ(AnimatorController::load("anim/bad.json"), nullptr);
  EXPECT_EQ(AnimatorController::load("anim/none.json"), nullptr);
  // A path that climbs out of the content root is refused and logged like the other failures,
  // which makes three errors in all.
  EXPECT_EQ(AnimatorController::load("../anim/ok.json"), nullptr);
  EXPECT_EQ(log.count(LogLevel::Error), 3);
  EXPECT_EQ(log.count("anim/bad.json: states[0].clip: no clip named \"opne\""), 1);
  EXPECT_EQ(log.count("anim/none.json"), 1);
  resources::setRoot(oldRoot);
  fs::remove_all(dir);
}

}  // namespace
