// A growing list of textured quads drawn in the order they were added: flat rectangles, sprites and
// SDF text. Everything is one vertex buffer and one index buffer; a draw call is issued only where
// the sprite texture changes. Buffers and lists are kept between frames (no per-frame allocation
// once warm). Coordinates are whatever the caller's view-projection expects (world units for
// labels, pixels for the interface).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/render/gl_api.h"
#include "engine/render/label3d.h"

namespace eng::render {

struct TextStyle {
  float size = 1.f;  // line height
  Color color{1, 1, 1, 1};
  Color outlineColor{0, 0, 0, 1};
  float outlineWidth = 0.f;
  TextAlign align = TextAlign::Center;
  // Vertical placement of the origin: 0.5 = middle of the text block, 1 = its top, 0 its bottom.
  float verticalPivot = 0.5f;
  float lineSpacing = 1.f;  // baseline step as a factor of size
};

class QuadBatch {
 public:
  QuadBatch() = default;
  ~QuadBatch();
  QuadBatch(const QuadBatch&) = delete;
  QuadBatch& operator=(const QuadBatch&) = delete;

  void init();
  void clear();
  size_t quadCount() const { return vertices_.size() / 4; }

  // Axis-aligned rectangle from `min` of `size` in the xy plane, flat colour.
  void addRect(const Vec2& min, const Vec2& size, const Color& color);
  // A quad with corners origin, origin+ax, origin+ax+ay, origin+ay and uv rectangle uv0..uv1,
  // sampling `texture` (0 = flat colour) tinted by `color`.
  void addQuad(const Vec3& origin, const Vec3& ax, const Vec3& ay, const Vec2& uv0, const Vec2& uv1,
               const Color& color, GLuint texture);
  // Text laid out at `origin` along the unit axes ax (reading direction) and ay (up).
  void addText(std::string_view text, const TextStyle& style, const Vec3& origin, const Vec3& ax,
               const Vec3& ay);

  // Issues the draws (program, uniforms and textures on unit 1 are the caller's); returns the
  // number of draw calls. The white texture is bound on unit 0 for flat quads.
  int draw();
  void setWhiteTexture(GLuint t) { white_ = t; }

 private:
  struct Vertex {
    float pos[3];
    float uv[2];
    uint8_t color[4];
    uint8_t outline[4];
    float params[2];  // mode, outline width
  };
  struct Run {
    GLuint texture;
    size_t firstQuad;
    size_t count;
  };
  void push(const Vec3& p, const Vec2& uv, const uint8_t color[4], const uint8_t outline[4],
            float mode, float outlineWidth);
  void beginQuad(GLuint texture);
  void ensureIndices(size_t quads);

  std::vector<Vertex> vertices_;
  std::vector<Run> runs_;
  std::vector<uint32_t> indexScratch_;
  GLuint vao_ = 0, vbo_ = 0, ibo_ = 0, white_ = 0;
  size_t vboCapacity_ = 0, iboQuads_ = 0;
};

}  // namespace eng::render
