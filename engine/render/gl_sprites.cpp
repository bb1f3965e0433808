/*
 * Supplies the GL textures for sprites and for three built-in white shapes whose alpha carries the
 * form. textureFor() looks in cache_ first, then uploads the sprite's own pixels or paints its
 * look on the CPU. All painting shares scratch_, so its contents last only until the next paint.
 * Cached entries watch their sprites without keeping them alive, and purge() frees the textures of
 * those that have died.
 */
#include "engine/render/gl_sprites.h"

#include <algorithm>
#include <cmath>

namespace eng::render {
namespace {

uint8_t byte(float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Coverage scales alpha alone, so colours stay unmultiplied: an opaque red at coverage 0.5 is
// stored as 255, 0, 0, 128.
void put(std::vector<uint8_t>& px, size_t i, const Color& c, float coverage) {
  px[i * 4 + 0] = byte(c.r);
  px[i * 4 + 1] = byte(c.g);
  px[i * 4 + 2] = byte(c.b);
  px[i * 4 + 3] = byte(c.a * coverage);
}

// Signed distance from pixel centre p to a rounded rectangle of half size h and radius r.
float roundedDistance(float px, float py, float hx, float hy, float r) {
  // q is measured from the corner circle's centre. With half size 8 and radius 4, the point (7.5,
  // 7.5) gives q = 3.5 on both axes and a distance of about 0.95, outside; the middle gives -8.
  const float qx = std::abs(px) - (hx - r), qy = std::abs(py) - (hy - r);
  const float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - r;
}

}  // namespace

SpriteTextures::~SpriteTextures() {
  for (auto& [id, e] : cache_) glDeleteTextures(1, &e.texture);
  if (dot_) glDeleteTextures(1, &dot_);
  if (disc_) glDeleteTextures(1, &disc_);
  if (blob_) glDeleteTextures(1, &blob_);
}

GLuint SpriteTextures::upload(int w, int h, const uint8_t* rgba) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  // Only level 0 exists, and GL's default minifying filter would need mipmaps.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return t;
}

// A return of 0 means no texture: draw with `flat` alone. Otherwise `flat` is white and leaves the
// texels unchanged.
GLuint SpriteTextures::textureFor(const SpriteRef& sprite, Color& flat) {
  flat = Color{1, 1, 1, 1};
  if (!sprite) return 0;
  if (sprite->look == SpriteLook::Solid && sprite->borderWidth <= 0.f) {
    flat = sprite->color;
    return 0;
  }
  // An address may be reused once its sprite has died; the expired() test below keeps the newcomer
  // from getting the old picture.
  const uint64_t key =
      sprite->id ? sprite->id : uint64_t(reinterpret_cast<uintptr_t>(sprite.get()));
  auto it = cache_.find(key);
  if (it != cache_.end() && !it->second.sprite.expired()) return it->second.texture;
  const int w = std::max(sprite->width, 1), h = std::max(sprite->height, 1);
  const uint8_t* data = nullptr;
  // A Pixels sprite whose buffer is not exactly w * h * 4 bytes is painted as a plain rectangle in
  // its colour, so GL never reads past the data.
  if (sprite->look == SpriteLook::Pixels &&
      sprite->pixelData().size() == size_t(w) * size_t(h) * 4) {
    data = sprite->pixelData().data();
  } else {
    scratch_.assign(size_t(w) * size_t(h) * 4, 0);
    // A 20 x 10 sprite asking for radius 8 gets 5, which makes its short ends half circles.
    const float radius = sprite->look == SpriteLook::Rounded
                             ? std::min(sprite->cornerRadius, 0.5f * float(std::min(w, h)))
                             : 0.f;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const size_t i = size_t(y) * size_t(w) + size_t(x);
        if (sprite->look == SpriteLook::Gradient) {
          put(scratch_, i, lerp(sprite->color, sprite->color2, (float(y) + 0.5f) / float(h)), 1.f);
          continue;
        }
        const float d =
            roundedDistance(float(x) + 0.5f - 0.5f * float(w), float(y) + 0.5f - 0.5f * float(h),
                            0.5f * float(w), 0.5f * float(h), radius);
        // Coverage ramps over one pixel around the edge. On a square-cornered shape the outermost
        // centres lie at d = -0.5 and stay fully covered.
        const float coverage = std::clamp(0.5f - d, 0.f, 1.f);
        // A border of width 2 takes the centres at d = -0.5 and -1.5, but not -2.5.
        const bool border = sprite->borderWidth > 0.f && d > -sprite->borderWidth;
        put(scratch_, i, border ? sprite->borderColor : sprite->color, coverage);
      }
    }
    data = scratch_.data();
  }
  const GLuint t = upload(w, h, data);
  // An expired entry's texture is deleted before its handle is overwritten, or it would leak.
  if (it != cache_.end()) glDeleteTextures(1, &it->second.texture);
  cache_[key] = Entry{sprite, t};
  return t;
}

GLuint SpriteTextures::particleDot() {
  if (dot_) return dot_;
  constexpr int n = 32;
  scratch_.assign(n * n * 4, 255);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = (float(x) + 0.5f) / n * 2.f - 1.f, dy = (float(y) + 0.5f) / n * 2.f - 1.f;
      const float r = std::sqrt(dx * dx + dy * dy);
      // Alpha is full out to r = 0.6, half at 0.8 and zero at the rim.
      scratch_[(size_t(y) * n + size_t(x)) * 4 + 3] = byte(std::clamp((1.f - r) * 2.5f, 0.f, 1.f));
    }
  dot_ = upload(n, n, scratch_.data());
  return dot_;
}

GLuint SpriteTextures::disc() {
  if (disc_) return disc_;
  constexpr int n = 64;
  scratch_.assign(n * n * 4, 255);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = float(x) + 0.5f - n * 0.5f, dy = float(y) + 0.5f - n * 0.5f;
      const float edge = n * 0.5f - std::sqrt(dx * dx + dy * dy);  // pixels inside the rim
      scratch_[(size_t(y) * n + size_t(x)) * 4 + 3] = byte(std::clamp(edge + 0.5f, 0.f, 1.f));
    }
  disc_ = upload(n, n, scratch_.data());
  return disc_;
}

GLuint SpriteTextures::blob() {
  if (blob_) return blob_;
  constexpr int n = 32;
  scratch_.assign(n * n * 4, 255);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float dx = (float(x) + 0.5f) / n * 2.f - 1.f, dy = (float(y) + 0.5f) / n * 2.f - 1.f;
      const float k = std::clamp(1.f - (dx * dx + dy * dy), 0.f, 1.f);
      // The squared falloff flattens out at the rim, so no edge shows; halfway out, k = 0.75 gives
      // alpha 0.5625.
      scratch_[(size_t(y) * n + size_t(x)) * 4 + 3] = byte(k * k);
    }
  blob_ = upload(n, n, scratch_.data());
  return blob_;
}

// Handles obtained earlier for sprites that have since died are invalid afterwards.
void SpriteTextures::purge() {
  for (auto it = cache_.begin(); it != cache_.end();) {
    if (it->second.sprite.expired()) {
      glDeleteTextures(1, &it->second.texture);
      it = cache_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace eng::render
