// GPU textures of interface sprites, made on first use from the sprite's look (rounded and
// gradient looks are rasterised at the sprite's own pixel size; pixel sprites are uploaded as
// they are) and kept until the sprite itself is gone. Solid sprites without a border need no
// texture: they draw as flat colour. Also holds the soft round dot particles are drawn with.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_api.h"
#include "engine/ui/sprite.h"

namespace eng::render {

class SpriteTextures {
 public:
  SpriteTextures() = default;
  ~SpriteTextures();
  SpriteTextures(const SpriteTextures&) = delete;
  SpriteTextures& operator=(const SpriteTextures&) = delete;

  // Texture for `sprite`, or 0 when it draws as flat colour (then `flat` is its colour).
  GLuint textureFor(const SpriteRef& sprite, Color& flat);
  // A white disc with soft edges (alpha falls off to the rim).
  GLuint particleDot();
  // A white disc with a crisp, one-pixel soft rim (text plates' round ends).
  GLuint disc();
  // A white blob whose alpha falls smoothly from the centre to 0 at the rim (ground shadows).
  GLuint blob();
  // Drops textures of sprites nobody holds any more.
  void purge();

 private:
  struct Entry {
    std::weak_ptr<const Sprite> sprite;
    GLuint texture = 0;
  };
  static GLuint upload(int w, int h, const uint8_t* rgba);
  std::unordered_map<uint64_t, Entry> cache_;
  std::vector<uint8_t> scratch_;
  GLuint dot_ = 0, disc_ = 0, blob_ = 0;
};

}  // namespace eng::render
