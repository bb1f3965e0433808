// Shader bodies (GLSL ES 3.00 without the version line; see GlProgram::compile). Attribute
// locations are fixed here and used by the renderer's vertex layouts.
#pragma once

namespace eng::render::shaders {

// Shared fog and light uniforms of the scene passes.
#define VQ_SCENE_UNIFORMS                                                           \
  "uniform vec3 uCamPos;\n"                                                         \
  "uniform vec3 uLightDir;\n"                                                       \
  "uniform vec3 uLightColor;\n"                                                     \
  "uniform vec3 uAmbient;\n"                                                        \
  "uniform vec3 uFogColor;\n"                                                       \
  "uniform vec3 uFog;\n" /* start, end, on */                                       \
  "float fogAmount(vec3 p) {\n"                                                     \
  "  float d = distance(p, uCamPos);\n"                                             \
  "  return uFog.z * clamp((d - uFog.x) / max(uFog.y - uFog.x, 1e-4), 0.0, 1.0);\n" \
  "}\n"

// Meshes: per-vertex position/normal, per-instance model matrix and colour (locations 3..7).
// Lighting and fog are worked out per vertex: the meshes are low-poly with flat normals, so a
// face's light is the same at every vertex, and the fragment stage only passes the colour on
// (this keeps software rasterisers fast). Water computes its view-dependent colour per vertex too,
// over the subdivided plane it is drawn on. normalMatrix(m): the inverse transpose of a
// rotation-and-scale matrix, each axis divided by its squared length (exact without shear, and far
// cheaper per vertex than inverse()).
#define VQ_MESH_VERTEX_HEAD                                               \
  "layout(location = 0) in vec3 aPos;\n"                                  \
  "layout(location = 1) in vec3 aNormal;\n"                               \
  "layout(location = 3) in vec4 iM0;\n"                                   \
  "layout(location = 4) in vec4 iM1;\n"                                   \
  "layout(location = 5) in vec4 iM2;\n"                                   \
  "layout(location = 6) in vec4 iM3;\n"                                   \
  "layout(location = 7) in vec4 iColor;\n"                                \
  "uniform mat4 uViewProj;\n"                                             \
  "out vec4 vColor;\n"                                                    \
  "mat3 normalMatrix(mat4 m) {\n"                                         \
  "  vec3 a = m[0].xyz, b = m[1].xyz, c = m[2].xyz;\n"                    \
  "  return mat3(a / max(dot(a, a), 1e-12), b / max(dot(b, b), 1e-12),\n" \
  "              c / max(dot(c, c), 1e-12));\n"                           \
  "}\n"

inline constexpr const char* kMeshVertex = VQ_MESH_VERTEX_HEAD VQ_SCENE_UNIFORMS R"(
uniform int uLit;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vec3 c = iColor.rgb;
  if (uLit == 1) {
    vec3 n = normalize(normalMatrix(m) * aNormal);
    c *= uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0);
  }
  // Fog folded in per vertex too: the fragment stage only passes the colour on.
  vColor = vec4(mix(c, uFogColor, fogAmount(w.xyz)), iColor.a);
  gl_Position = uViewProj * w;
}
)";

// Water: deep colour looking straight down, the water colour at slanting views, the rim colour
// at grazing angles beyond _RimMin.
inline constexpr const char* kWaterVertex = VQ_MESH_VERTEX_HEAD VQ_SCENE_UNIFORMS R"(
uniform vec4 uWaterColor;
uniform vec4 uRimColor;
uniform vec4 uDepthColor;
uniform float uRimMin;
void main() {
  mat4 m = mat4(iM0, iM1, iM2, iM3);
  vec4 w = m * vec4(aPos, 1.0);
  vec3 n = normalize(normalMatrix(m) * aNormal);
  vec3 v = normalize(uCamPos - w.xyz);
  float ndv = clamp(dot(n, v), 0.0, 1.0);
  vec3 c = mix(uWaterColor.rgb, uDepthColor.rgb, ndv);
  float rim = smoothstep(clamp(uRimMin, 0.0, 0.999), 1.0, 1.0 - ndv);
  c = mix(c, uRimColor.rgb, rim * uRimColor.a);
  c *= uAmbient + uLightColor * max(dot(n, -uLightDir), 0.0);
  vColor = vec4(mix(c, uFogColor, fogAmount(w.xyz)), uWaterColor.a);
  gl_Position = uViewProj * w;
}
)";

inline constexpr const char* kMeshFragment = R"(
in vec4 vColor;
out vec4 oColor;
void main() {
  oColor = vColor;
}
)";

// Sky: a grid of kSkyColumns x kSkyRows cells from the horizon up to the top of the screen at the
// far plane, behind everything drawn before (below the horizon the sky is the equator colour the
// frame was cleared to), with its colour worked out per vertex (the gradient is smooth, and a
// fragment stage that only passes a colour on is the cheapest there is). Vertices come from
// gl_VertexID: six per cell.
inline constexpr int kSkyColumns = 4;
inline constexpr int kSkyRows = 48;
inline constexpr const char* kSkyVertex = R"(
uniform mat4 uInvViewProj;
uniform vec3 uCamPos;
uniform vec4 uSkyColor;
uniform vec4 uEquatorColor;
uniform float uEquatorHeight;
uniform vec3 uGrid;  // columns, rows, lowest NDC y the grid starts at (the rest is cleared)
out vec3 vColor;
void main() {
  int cell = gl_VertexID / 6;
  int corner = gl_VertexID - cell * 6;
  // Two triangles per cell: (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
  vec2 offs[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(1.0, 1.0),
                         vec2(0.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));
  float cols = uGrid.x;
  vec2 cellXY = vec2(mod(float(cell), cols), floor(float(cell) / cols));
  vec2 f = (cellXY + offs[corner]) / uGrid.xy;
  vec2 p = vec2(f.x * 2.0 - 1.0, mix(uGrid.z, 1.0, f.y));
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vec3 dir = normalize(far.xyz / far.w - uCamPos);
  // 0 on the horizon and below, 1 at _EquatorHeight above it and higher.
  float t = clamp(dir.y / max(uEquatorHeight, 1e-4), 0.0, 1.0);
  vColor = mix(uEquatorColor.rgb, uSkyColor.rgb, t * t * (3.0 - 2.0 * t));
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

inline constexpr const char* kSkyFragment = R"(
in vec3 vColor;
out vec4 oColor;
void main() {
  oColor = vec4(vColor, 1.0);
}
)";

// Quads of text, sprites and flat colour (world labels, particles, the interface). Mode per vertex:
// 0 flat colour, 1 sprite texture (unit 0) times colour, 2 SDF text from the atlas (unit 1).
inline constexpr const char* kQuadVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aOutline;
layout(location = 4) in vec2 aParams;  // mode, outline width
uniform mat4 uViewProj;
out vec2 vUv;
out vec4 vColor;
out vec4 vOutline;
out vec2 vParams;
out vec3 vWorld;
void main() {
  vUv = aUv;
  vColor = aColor;
  vOutline = aOutline;
  vParams = aParams;
  vWorld = aPos;
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

inline constexpr const char* kQuadFragment = VQ_SCENE_UNIFORMS R"(
uniform sampler2D uSprite;
uniform sampler2D uFont;
in vec2 vUv;
in vec4 vColor;
in vec4 vOutline;
in vec2 vParams;
in vec3 vWorld;
out vec4 oColor;
void main() {
  vec4 c;
  if (vParams.x < 0.5) {
    c = vColor;
  } else if (vParams.x < 1.5) {
    c = texture(uSprite, vUv) * vColor;
  } else {
    float d = texture(uFont, vUv).r;
    float w = max(fwidth(d) * 0.7, 1e-3);
    float face = smoothstep(0.5 - w, 0.5 + w, d);
    float edge = 0.5 - clamp(vParams.y, 0.0, 1.0) * 0.5;
    float outer = smoothstep(edge - w, edge + w, d);
    if (vParams.y <= 0.0) {
      c = vec4(vColor.rgb, vColor.a * face);
    } else {
      c = mix(vOutline, vColor, face);
      c.a *= outer;
    }
  }
  if (c.a <= 0.002) discard;
  oColor = vec4(mix(c.rgb, uFogColor, fogAmount(vWorld)), c.a);
}
)";

}  // namespace eng::render::shaders
