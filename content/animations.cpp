/*
 * Builds the keyframed clips and the state machines that play them for the runner, two bosses, the
 * end door and the saw. Small helpers produce the clips, and the controller functions join them
 * with parameters and transitions. Each controller is built on the first call and kept in a
 * function-local static, so later calls hand out the same const object. The runner's parameters
 * come from the two name lists, and its attacks use one name for clip, trigger and state. Attack
 * clips also carry the events that time the fight, so changing a key time can change when a blow
 * lands.
 */
#include "content/animations.h"

#include "engine/anim/animation_clip.h"

namespace content {
namespace {

using eng::AnimationEventArg;
using eng::ClipBuilder;
using eng::ControllerBuilder;
using eng::Vec3;
using Clip = std::shared_ptr<const eng::AnimationClip>;

// Rest place of the runner's body (its hips); clips that move it give absolute positions.
constexpr float kHipY = 0.95f;

// Turns an offset from the rest place into the absolute position a clip needs: hip(-0.05, 0.35)
// gives (0, 0.9, 0.35). The sideways part is always 0.
Vec3 hip(float dy, float dz = 0.f) { return {0.f, kHipY + dy, dz}; }

// An attack: wind-up, blow at kAttackBlow, recovery; events bracket it for the battle.
ClipBuilder attackBase(const char* name, float length) {
  // The builder is returned unfinished, so that each attack can add its arm and body rotations
  // before build(). The body's position track is already taken here.
  ClipBuilder b(name, length);
  // The closing IsAnim(0) comes 0.03 s before the end, ahead of the exit at the end of the clip:
  // at 0.59 in a clip of 0.62 s. For "Attack" to stay before it in the shortest attack, 0.6 s
  // long, kAttackBlow must be below 0.45.
  b.event(0.005f, "IsAnim", AnimationEventArg::ofInt(1))  // in the clip's first frame
      .event(kAttackBlow, "GetDamager", AnimationEventArg::ofString("Emeny"))
      .event(kAttackBlow + 0.12f, "Attack")
      .event(length - 0.03f, "IsAnim", AnimationEventArg::ofInt(0))
      // A small lunge towards the boss and back.
      .position(kBody, {{0.f, hip(0.f)}, {kAttackBlow, hip(-0.05f, 0.35f)}, {length, hip(0.f)}},
                eng::AnimInterp::Smooth);
  return b;
}

// One punch for either arm; side is 1 for the right and -1 for the left and mirrors the y and z
// angles. At the blow the body turns to -25 for quan1 and to 25 for quan2. The arm starts and ends
// at (-60, 0, side * 10), the pose it has at the start of "battleidle", so blending in and out
// moves it little.
Clip punch(const char* name, const char* arm, float side) {
  return attackBase(name, 0.62f)
      .rotation(arm, {{0.f, {-60, 0, side * 10}},
                      {0.12f, {-40, side * -25, side * 20}},
                      {kAttackBlow, {-95, 0, 0}},
                      {0.62f, {-60, 0, side * 10}}})
      .rotation(kBody, {{0.f, {8, 0, 0}}, {kAttackBlow, {12, side * -25, 0}}, {0.62f, {8, 0, 0}}})
      .build();
}

// The arm first goes the other way, to 20, and then swings through to -170 at the blow, while the
// body tips from 18 to -12. Both return to the angles they have in the fighting stance.
Clip uppercut() {
  return attackBase("quan3", 0.7f)
      .rotation(kArmR, {{0.f, {-60, 0, 10}},
                        {0.14f, {20, 0, 15}},
                        {kAttackBlow, {-170, 0, 0}},
                        {0.7f, {-60, 0, 10}}})
      .rotation(
          kBody,
          {{0.f, {8, 0, 0}}, {0.14f, {18, 0, 0}}, {kAttackBlow, {-12, 0, 0}}, {0.7f, {8, 0, 0}}})
      .build();
}

// Both slashes use the right arm, and dir only mirrors the sweep: with 1 the arm goes from 40 to
// -50 about y, with -1 from -40 to 50. The body turns the same way by smaller angles, 20 to -30.
Clip slash(const char* name, float dir) {
  return attackBase(name, 0.7f)
      .rotation(kArmR, {{0.f, {-70, 0, 0}},
                        {0.14f, {-150, dir * 40, 0}},
                        {kAttackBlow, {-40, dir * -50, 0}},
                        {0.7f, {-70, 0, 0}}})
      .rotation(kBody, {{0.f, {8, 0, 0}},
                        {0.14f, {0, dir * 20, 0}},
                        {kAttackBlow, {14, dir * -30, 0}},
                        {0.7f, {8, 0, 0}}})
      .build();
}

// Both arms rise to -175 and come down together; dir changes only the sign of their tilt at the
// top, 15 against -15. The wind-up key at 0.16 is the latest of all the attacks, so kAttackBlow
// has to be later than that for the keys to stay in time order.
Clip smash(const char* name, float dir) {
  return attackBase(name, 0.75f)
      .rotation(kArmR, {{0.f, {-60, 0, 0}},
                        {0.16f, {-175, 0, dir * 15}},
                        {kAttackBlow, {-50, 0, 0}},
                        {0.75f, {-60, 0, 0}}})
      .rotation(kArmL, {{0.f, {-60, 0, 0}},
                        {0.16f, {-175, 0, dir * -15}},
                        {kAttackBlow, {-50, 0, 0}},
                        {0.75f, {-60, 0, 0}}})
      .rotation(
          kBody,
          {{0.f, {8, 0, 0}}, {0.16f, {-10, 0, 0}}, {kAttackBlow, {25, 0, 0}}, {0.75f, {8, 0, 0}}})
      .build();
}

// The right arm is level at 0.1 and is held at -90 up to the blow, so the aim does not drift. The
// kick to -110 follows 0.06 s after the GetDamager event. The body has no rotation track here,
// only the shared lunge.
Clip shoot() {
  return attackBase("qiang1", 0.6f)
      .rotation(kArmR, {{0.f, {-75, 0, 0}},
                        {0.1f, {-90, 0, 0}},
                        {kAttackBlow, {-90, 0, 0}},
                        {kAttackBlow + 0.06f, {-110, 0, 0}},
                        {0.6f, {-75, 0, 0}}})
      .rotation(kArmL, {{0.f, {-60, 0, 0}}, {0.1f, {-85, 20, 0}}, {0.6f, {-60, 0, 0}}})
      .build();
}

// The recoil peaks at 0.1 s, with the body pushed back by 0.25, and fades by 0.4 s. The sign of
// side picks the direction of the twist, and 0 gives a straight recoil. There are no events, so a
// hurt leaves the IsAnim state as it was.
Clip hurt(const char* name, float side) {
  return ClipBuilder(name, 0.4f)
      .rotation(kBody, {{0.f, {0, 0, 0}}, {0.1f, {-22, side * 12, side * 8}}, {0.4f, {0, 0, 0}}},
                eng::AnimInterp::Smooth)
      .position(kBody, {{0.f, hip(0.f)}, {0.1f, hip(0.f, -0.25f)}, {0.4f, hip(0.f)}},
                eng::AnimInterp::Smooth)
      .rotation(kHead, {{0.f, {0, 0, 0}}, {0.1f, {-25, 0, 0}}, {0.4f, {0, 0, 0}}})
      .build();
}

}  // namespace

// runnerController declares its bools from this list and names all four in its transitions, so
// removing or renaming one here means changing those conditions as well.
const std::vector<std::string>& runnerBoolNames() {
  static const std::vector<std::string> names{"walk", "win", "battleidle", "fail"};
  return names;
}

// One turn, eight attacks and three hurts. A new attack needs its name both here, to declare the
// trigger, and in the attack table of runnerController, to get a state and its transitions.
const std::vector<std::string>& runnerTriggerNames() {
  static const std::vector<std::string> names{"rotate", "quan1",    "quan2",    "quan3",
                                              "jian1",  "jian2",    "zhang1",   "zhang2",
                                              "qiang1", "gethurt1", "gethurt2", "gethurt3"};
  return names;
}

std::shared_ptr<const eng::AnimatorController> runnerController() {
  static const auto ctl = [] {
    // The 0 s and 2 s keys are the same, so the loop has no visible seam.
    Clip idle = ClipBuilder("idle", 2.f)
                    .loop()
                    .position(kBody, {{0.f, hip(0.f)}, {1.f, hip(0.03f)}, {2.f, hip(0.f)}},
                              eng::AnimInterp::Smooth)
                    .rotation(kArmL, {{0.f, {0, 0, -6}}, {1.f, {0, 0, -9}}, {2.f, {0, 0, -6}}})
                    .rotation(kArmR, {{0.f, {0, 0, 6}}, {1.f, {0, 0, 9}}, {2.f, {0, 0, 6}}})
                    .build();
    // Each arm swings against the leg on its own side: at 0 s the left leg is at 35 and the left
    // arm at -30. The body bobs at 0.15 and 0.45, once per step, and two equal keys hold its lean
    // at 6 for the whole cycle.
    Clip walk =
        ClipBuilder("walk", 0.6f)
            .loop()
            .rotation(kLegL, {{0.f, {35, 0, 0}}, {0.3f, {-35, 0, 0}}, {0.6f, {35, 0, 0}}})
            .rotation(kLegR, {{0.f, {-35, 0, 0}}, {0.3f, {35, 0, 0}}, {0.6f, {-35, 0, 0}}})
            .rotation(kArmL, {{0.f, {-30, 0, -6}}, {0.3f, {30, 0, -6}}, {0.6f, {-30, 0, -6}}})
            .rotation(kArmR, {{0.f, {30, 0, 6}}, {0.3f, {-30, 0, 6}}, {0.6f, {30, 0, 6}}})
            .position(kBody, {{0.f, hip(0.f)},
                              {0.15f, hip(0.06f)},
                              {0.3f, hip(0.f)},
                              {0.45f, hip(0.06f)},
                              {0.6f, hip(0.f)}})
            .rotation(kBody, {{0.f, {6, 0, 0}}, {0.6f, {6, 0, 0}}})
            .build();
    // Only the arms and the height of the body move; legs and lean are held by pairs of equal
    // keys. The punches and the uppercut begin from these arm angles and this lean of 8, so a
    // change here should be carried over to them.
    Clip battleIdle =
        ClipBuilder("battleidle", 1.f)
            .loop()
            .rotation(kArmL, {{0.f, {-60, 0, -10}}, {0.5f, {-66, 0, -10}}, {1.f, {-60, 0, -10}}})
            .rotation(kArmR, {{0.f, {-60, 0, 10}}, {0.5f, {-66, 0, 10}}, {1.f, {-60, 0, 10}}})
            .rotation(kLegL, {{0.f, {-10, 0, -6}}, {1.f, {-10, 0, -6}}})
            .rotation(kLegR, {{0.f, {12, 0, 6}}, {1.f, {12, 0, 6}}})
            .position(kBody, {{0.f, hip(-0.05f)}, {0.5f, hip(-0.09f)}, {1.f, hip(-0.05f)}},
                      eng::AnimInterp::Smooth)
            .rotation(kBody, {{0.f, {8, 0, 0}}, {1.f, {8, 0, 0}}})
            .build();
    Clip win =
        ClipBuilder("win", 0.8f)
            .loop()
            .rotation(kArmL, {{0.f, {0, 0, -150}}, {0.4f, {0, 0, -170}}, {0.8f, {0, 0, -150}}})
            .rotation(kArmR, {{0.f, {0, 0, 150}}, {0.4f, {0, 0, 170}}, {0.8f, {0, 0, 150}}})
            .position(kBody, {{0.f, hip(0.f)}, {0.4f, hip(0.35f)}, {0.8f, hip(0.f)}},
                      eng::AnimInterp::Smooth)
            .rotation(kLegL, {{0.f, {0, 0, 0}}, {0.4f, {-20, 0, 0}}, {0.8f, {0, 0, 0}}})
            .rotation(kLegR, {{0.f, {0, 0, 0}}, {0.4f, {-20, 0, 0}}, {0.8f, {0, 0, 0}}})
            .build();
    // Not looped: the clip ends in the fallen pose, with the hips at 0.95 - 0.7 = 0.25. It is no
    // one-shot either, since its way back to idle depends on the bool and not on the end of the
    // clip.
    Clip fail =
        ClipBuilder("fail", 0.8f)
            .rotation(kBody, {{0.f, {0, 0, 0}}, {0.5f, {-80, 0, 0}}, {0.8f, {-85, 0, 0}}},
                      eng::AnimInterp::Smooth)
            .position(kBody,
                      {{0.f, hip(0.f)}, {0.5f, hip(-0.6f, -0.5f)}, {0.8f, hip(-0.7f, -0.6f)}},
                      eng::AnimInterp::Smooth)
            .rotation(kArmL, {{0.f, {0, 0, -10}}, {0.5f, {0, 0, -80}}, {0.8f, {0, 0, -85}}})
            .rotation(kArmR, {{0.f, {0, 0, 10}}, {0.5f, {0, 0, 80}}, {0.8f, {0, 0, 85}}})
            .rotation(kLegL, {{0.f, {0, 0, 0}}, {0.5f, {-70, 0, 0}}, {0.8f, {-80, 0, 0}}})
            .rotation(kLegR, {{0.f, {0, 0, 0}}, {0.5f, {-60, 0, 0}}, {0.8f, {-75, 0, 0}}})
            .build();
    // A full turn is keyed in quarters because 0 and 360 are the same orientation: interpolation
    // along the shortest way between those two alone would show no turn. Each quarter takes 0.125
    // s, and the hop peaks halfway round.
    Clip rotate = ClipBuilder("rotate", 0.5f)
                      .rotation(kBody, {{0.f, {0, 0, 0}},
                                        {0.125f, {0, 90, 0}},
                                        {0.25f, {0, 180, 0}},
                                        {0.375f, {0, 270, 0}},
                                        {0.5f, {0, 360, 0}}})
                      .position(kBody, {{0.f, hip(0.f)}, {0.25f, hip(0.3f)}, {0.5f, hip(0.f)}},
                                eng::AnimInterp::Smooth)
                      .build();

    ControllerBuilder b("Runner");
    // Win only from the fight, and only once the stance is dropped (the win action clears
    // "battleidle"). A reset clears "win" on the model active at that moment only, so a model
    // shown again later may still hold it; entering the stance must not jump to the win pose.
    std::vector<std::string> fight{"battleidle", "gethurt1", "gethurt2", "gethurt3"};
    // The parameters are declared before the states and transitions that refer to them.
    for (const auto& n : runnerBoolNames()) b.boolean(n);
    for (const auto& n : runnerTriggerNames()) b.trigger(n);
    b.state("idle", idle).state("walk", walk).state("battleidle", battleIdle).state("win", win);
    b.state("fail", fail).state("rotate", rotate);
    // A row of the attack table; the name serves as state name and trigger name alike.
    struct Attack {
      const char* name;
      Clip clip;
    };
    const Attack attacks[] = {
        {"quan1", punch("quan1", kArmR, 1.f)},
        {"quan2", punch("quan2", kArmL, -1.f)},
        {"quan3", uppercut()},
        {"jian1", slash("jian1", 1.f)},
        {"jian2", slash("jian2", -1.f)},
        {"zhang1", smash("zhang1", 1.f)},
        {"zhang2", smash("zhang2", -1.f)},
        {"qiang1", shoot()},
    };
    // Attack states join the fight list, so that win can also be reached from an attack. With the
    // stance and the three hurts that makes twelve states.
    for (const auto& a : attacks) {
      b.state(a.name, a.clip);
      fight.push_back(a.name);
    }
    b.state("gethurt1", hurt("gethurt1", 1.f))
        .state("gethurt2", hurt("gethurt2", -1.f))
        .state("gethurt3", hurt("gethurt3", 0.f));

    // Fail takes over from anywhere and ends when it is cleared (a reset).
    b.transition("any", "fail").whenBool("fail", true).blend(0.1f);
    // The bool alone decides, so clearing it ends the fall at whatever point the clip has reached.
    b.transition("fail", "idle").whenBool("fail", false);
    // An attack may start from any state, even from another attack. The one that takes over brings
    // its own IsAnim(0), so the battle still gets the closing event.
    for (const auto& a : attacks) b.transition("any", a.name).whenTrigger(a.name).blend(0.05f);
    // A hurt waits for the stance: cutting an attack short would lose its IsAnim(0) and block
    // the taps for the rest of the battle.
    for (const char* h : {"gethurt1", "gethurt2", "gethurt3"})
      b.transition("battleidle", h).whenTrigger(h).blend(0.05f);
    b.transition("any", "rotate").whenTrigger("rotate");
    // Both conditions must hold: with "win" left over and "battleidle" true the stance goes on.
    // Once the stance is dropped, the battleidle to idle transition added further down matches as
    // well, so keep this one ahead of it.
    for (const auto& s : fight)
      b.transition(s, "win").whenBool("win", true).whenBool("battleidle", false).blend(0.15f);
    b.transition("win", "idle").whenBool("win", false);
    // Back from one-shot clips to whatever the bools ask for.
    std::vector<std::string> oneShots{"rotate", "gethurt1", "gethurt2", "gethurt3"};
    // Fail and win are left out because bools end them, and the looping states because they have
    // no end to wait for.
    for (const auto& a : attacks) oneShots.push_back(a.name);
    for (const auto& s : oneShots) {
      // Exit time 1 is the end of the clip, whatever its length, so quan1 leaves at 0.62 s, after
      // its IsAnim(0) at 0.59 s. The stance is listed before walk and so takes precedence if both
      // bools are set.
      b.transition(s, "battleidle").exitTime(1.f).whenBool("battleidle", true).blend(0.1f);
      b.transition(s, "walk").exitTime(1.f).whenBool("walk", true).blend(0.1f);
      // The fallback has no bool condition and would match every time, so it has to stay after the
      // two above.
      b.transition(s, "idle").exitTime(1.f).blend(0.1f);
    }
    // Idle is the hub of the looping states. There is no direct way from the stance to walking:
    // with "battleidle" cleared and "walk" set, the runner blends to idle for 0.15 s and then to
    // walk for 0.1 s.
    b.transition("idle", "battleidle").whenBool("battleidle", true).blend(0.15f);
    b.transition("idle", "walk").whenBool("walk", true).blend(0.1f);
    b.transition("walk", "battleidle").whenBool("battleidle", true).blend(0.15f);
    b.transition("walk", "idle").whenBool("walk", false).blend(0.15f);
    b.transition("battleidle", "idle").whenBool("battleidle", false).blend(0.15f);
    return b.build();
  }();
  return ctl;
}

namespace {

// Makes the three-state controller that both bosses share. The body's movement is common to them
// and scaled to no model: only bodyY, its rest height, differs. The flag picks the tracks for jaw
// and tail or for arms, which are added before the clips are built.
std::shared_ptr<const eng::AnimatorController> bossController(const char* name, bool dinosaur,
                                                              float bodyY) {
  // Absolute positions again: with bodyY 1.9, at(-0.1, 1.1) gives (0, 1.8, 1.1).
  auto at = [bodyY](float dy, float dz) { return Vec3{0.f, bodyY + dy, dz}; };
  ClipBuilder idleB("idle", 1.6f);
  idleB.loop().position("Body", {{0.f, at(0, 0)}, {0.8f, at(0.06f, 0)}, {1.6f, at(0, 0)}},
                        eng::AnimInterp::Smooth);
  // The body draws back until 0.25 s and is furthest forward at 0.4 s, the moment the event
  // reports the blow on "player". The head, jaw and right arm tracks below have their strike keys
  // at 0.4 as well, so these times have to move together.
  ClipBuilder attackB("attack", 0.8f);
  attackB
      .position(
          "Body",
          {{0.f, at(0, 0)}, {0.25f, at(0.1f, -0.4f)}, {0.4f, at(-0.1f, 1.1f)}, {0.8f, at(0, 0)}},
          eng::AnimInterp::Smooth)
      .event(0.4f, "GetDamager", AnimationEventArg::ofString("player"));
  ClipBuilder hurtB("gethurt", 0.45f);
  hurtB
      .position("Body", {{0.f, at(0, 0)}, {0.1f, at(0.05f, -0.6f)}, {0.45f, at(0, 0)}},
                eng::AnimInterp::Smooth)
      .rotation("Body", {{0.f, {0, 0, 0}}, {0.1f, {-12, 0, 6}}, {0.45f, {0, 0, 0}}});
  if (dinosaur) {
    // The tail is addressed from the model's root and not through Body, so it does not inherit the
    // body's bob.
    idleB.rotation("Tail", {{0.f, {0, -8, 0}}, {0.8f, {0, 8, 0}}, {1.6f, {0, -8, 0}}})
        .rotation("Body/Head/Jaw", {{0.f, {0, 0, 0}}, {0.8f, {10, 0, 0}}, {1.6f, {0, 0, 0}}});
    attackB
        .rotation("Body/Head",
                  {{0.f, {0, 0, 0}}, {0.25f, {-25, 0, 0}}, {0.4f, {20, 0, 0}}, {0.8f, {0, 0, 0}}})
        .rotation("Body/Head/Jaw",
                  {{0.f, {0, 0, 0}}, {0.25f, {40, 0, 0}}, {0.4f, {0, 0, 0}}, {0.8f, {0, 0, 0}}});
    hurtB.rotation("Body/Head", {{0.f, {0, 0, 0}}, {0.1f, {-30, 15, 0}}, {0.45f, {0, 0, 0}}});
  } else {
    // The arms take the place of jaw and tail. In the attack the right arm rises to -150 and is at
    // -80 when the blow lands, while the left arm swings back to balance it and has no key of its
    // own at 0.4.
    idleB.rotation("Body/ArmL", {{0.f, {-10, 0, -8}}, {0.8f, {-16, 0, -8}}, {1.6f, {-10, 0, -8}}})
        .rotation("Body/ArmR", {{0.f, {-10, 0, 8}}, {0.8f, {-16, 0, 8}}, {1.6f, {-10, 0, 8}}});
    attackB
        .rotation(
            "Body/ArmR",
            {{0.f, {-10, 0, 8}}, {0.25f, {-150, 0, 10}}, {0.4f, {-80, 0, 0}}, {0.8f, {-10, 0, 8}}})
        .rotation("Body/ArmL", {{0.f, {-10, 0, -8}}, {0.25f, {20, 0, -20}}, {0.8f, {-10, 0, -8}}});
    hurtB.rotation("Body/Head", {{0.f, {0, 0, 0}}, {0.1f, {-20, -15, 0}}, {0.45f, {0, 0, 0}}});
  }
  ControllerBuilder b(name);
  b.trigger("attack").trigger("gethurt");
  b.state("idle", idleB.build()).state("attack", attackB.build()).state("gethurt", hurtB.build());
  // The strike may start from any state, so it can cut a hurt reaction short.
  b.transition("any", "attack").whenTrigger("attack").blend(0.05f);
  // From idle only: a blow landing during the strike must not cut it off before its own blow.
  b.transition("idle", "gethurt").whenTrigger("gethurt").blend(0.05f);
  // Both one-shots run to their end and need no condition to return, so idle is where the next
  // hurt can be taken up.
  b.transition("attack", "idle").exitTime(1.f).blend(0.1f);
  b.transition("gethurt", "idle").exitTime(1.f).blend(0.1f);
  return b.build();
}

}  // namespace

// The rest height has to agree with the Body of the model that plays this, because the clips
// overwrite its position; otherwise the body would shift as soon as idle starts. The same holds
// for the robot's 1.4.
std::shared_ptr<const eng::AnimatorController> dinosaurController() {
  static const auto ctl = bossController("T Rex", true, 1.9f);
  return ctl;
}

std::shared_ptr<const eng::AnimatorController> robotController() {
  static const auto ctl = bossController("jqr", false, 1.4f);
  return ctl;
}

// A single bool opens and shuts the door. The leaves turn in opposite directions, to -110 and 110,
// passing 60 halfway through the second. "closed" is just the shut pose, with one key per leaf, so
// no closing swing is keyed.
std::shared_ptr<const eng::AnimatorController> doorController() {
  static const auto ctl = [] {
    Clip closed = ClipBuilder("closed", 0.1f)
                      .rotation("LeafL", {{0.f, {0, 0, 0}}})
                      .rotation("LeafR", {{0.f, {0, 0, 0}}})
                      .build();
    Clip open = ClipBuilder("open", 1.0f)
                    .rotation("LeafL", {{0.f, {0, 0, 0}}, {0.5f, {0, -60, 0}}, {1.f, {0, -110, 0}}},
                              eng::AnimInterp::Smooth)
                    .rotation("LeafR", {{0.f, {0, 0, 0}}, {0.5f, {0, 60, 0}}, {1.f, {0, 110, 0}}},
                              eng::AnimInterp::Smooth)
                    .build();
    // Neither transition waits for the clip to end, so the door can be told to shut while it is
    // still opening.
    return ControllerBuilder("EndDoor")
        .boolean("character_nearby")
        .state("closed", closed)
        .state("open", open)
        .transition("closed", "open")
        .whenBool("character_nearby", true)
        .transition("open", "closed")
        .whenBool("character_nearby", false)
        .build();
  }();
  return ctl;
}

std::shared_ptr<const eng::AnimatorController> sawController() {
  static const auto ctl = [] {
    // Quarter-turn keys keep the direction of the spin unambiguous, and 360 matches 0, so the loop
    // shows no seam. Each quarter takes 0.15 s, which keeps the speed even at 600 degrees per
    // second.
    Clip spin = ClipBuilder("spin", 0.6f)
                    .loop()
                    .rotation("Blade", {{0.f, {0, 0, 0}},
                                        {0.15f, {0, 0, 90}},
                                        {0.3f, {0, 0, 180}},
                                        {0.45f, {0, 0, 270}},
                                        {0.6f, {0, 0, 360}}})
                    .build();
    // One state with no parameters or transitions, so nothing has to be set for the blade to turn.
    return ControllerBuilder("Saw").state("spin", spin).build();
  }();
  return ctl;
}

}  // namespace content
