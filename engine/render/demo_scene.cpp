/*
 * Fills a world with a fixed sample level, built from the same objects and components a game would
 * use. Settings and light come first, then the track, whose sine curve the sign rows repeat so
 * that they stay on it, then the runner, the camera and, if asked for, the interface. Meshes and
 * materials are made once and shared by many objects. Nothing is random, so the same description
 * gives the same layout each time.
 */
#include "engine/render/demo_scene.h"

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/label3d.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/sprite.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"

namespace eng {

namespace {

// Creates an interface object under the parent and gives both anchors the same point. It returns
// the object, so that the caller can add an Image or Text or use it as a parent in turn.
Object* element(World& world, const char* name, Object* parent, Vec2 anchor, Vec2 position,
                Vec2 size) {
  Object* o = world.create(name, parent);
  auto* r = o->add<UIRect>();
  r->setAnchors(anchor, anchor);
  r->setSizeDelta(size);
  r->setAnchoredPosition(position);
  return o;
}

void buildInterface(World& world) {
  Object* canvas = world.create("Canvas");
  canvas->add<Canvas>();
  auto* level = element(world, "LevelTxt", canvas, {0.5f, 1.f}, {0.f, -160.f}, {600.f, 120.f})
                    ->add<Text>("Level 3");
  level->fontSize = 90.f;
  level->setOutlineWidth(0.3f);
  Object* bar = element(world, "ProgressImage", canvas, {0.5f, 0.5f}, {0.f, 420.f}, {500.f, 50.f});
  bar->add<Image>(Sprite::rounded("BarBack", 100, 20, Color{0.f, 0.f, 0.f, 0.5f}, 10.f));
  Object* fill = element(world, "Progress", bar, {0.5f, 0.5f}, {0.f, 0.f}, {480.f, 34.f});
  auto* fillImage =
      fill->add<Image>(Sprite::rounded("BarFill", 96, 14, Color{0.3f, 0.8f, 1.f, 1}, 7.f));
  fillImage->fill = ImageFill::Horizontal;
  fillImage->setFillAmount(0.6f);
  auto* year =
      element(world, "Year", bar, {0.5f, 0.5f}, {0.f, 70.f}, {400.f, 80.f})->add<Text>("AGE:2021");
  year->plateColor = Color{0.02f, 0.03f, 0.07f, 0.93f};
  year->fontSize = 56.f;
  year->setOutlineWidth(0.25f);
  Object* coins = element(world, "CoinBg", canvas, {1.f, 1.f}, {-190.f, -80.f}, {300.f, 90.f});
  coins->add<Image>(Sprite::rounded("Pill", 120, 36, Color{0.1f, 0.12f, 0.2f, 0.8f}, 18.f));
  element(world, "Value", coins, {0.5f, 0.5f}, {30.f, 0.f}, {200.f, 80.f})
      ->add<Text>("1250")
      ->fontSize = 60.f;
}

}  // namespace

DemoScene buildDemoScene(World& world, const DemoSceneDesc& desc) {
  DemoScene scene;
  auto& settings = world.service<RenderSettings>();
  // Without a sky the skybox setting is left as it was. If none was set, the renderer clears to
  // the camera's background colour instead.
  if (desc.sky) {
    settings.skybox = Material::create("Sky", MaterialKind::Sky);
    settings.skybox->setColor("_SkyColor", Color{0.26f, 0.55f, 0.93f, 1});
    settings.skybox->setColor("_EquatorColor", Color{0.86f, 0.93f, 1.f, 1});
    settings.skybox->setFloat("_EquatorHeight", 0.35f);
  }
  settings.fogColor = Color{0.80f, 0.89f, 0.98f, 1};
  settings.fogStart = 30.f;
  settings.fogEnd = 170.f;

  Object* light = world.create("Directional Light");
  light->setEulerAngles(Vec3(50.f, -30.f, 0.f));
  light->add<Light>();

  // The track bends gently left and right.
  std::vector<Vec3> path;
  const int steps = 64;
  // The bound is inclusive: 65 points make 64 segments, and the last point lies exactly at
  // trackLength. A track of 240 units gets a point every 3.75 units.
  for (int i = 0; i <= steps; ++i) {
    const float z = desc.trackLength * float(i) / float(steps);
    path.emplace_back(std::sin(z * 0.025f) * 12.f, 0.f, z);
  }
  auto trackMat = Material::create("Track", MaterialKind::Lit);
  trackMat->setColor(Color{0.93f, 0.78f, 0.55f, 1});
  scene.track = world.create("Track");
  scene.track->add<MeshRenderer>(meshes::ribbon(path, 8.f, 1.f), trackMat);

  auto waterMat = Material::create("Water", MaterialKind::Water);
  scene.water = world.create("Water");
  scene.water->setLocalPosition(Vec3(0.f, -1.5f, desc.trackLength * 0.5f));
  // The Water object exists even when the description turns water off; only its renderer is left
  // out, so scene.water is never null for the caller.
  if (desc.water) scene.water->add<MeshRenderer>(meshes::plane(600.f, 800.f), waterMat);

  // One box and one post mesh serve every sign. The renderer groups opaque items by material kind
  // and mesh and passes colour per instance, so the blue and orange signs can share a draw call.
  auto box = meshes::box(Vec3(2.2f, 2.2f, 0.3f));
  auto post = meshes::cylinder(0.12f, 2.f, 8);
  auto future = Material::create("Future", MaterialKind::Lit);
  future->setColor(Color{0.2f, 0.75f, 0.95f, 1});
  auto ancient = Material::create("Ancient", MaterialKind::Lit);
  ancient->setColor(Color{0.95f, 0.6f, 0.2f, 1});
  for (int i = 0; i < desc.items; ++i) {
    // Integer division pairs the items: 0 and 1 share a row, 2 and 3 the next. With 60 items on
    // 240 units the last pair sits at 20 + 210 * 29 / 31, about 216. The + 1 keeps the divisor
    // above zero for a single item.
    const float z = 20.f + (desc.trackLength - 30.f) * float(i / 2) / float(desc.items / 2 + 1);
    // The same sine as the track's path, with even items 2 units to the left of the centre line
    // and odd ones 2 to the right.
    const float x = std::sin(z * 0.025f) * 12.f + ((i % 2) ? 2.f : -2.f);
    Object* item = world.create("Item" + std::to_string(i));
    item->setLocalPosition(Vec3(x, 2.f, z));
    item->add<MeshRenderer>(box, (i % 2) ? future : ancient);
    Object* pole = world.create("Post", item);
    pole->setLocalPosition(Vec3(0.f, -1.f, 0.2f));
    pole->add<MeshRenderer>(post, trackMat);
    // The item hangs at height 2, so -2 in its space puts the shadow on the track's level, y = 0.
    world.create("Shadow", item)->setLocalPosition(Vec3(0.f, -2.f, 0.f));
    item->find("Shadow")->add<BlobShadow>(0.9f, 0.4f);
    if (desc.labels) {
      Object* year = world.create("Year", item);
      year->setLocalPosition(Vec3(0.f, 0.f, -0.2f));
      // Odd items show a gain and even ones a loss: item 0 reads "-10", item 3 reads "+13".
      auto* label =
          year->add<Label3D>((i % 2) ? "+" + std::to_string(10 + i) : std::to_string(-10 - i));
      label->size = 0.8f;
      // The text keeps the sign's own axes instead of turning to the viewer, so it looks painted
      // on the board.
      label->faceCamera = false;
      label->outlineWidth = 0.3f;
    }
  }

  auto body = Material::create("Runner", MaterialKind::Lit);
  body->setColor(Color{0.9f, 0.25f, 0.35f, 1});
  scene.runner = world.create("Runner");
  scene.runner->setTag("Player");
  scene.runner->setLocalPosition(Vec3(0.f, 0.f, 8.f));
  scene.runner->add<BlobShadow>(0.6f, 0.5f);
  Object* torso = world.create("Body", scene.runner);
  torso->setLocalPosition(Vec3(0.f, 1.f, 0.f));
  torso->add<MeshRenderer>(meshes::cylinder(0.4f, 1.2f, 12), body);
  Object* head = world.create("Head", scene.runner);
  head->setLocalPosition(Vec3(0.f, 1.95f, 0.f));
  head->add<MeshRenderer>(meshes::sphere(0.35f, 8, 12), body);

  scene.camera = world.create("Main Camera");
  // Camera::main() finds the camera by this tag; without it the renderer would draw no 3D scene.
  scene.camera->setTag("MainCamera");
  scene.camera->setLocalPosition(Vec3(0.f, 7.f, -2.f));
  scene.camera->setEulerAngles(Vec3(25.f, 0.f, 0.f));
  auto* cam = scene.camera->add<Camera>();
  cam->fieldOfView = 60.f;
  cam->farPlane = 400.f;
  if (desc.interface) buildInterface(world);
  return scene;
}

}  // namespace eng
