/*
 * Draws a world into an offscreen target and copies it to the window on request. For each frame,
 * render() walks the object tree once into lists of meshes, labels and shadows, then draws opaque
 * meshes, sky, shadows, transparent meshes, labels and particles, resolves the target, and lays
 * the interface, notice and overlay on top. The passes share the Impl's lists, one instance buffer
 * and one QuadBatch, which is refilled for each quad pass. GL objects are made by init(), or by
 * startInit() followed by init(), and a lost context is handled by replacing the whole Impl.
 */
#include "engine/render/gl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/fx/particle_effect.h"
#include "engine/render/blob_shadow.h"
#include "engine/render/camera.h"
#include "engine/render/font_atlas.h"
#include "engine/render/gl_api.h"
#include "engine/render/gl_quads.h"
#include "engine/render/gl_shader.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/gl_sprites.h"
#include "engine/render/gl_target.h"
#include "engine/render/label3d.h"
#include "engine/render/light.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_settings.h"
#include "engine/render/screen_capture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_rect.h"
#include "engine/ui/ui_service.h"

namespace eng::render {
namespace {
// Asking for GL errors (or a framebuffer's completeness) makes a browser wait for the GPU to catch
// up, a round trip to its GPU process: once in a while is enough to hear of them. In the browser
// not in the first frames either, where that wait (behind the shaders' compiles) held the first
// picture up. The render target follows the same rule (GlTarget::ensure's askNow).
#ifdef __EMSCRIPTEN__
constexpr uint64_t kFirstCheck = 64;
#else
constexpr uint64_t kFirstCheck = 1;
#endif

// The GPU copy of one mesh. The weak pointer lets the mesh die while its copy is still cached;
// purgeMeshes later notices and frees the buffers. The revision tells upload() whether the copy is
// out of date.
struct GpuMesh {
  std::weak_ptr<Mesh> source;
  GLuint vao = 0, vbo = 0, ibo = 0;
  GLsizei count = 0;
  uint32_t revision = 0;
};

// Copied byte for byte into the instance buffer: 80 bytes read as five vec4 attributes, four
// matrix columns and then the colour. drawRun relies on this order and on there being no padding.
struct Instance {
  float model[16];
  float color[4];
};

// One visible mesh of the current frame. The pointers are borrowed from the scene, so the lists
// hold only as long as the world does not change between gather() and the draws.
struct DrawItem {
  uint64_t key;  // opaque: kind, mesh, material; transparent: unused
  float depth;   // distance from the camera (transparent sort)
  const Mesh* mesh;
  const MeshPtr* meshRef;
  const Material* material;
  Mat4 model;
  float flash;  // 0..1 towards white
};

struct SceneUniforms {
  Vec3 camPos{0.f};
  Vec3 lightDir{0.f, -1.f, 0.f};
  Vec3 lightColor{1.f};
  Vec3 ambient{0.4f};
  Vec3 fogColor{0.8f};
  Vec3 fog{0.f, 1.f, 0.f};  // start, end, on
};

constexpr size_t kInstanceStride = sizeof(Instance);
// Samples per pixel of the 3D scene on a GPU (phones' tiled GPUs resolve them almost for free).
constexpr int kGpuSamples = 4;

// The planes must be normalised with their normals pointing inwards, so that the dot product is a
// distance in world units. A sphere that touches the inside of every plane is kept; near a corner
// of the view this can keep one that is just outside, which costs a draw but never loses a visible
// mesh.
bool sphereVisible(const Vec4 planes[6], const Vec3& c, float r) {
  for (int i = 0; i < 6; ++i) {
    if (glm::dot(Vec3(planes[i]), c) + planes[i].w < -r) return false;
  }
  return true;
}

// Builds the six view planes from the rows of the view-projection matrix. A point is inside when
// -w <= x <= w, and likewise for y and z, so row 3 plus or minus another row gives a plane whose
// value is positive inside. glm stores columns first, so a row is gathered across m[0] to m[3].
void extractPlanes(const Mat4& m, Vec4 out[6]) {
  const Vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const Vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const Vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const Vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  out[0] = r3 + r0;
  out[1] = r3 - r0;
  out[2] = r3 + r1;
  out[3] = r3 - r1;
  out[4] = r3 + r2;
  out[5] = r3 - r2;
  for (int i = 0; i < 6; ++i) {
    const float len = glm::length(Vec3(out[i]));
    if (len > 0) out[i] /= len;
  }
}

Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

}  // namespace
}  // namespace eng::render

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// clang-format off
// The browser masks the renderer's name; the debug extension, where offered, tells the real one.
EM_JS(int, vq_webgl_software, (), {
  try {
    var gl = GLctx;
    var ext = gl.getExtension("WEBGL_debug_renderer_info");
    var name = String(gl.getParameter(ext ? ext.UNMASKED_RENDERER_WEBGL : gl.RENDERER));
    return /swiftshader|llvmpipe|softpipe|software/i.test(name) ? 1 : 0;
  } catch (e) {
    return 0;
  }
});
// clang-format on
#endif

namespace eng::render {
namespace {

// A rasteriser without a GPU behind it (Mesa's llvmpipe or softpipe, SwiftShader).
bool softwareRasteriser() {
#ifdef __EMSCRIPTEN__
  return vq_webgl_software() != 0;
#else
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!name) return false;
  const std::string n(name);
  for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software"})
    if (n.find(soft) != std::string::npos) return true;
  return false;
#endif
}

// Where an interface text goes: its style, origin and axes for QuadBatch::addText, and the glyph
// block in the element's local canvas units.
struct UiTextPlacement {
  TextStyle style;
  Vec3 origin{0.f}, ax{0.f}, ay{0.f};
  Vec2 blockMin{0.f}, blockMax{0.f};
  const Object* object = nullptr;
};

// Turns a text component and its rectangle into what addText needs. The alignments choose a point
// on the rectangle as origin, and the style's align and pivot make the block grow from that point
// in the right direction. It returns false for an element scaled to zero on either axis, since
// nothing of it would show.
bool placeUiText(const Text& text, const UIRect& rect, UiTextPlacement& t) {
  const Object& o = rect.object();
  const Vec3 scale = o.lossyScale();
  if (scale.x == 0.f || scale.y == 0.f) return false;
  // Slots 0, 1 and 2 of the text's material are read as face colour, outline colour and outline
  // width. The face colour multiplies the component's own colour.
  const Material& m = *text.material();
  const Color face = m.colorAt(0);
  TextStyle& style = t.style;
  style.size = text.fontSize;
  style.lineSpacing = text.lineSpacing;
  style.color = Color{text.color.r * face.r, text.color.g * face.g, text.color.b * face.b,
                      text.color.a * face.a};
  style.outlineColor = m.colorAt(1);
  // The outline follows the text's alpha, so a fading text does not leave its outline behind.
  style.outlineColor.a *= text.color.a;
  style.outlineWidth = m.floatAt(2);
  const Vec2 min = rect.localMin(), size = rect.size();
  float x = min.x + size.x * 0.5f, y = min.y + size.y * 0.5f;
  switch (text.hAlign) {
    case TextHAlign::Left:
      style.align = TextAlign::Left;
      x = min.x;
      break;
    case TextHAlign::Center:
      style.align = TextAlign::Center;
      break;
    case TextHAlign::Right:
      style.align = TextAlign::Right;
      x = min.x + size.x;
      break;
  }
  switch (text.vAlign) {
    case TextVAlign::Top:
      style.verticalPivot = 1.f;
      y = min.y + size.y;
      break;
    case TextVAlign::Middle:
      style.verticalPivot = 0.5f;
      break;
    case TextVAlign::Bottom:
      style.verticalPivot = 0.f;
      y = min.y;
      break;
  }
  const TextMetrics tm = measureText(builtinFont(), text.text, text.fontSize);
  // The same block height as in addText, so that the plate and the reported box fit the drawn
  // glyphs. Font size 50, spacing 1.2 and three lines give 50 + 60 * 2 = 170.
  const float blockHeight =
      text.fontSize + text.fontSize * text.lineSpacing * float(std::max(tm.lines, 1) - 1);
  const float left = style.align == TextAlign::Left    ? x
                     : style.align == TextAlign::Right ? x - tm.width
                                                       : x - tm.width * 0.5f;
  // With top alignment at y = 100 and a block 170 high, the pivot of 1 puts the bottom at -70;
  // with bottom alignment the pivot of 0 leaves it at y.
  const float bottom = y - style.verticalPivot * blockHeight;
  t.blockMin = Vec2(left, bottom);
  t.blockMax = Vec2(left + tm.width, bottom + blockHeight);
  t.origin = o.transformPoint(Vec3(x, y, 0.f));
  // The element's scale goes into the axes, so size, outline and block stay in the element's own
  // units.
  t.ax = o.right() * scale.x;
  t.ay = o.up() * scale.y;
  t.object = &o;
  return true;
}

}  // namespace

// Gives the box of a text's glyph block after the element's transform. Taking the minimum and
// maximum of the two corners keeps min below max even when a negative scale swaps them. On false,
// min and max are left untouched.
bool uiTextBox(const Text& text, const UIRect& rect, Vec2& min, Vec2& max) {
  if (text.text.empty()) return false;
  UiTextPlacement t;
  if (!placeUiText(text, rect, t)) return false;
  const Vec3 a = t.object->transformPoint(Vec3(t.blockMin, 0.f));
  const Vec3 b = t.object->transformPoint(Vec3(t.blockMax, 0.f));
  min = Vec2(std::min(a.x, b.x), std::min(a.y, b.y));
  max = Vec2(std::max(a.x, b.x), std::max(a.y, b.y));
  return true;
}

// ---- state --------------------------------------------------------------------------------------

struct Renderer::Impl {
  bool es = true;
  bool ready = false;
  GlTarget target;
  GlProgram meshProgram, waterProgram, skyProgram, quadProgram;
  GLuint emptyVao = 0;
  GLuint instanceVbo = 0;
  size_t instanceCapacity = 0;  // bytes
  GLuint fontTexture = 0, whiteTexture = 0;
  QuadBatch quads;
  SpriteTextures sprites;
  std::unordered_map<uint32_t, GpuMesh> meshes;
  uint64_t frame = 0;
  // Whether the frame about to be drawn may ask the GPU a question (kFirstCheck).
  bool mayAsk() const { return frame + 1 >= kFirstCheck; }

  // Per-frame lists, reserved once and reused.
  std::vector<DrawItem> opaque, transparent;
  std::vector<Instance> instances;
  std::vector<const Label3D*> labels;
  std::vector<const BlobShadow*> shadows;
  struct LabelSlot {
    const Label3D* label = nullptr;
    Vec3 origin{0.f}, ax{0.f}, ay{0.f};
    LabelOnScreen screen;
  };
  struct Occluder {
    Vec2 min, max;
  };
  std::vector<LabelSlot> slots;
  std::vector<LabelOnScreen> onScreen;
  std::vector<Occluder> occluders;
  LabelRules labelRules;
  int samples = 0;       // 0: chosen at init by the rasteriser
  bool started = false;  // start() ran and init() has not finished it yet
  std::vector<Object*> stack;
  std::vector<uint8_t> pixels;

  FrameStats stats;
  bool overlay = false;
  const char* notice = nullptr;
  double frameMs = 0;

  // ---- set-up --------------------------------------------------------------------------------

  bool init(bool isEs) {
    // Works with or without an earlier startInit(): the set-up is begun here only if that has not
    // been done. Clearing the flag afterwards closes the pair.
    if (!started) start(isEs);
    started = false;
    // Asked only now: the answer waits for the GPU side to catch up with what start() handed it.
    if (samples <= 0) samples = softwareRasteriser() ? 1 : kGpuSamples;
    bool compiled = true;  // each program logs its own failure
    for (GlProgram* p : {&meshProgram, &waterProgram, &skyProgram, &quadProgram}) {
      // finish() stands first in the condition so that it runs for every program, even after one
      // has failed.
      compiled = p->finish() && compiled;
    }
    ready = checkGl("renderer init") && compiled;
    return ready;
  }

  // Everything init() makes, asking for no result.
  void start(bool isEs) {
    es = isEs;
    started = true;
    // Every program is started before any result is asked for: a browser compiles them side by
    // side (and meanwhile the textures below go up) instead of waiting for each in turn.
    meshProgram.start("mesh", shaders::kMeshVertex, shaders::kMeshFragment, es);
    waterProgram.start("water", shaders::kWaterVertex, shaders::kMeshFragment, es);
    skyProgram.start("sky", shaders::kSkyVertex, shaders::kSkyFragment, es);
    quadProgram.start("quad", shaders::kQuadVertex, shaders::kQuadFragment, es);
    glGenVertexArrays(1, &emptyVao);
    glGenBuffers(1, &instanceVbo);

    const FontAtlasData& font = builtinFont();
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    // The font atlas has one byte per pixel, so its rows may have a length that is not a multiple
    // of 4. GL's default alignment of 4 would then read them skewed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.width, font.height, 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.pixels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    quads.init();
    quads.setWhiteTexture(whiteTexture);

    opaque.reserve(1024);
    transparent.reserve(256);
    instances.reserve(1024);
    labels.reserve(256);
    shadows.reserve(256);
    slots.reserve(256);
    onScreen.reserve(256);
    occluders.reserve(32);
    stack.reserve(256);
    // Handed to the GPU side now, so that it compiles while the caller goes on (a browser may
    // otherwise keep the commands until the first question that needs an answer).
    glFlush();
  }

  // Deletes GL names, so it should run while their context is current, or after that context is
  // lost, when the deletions do nothing.
  ~Impl() {
    for (auto& [id, m] : meshes) releaseMesh(m);
    if (emptyVao) glDeleteVertexArrays(1, &emptyVao);
    if (instanceVbo) glDeleteBuffers(1, &instanceVbo);
    if (fontTexture) glDeleteTextures(1, &fontTexture);
    if (whiteTexture) glDeleteTextures(1, &whiteTexture);
  }

  static void releaseMesh(GpuMesh& m) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
    // Resetting the entry zeroes its names, so releasing it twice deletes nothing twice, and an
    // upload after it would start afresh.
    m = GpuMesh{};
  }

  // ---- meshes --------------------------------------------------------------------------------

  GpuMesh* upload(const MeshPtr& mesh) {
    // Looking up an unknown id inserts an empty entry, whose zero vao marks it as new. The
    // returned pointer stays good while other meshes are added, because an unordered_map does not
    // move its elements; only purgeMeshes ends its life.
    GpuMesh& g = meshes[mesh->id()];
    if (g.vao && g.revision == mesh->revision()) return &g;
    if (!g.vao) {
      glGenVertexArrays(1, &g.vao);
      glGenBuffers(1, &g.vbo);
      glGenBuffers(1, &g.ibo);
      glBindVertexArray(g.vao);
      glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
      glEnableVertexAttribArray(0);
      glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<void*>(offsetof(MeshVertex, position)));
      glEnableVertexAttribArray(1);
      glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                            reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
      glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
      glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
      // Attributes 3 to 7 advance once per instance instead of once per vertex. Only that much is
      // fixed here; drawRun sets their pointers, because the starting offset differs from run to
      // run.
      for (int k = 0; k < 5; ++k) {
        glEnableVertexAttribArray(3 + k);
        glVertexAttribDivisor(3 + k, 1);
      }
    }
    // The vertex array must be bound before the index upload: GL_ELEMENT_ARRAY_BUFFER refers to
    // the buffer stored in the bound vertex array. With another one bound, a changed mesh would
    // overwrite that one's indices.
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(mesh->vertices.size() * sizeof(MeshVertex)),
                 mesh->vertices.data(), GL_STATIC_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glBindVertexArray(0);
    g.count = GLsizei(mesh->indices.size());
    g.revision = mesh->revision();
    g.source = mesh;
    return &g;
  }

  // GPU copies of meshes nobody holds any more go away now and then.
  void purgeMeshes() {
    for (auto it = meshes.begin(); it != meshes.end();) {
      if (it->second.source.expired()) {
        releaseMesh(it->second);
        it = meshes.erase(it);
      } else {
        ++it;
      }
    }
  }

  // ---- gathering -----------------------------------------------------------------------------

  void gather(World& world, const Vec4 planes[6], const Vec3& camPos, const Light*& light) {
    // Walks the tree depth-first with an explicit, reused stack instead of recursion. Each
    // object's components are sorted into the list that suits their type, and the first enabled
    // light met on the way becomes the scene's light.
    opaque.clear();
    transparent.clear();
    labels.clear();
    shadows.clear();
    stack.clear();
    // Pushed in reverse, so that the first root, and below the first child, is popped first and
    // the walk follows scene order.
    for (auto it = world.roots().rbegin(); it != world.roots().rend(); ++it) stack.push_back(*it);
    while (!stack.empty()) {
      Object* o = stack.back();
      stack.pop_back();
      // Skipping here also skips all the descendants, as children are pushed only after this test.
      // An inactive parent therefore hides its whole branch.
      if (!o->activeSelf() || o->isTemplate()) continue;
      for (const auto& c : o->components()) {
        Component* comp = c.get();
        if (auto* mr = dynamic_cast<MeshRenderer*>(comp)) {
          addMesh(*mr, planes, camPos);
        } else if (auto* label = dynamic_cast<Label3D*>(comp)) {
          if (label->enabled && !label->text.empty()) labels.push_back(label);
        } else if (auto* sh = dynamic_cast<BlobShadow*>(comp)) {
          if (sh->enabled && sh->alpha > 0.f) shadows.push_back(sh);
        } else if (auto* l = dynamic_cast<Light*>(comp)) {
          if (!light && l->enabled) light = l;
        }
      }
      const auto& kids = o->children();
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
    }
  }

  void addMesh(const MeshRenderer& mr, const Vec4 planes[6], const Vec3& camPos) {
    const Material* mat = mr.drawnMaterial();
    const MeshPtr& mesh = mr.mesh();
    if (!mr.enabled() || !mat || !mesh || mesh->indices.empty()) return;
    if (mat->kind() == MaterialKind::Sky || mat->kind() == MaterialKind::Text) return;
    const Mat4 model = mr.object().worldMatrix();
    const Vec3 center = Vec3(model * Vec4(mesh->boundsCenter(), 1.f));
    // The bounding sphere grows by the largest axis scale, so that it still covers a mesh
    // stretched unevenly: scale (1, 3, 2) turns a radius of 0.5 into 1.5.
    const float scale = std::max(
        {glm::length(Vec3(model[0])), glm::length(Vec3(model[1])), glm::length(Vec3(model[2]))});
    if (!sphereVisible(planes, center, mesh->boundsRadius() * scale)) {
      ++stats.culled;
      return;
    }
    const bool water = mat->kind() == MaterialKind::Water;
    const float alpha = water ? mat->colorAt(0).a : mat->color().a;
    DrawItem item{0, glm::distance(center, camPos), mesh.get(), &mesh, mat, model, mr.flash};
    // A material not marked transparent still goes to the blended list once its colour drops below
    // full alpha, so that it can fade out.
    if (mat->transparent() || alpha < 0.999f) {
      transparent.push_back(item);
    } else {
      // Items with equal keys are drawn in one instanced call, so the key holds whatever cannot
      // vary within a call: the kind in the top 8 bits, then 24 bits of mesh id. Kind value 1 with
      // mesh 5 gives 0x0100000500000000. Water adds its material id, because its colours are
      // uniforms; other kinds carry their colour per instance.
      item.key = (uint64_t(mat->kind()) << 56) | (uint64_t(mesh->id() & 0xFFFFFF) << 32) |
                 (water ? mat->id() : 0u);
      opaque.push_back(item);
    }
  }

  // ---- drawing -------------------------------------------------------------------------------

  void setSceneUniforms(const GlProgram& p, const SceneUniforms& s) {
    // glUniform calls act on the program in use, so the caller must have made p current first.
    glUniform3fv(p.uniform("uCamPos"), 1, glm::value_ptr(s.camPos));
    glUniform3fv(p.uniform("uLightDir"), 1, glm::value_ptr(s.lightDir));
    glUniform3fv(p.uniform("uLightColor"), 1, glm::value_ptr(s.lightColor));
    glUniform3fv(p.uniform("uAmbient"), 1, glm::value_ptr(s.ambient));
    glUniform3fv(p.uniform("uFogColor"), 1, glm::value_ptr(s.fogColor));
    glUniform3fv(p.uniform("uFog"), 1, glm::value_ptr(s.fog));
  }

  void uploadInstances() {
    const size_t bytes = instances.size() * kInstanceStride;
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Capacity counts bytes and at least doubles: with room for 100 instances (8000 bytes), the
    // 101st asks for 8080 and gets 16000.
    if (bytes > instanceCapacity) {
      instanceCapacity = std::max(bytes, instanceCapacity * 2);
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity), nullptr, GL_STREAM_DRAW);
    } else {
      // Orphan the old storage so the driver need not wait for the last frame's draws.
      glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity), nullptr, GL_STREAM_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instances.data());
  }

  void appendInstance(const DrawItem& d) {
    Instance inst;
    std::memcpy(inst.model, glm::value_ptr(d.model), sizeof inst.model);
    const Color c =
        d.material->kind() == MaterialKind::Water ? d.material->colorAt(0) : d.material->color();
    // Moves each colour channel towards white by the flash share: red 0.2 at flash 0.5 becomes
    // 0.6. Alpha stays, so a flash does not make a mesh more or less see-through.
    const float f = std::clamp(d.flash, 0.f, 1.f);
    inst.color[0] = c.r + (1.f - c.r) * f;
    inst.color[1] = c.g + (1.f - c.g) * f;
    inst.color[2] = c.b + (1.f - c.b) * f;
    inst.color[3] = c.a;
    instances.push_back(inst);
  }

  // Draws `count` instances of one mesh starting at instance `first`.
  void drawRun(const DrawItem& d, size_t first, size_t count) {
    // upload() may bind other buffers and leaves no vertex array bound, so it comes before the
    // bindings below.
    GpuMesh* g = upload(*d.meshRef);
    glBindVertexArray(g->vao);
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // OpenGL ES 3.0 has no draw call that takes a first instance, so the attribute pointers are
    // moved instead. For a run starting at instance 10 the base is 800 bytes, and the second
    // matrix column is read from byte 816.
    const size_t base = first * kInstanceStride;
    for (int k = 0; k < 5; ++k) {
      glVertexAttribPointer(3 + k, 4, GL_FLOAT, GL_FALSE, GLsizei(kInstanceStride),
                            reinterpret_cast<void*>(base + size_t(k) * 16));
    }
    glDrawElementsInstanced(GL_TRIANGLES, g->count, GL_UNSIGNED_INT, nullptr, GLsizei(count));
    ++stats.drawCalls;
    stats.instances += int(count);
  }

  // Switches program only when the material's kind needs the other one, and sends the frame's
  // uniforms just then. Material uniforms are sent on every call. The caller passes the returned
  // program back in next time; null at the start of a pass forces a switch, as other passes have
  // used their own programs in between.
  const GlProgram* bindProgramFor(const Material& m, const GlProgram* current,
                                  const SceneUniforms& s, const Mat4& viewProj) {
    const bool water = m.kind() == MaterialKind::Water;
    const GlProgram* want = water ? &waterProgram : &meshProgram;
    if (want != current) {
      want->use();
      glUniformMatrix4fv(want->uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
      setSceneUniforms(*want, s);
    }
    if (water) {
      // Passes the address of r to hand over four floats, which relies on Color storing r, g, b
      // and a in a row.
      glUniform4fv(want->uniform("uWaterColor"), 1, &m.colorAt(0).r);
      glUniform4fv(want->uniform("uRimColor"), 1, &m.colorAt(1).r);
      glUniform4fv(want->uniform("uDepthColor"), 1, &m.colorAt(2).r);
      glUniform1f(want->uniform("uRimMin"), m.floatAt(3));
    } else {
      glUniform1i(want->uniform("uLit"), m.kind() == MaterialKind::Lit ? 1 : 0);
    }
    return want;
  }

  // Sorts both lists, fills the instance buffer for both and draws the opaque one. Sorting comes
  // first because an item's place in its list is also its place in the buffer. This has to run
  // even with nothing opaque to draw, since drawTransparent reads the instances uploaded here.
  void drawMeshes(const Mat4& viewProj, const SceneUniforms& s) {
    std::sort(opaque.begin(), opaque.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.key < b.key; });
    std::sort(transparent.begin(), transparent.end(),
              [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });
    instances.clear();
    for (const DrawItem& d : opaque) appendInstance(d);
    for (const DrawItem& d : transparent) appendInstance(d);
    uploadInstances();

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);  // our meshes look clockwise from outside (see mesh.h)
    glCullFace(GL_BACK);
    const GlProgram* program = nullptr;
    // Finds each stretch of equal keys, from i up to but not including j, and draws it as one run.
    // Any item of the stretch can stand for its material and mesh.
    for (size_t i = 0; i < opaque.size();) {
      size_t j = i + 1;
      while (j < opaque.size() && opaque[j].key == opaque[i].key) ++j;
      program = bindProgramFor(*opaque[i].material, program, s, viewProj);
      drawRun(opaque[i], i, j - i);
      i = j;
    }
  }

  void drawTransparent(const Mat4& viewProj, const SceneUniforms& s) {
    if (transparent.empty()) return;
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Transparent meshes are tested against depth but do not write it, so that one of them cannot
    // cut out another drawn later.
    glDepthMask(GL_FALSE);
    const GlProgram* program = nullptr;
    const Material* last = nullptr;
    // Transparent instances follow all the opaque ones in the buffer, so item i is found at
    // opaque.size() + i.
    const size_t offset = opaque.size();
    for (size_t i = 0; i < transparent.size(); ++i) {
      const DrawItem& d = transparent[i];
      if (d.material != last) {
        program = bindProgramFor(*d.material, program, s, viewProj);
        last = d.material;
      }
      // One call per item, even for equal meshes, keeps the far-to-near order that blending
      // depends on. Program and material are still rebound only when the material changes.
      drawRun(d, offset + i, 1);
    }
    glDepthMask(GL_TRUE);
  }

  // Lowest NDC y at which some pixel looks above the horizon (-1 when the whole screen may). The
  // view ray's height is affine in NDC on the far plane, so two screen edges settle it.
  static float horizonNdc(const Mat4& inv, const Vec3& camPos) {
    const auto rayY = [&](float x, float y) {
      const Vec4 h = inv * Vec4(x, y, 1.f, 1.f);
      return h.y / h.w - camPos.y;
    };
    float lowest = 1.f;
    for (float x : {-1.f, 1.f}) {
      const float bottom = rayY(x, -1.f), top = rayY(x, 1.f);
      if (bottom >= 0.f) return -1.f;  // looking up at this edge: sky from the bottom
      if (top <= 0.f) continue;        // this edge sees no sky
      // Finds where the ray's height crosses zero between the bottom and top of the edge. Heights
      // of -3 and 1 cross three quarters of the way up, at -1 + 2 * 0.75 = 0.5 in NDC.
      lowest = std::min(lowest, -1.f + 2.f * (-bottom / (top - bottom)));
    }
    // A little margin below the line keeps the band's edge free of cleared pixels.
    return std::max(-1.f, lowest - 0.02f);
  }

  void drawSky(const Material* sky, const Mat4& viewProj, const Vec3& camPos) {
    if (!sky) return;
    const Mat4 inv = glm::inverse(viewProj);
    const float fromY = horizonNdc(inv, camPos);
    if (fromY >= 1.f) return;  // looking down: the horizon is above the screen
    skyProgram.use();
    glUniformMatrix4fv(skyProgram.uniform("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(skyProgram.uniform("uCamPos"), 1, glm::value_ptr(camPos));
    glUniform4fv(skyProgram.uniform("uSkyColor"), 1, &sky->colorAt(0).r);
    glUniform4fv(skyProgram.uniform("uEquatorColor"), 1, &sky->colorAt(1).r);
    glUniform1f(skyProgram.uniform("uEquatorHeight"), sky->floatAt(2));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);  // only where nothing nearer was drawn
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUniform3f(skyProgram.uniform("uGrid"), float(shaders::kSkyColumns), float(shaders::kSkyRows),
                fromY);
    // The sky has no vertex buffer: the shader makes its grid by itself, six vertices for each
    // cell. A vertex array without attributes is bound so that none of a mesh's state takes part.
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 6 * shaders::kSkyColumns * shaders::kSkyRows);
    ++stats.drawCalls;
    // Depth writes and the GL_LESS test are put back, because the passes that follow do not set
    // the depth function themselves.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
  }

  // Soft dark discs flat on the ground under their objects, over the opaque scene.
  void drawShadows(const Mat4& viewProj, const SceneUniforms& s, const Vec4 planes[6]) {
    if (shadows.empty()) return;
    quads.clear();
    const GLuint blob = sprites.blob();
    for (const BlobShadow* sh : shadows) {
      const Object& o = sh->object();
      const Vec3 scale = o.lossyScale();
      // The disc stays round under uneven scale by taking the larger of the two horizontal
      // factors; the absolute value copes with mirrored objects.
      const float r = sh->radius * std::max(std::abs(scale.x), std::abs(scale.z));
      Vec3 c = o.position();
      float alpha = sh->alpha;
      if (sh->keepToGround && o.parent()) {
        const Vec3 local = o.localPosition();
        // Takes the object's x and z in its parent's space but the ground's height, so the disc
        // stays under the object even when the parent is turned or moved.
        const Vec3 ground = o.parent()->transformPoint(Vec3(local.x, sh->groundLocalY, local.z));
        // Fades evenly with height: with alpha 0.4 and fadeHeight 4, an object 1 unit up casts
        // 0.3, and at 4 units nothing. The lower bound on fadeHeight avoids a division by zero.
        alpha *= std::clamp(1.f - (c.y - ground.y) / std::max(sh->fadeHeight, 1e-3f), 0.f, 1.f);
        c = ground;
      }
      c.y += sh->lift;
      if (r <= 0.f || alpha <= 0.f || !sphereVisible(planes, c, r)) continue;
      // Spans the world's x and z axes around the centre, so the disc lies flat however the object
      // is turned.
      quads.addQuad(c - Vec3(r, 0.f, r), Vec3(2.f * r, 0.f, 0.f), Vec3(0.f, 0.f, 2.f * r),
                    Vec2(0.f), Vec2(1.f), Color{0.f, 0.f, 0.f, alpha}, blob);
    }
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.f, -2.f);  // over the ground it lies on, never through it
    drawQuads(viewProj, s, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
  }

  // ---- world labels --------------------------------------------------------------------------

  static bool toScreen(const Mat4& viewProj, const Vec3& p, int width, int height, Vec2& out) {
    const Vec4 c = viewProj * Vec4(p, 1.f);
    // Points behind the camera, or nearly in its plane, have no usable screen position; dividing
    // by such a w would mirror them or throw them far away.
    if (c.w <= 1e-4f) return false;
    out = Vec2((c.x / c.w * 0.5f + 0.5f) * float(width), (c.y / c.w * 0.5f + 0.5f) * float(height));
    return true;
  }

  static float overlapArea(const LabelOnScreen& a, const Vec2& bMin, const Vec2& bMax) {
    const float w = std::min(a.max.x, bMax.x) - std::max(a.min.x, bMin.x);
    const float h = std::min(a.max.y, bMax.y) - std::max(a.min.y, bMin.y);
    return w > 0.f && h > 0.f ? w * h : 0.f;
  }

  static float area(const Vec2& min, const Vec2& max) {
    return std::max(0.f, max.x - min.x) * std::max(0.f, max.y - min.y);
  }

  // Interface images that world labels must not show through, as screen rectangles.
  void gatherLabelOccluders(World& world) {
    // Reads the interface's draw list, so prepareDraw() must have run earlier in the frame.
    // Corners of a rectangle are screen pixels here, the same units toScreen gives, which makes
    // the two comparable. A turned panel counts with its upright bounding box.
    occluders.clear();
    UIService* ui = world.findService<UIService>();
    if (!ui) return;
    for (const UIDrawItem& item : ui->drawList()) {
      if (!item.rect || !item.image || !item.image->hidesWorldLabels) continue;
      if (item.image->color.a <= 0.f) continue;
      Vec3 c[4];
      item.rect->worldCorners(c);
      Vec2 mn(c[0]), mx(c[0]);
      for (const Vec3& v : c) {
        mn = glm::min(mn, Vec2(v));
        mx = glm::max(mx, Vec2(v));
      }
      occluders.push_back({mn, mx});
    }
  }

  // Places every gathered label on screen and decides how strongly it shows: distance fades,
  // size bounds, panels, then nearer labels over farther ones.
  void layoutLabels(const Mat4& viewProj, const Vec3& camPos, const Object& cam, int width,
                    int height) {
    slots.clear();
    const Vec3 camRight = cam.right(), camUp = cam.up();
    const float H = float(height), W = float(width);
    // A smooth step from 0 at from to 1 at to, which may also run downwards. If the far fade
    // started at 60 and ended at 80, a label at distance 65 would get t = 0.75 and an alpha of
    // about 0.84.
    const auto ramp = [](float from, float to, float x) {
      const float t = std::clamp((x - from) / (to - from), 0.f, 1.f);
      return t * t * (3.f - 2.f * t);
    };
    for (const Label3D* l : labels) {
      LabelSlot slot;
      slot.label = l;
      const Object& o = l->object();
      const Vec3 scale = o.lossyScale();
      // The absolute scale keeps text readable from left to right when an object is mirrored by a
      // negative scale.
      slot.ax = (l->faceCamera ? camRight : o.right()) * std::abs(scale.x);
      slot.ay = (l->faceCamera ? camUp : o.up()) * std::abs(scale.y);
      slot.origin = o.position();
      LabelOnScreen& sc = slot.screen;
      sc.distance = glm::distance(slot.origin, camPos);
      float alpha = ramp(labelRules.farFadeEnd, labelRules.farFadeStart, sc.distance) *
                    ramp(labelRules.nearFadeEnd, labelRules.nearFadeStart, sc.distance);
      Vec2 centre, top;
      const bool inFront = toScreen(viewProj, slot.origin, width, height, centre) &&
                           toScreen(viewProj, slot.origin + slot.ay * l->size, width, height, top);
      sc.min = sc.max = inFront ? centre : Vec2(-1.f);
      if (!inFront || alpha <= 0.f) {
        // A label that cannot show still gets a slot with alpha 0, so onScreen has one entry for
        // each gathered label.
        sc.alpha = 0.f;
        slots.push_back(slot);
        continue;
      }
      // Height bounds for one line, then the width bound for the whole label.
      const float line = std::max(glm::distance(centre, top), 1e-3f);
      float k = std::clamp(line, labelRules.minLineHeight * H, labelRules.maxLineHeight * H) / line;
      const TextMetrics m = measureText(builtinFont(), l->text, l->size);
      const float x0 = l->alignment == TextAlign::Left    ? 0.f
                       : l->alignment == TextAlign::Right ? -m.width
                                                          : -m.width * 0.5f;
      Vec2 mn(1e9f), mx(-1e9f);
      // The two low bits of i choose right or left and top or bottom, which visits all four
      // corners of the scaled text block.
      for (int i = 0; i < 4; ++i) {
        const float x = (i & 1) ? x0 + m.width : x0,
                    y = (i & 2) ? m.height * 0.5f : -m.height * 0.5f;
        Vec2 p;
        if (!toScreen(viewProj, slot.origin + (slot.ax * x + slot.ay * y) * k, width, height, p))
          p = centre;
        mn = glm::min(mn, p);
        mx = glm::max(mx, p);
      }
      const float maxW = labelRules.maxWidth * W;
      if (mx.x - mn.x > maxW) {
        // Shrinks the box about the label's origin on screen, and k with it, so that box and drawn
        // text stay in step. A box 300 pixels wide with 240 allowed gives f = 0.8.
        const float f = maxW / (mx.x - mn.x);
        k *= f;
        mn = centre + (mn - centre) * f;
        mx = centre + (mx - centre) * f;
      }
      sc.min = mn;
      sc.max = mx;
      // Carrying k in the axes lets drawLabels go on using the label's own size.
      slot.ax *= k;
      slot.ay *= k;
      const float own = area(mn, mx);
      // A label sliding off the screen's edge fades rather than being cut.
      if (own > 0.f) {
        LabelOnScreen box{mn, mx, 0.f, 0.f};
        // Fully visible with 95 % of the box on screen and gone at 60 %; halfway between, at 77.5
        // %, the factor is 0.5.
        alpha *= ramp(0.6f, 0.95f, overlapArea(box, Vec2(0.f), Vec2(W, H)) / own);
      }
      for (const Occluder& oc : occluders) {
        // A panel covering a quarter of the label hides it completely. Several panels multiply
        // their effects.
        const float frac = own > 0.f ? overlapArea(sc, oc.min, oc.max) / own : 0.f;
        alpha *= 1.f - ramp(0.f, 0.25f, frac);
      }
      sc.alpha = alpha;
      slots.push_back(slot);
    }
    // Nearest first: a label fades as it slides behind a nearer one that still shows.
    std::sort(slots.begin(), slots.end(), [](const LabelSlot& a, const LabelSlot& b) {
      return a.screen.distance < b.screen.distance;
    });
    // Each label is weighed only against the nearer ones before it, whose alpha is already final.
    // A label that has faded out therefore no longer dims those behind it.
    for (size_t i = 0; i < slots.size(); ++i) {
      LabelOnScreen& a = slots[i].screen;
      if (a.alpha <= 0.f) continue;
      const float areaA = area(a.min, a.max);
      for (size_t j = 0; j < i && a.alpha > 0.f; ++j) {
        const LabelOnScreen& b = slots[j].screen;
        if (b.alpha <= 0.f) continue;
        // Measuring against the smaller box makes a small label lying wholly on a large one count
        // as full overlap, whichever of the two is nearer.
        const float smaller = std::min(areaA, area(b.min, b.max));
        if (smaller <= 0.f) continue;
        a.alpha *= 1.f - ramp(0.f, labelRules.overlapFade, overlapArea(a, b.min, b.max) / smaller);
      }
    }
    onScreen.clear();
    for (const LabelSlot& slot : slots) onScreen.push_back(slot.screen);
  }

  void drawLabels(const Mat4& viewProj, const SceneUniforms& s) {
    if (slots.empty()) return;
    quads.clear();
    // Far to near, so that a fading label blends under the one in front of it.
    for (auto it = slots.rbegin(); it != slots.rend(); ++it) {
      const float alpha = it->screen.alpha;
      // Below about one step of an 8-bit colour channel (1/255) the text could not be seen, so its
      // quads are spared.
      if (alpha <= 0.004f) continue;
      const Label3D* l = it->label;
      TextStyle style;
      style.size = l->size;
      style.color = l->color;
      style.color.a *= alpha;
      style.outlineColor = l->outlineColor;
      style.outlineColor.a *= alpha;
      style.outlineWidth = l->outlineWidth;
      style.align = l->alignment;
      quads.addText(l->text, style, it->origin, it->ax, it->ay);
    }
    stats.glyphs += int(quads.quadCount());
    drawQuads(viewProj, s, true);
  }

  // The common end of every quad pass: the caller fills quads, and this sets program, textures and
  // blending and draws them. World passes test against the scene's depth; screen passes do not, so
  // there the order of adding decides what lies on top.
  void drawQuads(const Mat4& viewProj, const SceneUniforms& s, bool depthTest) {
    if (quads.quadCount() == 0) return;
    quadProgram.use();
    glUniformMatrix4fv(quadProgram.uniform("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    setSceneUniforms(quadProgram, s);
    glUniform1i(quadProgram.uniform("uSprite"), 0);
    glUniform1i(quadProgram.uniform("uFont"), 1);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    // Unit 0 is left active because QuadBatch::draw changes the sprite texture there, while the
    // font stays on unit 1 for the whole batch.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    if (depthTest) {
      glEnable(GL_DEPTH_TEST);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    stats.drawCalls += quads.draw();
    // Depth writing is turned on again because glClear obeys this mask too.
    glDepthMask(GL_TRUE);
  }

  // Camera-facing quads of every live particle, depth-tested against the scene.
  void drawParticles(World& world, const Mat4& viewProj, const SceneUniforms& s,
                     const Object& cam) {
    const FxService* fx = world.findService<FxService>();
    if (!fx) return;
    quads.clear();
    const Vec3 right = cam.right(), up = cam.up();
    const GLuint dot = sprites.particleDot();
    for (const ParticleEffect* e : fx->effects()) {
      if (!e->owner() || !e->object().activeInHierarchy()) continue;
      const Particle* p = e->particles();
      for (int i = 0; i < e->particleCount(); ++i) {
        const float half = p[i].size * 0.5f;
        // The particle's position is the centre, so the first corner is half a size back along
        // both axes. Using the camera's right and up turns every quad to the viewer.
        quads.addQuad(p[i].position - (right + up) * half, right * p[i].size, up * p[i].size,
                      Vec2(0, 1), Vec2(1, 0), p[i].color, dot);
      }
    }
    drawQuads(viewProj, s, true);
  }

  void addImage(const Image& image, const UIRect& rect) {
    Vec3 c[4];  // bottom-left, top-left, top-right, bottom-right
    rect.worldCorners(c);
    float u0 = 0.f, u1 = 1.f;
    // A partly filled image is cut, not squeezed: the quad and its texture range shrink together.
    // At 0.6 from the left it shows u from 0 to 0.6; from the other side, 0.4 to 1.
    if (image.fill == ImageFill::Horizontal) {
      const float f = image.fillAmount();
      if (f <= 0.f) return;
      if (image.fillOrigin == FillOrigin::Left) {
        u1 = f;
      } else {
        u0 = 1.f - f;
      }
    }
    const Vec3 bl = glm::mix(c[0], c[3], u0), br = glm::mix(c[0], c[3], u1);
    const Vec3 tl = glm::mix(c[1], c[2], u0);
    Color flat;
    const GLuint tex = sprites.textureFor(image.sprite, flat);
    const Color tint{image.color.r * flat.r, image.color.g * flat.g, image.color.b * flat.b,
                     image.color.a * flat.a};
    if (tint.a <= 0.f) return;
    // Sprite rows run top down: v = 1 at the bottom edge.
    quads.addQuad(bl, br - bl, tl - bl, Vec2(u0, 1.f), Vec2(u1, 0.f), tint, tex);
  }

  // A rounded plate: half discs as its ends (radius = half its height) and a flat middle.
  void addPill(const Vec3& origin, const Vec2& size, const Vec3& ax, const Vec3& ay,
               const Color& color) {
    // A plate of 200 by 40 gets r = 20 and a middle 160 wide. If it is narrower than it is high, r
    // is half the width and the middle shrinks to nothing, so the ends never overlap.
    const float r = std::min(size.y * 0.5f, size.x * 0.5f);
    const GLuint disc = sprites.disc();
    const Vec3 up = ay * size.y;
    quads.addQuad(origin, ax * r, up, Vec2(0.f, 1.f), Vec2(0.5f, 0.f), color, disc);
    // The middle samples only the disc's centre column, u = 0.5, so it can stretch to any width
    // and still join the rounded ends without a seam.
    quads.addQuad(origin + ax * r, ax * (size.x - 2.f * r), up, Vec2(0.5f, 1.f), Vec2(0.5f, 0.f),
                  color, disc);
    quads.addQuad(origin + ax * (size.x - r), ax * r, up, Vec2(0.5f, 1.f), Vec2(1.f, 0.f), color,
                  disc);
  }

  void addUiText(const Text& text, const UIRect& rect) {
    if (text.text.empty()) return;
    UiTextPlacement t;
    if (!placeUiText(text, rect, t)) return;
    // The plate is added before the glyphs, so that they land on top of it, and it takes the
    // text's alpha so that both fade together. The padding scales with the font: 0.2 at size 50
    // widens the plate by 10 on each side.
    if (text.plateColor.a > 0.f && text.color.a > 0.f) {
      Color plate = text.plateColor;
      plate.a *= text.color.a;
      const float pad = text.platePadding * text.fontSize;
      addPill(t.object->transformPoint(Vec3(t.blockMin.x - pad, t.blockMin.y - pad, 0.f)),
              t.blockMax - t.blockMin + Vec2(2.f * pad), t.ax, t.ay, plate);
    }
    if (t.style.color.a <= 0.f) return;
    quads.addText(text.text, t.style, t.origin, t.ax, t.ay);
  }

  // The interface layer in screen pixels over the finished 3D frame.
  void drawInterface(World& world, int width, int height) {
    UIService* ui = world.findService<UIService>();
    if (!ui) return;  // its draw list was made at the start of the frame
    quads.clear();
    for (const UIDrawItem& item : ui->drawList()) {
      if (!item.rect) continue;
      if (item.image) {
        addImage(*item.image, *item.rect);
      } else if (item.text) {
        addUiText(*item.text, *item.rect);
      }
    }
    stats.glyphs += int(quads.quadCount());
    SceneUniforms none;
    // One unit is one pixel, with the origin at the bottom left and y upwards, matching the canvas
    // coordinates. The default uniforms passed along have fog switched off.
    const Mat4 ortho = glm::ortho(0.f, float(width), 0.f, float(height), -1.f, 1.f);
    drawQuads(ortho, none, false);
  }

  void drawNotice(int width, int height) {
    if (!notice || !*notice) return;
    quads.clear();
    const float w = float(width), h = float(height);
    // Dimmed to at most 30 % of the picture, then a darker band: white text keeps a contrast of
    // at least 7:1 over the band even on a white picture.
    quads.addRect(Vec2(0.f, 0.f), Vec2(w, h), Color{0, 0, 0, 0.7f});
    // Sized by the tighter screen side but never below 18 pixels: a 540x960 picture gives the
    // smaller of 40.5 and 48, so 40.5, and a band of 121.5.
    const float size = std::max(18.f, std::min(w * 0.075f, h * 0.05f));
    const float band = size * 3.f;
    quads.addRect(Vec2(0.f, (h - band) * 0.5f), Vec2(w, band), Color{0, 0, 0, 0.6f});
    TextStyle style;
    style.size = size;
    style.color = Color{1.f, 1.f, 1.f, 1.f};
    style.align = TextAlign::Center;
    quads.addText(notice, style, Vec3(w * 0.5f, h * 0.5f, 0.f), kRight, kUp);
    SceneUniforms none;
    const Mat4 ortho = glm::ortho(0.f, w, 0.f, h, -1.f, 1.f);
    drawQuads(ortho, none, false);
  }

  void drawOverlay(int width, int height) {
    if (!overlay) return;
    quads.clear();
    char text[96];
    // The draw count is written before the overlay's own quads are drawn, so the overlay does not
    // count itself. snprintf cuts the text to the buffer.
    std::snprintf(text, sizeof text, "%.2f ms  %d draws", frameMs, stats.drawCalls);
    const float size = std::max(14.f, float(height) * 0.025f);
    const TextMetrics m = measureText(builtinFont(), text, size);
    const float pad = size * 0.3f;
    quads.addRect(Vec2(0.f, float(height) - size - 2 * pad),
                  Vec2(m.width + 2 * pad, size + 2 * pad), Color{0, 0, 0, 0.55f});
    TextStyle style;
    style.size = size;
    style.color = Color{1.f, 1.f, 0.4f, 1.f};
    style.align = TextAlign::Left;
    quads.addText(text, style, Vec3(pad, float(height) - pad - size * 0.5f, 0.f), kRight, kUp);
    SceneUniforms none;
    const Mat4 ortho = glm::ortho(0.f, float(width), 0.f, float(height), -1.f, 1.f);
    drawQuads(ortho, none, false);
  }
};

// ---- Renderer -----------------------------------------------------------------------------------

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr can delete an Impl only where its full type is known.
Renderer::~Renderer() = default;

bool Renderer::init(bool es) { return impl_->init(es); }
void Renderer::startInit(bool es) { impl_->start(es); }

void Renderer::contextLost() {
  // The old Impl's GL names are dead: deleting them is a no-op on a lost context (and frees the
  // names on one that still stands, as when a test plays the loss). A fresh Impl starts empty.
  auto fresh = std::make_unique<Impl>();
  // Only settings are carried over. The new Impl is not ready, so render() returns at once until
  // init() has run again.
  fresh->es = impl_->es;
  fresh->overlay = impl_->overlay;
  fresh->frameMs = impl_->frameMs;
  fresh->labelRules = impl_->labelRules;
  fresh->samples = impl_->samples;
  impl_ = std::move(fresh);
}

bool Renderer::contextRestored() {
  // A lost context reports CONTEXT_LOST once; that is news from before, not an error of ours.
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
  // A renderer still marked ready was not told of the loss and holds dead GL names, so it is
  // emptied first. Otherwise init() goes on with the Impl contextLost() left, including a set-up
  // already begun by startInit().
  if (impl_->ready) contextLost();
  return impl_->init(impl_->es);
}

bool Renderer::ready() const { return impl_->ready; }

void Renderer::render(World& world, int width, int height) {
  Impl& r = *impl_;
  // Read before the frame counter goes up, which is why mayAsk() looks at frame + 1. The same
  // answer then serves both checks of the target.
  const bool askNow = r.mayAsk();
  if (!r.ready || !r.target.ensure(width, height, r.samples, askNow)) return;
  r.stats = FrameStats{};
  ++r.frame;
  if (askNow && !r.target.checkLater()) return;
  // Unused GPU copies are swept every 600 frames, about ten seconds at 60 frames a second, so the
  // cost of the walk hardly shows.
  if (r.frame % 600 == 0) {
    r.purgeMeshes();
    r.sprites.purge();
  }
  r.target.bindScene();

  const RenderSettings* settings = world.findService<RenderSettings>();
  const Camera* camera = Camera::main();
  const Material* sky =
      settings && settings->skybox && settings->skybox->kind() == MaterialKind::Sky
          ? settings->skybox.get()
          : nullptr;
  // Under a sky the clear colour is its equator colour: what the sky shows at and below the
  // horizon, so the sky itself is drawn only above it.
  const Color clear = sky ? sky->colorAt(1) : camera ? camera->background : Color{0, 0, 0, 1};
  glDepthMask(GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // The interface's draw list is made before the 3D pass: its panels hide the labels behind them.
  if (UIService* ui = world.findService<UIService>()) ui->prepareDraw();
  r.onScreen.clear();
  if (camera && camera->owner()) {
    const Object& camObj = camera->object();
    const Mat4 viewProj =
        camera->projectionMatrix(float(width) / float(height)) * camera->viewMatrix();
    Vec4 planes[6];
    extractPlanes(viewProj, planes);
    SceneUniforms s;
    s.camPos = camObj.position();
    const Light* light = nullptr;
    r.gather(world, planes, s.camPos, light);
    if (light) {
      // Normalised for the shaders, which also take colour and intensity already multiplied. A
      // world without an enabled light gets the fixed slanting light below instead of going dark.
      s.lightDir = glm::normalize(light->direction());
      s.lightColor = rgb(light->color) * light->intensity;
      s.ambient = rgb(light->ambient);
    } else {
      s.lightDir = glm::normalize(Vec3(0.3f, -1.f, 0.5f));
      s.lightColor = Vec3(0.8f);
      s.ambient = Vec3(0.45f);
    }
    if (settings) {
      s.fogColor = rgb(settings->fogColor);
      s.fog = Vec3(settings->fogStart, settings->fogEnd, settings->fog ? 1.f : 0.f);
    }
    r.drawMeshes(viewProj, s);
    // Drawn after the opaque meshes, so that the depth test spares the sky's work on covered
    // pixels, and before the blended passes, which need the finished background beneath them.
    r.drawSky(sky, viewProj, s.camPos);
    r.drawShadows(viewProj, s, planes);
    r.drawTransparent(viewProj, s);
    // Occluders first, then layout, then drawing: layoutLabels reads the occluders, and drawLabels
    // reads the slots it fills.
    r.gatherLabelOccluders(world);
    r.layoutLabels(viewProj, s.camPos, camObj, width, height);
    r.drawLabels(viewProj, s);
    r.drawParticles(world, viewProj, s, camObj);
  }
  // The multisampled 3D scene (smooth edges) into the frame; the interface is drawn on top.
  r.target.resolve();
  r.drawInterface(world, width, height);
  r.drawNotice(width, height);
  r.drawOverlay(width, height);
  glBindVertexArray(0);

  // A pending capture is served last, so that its picture includes the interface, the notice and
  // the overlay.
  if (auto* capture = world.findService<ScreenCapture>(); capture && capture->hasPending()) {
    r.target.read(r.pixels);
    capture->fulfil(r.pixels.data(), width, height);
  }
  // Natively this asks on frames 1, 257, 513 and so on; in the browser it starts at 64 and goes on
  // with 320.
  if (r.frame % 256 == kFirstCheck) checkGl("render");
}

void Renderer::renderClearOnly(int width, int height, const Color& color) {
  Impl& r = *impl_;
  if (!r.ready || !r.target.ensure(width, height, r.samples, r.mayAsk())) return;
  r.stats = FrameStats{};
  r.target.bind();
  glDepthMask(GL_TRUE);
  glClearColor(color.r, color.g, color.b, color.a);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Renderer::presentToScreen(int width, int height) {
  if (impl_->target.framebuffer()) impl_->target.blitToDefault(width, height);
}

void Renderer::presentToScreen(int x, int y, int width, int height, int surfaceWidth,
                               int surfaceHeight) {
  if (!impl_->target.framebuffer()) return;
  // When the picture does not cover the whole surface, the rest is painted black first: a 540x960
  // picture centred on a 1280x960 surface starts at x = 370 and leaves a bar on either side.
  if (x != 0 || y != 0 || width != surfaceWidth || height != surfaceHeight) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, surfaceWidth, surfaceHeight);
    glClearColor(0.f, 0.f, 0.f, 1.f);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  impl_->target.blitToDefault(x, y, width, height);
}

void Renderer::finish() { glFinish(); }

void Renderer::readPixels(std::vector<uint8_t>& out) const { impl_->target.read(out); }

void Renderer::readScreen(std::vector<uint8_t>& out, int width, int height) const {
  // Widened to size_t before multiplying, so that a large surface does not overflow int. Four
  // bytes per pixel; glReadPixels writes the bottom row first.
  out.resize(size_t(width) * size_t(height) * 4);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
}
int Renderer::width() const { return impl_->target.width(); }
int Renderer::height() const { return impl_->target.height(); }
// These references point into the Impl, so they must not be kept across contextLost() or
// contextRestored(), which may replace it.
const FrameStats& Renderer::stats() const { return impl_->stats; }
const std::vector<LabelOnScreen>& Renderer::labelsOnScreen() const { return impl_->onScreen; }
LabelRules& Renderer::labelRules() { return impl_->labelRules; }
// A value of at least 1 also turns off the automatic choice, since init() looks at the rasteriser
// only while the count is 0.
void Renderer::setSamples(int samples) { impl_->samples = std::max(samples, 1); }
int Renderer::samples() const { return impl_->target.samples(); }
void Renderer::setOverlayVisible(bool visible) { impl_->overlay = visible; }
bool Renderer::overlayVisible() const { return impl_->overlay; }
void Renderer::setFrameTime(double milliseconds) { impl_->frameMs = milliseconds; }
// Only the pointer is kept, so the text must stay alive while it is shown; null or an empty string
// shows nothing.
void Renderer::setNotice(const char* text) { impl_->notice = text; }

}  // namespace eng::render
