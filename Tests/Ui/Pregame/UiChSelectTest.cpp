// The character select screen's slot list: the saved slot order taken as
// outside data, its packing, and the three sort modes against
// Tools/Refs/Ui/Pregame/char-slot-model.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Ui/Pregame/UiChSelect.h"
#include "Ui/Pregame/UiChSummary.h"

namespace {

// kind 0 PvP, 1 not PvP, 2 appearance data that do not decode.
GcCharacterSummary Summary(const std::u16string& name, uint32_t kind, uint32_t tag) {
    GcCharacterSummary s{};
    for (size_t i = 0; i < name.size() && i < 20; ++i) s.name[i] = name[i];
    s.value = tag;
    if (kind == 2) {
        s.dataSize = 3;
        s.data[0] = 0xFF;
        s.data[1] = 0xFF;
        s.data[2] = 0xFF;
        return s;
    }
    CUiChSummary d;
    UiChSummaryReset(&d, 12);
    d.pvp = kind == 0;
    Array<uint8_t> out(64);
    UiChSummaryEncode(&d, &out);
    s.dataSize = out.count;
    std::memcpy(s.data, out.data, out.count);
    return s;
}

// The list as the screen builds it: characters, then free slots tagged
// after them.
std::vector<UiCharSlot> List(const std::vector<GcCharacterSummary>& chars, uint32_t length) {
    std::vector<UiCharSlot> list;
    for (const auto& c : chars) list.push_back({-1, c});
    for (uint32_t k = uint32_t(chars.size()); k < length; ++k) {
        UiCharSlot free{-1, {}};
        free.summary.value = k;
        list.push_back(free);
    }
    return list;
}

std::u16string Units(std::initializer_list<uint8_t> bytes) {
    std::vector<uint8_t> b(bytes);
    if (b.size() & 1) b.push_back(0);
    std::u16string s;
    for (size_t i = 0; i < b.size(); i += 2) s.push_back(char16_t(b[i] | (b[i + 1] << 8)));
    return s;
}

std::u16string FromHex(const std::string& s) {
    std::u16string r;
    if (s == "-") return r;
    for (size_t i = 0; i + 4 <= s.size(); i += 4) r += char16_t(std::stoul(s.substr(i, 4), nullptr, 16));
    return r;
}

std::string ToHex(const std::u16string& s) {
    std::string r;
    char        b[8];
    for (char16_t u : s) {
        std::snprintf(b, sizeof b, "%04x", unsigned(u));
        r += b;
    }
    return r.empty() ? "-" : r;
}

}  // namespace

// Stored strings that do not describe the list: every entry still gets one
// slot inside the list, saved values are taken where they are good, the rest
// take the lowest free slot in list order, and the order is written back.
TEST(UiCharSlotOrder, OutsideStringsPlaceEveryEntryInsideTheList) {
    struct Case {
        const char*            what;
        std::u16string         saved;
        uint32_t               characters, length;
        std::vector<int32_t>   slots;  // of list entries in name order
        int                    fits;
    };
    const Case cases[] = {
        {"exact", Units({3, 1, 2}), 3, 5, {2, 0, 1, 3, 4}, 1},
        {"bytes beyond the characters", Units({3, 1, 2, 5, 4}), 2, 5, {2, 0, 1, 3, 4}, 0},
        {"zero inside ends the list", Units({2, 0, 1}), 3, 4, {1, 0, 2, 3}, 0},
        {"zero as the high byte of a full unit", std::u16string(1, char16_t(0x0003)), 2, 4, {2, 0, 1, 3}, 0},
        {"duplicates", Units({2, 2, 2}), 3, 4, {1, 0, 2, 3}, 0},
        {"odd length short", Units({4}), 3, 4, {3, 0, 1, 2}, 0},
        {"past the list", Units({9, 0xFF, 1}), 3, 3, {1, 2, 0}, 0},
        {"slot byte 255 on a short list", Units({0xFF, 0xFE}), 2, 2, {0, 1}, 0},
        {"empty", u"", 2, 3, {0, 1, 2}, 0},
        {"no characters, stored bytes", Units({1, 2}), 0, 2, {0, 1}, 0},
        {"no characters, nothing stored", u"", 0, 2, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<GcCharacterSummary> chars;
        for (uint32_t k = 0; k < c.characters; ++k) chars.push_back(Summary(std::u16string(1, char16_t(u'A' + k)), 1, k));
        std::vector<UiCharSlot> list = List(chars, c.length);
        const std::vector<uint8_t> bytes = UiCharSlotOrderBytes(c.saved.c_str());
        EXPECT_EQ(UiCharSlotOrderApply(list.data(), c.length, c.characters, bytes.data(), uint32_t(bytes.size())), c.fits);
        std::vector<int32_t> got;
        for (const auto& e : list) got.push_back(e.slotOrder);
        EXPECT_EQ(got, c.slots);

        // Ordered by the screen, the list is a permutation of its entries,
        // and a saved order that did not fit is written back as placed.
        list = List(chars, c.length);
        int            save = -1;
        std::u16string written = u"untouched";
        UiCharSlotOrderList(list.data(), c.length, c.characters, UI_CHAR_SORT_SAVED, c.saved.c_str(), &save, &written);
        EXPECT_EQ(save, !c.fits);
        std::vector<uint32_t> at(c.length, ~0u);
        for (uint32_t k = 0; k < c.length; ++k) at[uint32_t(c.slots[k])] = k;
        for (uint32_t p = 0; p < c.length; ++p) EXPECT_EQ(list[p].summary.value, at[p]) << "position " << p;
        if (!c.fits) {
            std::vector<uint8_t> again = UiCharSlotOrderBytes(written.c_str());
            ASSERT_EQ(again.size(), c.characters);
            for (uint32_t k = 0; k < c.characters; ++k) EXPECT_EQ(again[k], c.slots[k] + 1);
        }
    }
}

// The written buffer is n + (n & 1 | 2) bytes, low byte first, zero past
// the values; a slot that a byte cannot hold ends the string there.
TEST(UiCharSlotOrder, PackingLayout) {
    for (uint32_t n : {0u, 1u, 2u, 3u, 8u, 9u}) {
        SCOPED_TRACE(n);
        std::vector<UiCharSlot> list(n);
        for (uint32_t k = 0; k < n; ++k) list[k].slotOrder = int32_t(n - 1 - k);
        std::vector<uint8_t> packed;
        const std::u16string s = UiCharSlotOrderPack(list.data(), n, &packed);
        ASSERT_EQ(packed.size(), n + ((n & 1) | 2));
        for (uint32_t k = 0; k < n; ++k) EXPECT_EQ(packed[k], n - k);
        for (size_t k = n; k < packed.size(); ++k) EXPECT_EQ(packed[k], 0);
        ASSERT_EQ(s.size(), (n + 1) / 2);
        for (size_t u = 0; u < s.size(); ++u)
            EXPECT_EQ(s[u], char16_t(packed[2 * u] | (packed[2 * u + 1] << 8)));
    }
    std::vector<UiCharSlot> list(3);
    list[0].slotOrder = 4;
    list[1].slotOrder = 255;
    list[2].slotOrder = 0;
    std::vector<uint8_t> packed;
    EXPECT_EQ(UiCharSlotOrderPack(list.data(), 3, &packed), std::u16string(1, char16_t(5)));
    EXPECT_EQ(packed.size(), 4u);
}

// After a delete the others stay on their cards: the string written back,
// read by mode 0 for the shorter list, puts each of them where it was and
// leaves the deleted character's card free.
TEST(UiCharSlotOrder, DeleteKeepsTheOtherCards) {
    std::vector<GcCharacterSummary> chars = {Summary(u"Cara", 1, 0), Summary(u"Abel", 1, 1), Summary(u"Bo", 0, 2),
                                             Summary(u"Dan", 1, 3)};
    const std::u16string saved = Units({4, 2, 1, 5});  // Abel 3, Bo 1, Cara 0, Dan 4
    std::vector<UiCharSlot> cards = List(chars, 6);
    int save = 1;
    UiCharSlotOrderList(cards.data(), 6, 4, UI_CHAR_SORT_SAVED, saved.c_str(), &save, nullptr);
    ASSERT_EQ(save, 0);
    const std::u16string after = UiCharSlotOrderAfterDelete(cards.data(), 6, u"Bo");
    EXPECT_EQ(after, Units({4, 1, 5}));
    chars.erase(chars.begin() + 2);
    std::vector<UiCharSlot> again = List(chars, 6);
    UiCharSlotOrderList(again.data(), 6, 3, UI_CHAR_SORT_SAVED, after.c_str(), &save, nullptr);
    EXPECT_EQ(save, 0);
    const std::u16string want[6] = {u"Cara", u"", u"", u"Abel", u"Dan", u""};
    for (uint32_t p = 0; p < 6; ++p) EXPECT_EQ(std::u16string(again[p].summary.name), want[p]) << p;
    // A name on no card: everyone keeps their card.
    EXPECT_EQ(UiCharSlotOrderAfterDelete(cards.data(), 6, u"Zed"), saved);
}

// Every mode on random lists and stored strings against the model written
// from the screen's rules: the same character at each position, and the
// same string written back.
TEST(UiCharSlotOrder, AgreesWithTheModel) {
#ifndef VY_GM_PYTHON
    GTEST_SKIP() << "no Python";
#else
    const std::string cmd = std::string(VY_GM_PYTHON) + " " VY_SOURCE_DIR "/Tools/Refs/Ui/Pregame/char-slot-model 54 2000";
    FILE*             p = popen(cmd.c_str(), "r");
    ASSERT_TRUE(p);
    std::string out;
    char        buf[65536];
    size_t      got;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
    ASSERT_EQ(pclose(p), 0) << cmd;
    std::istringstream in(out);
    std::string        line, want;
    uint32_t           cases = 0;
    while (std::getline(in, line) && std::getline(in, want)) {
        std::istringstream c(line), w(want);
        std::string        tag, saved, entries, order, written;
        uint32_t           mode, length, n;
        c >> tag >> mode >> length >> n >> saved >> entries;
        w >> tag >> order >> written;
        std::vector<GcCharacterSummary> chars;
        if (entries != "-") {
            std::istringstream e(entries);
            std::string        item;
            while (std::getline(e, item, ',')) {
                const uint32_t kind = uint32_t(item[0] - '0');
                chars.push_back(Summary(FromHex(item.substr(2)), kind, uint32_t(chars.size())));
            }
        }
        ASSERT_EQ(chars.size(), n) << line;
        std::vector<UiCharSlot> list = List(chars, length);
        const std::u16string    stored = FromHex(saved);
        int                     save = 0;
        std::u16string          back;
        UiCharSlotOrderList(list.data(), length, n, mode, stored.c_str(), &save, &back);
        std::string placed;
        for (const auto& e : list) placed += (placed.empty() ? "" : ",") + std::to_string(e.summary.value);
        EXPECT_EQ(placed, order) << line;
        EXPECT_EQ(save ? ToHex(back) : std::string("="), written) << line;
        ++cases;
    }
    EXPECT_EQ(cases, 2000u);
#endif
}
