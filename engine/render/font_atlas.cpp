/*
 * Finds glyphs by binary search, decodes UTF-8 and measures text. measureText runs the other two
 * over a string codepoint by codepoint, as QuadBatch::addText does when it draws, so measured and
 * drawn widths agree.
 */
#include "engine/render/font_atlas.h"

#include <algorithm>

namespace eng::render {

const GlyphInfo* findGlyph(const FontAtlasData& font, uint32_t codepoint) {
  const GlyphInfo* end = font.glyphs + font.glyphCount;
  auto find = [&](uint32_t cp) -> const GlyphInfo* {
    const GlyphInfo* it = std::lower_bound(
        font.glyphs, end, cp, [](const GlyphInfo& g, uint32_t c) { return g.codepoint < c; });
    return (it != end && it->codepoint == cp) ? it : nullptr;
  };
  if (const GlyphInfo* g = find(codepoint)) return g;
  // Null when the atlas has no '?' either, so callers check the result.
  return find('?');
}

uint32_t nextCodepoint(std::string_view text, size_t& i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  // The caller guarantees i < text.size(); at least this one byte is consumed, so decoding loops
  // end.
  const unsigned char c = byte(i++);
  if (c < 0x80) return c;
  int extra = 0;
  uint32_t cp = 0;
  if ((c & 0xE0) == 0xC0) {
    extra = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    cp = c & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int k = 0; k < extra; ++k) {
    // The byte that breaks the sequence stays unread: 0xC3 followed by 'A' gives U+FFFD, then 'A'.
    if (i >= text.size() || (byte(i) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (byte(i++) & 0x3F);
  }
  return cp;
}

TextMetrics measureText(const FontAtlasData& font, std::string_view text, float size) {
  TextMetrics m;
  const float unit = size / font.pixelHeight;
  float line = 0;
  m.lines = 1;
  for (size_t i = 0; i < text.size();) {
    const uint32_t cp = nextCodepoint(text, i);
    if (cp == '\n') {
      m.width = std::max(m.width, line);
      line = 0;
      ++m.lines;
      continue;
    }
    if (const GlyphInfo* g = findGlyph(font, cp)) line += g->advance * unit;
  }
  m.width = std::max(m.width, line);
  m.height = float(m.lines) * size;
  return m;
}

}  // namespace eng::render
