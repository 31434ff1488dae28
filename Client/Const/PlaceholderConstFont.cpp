/*
 * Serves font definitions computed once by a constructor and text styles from a literal table,
 * both through bounds-checked getters that return pointers into static data. A text style's second
 * value is a font style index, so it picks a height step: 0, 8, 16, 24 and 32 give 14, 16, 18, 20
 * and 22 pixels in tier 0.
 */
#include "Client/Const/PlaceholderConstFont.h"

#include "Base/rtl/Assert.h"

namespace {

// Font set 0 in the three size tiers, 40 font styles each: heights grow by
// two pixels every eight styles from 14, and by 15 % per tier.
struct FontTable {
    ConstFontDef defs[CONST_FONT_COUNT];
    // The empty braces zero the style word, the face names and the ranges, which the loop does not
    // set.
    FontTable() : defs{} {
        for (uint32_t i = 0; i < CONST_FONT_COUNT; ++i) {
            const uint32_t tier = i / 40, style = i % 40;
            const uint32_t base = 14 + 2 * (style / 8);
            defs[i].fontSet = 0;
            defs[i].tier = tier;
            defs[i].style = style;
            defs[i].size[0] = 0;
            // Adding 50 rounds to the nearest pixel: style 39 in tier 2 has base 22, so (22 * 130
            // + 50) / 100 gives 29.
            defs[i].size[1] = (base * (100 + 15 * tier) + 50) / 100;
        }
    }
};
const FontTable kFonts;

const ConstTxtStyle kStyles[CONST_TXT_STYLE_COUNT] = {
    {u"Body", 0, 0, 255, 255, 255},         {u"BodyAlt", 0, 0, 224, 224, 224},
    {u"Small", 0, 0, 200, 200, 200},        {u"Label", 8, 0, 255, 255, 255},
    {u"LabelDim", 8, 0, 160, 160, 160},     {u"Button", 8, 0, 255, 255, 255},
    {u"ButtonDim", 8, 0, 128, 128, 128},    {u"Text", 0, 0, 230, 230, 230},
    {u"Title", 16, 0, 255, 234, 184},       {u"Heading", 24, 0, 255, 234, 184},
    {u"Warning", 0, 0, 255, 96, 64},        {u"Good", 0, 0, 128, 255, 128},
    {u"Link", 0, 0x100, 128, 192, 255},     {u"Banner", 16, 0, 255, 255, 255},
    {u"Large", 32, 0, 255, 255, 255},
};

}  // namespace

const ConstFontDef* ConstFontGet(uint32_t index) {
    ASSERT(index < CONST_FONT_COUNT);
    return &kFonts.defs[index];
}

const ConstTxtStyle* ConstTxtStyleGet(uint32_t style) {
    ASSERT(style < CONST_TXT_STYLE_COUNT);
    return &kStyles[style];
}
