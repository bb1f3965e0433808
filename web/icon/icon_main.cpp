// velquin_icon <folder>: the page's icons, drawn by the game's own renderer on the headless
// backend: the runner of the title screen seen close up from the front, before the game's sky and
// track, without the interface. Writes icon-192.png, icon-512.png and icon-maskable-512.png (the
// runner kept inside the middle 80 %, the safe zone of a maskable icon). The web build runs it
// (scripts/build-web.sh) and the page's manifest lists the files. Exit 1 after a message.
#include <cstdio>
#include <string>
#include <vector>

#include "backends/backend.h"
#include "content/scene.h"
#include "engine/core/world.h"
#include "engine/platform/screen.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/screen_capture.h"
#include "engine/ui/canvas.h"

namespace {

struct Icon {
  const char* file;
  int size;
  float distance;  // camera distance from the runner, world units (farther: smaller runner)
};

constexpr Icon kIcons[] = {
    {"icon-192.png", 192, 2.7f},
    {"icon-512.png", 512, 2.7f},
    {"icon-maskable-512.png", 512, 3.6f},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: velquin_icon FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  auto backend = eng::backend::makeHeadlessBackend();
  eng::backend::BackendConfig config;
  config.width = config.height = 512;
  if (!backend->open(config)) {
    std::fprintf(stderr, "velquin_icon: no headless GL context\n");
    return 1;
  }
  eng::render::Renderer renderer;
  if (!renderer.init(backend->isES())) return 1;

  eng::World world;
  std::string error;
  content::SceneOptions options;
  options.screenshotKeys = false;
  eng::screen::setSize(512, 512);
  const auto scene = content::buildScene(world, error, options);
  if (!scene || !scene->player) {
    std::fprintf(stderr, "velquin_icon: the scene cannot be built: %s\n", error.c_str());
    return 1;
  }
  for (int i = 0; i < 30; ++i) world.step(1.f / 60.f);  // the title screen settles
  for (eng::Object* root : world.roots()) {
    if (root->get<eng::Canvas>()) root->setActive(false);
  }
  eng::Camera* camera = eng::Camera::main();
  if (!camera) {
    std::fprintf(stderr, "velquin_icon: the scene has no main camera\n");
    return 1;
  }
  const eng::Vec3 runner = scene->player->position();
  const eng::Vec3 chest = runner + eng::Vec3(0.f, 0.95f, 0.f);
  std::vector<uint8_t> pixels;
  for (const Icon& icon : kIcons) {
    // From the front and a little above and aside, so the face and the shirt show.
    const eng::Vec3 eye = chest + eng::Vec3(0.35f, 0.3f, 1.f) * (icon.distance / 1.1f);
    camera->object().setPosition(eye);
    camera->object().lookAt(chest);
    eng::screen::setSize(icon.size, icon.size);
    renderer.render(world, icon.size, icon.size);
    renderer.readPixels(pixels);
    const std::string path = folder + "/" + icon.file;
    if (!eng::ScreenCapture::writePng(path, pixels.data(), icon.size, icon.size)) return 1;
    std::printf("velquin_icon: wrote %s (%dx%d)\n", path.c_str(), icon.size, icon.size);
  }
  return 0;
}
