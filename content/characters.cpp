/*
 * Builds the runner's seven stage figures and the two bosses as trees of named joint nodes with
 * primitive shapes hung on them. A figure goes through one shared skeleton builder, then gets its
 * era's dressing and, in four cases, a weapon in the right hand, and last its animation
 * components. The bosses have their own trees, a burst effect and a shared set of fighting
 * components, added once the tree stands. Joint names are the contract throughout: clips and rigs
 * find parts by path, so renaming or reparenting a joint must be matched in the controllers and in
 * the rig lists here.
 */
#include "content/characters.h"

#include <string>

#include "content/animations.h"
#include "content/parts.h"
#include "engine/anim/animator.h"
#include "engine/anim/rig.h"
#include "engine/fx/hit_feedback.h"
#include "engine/fx/particle_effect.h"
#include "engine/render/blob_shadow.h"
#include "game/player/animation_event.h"
#include "game/player/emeny_behaviour.h"

namespace content {
namespace {

using eng::Color;
using eng::Object;
using eng::Vec3;
using eng::World;

// What sets one era's figure apart.
struct Look {
  // Becomes the name of the model's root object.
  const char* name;
  // Filled by position in the tables below, so two swapped colours still compile. Skin covers
  // face, forearms and hands, top the torso and sleeves, bottom both leg segments, and accent the
  // belt.
  Color skin, top, bottom, shoes, accent;
  bool glowAccent = false;
};

// The node is the shoulder joint and the shapes hang below it, so turning the node swings the
// whole arm. side is -1 or 1 and mirrors only x: -0.34 for ArmL, 0.34 for ArmR.
Object* arm(World& w, Object* body, const char* name, float side, const Look& L) {
  Object* a = node(w, body, name, {{side * 0.34f, 0.55f, 0.f}});
  box(w, a, "Sleeve", {0.17f, 0.32f, 0.17f}, L.top, {{0.f, -0.14f, 0.f}});
  box(w, a, "Forearm", {0.14f, 0.3f, 0.14f}, L.skin, {{0.f, -0.42f, 0.f}});
  ball(w, a, "Hand", 0.09f, L.skin, {{0.f, -0.6f, 0.f}});
  return a;
}

// Hip joint, built like the arm but parented to the model rather than the body, so leaning or
// bobbing the body leaves the legs in place. The sole lands on the model's origin: 0.9 - 0.85 -
// half of the foot's 0.1 = 0.
Object* leg(World& w, Object* model, const char* name, float side, const Look& L) {
  Object* l = node(w, model, name, {{side * 0.13f, 0.9f, 0.f}});
  box(w, l, "Thigh", {0.2f, 0.48f, 0.2f}, L.bottom, {{0.f, -0.26f, 0.f}});
  box(w, l, "Shin", {0.17f, 0.34f, 0.17f}, L.bottom, {{0.f, -0.62f, 0.f}});
  box(w, l, "Foot", {0.19f, 0.1f, 0.3f}, L.shoes, {{0.f, -0.85f, 0.05f}});
  return l;
}

// The common figure: hips at y 0.95, head top at about 1.85.
Object* figure(World& w, Object* parent, const Look& L, Object*& body, Object*& head,
               Object*& armR) {
  // The caller gets back the root, and through the reference parameters the three joints that
  // dressing and weapons attach to. The left arm's pointer is dropped, since nothing is hung on it
  // later.
  Object* m = node(w, parent, L.name);
  body = node(w, m, kBody, {{0.f, 0.95f, 0.f}});
  box(w, body, "Torso", {0.5f, 0.58f, 0.3f}, L.top, {{0.f, 0.3f, 0.f}});
  // Slightly larger than the torso, 0.26 against 0.25 to each side, so the faces don't coincide
  // and flicker.
  box(w, body, "Belt", {0.52f, 0.08f, 0.32f}, L.accent, {{0.f, 0.03f, 0.f}});
  head = node(w, body, "Head", {{0.f, 0.72f, 0.f}});
  box(w, head, "Face", {0.3f, 0.32f, 0.3f}, L.skin, {{0.f, 0.12f, 0.f}});
  // The face's front is at z 0.15 and the eye reaches 0.165, so it stands out by 0.015. Headgear
  // meant to hide the eyes must reach further than that.
  box(w, head, "EyeL", {0.05f, 0.05f, 0.02f}, rgb(30, 30, 40), {{-0.07f, 0.15f, 0.155f}});
  box(w, head, "EyeR", {0.05f, 0.05f, 0.02f}, rgb(30, 30, 40), {{0.07f, 0.15f, 0.155f}});
  arm(w, body, "ArmL", -1.f, L);
  armR = arm(w, body, "ArmR", 1.f, L);
  leg(w, m, "LegL", -1.f, L);
  leg(w, m, "LegR", 1.f, L);
  return m;
}

// Both go on the model's root because the clip paths, such as "Body/ArmR", start from there.
void animate(Object* model) {
  model->add<eng::Animator>(runnerController());
  model->add<AnimationEvent>();
}

// Where a weapon sits in the right hand (the arm hangs along -y).
Object* grip(World& w, Object* armR, const char* name) {
  // The quarter turn about x carries the weapon's +y to the model's forward +z while the arm
  // hangs. Weapons are therefore modelled upright, with the handle near y 0, and as children of
  // the arm they follow its swing.
  return node(w, armR, name, {{0.f, -0.62f, 0.04f}, {90.f, 0.f, 0.f}});
}

}  // namespace

// Models are stored by stage + 3, so stage -3 goes to 0 and stage 3 to 6. Weapons have their own
// order, in which stage -2 comes before -3; stages -1, 0 and 1 contribute none.
StageModels buildStageModels(World& w, Object* parent) {
  StageModels out;
  // Scratch joints, overwritten by each figure() call. Dressing must follow its own figure() call,
  // or it would land on the previous era's model.
  Object *body, *head, *armR;

  // -3: deep past. Fur, wild hair, a knotted wooden staff.
  {
    const Look L{"Stage-3_CaveDweller", rgb(196, 142, 98), rgb(120, 82, 44),
                 rgb(150, 104, 60),     rgb(90, 60, 34),   rgb(80, 52, 28)};
    Object* m = figure(w, parent, L, body, head, armR);
    box(w, head, "Hair", {0.38f, 0.2f, 0.36f}, rgb(60, 36, 20), {{0.f, 0.32f, -0.02f}});
    box(w, head, "Beard", {0.26f, 0.14f, 0.06f}, rgb(60, 36, 20), {{0.f, -0.02f, 0.16f}});
    box(w, body, "FurTuft", {0.56f, 0.16f, 0.34f}, rgb(230, 210, 170),
        {{0.f, 0.58f, 0.f}, {0, 0, 8}});
    Object* staff = grip(w, armR, "Staff");
    // Centred at 0.35 with length 1.5, the shaft runs from -0.4 behind the hand to 1.1 ahead,
    // where the knot sits.
    cyl(w, staff, "Shaft", 0.05f, 1.5f, rgb(110, 72, 36), {{0.f, 0.35f, 0.f}}, 8);
    ball(w, staff, "Knot", 0.13f, rgb(90, 58, 30), {{0.f, 1.1f, 0.f}});
    animate(m);
    out.models[0] = m;
    out.weapons[1] = staff;
  }
  // -2: antiquity. Bronze helmet with a red crest, tunic, a bronze sword.
  {
    // Bottom repeats the skin colour, so the legs look bare under the tunic.
    const Look L{"Stage-2_Legionary", rgb(214, 160, 118), rgb(178, 34, 34),
                 rgb(214, 160, 118),  rgb(110, 70, 40),   rgb(205, 150, 60)};
    Object* m = figure(w, parent, L, body, head, armR);
    box(w, head, "Helmet", {0.36f, 0.16f, 0.36f}, rgb(205, 150, 60), {{0.f, 0.32f, 0.f}});
    box(w, head, "Crest", {0.06f, 0.16f, 0.42f}, rgb(200, 30, 30), {{0.f, 0.46f, 0.f}});
    box(w, body, "Cuirass", {0.54f, 0.3f, 0.34f}, rgb(205, 150, 60), {{0.f, 0.42f, 0.f}});
    Object* sword = grip(w, armR, "BronzeSword");
    box(w, sword, "Blade", {0.08f, 0.8f, 0.03f}, rgb(222, 170, 80), {{0.f, 0.5f, 0.f}});
    box(w, sword, "Guard", {0.26f, 0.05f, 0.08f}, rgb(120, 80, 40), {{0.f, 0.08f, 0.f}});
    animate(m);
    out.models[1] = m;
    out.weapons[0] = sword;
  }
  // -1: middle ages. Steel helm and a blue tabard with a gold cross.
  {
    const Look L{"Stage-1_Knight",   rgb(220, 176, 140), rgb(40, 70, 160),
                 rgb(150, 150, 160), rgb(90, 90, 100),   rgb(230, 190, 60)};
    Object* m = figure(w, parent, L, body, head, armR);
    // Encloses the face and eyes: its front is at z 0.18, beyond the eyes' 0.165. The dark visor
    // slit reaches 0.195 to show on top of it.
    box(w, head, "Helm", {0.36f, 0.38f, 0.36f}, rgb(170, 172, 180), {{0.f, 0.16f, 0.f}});
    box(w, head, "Visor", {0.26f, 0.05f, 0.02f}, rgb(30, 30, 40), {{0.f, 0.16f, 0.185f}});
    // The two bars overlap in the same plane, which doesn't show because they share one colour.
    box(w, body, "CrossV", {0.08f, 0.36f, 0.02f}, rgb(230, 190, 60), {{0.f, 0.3f, 0.16f}});
    box(w, body, "CrossH", {0.28f, 0.08f, 0.02f}, rgb(230, 190, 60), {{0.f, 0.36f, 0.16f}});
    animate(m);
    out.models[2] = m;
  }
  // 0: today. T-shirt, jeans, trainers and a cap.
  {
    const Look L{"Stage0_Townsman", rgb(232, 186, 150), rgb(235, 72, 72),
                 rgb(52, 86, 150),  rgb(245, 245, 245), rgb(40, 40, 40)};
    Object* m = figure(w, parent, L, body, head, armR);
    box(w, head, "Hair", {0.32f, 0.08f, 0.32f}, rgb(70, 44, 24), {{0.f, 0.3f, 0.f}});
    // Wider than the hair and covering its upper part, so the hair shows only as a rim from y 0.26
    // to 0.29.
    box(w, head, "Cap", {0.34f, 0.1f, 0.34f}, rgb(250, 200, 40), {{0.f, 0.34f, 0.f}});
    box(w, head, "Peak", {0.3f, 0.04f, 0.16f}, rgb(250, 200, 40), {{0.f, 0.3f, 0.22f}});
    animate(m);
    out.models[3] = m;
  }
  // 1: near future. White flight suit with cyan stripes and a visor.
  {
    const Look L{"Stage1_Pilot",
                 rgb(232, 186, 150),
                 rgb(240, 244, 250),
                 rgb(220, 226, 236),
                 rgb(60, 70, 90),
                 rgb(40, 200, 240),
                 true};
    Object* m = figure(w, parent, L, body, head, armR);
    box(w, head, "Helmet", {0.36f, 0.2f, 0.36f}, rgb(240, 244, 250), {{0.f, 0.3f, 0.f}});
    // Covers the common figure's eyes: it spans y 0.11 to 0.21 and reaches z 0.18, while they span
    // 0.125 to 0.175 and reach 0.165.
    glow(w, head, "Visor", {0.3f, 0.1f, 0.04f}, rgb(60, 220, 255), {{0.f, 0.16f, 0.16f}});
    glow(w, body, "Stripe", {0.52f, 0.05f, 0.32f}, rgb(60, 220, 255), {{0.f, 0.38f, 0.f}});
    animate(m);
    out.models[4] = m;
  }
  // 2: future. Armour with a glowing core and a laser gun.
  {
    const Look L{"Stage2_Trooper",
                 rgb(220, 226, 236),
                 rgb(120, 130, 150),
                 rgb(80, 88, 104),
                 rgb(40, 44, 56),
                 rgb(60, 230, 255),
                 true};
    Object* m = figure(w, parent, L, body, head, armR);
    box(w, head, "Helmet", {0.38f, 0.4f, 0.38f}, rgb(150, 160, 180), {{0.f, 0.14f, 0.f}});
    glow(w, head, "Visor", {0.3f, 0.08f, 0.04f}, rgb(255, 80, 200), {{0.f, 0.16f, 0.19f}});
    glow(w, body, "Core", {0.16f, 0.16f, 0.04f}, rgb(60, 230, 255), {{0.f, 0.36f, 0.16f}});
    box(w, body, "Shoulders", {0.72f, 0.12f, 0.34f}, rgb(150, 160, 180), {{0.f, 0.56f, 0.f}});
    Object* gun = grip(w, armR, "LaserGun");
    box(w, gun, "Barrel", {0.1f, 0.5f, 0.12f}, rgb(60, 64, 80), {{0.f, 0.25f, 0.f}});
    glow(w, gun, "Muzzle", {0.12f, 0.08f, 0.14f}, rgb(255, 80, 200), {{0.f, 0.52f, 0.f}});
    animate(m);
    out.models[5] = m;
    out.weapons[2] = gun;
  }
  // 3: far future. A chrome being with a halo and an energy blade.
  {
    const Look L{"Stage3_Ascendant",
                 rgb(200, 210, 235),
                 rgb(150, 110, 230),
                 rgb(110, 80, 190),
                 rgb(230, 230, 255),
                 rgb(255, 240, 120),
                 true};
    Object* m = figure(w, parent, L, body, head, armR);
    glow(w, head, "EyeBand", {0.32f, 0.06f, 0.04f}, rgb(255, 255, 180), {{0.f, 0.15f, 0.16f}});
    // Four bars form a closed square ring. The side bars are 0.44 long, reaching z 0.22, the outer
    // edge of the front and rear bars, so the corners meet.
    glow(w, head, "HaloF", {0.5f, 0.04f, 0.04f}, rgb(255, 240, 120), {{0.f, 0.46f, 0.2f}});
    glow(w, head, "HaloB", {0.5f, 0.04f, 0.04f}, rgb(255, 240, 120), {{0.f, 0.46f, -0.2f}});
    glow(w, head, "HaloL", {0.04f, 0.04f, 0.44f}, rgb(255, 240, 120), {{-0.25f, 0.46f, 0.f}});
    glow(w, head, "HaloR", {0.04f, 0.04f, 0.44f}, rgb(255, 240, 120), {{0.25f, 0.46f, 0.f}});
    glow(w, body, "Core", {0.2f, 0.2f, 0.04f}, rgb(255, 240, 120), {{0.f, 0.36f, 0.16f}});
    Object* blade = grip(w, armR, "EnergyBlade");
    glow(w, blade, "Blade", {0.07f, 1.0f, 0.07f}, rgb(120, 255, 240), {{0.f, 0.6f, 0.f}});
    box(w, blade, "Hilt", {0.09f, 0.22f, 0.09f}, rgb(230, 230, 255), {{0.f, 0.05f, 0.f}});
    animate(m);
    out.models[6] = m;
    out.weapons[3] = blade;
  }
  return out;
}

namespace {

// Hangs the burst on a child of the boss, so it moves along with it. height is measured from the
// boss's origin, and z 0.6 puts it towards the side the boss faces.
eng::ParticleEffect* hitEffect(World& w, Object* boss, float height, const Color& c) {
  Object* fx = node(w, boss, "HitFX", {{0.f, height, 0.6f}});
  auto* p = fx->add<eng::ParticleEffect>();
  p->burstCount = 18;
  p->lifetime = 0.45f;
  p->startSpeed = 4.f;
  p->startSize = 0.28f;
  p->endSizeFactor = 0.2f;
  p->spreadAngle = 180.f;
  // Room for two full bursts alive at once, 2 x 18 = 36, but not for three, which would need 54.
  // Raise it together with burstCount or lifetime.
  p->maxParticles = 48;
  p->setStartColor(c);
  // Seeding from the name makes the burst repeatable for a given boss; renaming the boss changes
  // the pattern.
  p->setSeed(hashText(boss->name()));
  return p;
}

// Turns a finished part tree into an opponent. The paths in parts are relative to boss and must
// name joints that the builder has already made.
void fighter(Object* boss, std::shared_ptr<const eng::AnimatorController> ctl,
             std::vector<std::string> parts, float shadowRadius) {
  auto* shadow = boss->add<eng::BlobShadow>(shadowRadius, 0.5f);
  shadow->keepToGround = true;  // beaten, the boss flies off: its shadow stays on the ground
  // Taken once, at build time: a boss given another standing height later needs this value set
  // again.
  shadow->groundLocalY = boss->localPosition().y;
  // The same spelling as the argument the runner's attack clips pass to GetDamager, so the two
  // must change together.
  boss->setTag("Emeny");
  boss->add<eng::Animator>(std::move(ctl));
  boss->add<AnimationEvent>();
  auto* rig = boss->add<eng::CharacterRig>();
  rig->partPaths = std::move(parts);
  boss->add<Velquin::Behaviour::EmenyBehaviour>();
  boss->add<eng::HitFlash>();
}

}  // namespace

// Body, tail and legs are siblings under the root, so each can move without dragging the others;
// the head rides on the body and the jaw on the head.
Object* buildDinosaur(World& w, Object* parent) {
  Object* rex = node(w, parent, "T Rex");
  const Color green = rgb(86, 150, 70), belly = rgb(200, 210, 140), dark = rgb(50, 96, 44);
  Object* body = node(w, rex, "Body", {{0.f, 1.9f, 0.f}});
  box(w, body, "Trunk", {1.3f, 1.3f, 2.1f}, green, {{0.f, 0.f, 0.f}, {-12.f, 0.f, 0.f}});
  box(w, body, "Belly", {1.0f, 0.9f, 1.6f}, belly, {{0.f, -0.3f, 0.2f}, {-12.f, 0.f, 0.f}});
  // The row runs from z 0.7 back to -0.8 while dropping from y 0.75 to 0.51, roughly following the
  // trunk's tilt.
  for (int i = 0; i < 4; ++i)
    cone(w, body, "Spike" + std::to_string(i), 0.16f, 0.4f, dark,
         {{0.f, 0.75f - 0.08f * float(i), 0.7f - 0.5f * float(i)}}, 6);
  Object* head = node(w, body, "Head", {{0.f, 0.9f, 1.2f}});
  box(w, head, "Skull", {0.9f, 0.7f, 1.1f}, green, {{0.f, 0.f, 0.3f}});
  box(w, head, "EyeL", {0.12f, 0.14f, 0.12f}, rgb(250, 220, 40), {{-0.42f, 0.15f, 0.5f}});
  box(w, head, "EyeR", {0.12f, 0.14f, 0.12f}, rgb(250, 220, 40), {{0.42f, 0.15f, 0.5f}});
  // The joint lies near the rear of the mandible, which spans z -0.15 to 0.85, so turning it about
  // x opens the mouth at the front.
  Object* jaw = node(w, head, "Jaw", {{0.f, -0.35f, 0.f}});
  box(w, jaw, "Mandible", {0.8f, 0.22f, 1.0f}, belly, {{0.f, -0.05f, 0.35f}});
  // The x positions -0.27, -0.09, 0.09 and 0.27 are symmetric about the middle; another count
  // needs a new start or step.
  for (int i = 0; i < 4; ++i)
    box(w, jaw, "Tooth" + std::to_string(i), {0.08f, 0.14f, 0.08f}, rgb(250, 250, 240),
        {{-0.27f + 0.18f * float(i), 0.12f, 0.8f}});
  // These arms are plain shapes with a fixed tilt, not joints. They are left out of the rig list
  // and just follow the body.
  box(w, body, "ArmL", {0.16f, 0.5f, 0.16f}, green, {{-0.6f, -0.1f, 0.9f}, {-50.f, 0.f, 0.f}});
  box(w, body, "ArmR", {0.16f, 0.5f, 0.16f}, green, {{0.6f, -0.1f, 0.9f}, {-50.f, 0.f, 0.f}});
  // One joint carries all three segments, so the tail swings as a stiff whole.
  Object* tail = node(w, rex, "Tail", {{0.f, 1.9f, -0.9f}});
  box(w, tail, "Tail1", {0.8f, 0.7f, 1.2f}, green, {{0.f, 0.f, -0.5f}, {10.f, 0.f, 0.f}});
  box(w, tail, "Tail2", {0.5f, 0.45f, 1.1f}, green, {{0.f, -0.2f, -1.5f}, {14.f, 0.f, 0.f}});
  box(w, tail, "Tail3", {0.3f, 0.28f, 0.9f}, dark, {{0.f, -0.4f, -2.4f}, {18.f, 0.f, 0.f}});
  for (float side : {-1.f, 1.f}) {
    Object* l = node(w, rex, side < 0 ? "LegL" : "LegR", {{side * 0.5f, 1.6f, -0.1f}});
    box(w, l, "Thigh", {0.45f, 0.9f, 0.6f}, green, {{0.f, -0.4f, 0.f}});
    box(w, l, "Shin", {0.3f, 0.7f, 0.35f}, dark, {{0.f, -1.1f, -0.1f}});
    box(w, l, "Foot", {0.45f, 0.18f, 0.7f}, dark, {{0.f, -1.5f, 0.15f}});
  }
  hitEffect(w, rex, 2.4f, rgb(255, 240, 120));
  // Comes last, when the joints in the list and the hit effect already exist.
  fighter(rex, dinosaurController(), {"Body", "Body/Head", "Body/Head/Jaw", "Tail", "LegL", "LegR"},
          1.5f);
  return rex;
}

// Unlike the dinosaur, it has jointed arms, listed in its rig, and neither jaw nor tail.
Object* buildRobot(World& w, Object* parent) {
  Object* bot = node(w, parent, "jqr");
  const Color steel = rgb(150, 160, 176), dark = rgb(70, 76, 92), red = rgb(255, 60, 60);
  Object* body = node(w, bot, "Body", {{0.f, 1.4f, 0.f}});
  box(w, body, "Chest", {1.5f, 1.3f, 0.9f}, steel, {{0.f, 0.6f, 0.f}});
  box(w, body, "Hips", {1.1f, 0.4f, 0.7f}, dark, {{0.f, -0.15f, 0.f}});
  glow(w, body, "Core", {0.34f, 0.34f, 0.05f}, rgb(80, 220, 255), {{0.f, 0.7f, 0.46f}});
  Object* head = node(w, body, "Head", {{0.f, 1.35f, 0.f}});
  box(w, head, "Dome", {0.8f, 0.6f, 0.7f}, steel, {{0.f, 0.2f, 0.f}});
  glow(w, head, "Visor", {0.6f, 0.14f, 0.05f}, red, {{0.f, 0.25f, 0.36f}});
  cyl(w, head, "Antenna", 0.03f, 0.5f, dark, {{0.25f, 0.7f, 0.f}}, 6);
  glow(w, head, "Tip", {0.1f, 0.1f, 0.1f}, red, {{0.25f, 0.97f, 0.f}});
  // One pass makes an arm and a leg for each side, but under different parents: the arm follows
  // the body, the leg only the root. The boot's sole is at 1.2 - 0.95 - 0.25 = 0.
  for (float side : {-1.f, 1.f}) {
    Object* a = node(w, body, side < 0 ? "ArmL" : "ArmR", {{side * 0.95f, 1.1f, 0.f}});
    box(w, a, "Upper", {0.36f, 0.7f, 0.36f}, dark, {{0.f, -0.3f, 0.f}});
    box(w, a, "Fist", {0.46f, 0.46f, 0.46f}, steel, {{0.f, -0.85f, 0.f}});
    Object* l = node(w, bot, side < 0 ? "LegL" : "LegR", {{side * 0.4f, 1.2f, 0.f}});
    box(w, l, "Thigh", {0.4f, 0.7f, 0.45f}, dark, {{0.f, -0.35f, 0.f}});
    box(w, l, "Boot", {0.55f, 0.5f, 0.75f}, steel, {{0.f, -0.95f, 0.08f}});
  }
  // Height 2.0 is the chest's centre, 1.4 + 0.6, and the effect's z 0.6 clears the chest front at
  // 0.45.
  hitEffect(w, bot, 2.0f, rgb(120, 230, 255));
  fighter(bot, robotController(), {"Body", "Body/Head", "Body/ArmL", "Body/ArmR", "LegL", "LegR"},
          1.3f);
  return bot;
}

}  // namespace content
