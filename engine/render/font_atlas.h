// A signed-distance-field text atlas baked from a TrueType font, and the layout of strings on it.
// Atlas pixels are 8-bit distances: 128 on the glyph edge, higher inside, one pixel of distance
// per `distanceScale` steps. Glyph metrics are in atlas pixels at `pixelHeight` (the bake size),
// y growing downwards from the baseline, as TrueType tools report them.
#pragma once

#include <cstdint>
#include <string_view>

namespace eng::render {

struct GlyphInfo {
  uint32_t codepoint;
  uint16_t x, y, w, h;  // rectangle in the atlas
  float xoff, yoff;     // bitmap top-left relative to the pen at the baseline
  float advance;        // pen advance
};

struct FontAtlasData {
  int width, height;  // atlas size in pixels
  float pixelHeight;  // size the font was baked at (ascent - descent)
  float ascent, descent, lineGap;
  float distanceScale;      // SDF steps per pixel of distance
  const GlyphInfo* glyphs;  // sorted by codepoint
  int glyphCount;
  const unsigned char* pixels;  // width * height, row 0 at the top
};

// The atlas baked into the build (DejaVuSans, printable ASCII and a few symbols).
const FontAtlasData& builtinFont();

// Glyph for a codepoint, or for '?' when the atlas lacks it (never null for the builtin font).
const GlyphInfo* findGlyph(const FontAtlasData& font, uint32_t codepoint);

// Decodes one UTF-8 codepoint at `i`, advancing it; malformed bytes give U+FFFD.
uint32_t nextCodepoint(std::string_view text, size_t& i);

struct TextMetrics {
  float width = 0;   // widest line, in units of the requested size
  float height = 0;  // lines * line height
  int lines = 0;
};
// Size of `text` drawn at `size` (the line height in the caller's units); '\n' breaks lines.
TextMetrics measureText(const FontAtlasData& font, std::string_view text, float size);

}  // namespace eng::render
