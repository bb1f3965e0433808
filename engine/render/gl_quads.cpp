/*
 * Collects quads on the CPU and sends them to GL in one go. Each add call opens or extends a run
 * through beginQuad and then pushes exactly four vertices, so a quad's number is also its place in
 * the shared index buffer. draw() uploads the vertices and issues one call per run. init() must
 * come before draw(), and clear() starts a new batch; draw() itself leaves the list as it was.
 */
#include "engine/render/gl_quads.h"

#include <algorithm>
#include <cmath>

#include "engine/render/font_atlas.h"

namespace eng::render {
namespace {

void pack(const Color& c, uint8_t out[4]) {
  // Clamping first keeps out-of-range colours from wrapping round in a byte; 0.5 becomes 127.5 and
  // rounds to 128.
  const auto b = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  out[0] = b(c.r);
  out[1] = b(c.g);
  out[2] = b(c.b);
  out[3] = b(c.a);
}

constexpr float kModeFlat = 0.f, kModeSprite = 1.f, kModeText = 2.f;

}  // namespace

QuadBatch::~QuadBatch() {
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (ibo_) glDeleteBuffers(1, &ibo_);
}

void QuadBatch::init() {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glGenBuffers(1, &ibo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const auto stride = GLsizei(sizeof(Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, outline)));
  glEnableVertexAttribArray(4);
  glVertexAttribPointer(4, 2, GL_FLOAT, GL_FALSE, stride,
                        reinterpret_cast<void*>(offsetof(Vertex, params)));
  // The element buffer binding is stored in the vertex array, so it is made while vao_ is bound.
  // ensureIndices and draw later bind only vao_ to reach the indices.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo_);
  glBindVertexArray(0);
  vertices_.reserve(4 * 4096);
  runs_.reserve(64);
  ensureIndices(4096);
}

void QuadBatch::clear() {
  vertices_.clear();
  runs_.clear();
}

void QuadBatch::ensureIndices(size_t quads) {
  if (quads <= iboQuads_) return;
  // Growth at least doubles, so a slowly growing batch rarely rebuilds: with 4096 quads in place,
  // a request for 4097 makes room for 8192. Index contents depend only on the quad's number, so
  // they stay valid for every later batch.
  quads = std::max(quads, iboQuads_ * 2);
  indexScratch_.resize(quads * 6);
  for (size_t q = 0; q < quads; ++q) {
    const auto v = uint32_t(q * 4);
    uint32_t* i = &indexScratch_[q * 6];
    // Corners are pushed origin, +ax, +ax+ay, +ay: counter-clockwise on screen; culling is off.
    i[0] = v;
    // Quad 1 owns vertices 4 to 7 and gets the triangles 4, 5, 6 and 4, 6, 7.
    i[1] = v + 1;
    i[2] = v + 2;
    i[3] = v;
    i[4] = v + 2;
    i[5] = v + 3;
  }
  glBindVertexArray(vao_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexScratch_.size() * sizeof(uint32_t)),
               indexScratch_.data(), GL_STATIC_DRAW);
  glBindVertexArray(0);
  iboQuads_ = quads;
}

void QuadBatch::beginQuad(GLuint texture) {
  // Must run before the quad's vertices are pushed, as the count so far is the new quad's number.
  const size_t q = quadCount();
  // Flat and text quads (texture 0) do not need the sprite texture, so they join whatever run is
  // open, and a run of only such quads takes on the first sprite texture that follows. Flat,
  // sprite A, text, sprite B gives two runs: A with three quads, B with one.
  if (!runs_.empty() &&
      (texture == 0 || runs_.back().texture == texture || runs_.back().texture == 0)) {
    if (runs_.back().texture == 0) runs_.back().texture = texture;
    ++runs_.back().count;
    return;
  }
  runs_.push_back({texture, q, 1});
}

void QuadBatch::push(const Vec3& p, const Vec2& uv, const uint8_t color[4],
                     const uint8_t outline[4], float mode, float outlineWidth) {
  Vertex v;
  v.pos[0] = p.x;
  v.pos[1] = p.y;
  v.pos[2] = p.z;
  v.uv[0] = uv.x;
  v.uv[1] = uv.y;
  std::copy_n(color, 4, v.color);
  std::copy_n(outline, 4, v.outline);
  v.params[0] = mode;
  v.params[1] = outlineWidth;
  vertices_.push_back(v);
}

void QuadBatch::addRect(const Vec2& min, const Vec2& size, const Color& color) {
  addQuad(Vec3(min, 0.f), Vec3(size.x, 0, 0), Vec3(0, size.y, 0), Vec2(0, 0), Vec2(1, 1), color, 0);
}

void QuadBatch::addQuad(const Vec3& o, const Vec3& ax, const Vec3& ay, const Vec2& uv0,
                        const Vec2& uv1, const Color& color, GLuint texture) {
  beginQuad(texture);
  uint8_t c[4], none[4] = {0, 0, 0, 0};
  pack(color, c);
  const float mode = texture ? kModeSprite : kModeFlat;
  push(o, uv0, c, none, mode, 0);
  push(o + ax, Vec2(uv1.x, uv0.y), c, none, mode, 0);
  push(o + ax + ay, uv1, c, none, mode, 0);
  push(o + ay, Vec2(uv0.x, uv1.y), c, none, mode, 0);
}

void QuadBatch::addText(std::string_view text, const TextStyle& style, const Vec3& origin,
                        const Vec3& ax, const Vec3& ay) {
  const FontAtlasData& font = builtinFont();
  const float unit = style.size / font.pixelHeight;  // caller units per atlas pixel
  const TextMetrics block = measureText(font, text, style.size);
  uint8_t face[4], outline[4];
  pack(style.color, face);
  pack(style.outlineColor, outline);
  const float invW = 1.f / float(font.width), invH = 1.f / float(font.height);
  // Baseline of the first line, measured up from the origin.
  const float step = style.size * style.lineSpacing;
  // The first line counts one full size and each further line one step. At size 10, spacing 1 and
  // two lines the block is 20 high; with pivot 0.5 its top is 10 above the origin, and the first
  // baseline lies the font's ascent below that.
  const float blockHeight = style.size + step * float(block.lines - 1);
  float baseline = blockHeight * (1.f - style.verticalPivot) - font.ascent * unit;
  size_t lineStart = 0;
  // The <= lets an empty last line through: "a\n" runs twice, matching the two lines measureText
  // counts. lineStart then passes the end and stops the loop.
  while (lineStart <= text.size()) {
    size_t lineEnd = text.find('\n', lineStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    const std::string_view line = text.substr(lineStart, lineEnd - lineStart);
    const float lineWidth = measureText(font, line, style.size).width;
    float pen = style.align == TextAlign::Left     ? 0.f
                : style.align == TextAlign::Center ? -lineWidth * 0.5f
                                                   : -lineWidth;
    for (size_t i = 0; i < line.size();) {
      const GlyphInfo* g = findGlyph(font, nextCodepoint(line, i));
      if (!g) continue;
      // Glyphs without a bitmap, such as a space, add no quad but still move the pen.
      if (g->w > 0 && g->h > 0) {
        const float x0 = pen + g->xoff * unit;
        // Atlas offsets grow downwards while ay points up, hence the minus; the lower corners
        // below take the larger v for the same reason.
        const float yTop = baseline - g->yoff * unit;
        const float w = float(g->w) * unit, h = float(g->h) * unit;
        const Vec3 corner = origin + ax * x0 + ay * (yTop - h);
        const Vec2 uvTop(float(g->x) * invW, float(g->y) * invH);
        const Vec2 uvBottom(float(g->x + g->w) * invW, float(g->y + g->h) * invH);
        beginQuad(0);
        push(corner, Vec2(uvTop.x, uvBottom.y), face, outline, kModeText, style.outlineWidth);
        push(corner + ax * w, uvBottom, face, outline, kModeText, style.outlineWidth);
        push(corner + ax * w + ay * h, Vec2(uvBottom.x, uvTop.y), face, outline, kModeText,
             style.outlineWidth);
        push(corner + ay * h, uvTop, face, outline, kModeText, style.outlineWidth);
      }
      pen += g->advance * unit;
    }
    baseline -= step;
    lineStart = lineEnd + 1;
  }
}

int QuadBatch::draw() {
  if (vertices_.empty()) return 0;
  ensureIndices(quadCount());
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t bytes = vertices_.size() * sizeof(Vertex);
  // The buffer keeps its largest size and at least doubles when it must grow. Passing null data
  // below gives the driver fresh storage, so it need not wait for draws still using the old one.
  if (bytes > vboCapacity_) vboCapacity_ = std::max(bytes, vboCapacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vboCapacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices_.data());
  int calls = 0;
  for (const Run& r : runs_) {
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, r.texture ? r.texture : white_);
    // The last argument is a byte offset into the index buffer: a run starting at quad 3 begins at
    // 3 * 6 * 4 = 72 bytes.
    glDrawElements(GL_TRIANGLES, GLsizei(r.count * 6), GL_UNSIGNED_INT,
                   reinterpret_cast<void*>(r.firstQuad * 6 * sizeof(uint32_t)));
    ++calls;
  }
  glBindVertexArray(0);
  return calls;
}

}  // namespace eng::render
