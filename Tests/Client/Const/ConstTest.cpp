#include "Client/Const/Const.h"

#include "Base/Os/OsStr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ConstTxtEmb, CrashAndInstallerTextsSitAtTheirIndices) {
    // The client main hands texts 42..51 to the crash dialog and 27..41 to
    // the installer; an off-by-one there shows the wrong button labels.
    struct Case { uint32_t index; const char* text; } cases[] = {
        {42, "&Send report to Corvane"}, {50, "Cancel send:%u"}, {51, "Sho&w details >>"},
        {27, "Velmora"}, {33, "OK"}, {34, "Cancel"}, {41, "Uninstall Successful"},
        {52, "Velmora"}, {53, "Yes"}, {54, "No"}, {22, "%u file remaining"}, {23, "%u files remaining"},
    };
    for (const Case& c : cases) EXPECT_STREQ(ConstTxtEmbGet(c.index), c.text) << c.index;
    // The table holds code page 1252 (a right single quote, 0x92).
    EXPECT_NE(std::string(ConstTxtEmbGetVariant(57, 0)).find("System\x92s"), std::string::npos);
}

// The callers draw and format the texts as narrow text of the ANSI code page
// (UTF-8 under a UTF-8 locale): read back in it, the quote is U+2019, not a
// broken character.
TEST(ConstTxtEmb, TextsComeInTheAnsiCodePage) {
    for (uint32_t i = 0; i < CONST_TXT_EMB_COUNT; ++i) {
        const char* text = ConstTxtEmbGet(i);
        std::u16string wide(OsStrToWide(nullptr, text, 0) + 1, u'\0');
        OsStrToWide(wide.data(), text, uint32_t(wide.size()));
        EXPECT_EQ(wide.find(u'\uFFFD'), std::u16string::npos) << i;
        if (i == 57) {
            EXPECT_NE(wide.find(u"System\u2019s Video Card"), std::u16string::npos);
        }
    }
    EXPECT_EQ(ConstTxtEmbGet(57), ConstTxtEmbGet(57));  // converted once, kept
}

TEST(ConstTxtEmb, MissingVariantsFallBackToEnglish) {
    for (uint32_t v : {0u, 1u, 11u, 12u, 1000u})
        EXPECT_STREQ(ConstTxtEmbGetVariant(13, v), "OK") << v;
    for (uint32_t i = 0; i < CONST_TXT_EMB_COUNT; ++i) EXPECT_NE(ConstTxtEmbGet(i), nullptr) << i;
}

TEST(ConstTxtEmbDeathTest, IndexBeyondTheTable) {
    EXPECT_EXIT(ConstTxtEmbGet(CONST_TXT_EMB_COUNT), ::testing::ExitedWithCode(1), "Assertion: index < CONST_TXT_EMB_COUNT");
}

TEST(ConstKey, DefaultMapBindsKeysToActionsOrThemselves) {
    const uint32_t* map = ConstKeyGetDefaultMap();
    int actions = 0;
    for (uint32_t k = 0; k < CONST_KEY_MAP_COUNT; ++k) {
        if (map[k] == k) continue;
        EXPECT_GE(map[k], 128u) << k;  // logical codes of actions start at 128
        EXPECT_LE(map[k], 306u) << k;
        ++actions;
    }
    EXPECT_GT(actions, 10);
    // The skill keys 1..8 use the consecutive skill actions.
    for (uint32_t slot = 0; slot < 8; ++slot) EXPECT_EQ(map[49 + slot], 164 + slot);
    // The window keys: M map, K skills, I inventory, G guild, L quest log.
    EXPECT_EQ(map['M'], 140u);
    EXPECT_EQ(map['K'], 143u);
    EXPECT_EQ(map['I'], 178u);
    EXPECT_EQ(map['G'], 186u);
    EXPECT_EQ(map['L'], 142u);
}

TEST(ConstTxt, EncryptedIdSetCoversEveryTextIdAndMarksNone) {
    static_assert(CONST_TXT_ID_WORDS * 32 >= CONST_TXT_ID_COUNT);
    static_assert((CONST_TXT_ID_WORDS - 1) * 32 < CONST_TXT_ID_COUNT);
    // The program's string files hold their texts in the clear: an id marked
    // here would be run through the decryption and shown garbled.
    const uint32_t* bits = ConstTxtEncryptedIdBits();
    for (uint32_t w = 0; w < CONST_TXT_ID_WORDS; ++w) EXPECT_EQ(bits[w], 0u) << "word " << w;
}

}  // namespace
