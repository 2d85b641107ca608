/*
 * Turns text into positioned, drawable glyph data on top of stb_truetype. Strings are decoded to
 * code points, broken into lines by layoutText(), and measured through glyph(), which renders a
 * glyph into the shared atlas the first time it is asked for. Measuring text can therefore already
 * change the atlas and raise its revision. Metrics are kept in base pixels and scaled to the
 * wanted size during layout.
 */
#include "platform/ui/Font.h"

#include <algorithm>
#include <cstring>

#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>

namespace qb {

// Bytes of the embedded font, generated at build time.
extern const unsigned char kEmbeddedFont[];
extern const std::size_t kEmbeddedFontSize;

struct Font::Impl {
    stbtt_fontinfo info{};
    float scale = 1.0f;
};

Font& Font::ui() {
    static Font font(kEmbeddedFont, kEmbeddedFontSize);
    return font;
}

Font::Font(const unsigned char* data, std::size_t size) : impl_(std::make_unique<Impl>()) {
    // Sized before the font is checked, so atlas() has its full size even when loading fails; ok_
    // then stays false and the metrics stay 0.
    atlas_.assign(static_cast<std::size_t>(kAtlasSize) * kAtlasSize, 0);
    if (!data || size < 12 || !stbtt_InitFont(&impl_->info, data, stbtt_GetFontOffsetForIndex(data, 0))) return;
    impl_->scale = stbtt_ScaleForPixelHeight(&impl_->info, kBasePx);
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&impl_->info, &a, &d, &g);
    ascent_ = static_cast<float>(a) * impl_->scale;
    // stb gives the descent as a negative number below the baseline; the sign is turned to keep
    // descent_ positive.
    descent_ = static_cast<float>(-d) * impl_->scale;
    lineGap_ = static_cast<float>(g) * impl_->scale;
    ok_ = true;
}

Font::~Font() = default;

// The returned reference survives later calls, since unordered_map does not move its elements when
// it grows.
const Font::Glyph& Font::glyph(std::uint32_t cp) {
    auto it = glyphs_.find(cp);
    if (it != glyphs_.end()) return it->second;
    Glyph g;
    if (!ok_) return glyphs_[cp] = g;
    const int index = stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(cp));
    // Caches a copy of the '?' entry, so missing code points share one atlas place. Excluding '?'
    // itself ends the recursion when the font lacks that too.
    if (index == 0 && cp != '?') return glyphs_[cp] = glyph('?');
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&impl_->info, index, &adv, &lsb);
    g.advance = static_cast<float>(adv) * impl_->scale;
    int w = 0, h = 0, xo = 0, yo = 0;
    // Each pixel of distance is worth 128 / 6, about 21.3 levels: 3 pixels outside the edge gives
    // 64, and 6 pixels outside gives 0.
    unsigned char* sdf = stbtt_GetGlyphSDF(&impl_->info, impl_->scale, index, kSpread, 128,
                                           128.0f / kSpread, &w, &h, &xo, &yo);
    // A glyph without an outline, such as a space, yields no bitmap and keeps only its advance.
    if (sdf && w > 0 && h > 0) {
        // Glyphs fill rows from left to right with a one-pixel gap. With the pen at 1000, a
        // 30-pixel glyph needs 1031 > 1024, so a new row starts below the tallest glyph of this
        // one.
        if (penX_ + w + 1 > kAtlasSize) {
            penX_ = 1;
            penY_ += rowHeight_ + 1;
            rowHeight_ = 0;
        }
        if (penY_ + h + 1 <= kAtlasSize) {
            for (int row = 0; row < h; ++row)
                std::memcpy(&atlas_[static_cast<std::size_t>(penY_ + row) * kAtlasSize + static_cast<std::size_t>(penX_)],
                            sdf + static_cast<std::size_t>(row) * static_cast<std::size_t>(w), static_cast<std::size_t>(w));
            g.x = penX_;
            g.y = penY_;
            g.w = w;
            g.h = h;
            g.xoff = static_cast<float>(xo);
            g.yoff = static_cast<float>(yo);
            penX_ += w + 1;
            rowHeight_ = std::max(rowHeight_, h);
            ++revision_;
        }
        // A full atlas leaves the glyph blank rather than failing the frame.
    }
    if (sdf) stbtt_FreeSDF(sdf, nullptr);
    return glyphs_[cp] = g;
}

float Font::kerning(std::uint32_t a, std::uint32_t b) const {
    if (!ok_) return 0.0f;
    return static_cast<float>(stbtt_GetCodepointKernAdvance(&impl_->info, static_cast<int>(a), static_cast<int>(b))) *
           impl_->scale;
}

std::vector<std::uint32_t> decodeUtf8(const std::string& s) {
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits tell how many continuation bytes follow; -1 marks a byte that
        // cannot start a sequence.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // For C3 A9 the mask 0x1F leaves 3, and the loop makes (3 << 6) | 0x29 = 0xE9.
        std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
        bool bad = false;
        for (int k = 1; k <= extra; ++k) {
            const auto cc = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80) bad = true;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (bad) {
            out.push_back(0xFFFD);
            // Skips only the lead byte, so a valid character right after it is still decoded: C3
            // 41 gives U+FFFD and then 'A'.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
    return out;
}

std::vector<TextLine> layoutText(Font& font, const std::string& text, float px, float maxWidth) {
    const float k = px / Font::kBasePx;
    auto advance = [&](std::uint32_t prev, std::uint32_t cp) {
        return (font.glyph(cp).advance + (prev ? font.kerning(prev, cp) : 0.0f)) * k;
    };
    auto width = [&](const std::vector<std::uint32_t>& cps) {
        float w = 0;
        for (std::size_t i = 0; i < cps.size(); ++i) w += advance(i ? cps[i - 1] : 0, cps[i]);
        return w;
    };
    std::vector<TextLine> lines;
    std::vector<std::uint32_t> cps = decodeUtf8(text);
    std::vector<std::uint32_t> line;
    // Trailing spaces go before measuring, so they do not count in the line's width.
    auto flush = [&] {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        lines.push_back(TextLine{line, width(line)});
        line.clear();
    };
    for (std::size_t i = 0; i < cps.size(); ++i) {
        const std::uint32_t cp = cps[i];
        // Dropped so that "\r\n" breaks only once.
        if (cp == '\r') continue;
        if (cp == '\n') {
            flush();
            continue;
        }
        line.push_back(cp);
        // Spaces may overhang because flush() strips them. The size test lets a single glyph wider
        // than the limit stand on its own line instead of breaking endlessly.
        if (maxWidth > 0 && line.size() > 1 && cp != ' ' && width(line) > maxWidth) {
            // Break at the last space; a single word longer than the line breaks where it must.
            auto space = std::find(line.rbegin(), line.rend(), static_cast<std::uint32_t>(' '));
            if (space != line.rend()) {
                // Turns the reverse iterator into a forward index: in "ab cd" the distance to rend
                // is 3, so the space is at 2. The space itself is dropped.
                const std::size_t at = static_cast<std::size_t>(line.rend() - space) - 1;
                std::vector<std::uint32_t> rest(line.begin() + static_cast<std::ptrdiff_t>(at) + 1, line.end());
                line.resize(at);
                flush();
                line = rest;
            } else {
                line.pop_back();
                flush();
                line.push_back(cp);
            }
        }
    }
    // Runs even with nothing pending, so empty text gives one empty line and a final "\n" gives an
    // empty last line.
    flush();
    return lines;
}

}  // namespace qb
