// Frame fonts (definitions by set, tier and style index; the font cache) and
// the text styles.
#include "Engine/Frame/FrFont.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Gr/GrFont.h"

using namespace IFrame;

namespace {

using StyleTable = std::vector<FrameFontStyle>;   // by font style index
using TierTable  = std::vector<StyleTable>;       // by tier
// One resolved font style. The entry owns one reference to its font, which FrameFontFlushCache
// closes; a null font means the index has not been resolved since the last flush.
struct CacheEntry {
    HGrFont  font = nullptr;
    uint32_t styleWord = 0;
    uint32_t height = 0;   // pixels
};

// All font state of the frame system. Styles refer to names and ranges by offset rather than by
// pointer, because both pools grow and may move with each definition.
struct FontState {
    std::vector<TierTable>      sets;
    std::vector<char16_t>       names;    // face names, each with its zero
    std::vector<FrameFontRange> ranges;
    std::vector<CacheEntry>     cache;    // by font style index
    uint32_t                    set = 0;
    int32_t                     tier = 0;
    std::vector<FrameTextStyle> textStyles;
};
FontState g_font;

// Also fills the gaps when a text style is defined past the end of the list, so an index in
// between reads as opaque white with font style 0.
constexpr FrameTextStyle kDefaultTextStyle{0, 0, 0xFFFFFFFFu, nullptr};

// Picks the nearest defined table instead of failing: an unknown or empty set falls back to set 0,
// and the tier is clamped to those the set has. With 3 tiers, tier 5 gives tier 2 and tier -4
// gives tier 0. Null means that set 0 has nothing to fall back on.
const StyleTable* Table(uint32_t set, int32_t tier) {
    if (g_font.sets.empty()) return nullptr;
    if (set >= g_font.sets.size() || g_font.sets[set].empty()) set = 0;
    const TierTable& tiers = g_font.sets[set];
    if (tiers.empty()) return nullptr;
    const int32_t t = std::clamp(tier, 0, int32_t(tiers.size()) - 1);
    return &tiers[size_t(t)];
}

// Creates a font that the caller owns. With faces, the height is read back from the created font
// and may differ from the requested one; the built-in font reports the style's own height.
HGrFont Build(const FrameFontStyle& s, uint32_t* height) {
    if (s.faceCount == 0) {
        *height = s.height;
        return GrFontCreateDefault();
    }
    HGrFont f = GrFontCreate(s.fontWord, GrFontSize{s.height, s.height});
    const char16_t* name = g_font.names.data() + s.firstName;
    for (uint32_t i = 0; i < s.faceCount; ++i) {
        const FrameFontRange& r = g_font.ranges[s.firstRange + i];
        // A face with an empty name or an unusable range is left out, but its name is still
        // stepped over below, since names and ranges are paired by position. The end passed on is
        // exclusive: a range of 0x20 to 0x7E is given as 0x20 and 0x7F.
        if (*name && r.first <= r.last && r.first <= 0xFFFF)
            GrFontAddRange(f, uint16_t(r.first), std::min<uint32_t>(r.last, 0xFFFF) + 1, name);
        name += StrLen(name) + 1;
    }
    *height = GrFontGetSize(f).height;
    return f;
}

// Returns the cache entry of a style index, building it on first use. The reference holds only
// until the next Resolve, which may resize the cache, or the next flush.
CacheEntry& Resolve(uint32_t index) {
    // The only resize in this function, so the references into the cache taken below stay valid.
    if (g_font.cache.size() <= index) g_font.cache.resize(size_t(index) + 1);
    if (g_font.cache[index].font) return g_font.cache[index];
    const StyleTable* table = Table(g_font.set, g_font.tier);
    // Without a style table the built-in font is stored at index 0 and shared from there.
    if (!table || table->empty()) {
        CacheEntry& zero = g_font.cache[0];
        if (!zero.font) zero = CacheEntry{GrFontCreateDefault(), 0, 14};
        if (index != 0) g_font.cache[index] = CacheEntry{HandleDuplicate(zero.font), zero.styleWord, zero.height};
        return g_font.cache[index];
    }
    // Searches downwards for a defined style. With 4 styles of which index 3 has height 0, a
    // request for 7 starts at 3 and settles on 2.
    int64_t d = std::min<int64_t>(index, int64_t(table->size()) - 1);
    while (d >= 0 && (*table)[size_t(d)].height == 0) --d;
    ASSERT(d >= 0);  // a font lookup must find a defined style
    const uint32_t D = uint32_t(d);
    if (!g_font.cache[D].font) {
        const FrameFontStyle& s = (*table)[D];
        CacheEntry e;
        e.font = Build(s, &e.height);
        e.styleWord = s.styleWord;
        g_font.cache[D] = e;
    }
    // Each entry needs its own reference, because the flush closes every entry separately.
    if (D != index) {
        const CacheEntry& src = g_font.cache[D];
        g_font.cache[index] = CacheEntry{HandleDuplicate(src.font), src.styleWord, src.height};
    }
    return g_font.cache[index];
}

uint32_t StyleZeroHeight(const StyleTable* t) {
    if (!t || t->empty()) return 0;
    return (*t)[0].height;
}

}  // namespace

void FrameDefineFont(uint32_t fontSet, int32_t tier, uint32_t fontStyle, uint32_t styleWord, FrameFontDesc desc,
                     uint32_t faceCount, const char16_t* const* faceNames, const FrameFontRange* ranges) {
    ASSERT(desc.height != 0);
    ASSERT(faceCount == 0 || (faceNames != nullptr && ranges != nullptr));
    ASSERT(tier >= 0);
    if (g_font.sets.size() <= fontSet) g_font.sets.resize(size_t(fontSet) + 1);
    TierTable& tiers = g_font.sets[fontSet];
    if (tiers.size() <= size_t(tier)) tiers.resize(size_t(tier) + 1);
    StyleTable& styles = tiers[size_t(tier)];
    // Skipped indexes are filled with height 0, which Resolve treats as not defined.
    if (styles.size() <= fontStyle) styles.resize(size_t(fontStyle) + 1, FrameFontStyle{});
    FrameFontStyle& s = styles[fontStyle];
    ASSERT(s.faceCount == 0);  // a style with faces is defined once
    // The pool offsets must be taken before the loop below appends this style's names and ranges.
    s = FrameFontStyle{styleWord, desc.fontWord, desc.height, faceCount, uint32_t(g_font.names.size()),
                       uint32_t(g_font.ranges.size())};
    for (uint32_t i = 0; i < faceCount; ++i) {
        // A null name is stored as an empty string to keep one name per range; Build then adds no
        // range for it.
        const char16_t* n = faceNames[i] ? faceNames[i] : u"";
        g_font.names.insert(g_font.names.end(), n, n + StrLen(n) + 1);
        g_font.ranges.push_back(ranges[i]);
    }
}

void FrameDefineTextStyle(uint32_t index, uint32_t fontStyle, uint32_t fontFlags, uint32_t colour,
                          const char16_t* name) {
    ASSERT((colour >> 24) != 0);
    if (g_font.textStyles.size() <= index) g_font.textStyles.resize(size_t(index) + 1, kDefaultTextStyle);
    FrameTextStyle& t = g_font.textStyles[index];
    if (t.name) MemFree(const_cast<char16_t*>(t.name));
    t = FrameTextStyle{fontStyle, fontFlags, colour, name ? StrClone(name) : nullptr};
}

int32_t FrameFindTextStyle(const char16_t* name) {
    if (!name) return -1;
    for (size_t i = 0; i < g_font.textStyles.size(); ++i) {
        const char16_t* n = g_font.textStyles[i].name;
        if (n && StrCompareNI(n, name, 0xFFFFFFFFu) == 0) return int32_t(i);
    }
    return -1;
}

// The returned name is borrowed from the table and lasts until that style is defined again or the
// fonts are reset.
FrameTextStyle FrameGetTextStyle(uint32_t index) {
    if (g_font.textStyles.empty()) return kDefaultTextStyle;
    return g_font.textStyles[std::min<size_t>(index, g_font.textStyles.size() - 1)];
}

void FrameSetTextStyle(FrameId frame, uint32_t index) {
    CFrame* f = FrameFromId(frame);
    f->textStyle = index;
    FrDispatch(f, FRAME_MSG_TEXT_STYLE, 0, 0);
}

uint32_t FrameGetTextStyleIndex(FrameId frame) { return FrameFromId(frame)->textStyle; }

// Each output is optional. The font is duplicated only on request, so height queries leave the
// caller nothing to close.
void FrameGetFont(uint32_t fontStyle, HGrFont* font, float* height, uint32_t* styleWord) {
    const CacheEntry& e = Resolve(fontStyle);
    if (font) *font = HandleDuplicate(e.font);
    if (height) *height = float(e.height) * FrameGetPixelSize();
    if (styleWord) *styleWord = e.styleWord;
}

float FrameGetStyleFontHeight(uint32_t textStyle) {
    ASSERT(textStyle != 0xFFFFFFFFu);
    float h = 0;
    FrameGetFont(FrameGetTextStyle(textStyle).fontStyle, nullptr, &h, nullptr);
    return h;
}

float FrameGetFontHeight(FrameId frame) { return FrameGetStyleFontHeight(FrameFromId(frame)->textStyle); }

// With flags 3 the selected set and the cache stay as they are, and the broadcast carries a second
// field of 1.
void FrameSetFontSet(uint32_t fontSet, uint32_t flags) {
    if (!(flags & 1)) {
        g_font.set = fontSet;
        FrameFontFlushCache();
        FrameSetFontSizeTier(g_font.tier);  // the UI scale and the root's layout
    }
    FrameNonclientRedecodeTitles();
    // The record lives on the stack, so receivers may use the pointer only during the broadcast.
    FrameFontSetRecord rec{fontSet, (flags >> 1) & 1};
    FrameDeliverBroadcast(FRAME_MSG_FONT_SET, reinterpret_cast<uintptr_t>(&rec), 0);
}

uint32_t FrameGetFontSet() { return g_font.set; }

float FrameFontTierScale(int32_t tier) {
    // Negative tiers need no font tables: -3 gives 0.7, and the lowest, -9, gives 0.1.
    if (tier < 0) {
        ASSERT(tier >= -9);
        return 1.0f + 0.1f * float(tier);
    }
    // Other tiers scale by the height of font style 0 relative to set 0, tier 0: 21 pixels against
    // 14 gives 1.5.
    const StyleTable* cur = Table(g_font.set, tier);
    const StyleTable* base = Table(0, 0);
    if (cur == base) return 1.0f;
    const uint32_t b = StyleZeroHeight(base);
    if (b == 0) return 1.0f;
    return float(StyleZeroHeight(cur)) / float(b);
}

void FrameFontSetTier(int32_t tier) {
    ASSERT(tier >= -9);
    g_font.tier = tier;
    FrameFontFlushCache();
}

int32_t FrameFontGetTier() { return g_font.tier; }

void FrameFontFlushCache() {
    for (CacheEntry& e : g_font.cache)
        if (e.font) HandleClose(e.font);
    g_font.cache.clear();
}

void FrameFontsReset() {
    // The cache must be flushed first, as assigning a fresh state would drop the handles without
    // closing them. The names are raw allocations and are freed by hand for the same reason.
    FrameFontFlushCache();
    for (FrameTextStyle& t : g_font.textStyles)
        if (t.name) MemFree(const_cast<char16_t*>(t.name));
    g_font = FontState{};
}
