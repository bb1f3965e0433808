/*
 * Assembles the things on a track from coloured primitives and gives them the components they need
 * in play, such as a collider, an ObjectBehaviour or an animator. The item signs and coin markers
 * become template roots, while gates, traps, doors and the base marker are built straight under
 * the parent passed in. Models stand on y 0 of their own root, and details for the front lie at
 * negative z. Child names and the order of the looks are part of the contract with the code that
 * looks them up, so change them on both sides together.
 */
#include "content/track_items.h"

#include "content/animations.h"
#include "content/parts.h"
#include "engine/anim/animator.h"
#include "engine/fx/particle_effect.h"
#include "engine/physics/collider.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/label3d.h"
#include "game/world/object_behaviour.h"

namespace content {
namespace {

using eng::Color;
using eng::Object;
using eng::Vec3;
using eng::World;
using Velquin::Enum::ItemType;

const Color kAncientTone = rgb(232, 150, 60);
const Color kFutureTone = rgb(60, 190, 250);

// Puts the text on a child node of its own, so it can be found by name. The near-black outline
// keeps pale text apart from pale parts behind it. The text may be empty, as it is for the "Year"
// labels and the coin markers.
eng::Label3D* label(World& w, Object* parent, const char* name, const std::string& text,
                    const Vec3& pos, float size, const Color& c) {
  Object* o = node(w, parent, name, {pos});
  auto* l = o->add<eng::Label3D>(text);
  l->size = size;
  l->color = c;
  l->outlineColor = rgb(20, 20, 30);
  l->outlineWidth = 0.35f;
  l->faceCamera = true;
  return l;
}

// A sign effect: two bars (a tick or a cross) and sparkles. Two children, never one.
Object* signEffect(World& w, Object* parent, const char* name, bool right, uint64_t seed) {
  // Raised and moved forward, so the mark floats in front of the sign's looks instead of inside
  // them.
  Object* e = node(w, parent, name, {{0.f, 1.2f, -0.45f}});
  const Color c = right ? rgb(70, 230, 90) : rgb(240, 60, 60);
  if (right) {
    // The short bar leans one way and the long one the other, and their lower ends come together
    // as a tick.
    glow(w, e, "TickA", {0.12f, 0.4f, 0.06f}, c, {{-0.14f, -0.05f, 0.f}, {0.f, 0.f, 40.f}});
    glow(w, e, "TickB", {0.12f, 0.8f, 0.06f}, c, {{0.14f, 0.12f, 0.f}, {0.f, 0.f, -30.f}});
  } else {
    glow(w, e, "CrossA", {0.12f, 0.9f, 0.06f}, c, {{0.f, 0.f, 0.f}, {0.f, 0.f, 45.f}});
    glow(w, e, "CrossB", {0.12f, 0.9f, 0.06f}, c, {{0.f, 0.f, 0.f}, {0.f, 0.f, -45.f}});
  }
  // At 6 particles a second living 0.9 seconds, the stream keeps about 5 alive. With a burst of 4
  // added, that stays below the limit of 16; raise the limit along with the rate or the lifetime.
  auto* p = e->add<eng::ParticleEffect>();
  p->looping = true;
  p->burstCount = 4;
  p->rate = 6.f;
  p->lifetime = 0.9f;
  p->startSpeed = 0.8f;
  p->spreadAngle = 35.f;
  p->startSize = 0.14f;
  p->endSizeFactor = 0.3f;
  p->emitRadius = 0.5f;
  p->maxParticles = 16;
  p->worldSpace = false;
  p->setStartColor(c);
  // The caller passes a different seed for each effect, so the two effects of one sign do not
  // sparkle alike.
  p->setSeed(seed);
  // Starts switched off; nothing shows until the effect is activated.
  e->setActive(false);
  return e;
}

// Builds the three looks side by side under the item and returns them in stage order. Each look
// has three parts, which keeps it within the header's rule against single children; keep to that
// when removing a part.
void ancientLooks(World& w, Object* item, std::vector<Object*>& looks) {
  const Color stone = rgb(190, 170, 140), dark = rgb(110, 90, 70);
  Object* l0 = node(w, item, "Look0");
  box(w, l0, "Post", {0.16f, 1.0f, 0.16f}, dark, {{0.f, 0.5f, 0.f}});
  box(w, l0, "Tablet", {1.2f, 1.0f, 0.2f}, kAncientTone, {{0.f, 1.35f, 0.f}});
  box(w, l0, "Glyph", {0.5f, 0.12f, 0.04f}, dark, {{0.f, 1.4f, -0.12f}});
  Object* l1 = node(w, item, "Look1");
  // The parts are stacked without gaps: the plinth fills heights 0 to 0.3, the column 0.3 to 1.6
  // and the capital 1.6 to 1.8. A new height for one means moving those above it.
  box(w, l1, "Plinth", {0.9f, 0.3f, 0.9f}, stone, {{0.f, 0.15f, 0.f}});
  cyl(w, l1, "Column", 0.22f, 1.3f, stone, {{0.f, 0.95f, 0.f}}, 8);
  box(w, l1, "Capital", {0.8f, 0.2f, 0.8f}, kAncientTone, {{0.f, 1.7f, 0.f}});
  Object* l2 = node(w, item, "Look2");
  box(w, l2, "Base", {1.4f, 0.2f, 1.4f}, stone, {{0.f, 0.1f, 0.f}});
  // With four sides the cone becomes a pyramid, and the turn of 45 degrees about y lines its edges
  // up with the square base.
  cone(w, l2, "Pyramid", 0.95f, 1.6f, kAncientTone, {{0.f, 1.0f, 0.f}, {0.f, 45.f, 0.f}}, 4);
  box(w, l2, "Cap", {0.2f, 0.2f, 0.2f}, rgb(255, 220, 90), {{0.f, 1.85f, 0.f}});
  looks = {l0, l1, l2};
}

// Follows the same scheme as ancientLooks: three nodes named Look0 to Look2, in stage order, each
// with at least three parts.
void futureLooks(World& w, Object* item, std::vector<Object*>& looks) {
  const Color metal = rgb(170, 180, 200), dark = rgb(50, 56, 72);
  Object* l0 = node(w, item, "Look0");
  box(w, l0, "Post", {0.14f, 1.0f, 0.14f}, metal, {{0.f, 0.5f, 0.f}});
  box(w, l0, "Panel", {1.2f, 0.9f, 0.12f}, dark, {{0.f, 1.35f, 0.f}});
  // The panel's front is at z -0.06 and the screen reaches from there to -0.10, so it lies on the
  // panel and the two do not fight for the same depth.
  glow(w, l0, "Screen", {1.0f, 0.7f, 0.04f}, kFutureTone, {{0.f, 1.35f, -0.08f}});
  Object* l1 = node(w, item, "Look1");
  cyl(w, l1, "Mast", 0.08f, 1.2f, metal, {{0.f, 0.6f, 0.f}}, 8);
  // Tilting by -70 degrees about x swings the disc's axis from upright to mostly negative z, so
  // the dish faces the front.
  cyl(w, l1, "Dish", 0.6f, 0.12f, kFutureTone, {{0.f, 1.35f, 0.f}, {-70.f, 0.f, 0.f}}, 14);
  glow(w, l1, "Beacon", {0.16f, 0.16f, 0.16f}, rgb(255, 80, 200), {{0.f, 1.45f, -0.3f}});
  Object* l2 = node(w, item, "Look2");
  cyl(w, l2, "Hull", 0.3f, 1.3f, metal, {{0.f, 0.95f, 0.f}}, 12);
  cone(w, l2, "Nose", 0.3f, 0.5f, kFutureTone, {{0.f, 1.85f, 0.f}}, 12);
  box(w, l2, "Fins", {1.0f, 0.4f, 0.08f}, kFutureTone, {{0.f, 0.35f, 0.f}});
  glow(w, l2, "Flame", {0.3f, 0.3f, 0.3f}, rgb(255, 170, 60), {{0.f, 0.1f, 0.f}});
  looks = {l0, l1, l2};
}

}  // namespace

// Builds one sign with all its looks, both effects and its label already in place; copies differ
// later only by what is switched on or written into them.
Object* buildItemTemplate(World& w, ItemType type, int point) {
  const bool future = type == ItemType::Future;
  Object* item = w.createTemplate(future ? "FutureItem" : "AncientItem");
  std::vector<Object*> looks;
  if (future)
    futureLooks(w, item, looks);
  else
    ancientLooks(w, item, looks);
  label(w, item, "Year", "", {0.f, 2.55f, 0.f}, 0.5f,
        future ? rgb(200, 240, 255) : rgb(255, 232, 190));
  Object* effect = node(w, item, "Effect");
  // The seeds come from the item's name, so they do not depend on build order. The last bits set
  // the right and wrong effects apart, and the name sets the two kinds of sign apart.
  signEffect(w, effect, "RightItemEffect", true, hashText(item->name()) ^ 1);
  signEffect(w, effect, "WrongItemEffect", false, hashText(item->name()) ^ 2);

  item->add<eng::BlobShadow>(0.6f, 0.45f);
  auto* col = item->add<eng::Collider>();
  // The centre's height equals the first triple's y, which as a half size makes the box stand on
  // the ground and reach 2.2. Change both numbers together.
  col->setBox({0.75f, 1.1f, 0.35f}, {0.f, 1.1f, 0.f});
  auto* ob = item->add<Velquin::Behaviour::ObjectBehaviour>();
  ob->type = type;
  ob->point = point;
  // Position in Items is the stage number, so the order set by the look builders must hold.
  for (Object* l : looks) ob->Items.emplace_back(l);
  ob->destoryFather = false;
  return item;
}

Object* buildGate(World& w, Object* group, ItemType type, int point, float x) {
  const bool future = type == ItemType::Future;
  Object* g = node(w, group, future ? "FutureGate" : "AncientGate", {{x, 0.f, 0.f}});
  const Color frame = future ? rgb(150, 165, 190) : rgb(196, 170, 128);
  const Color tone = future ? kFutureTone : kAncientTone;
  box(w, g, "PostL", {0.25f, 2.6f, 0.3f}, frame, {{-1.15f, 1.3f, 0.f}});
  box(w, g, "PostR", {0.25f, 2.6f, 0.3f}, frame, {{1.15f, 1.3f, 0.f}});
  box(w, g, "Lintel", {2.6f, 0.3f, 0.36f}, tone, {{0.f, 2.7f, 0.f}});
  // The posts' inner faces are at x -1.025 and 1.025, so a veil 2.05 wide fills the opening
  // exactly. Its alpha of 0.35 leaves the track behind it visible.
  part(w, g, "Veil", palette().box({2.05f, 2.4f, 0.04f}),
       palette().unlit(Color{tone.r, tone.g, tone.b, 0.35f}), {{0.f, 1.25f, 0.f}});
  label(w, g, "Title", future ? "FUTURE" : "ANCIENT", {0.f, 3.25f, 0.f}, 0.5f, tone);
  label(w, g, "Year", "", {0.f, 1.5f, 0.f}, 0.45f, rgb(255, 255, 255));
  auto* col = g->add<eng::Collider>();
  col->setBox({1.1f, 1.3f, 0.3f}, {0.f, 1.3f, 0.f});
  auto* ob = g->add<Velquin::Behaviour::ObjectBehaviour>();
  ob->type = type;
  ob->point = point;
  // Gates set this flag and sign templates clear it: a gate hangs under a group that it shares
  // with whatever else the caller builds there.
  ob->destoryFather = true;
  return g;
}

// Any kind other than "saw" gives spikes, so a misspelt kind still yields a working trap.
Object* buildTrap(World& w, Object* parent, const std::string& kind) {
  Object* t = node(w, parent, kind == "saw" ? "SawTrap" : "SpikeTrap");
  const Color dark = rgb(60, 60, 70), steel = rgb(200, 205, 215), warn = rgb(240, 60, 50);
  if (kind == "saw") {
    box(w, t, "FrameL", {0.12f, 1.3f, 0.12f}, dark, {{-0.75f, 0.65f, 0.f}});
    box(w, t, "FrameR", {0.12f, 1.3f, 0.12f}, dark, {{0.75f, 0.65f, 0.f}});
    box(w, t, "Bar", {1.6f, 0.12f, 0.12f}, warn, {{0.f, 1.3f, 0.f}});
    // Disc and teeth hang on one node at the hub, so turning that node spins them together around
    // the hub.
    Object* blade = node(w, t, "Blade", {{0.f, 0.75f, 0.f}});
    cyl(w, blade, "Disc", 0.6f, 0.06f, steel, {{0.f, 0.f, 0.f}, {90.f, 0.f, 0.f}}, 16);
    // Each tooth is turned by its angle and then moved out along that same angle. Tooth 1, at 60
    // degrees, lands at about (-0.55, 0.32). With a height of 0.22 around radius 0.64 the teeth
    // start at 0.53, inside the disc's 0.6, so no gap shows.
    for (int i = 0; i < 6; ++i)
      box(w, blade, "Tooth" + std::to_string(i), {0.14f, 0.22f, 0.05f}, warn,
          {{0.f, 0.f, 0.f}, {0.f, 0.f, 60.f * float(i)}, {1.f, 1.f, 1.f}})
          ->setLocalPosition(eng::eulerToQuat({0.f, 0.f, 60.f * float(i)}) * Vec3(0.f, 0.64f, 0.f));
    t->add<eng::Animator>(sawController());
  } else {
    box(w, t, "Base", {1.3f, 0.14f, 0.9f}, dark, {{0.f, 0.07f, 0.f}});
    // The spikes step from x -0.5 to 0.5 and alternate between two rows at z -0.18 and 0.18. They
    // rise from 0.14, the top of the base, to 0.74.
    for (int i = 0; i < 6; ++i)
      cone(w, t, "Spike" + std::to_string(i), 0.14f, 0.6f, i % 2 ? warn : steel,
           {{-0.5f + 0.2f * float(i), 0.44f, (i % 2) ? 0.18f : -0.18f}}, 6);
  }
  auto* col = t->add<eng::Collider>();
  col->setBox({0.6f, 0.5f, 0.35f}, {0.f, 0.5f, 0.f});
  auto* ob = t->add<Velquin::Behaviour::ObjectBehaviour>();
  ob->type = ItemType::Trap;
  ob->point = 0;
  return t;
}

Object* buildEndDoor(World& w, Object* parent, bool future) {
  Object* d = node(w, parent, future ? "EndFutureDoor" : "EndAncientDoor");
  const Color frame = future ? rgb(120, 132, 160) : rgb(170, 140, 100);
  const Color leaf = future ? rgb(70, 160, 230) : rgb(200, 120, 50);
  const Color trim = future ? rgb(120, 255, 250) : rgb(255, 215, 120);
  box(w, d, "PillarL", {0.5f, 4.0f, 0.6f}, frame, {{-1.7f, 2.f, 0.f}});
  box(w, d, "PillarR", {0.5f, 4.0f, 0.6f}, frame, {{1.7f, 2.f, 0.f}});
  box(w, d, "Arch", {3.9f, 0.6f, 0.7f}, frame, {{0.f, 4.2f, 0.f}});
  (future ? glow : box)(w, d, "Trim", {3.0f, 0.16f, 0.74f}, trim, {{0.f, 4.0f, 0.f}});
  // Each hinge sits on the inner face of its pillar at 1.45, and the panel reaches from there
  // towards the middle. The leaves almost meet at x 0, and turning a hinge node swings its leaf
  // about the pillar. The sign mirrors the right leaf to the left.
  for (float side : {-1.f, 1.f}) {
    Object* hinge = node(w, d, side < 0 ? "LeafL" : "LeafR", {{side * 1.45f, 0.f, 0.f}});
    box(w, hinge, "Panel", {1.45f, 3.6f, 0.18f}, leaf, {{-side * 0.72f, 1.8f, 0.f}});
    box(w, hinge, "Band", {1.3f, 0.2f, 0.22f}, trim, {{-side * 0.72f, 2.6f, 0.f}});
  }
  // The animator goes on the door's root because it looks up its parts by name path below its own
  // object. Renaming a part means changing the controller too.
  d->add<eng::Animator>(doorController());
  return d;
}

// The returned array is in tone order, and each template carries its index in its name. The labels
// start empty.
std::array<Object*, 4> buildCoinMarkerTemplates(World& w) {
  const Color tones[4] = {rgb(255, 200, 40), rgb(250, 140, 50), rgb(240, 90, 150),
                          rgb(40, 190, 180)};
  std::array<Object*, 4> out{};
  for (int i = 0; i < 4; ++i) {
    Object* m = w.createTemplate("CoinMarker" + std::to_string(i));
    box(w, m, "Tile", {2.6f, 0.24f, 1.4f}, tones[i], {{0.f, 0.12f, 0.f}});
    label(w, m, "Label", "", {0.f, 0.75f, 0.f}, 0.7f, rgb(255, 255, 255));
    out[size_t(i)] = m;
  }
  return out;
}

// Uses the same tile size and label placement as the coin markers, so it lines up with them, but
// in grey and with its text already set.
Object* buildBaseMarker(World& w, Object* endPoint) {
  Object* m = node(w, endPoint, "BaseMarker");
  box(w, m, "Tile", {2.6f, 0.24f, 1.4f}, rgb(170, 170, 180), {{0.f, 0.12f, 0.f}});
  label(w, m, "Label", "1", {0.f, 0.75f, 0.f}, 0.7f, rgb(255, 255, 255));
  return m;
}

}  // namespace content
