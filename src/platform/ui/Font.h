// The UI font: one typeface embedded in the program at build time (see cmake/EmbedFile.cmake),
// rasterised on first use of each glyph into a signed-distance atlas, so one atlas draws crisp
// text and outlines at every size.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace qb {

class Font {
public:
    /// Pixel height the atlas glyphs are made at; text of any size scales from it.
    static constexpr float kBasePx = 48.0f;
    /// Distance-field spread in atlas pixels on each side of the edge.
    static constexpr int kSpread = 6;
    static constexpr int kAtlasSize = 1024;

    /// The embedded UI font, shared by every renderer of the process.
    static Font& ui();

    /// Reads a TrueType file held in memory (not copied: it must outlive the font).
    Font(const unsigned char* data, std::size_t size);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    bool ok() const { return ok_; }

    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0;  // place in the atlas (w or h 0: nothing to draw)
        float xoff = 0, yoff = 0;         // top-left of the bitmap from the pen, base pixels, y down
        float advance = 0;                // base pixels
    };
    /// The glyph of a code point, made on first use; a code point the font lacks gives '?'.
    const Glyph& glyph(std::uint32_t codepoint);
    /// Extra advance between two code points, base pixels.
    float kerning(std::uint32_t a, std::uint32_t b) const;
    float ascent() const { return ascent_; }    // base pixels above the baseline
    float descent() const { return descent_; }  // base pixels below (positive)
    float lineHeight() const { return ascent_ + descent_ + lineGap_; }

    /// One channel, kAtlasSize square; 128 on a glyph's edge, more inside.
    const std::vector<std::uint8_t>& atlas() const { return atlas_; }
    /// Bumped whenever glyphs are added, so GPU copies know to refresh.
    std::uint32_t atlasRevision() const { return revision_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool ok_ = false;
    float ascent_ = 0, descent_ = 0, lineGap_ = 0;
    std::vector<std::uint8_t> atlas_;
    std::uint32_t revision_ = 0;
    std::unordered_map<std::uint32_t, Glyph> glyphs_;
    int penX_ = 1, penY_ = 1, rowHeight_ = 0;
};

/// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::vector<std::uint32_t> decodeUtf8(const std::string& text);

/// Text broken into lines that fit `maxWidth` pixels (at words where it can), for a font of
/// `px` pixels. "\n" always breaks. Widths are in pixels.
struct TextLine {
    std::vector<std::uint32_t> codepoints;
    float width = 0;
};
std::vector<TextLine> layoutText(Font& font, const std::string& text, float px, float maxWidth);

}  // namespace qb
