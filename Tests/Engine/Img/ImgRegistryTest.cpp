// The converter registry: the registered keys, the lookup rule and the
// read-only state after start-up.
#include "Engine/Img/ImgConverter.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

namespace {

using Key = std::tuple<uint32_t, uint32_t, uint32_t>;  // target, source, flags

// Hub format: a pair without a direct converter goes through it in two stages.
constexpr uint32_t A8888 = IMG_FMT_ARGB8888;

// The whole set of keys the library registers once every converter family
// is present, group by group.
std::vector<std::vector<Key>> AllGroups() {
    // The position in this vector matters: the size test compares each group with a fixed count at
    // the same index. A new key needs that count and the total changed too.
    std::vector<std::vector<Key>> g(11);
    for (uint32_t f = 0; f < IMG_FMT_COUNT; ++f)
        g[0].push_back({f, f, 0});
    g[1] = {{IMG_FMT_DXT3, IMG_FMT_DXT3, 4}, {IMG_FMT_DXT5, IMG_FMT_DXT5, 4}};
    // Format 0 is "ARGB 8888" itself, whose plain copy is already in the first group; starting at
    // 0 would add a duplicate key.
    for (uint32_t f = 1; f < IMG_FMT_COUNT; ++f)
        g[2].push_back({A8888, f, 0});
    // "R 32F" can be read into "ARGB 8888" but not written from it, so it has a key in the group
    // above and none here.
    for (uint32_t f = 1; f < IMG_FMT_COUNT; ++f)
        if (f != IMG_FMT_R32F)
            g[3].push_back({f, A8888, 0});
    g[4] = {{IMG_FMT_DXT1, A8888, 2}, {IMG_FMT_DXT1, A8888, 4}, {IMG_FMT_DXT3, A8888, 4}, {IMG_FMT_DXT5, A8888, 4}};
    // Direct shortcuts with flags 0 in which neither side is "ARGB 8888". Removing one does not
    // make the pair unsupported as long as both halves through "ARGB 8888" exist; the lookup then
    // returns two stages.
    g[5] = {{IMG_FMT_RGB888, IMG_FMT_P8, 0},     {IMG_FMT_RGB565, IMG_FMT_DXT1, 0},   {IMG_FMT_RGB565, IMG_FMT_L8, 0},
            {IMG_FMT_RGB565, IMG_FMT_DXTL, 0},   {IMG_FMT_L8, IMG_FMT_DXT1, 0},       {IMG_FMT_A8, IMG_FMT_DXT1, 0},
            {IMG_FMT_ARGB1555, IMG_FMT_DXT1, 0}, {IMG_FMT_ARGB4444, IMG_FMT_A8, 0},   {IMG_FMT_ARGB4444, IMG_FMT_DXT2, 0},
            {IMG_FMT_ARGB4444, IMG_FMT_DXT3, 0}, {IMG_FMT_ARGB4444, IMG_FMT_DXT4, 0}, {IMG_FMT_ARGB4444, IMG_FMT_DXT5, 0},
            {IMG_FMT_ARGB4444, IMG_FMT_DXTA, 0}, {IMG_FMT_DXT5, IMG_FMT_ARGB4444, 0}, {IMG_FMT_DXT5, IMG_FMT_DXT1, 0},
            {IMG_FMT_DXT3, IMG_FMT_DXT1, 0},     {IMG_FMT_DXT1, IMG_FMT_DXT3, 0},     {IMG_FMT_DXT3, IMG_FMT_DXT5, 0},
            {IMG_FMT_DXT1, IMG_FMT_DXTL, 0},     {IMG_FMT_DXT5, IMG_FMT_DXTA, 0}};
    g[6] = {{IMG_FMT_DXT1, IMG_FMT_DXT1, 4}, {IMG_FMT_DXT3, IMG_FMT_DXTA, 4}, {IMG_FMT_DXT5, IMG_FMT_DXTA, 4}};
    for (uint32_t f = 0; f <= IMG_FMT_DXTL; ++f)
        if (f != IMG_FMT_R32F)
            g[7].push_back({f, f, 1});
    // The loops over block formats rely on the enum order: DXT1 to DXT5 must stay consecutive,
    // with DXTA and DXTL after them.
    for (uint32_t f = IMG_FMT_DXT1; f <= IMG_FMT_DXT5; ++f)
        g[8].push_back({f, f, 3});
    g[8].push_back({IMG_FMT_DXT5, IMG_FMT_DXT5, 5});
    for (uint32_t f = 1; f <= IMG_FMT_DXTL; ++f)
        if (f != IMG_FMT_R32F && f != IMG_FMT_VU88)
            g[9].push_back({f, A8888, 1});
    for (uint32_t f = IMG_FMT_DXT1; f <= IMG_FMT_DXTL; ++f)
        g[9].push_back({f, A8888, 3});
    g[10] = {{IMG_FMT_DXT3, IMG_FMT_DXT2, 1}, {IMG_FMT_DXT3, IMG_FMT_DXT2, 3}, {IMG_FMT_DXT1, IMG_FMT_DXT2, 1},
             {IMG_FMT_DXT1, IMG_FMT_DXT3, 1}, {IMG_FMT_DXT1, IMG_FMT_DXT5, 3}, {IMG_FMT_DXT5, IMG_FMT_ARGB4444, 1}};
    return g;
}

// The keys whose rules are copies or uncompressed conversions.
std::set<Key> UncompressedKeys() {
    // These keys have to be registered, while the rest of AllGroups() is merely allowed.
    std::set<Key> keys;
    // Plain copies include the block formats, as copying a format onto itself needs no decoding.
    for (uint32_t f = 0; f < IMG_FMT_COUNT; ++f)
        keys.insert({f, f, 0});
    // Stops before DXT1, the first block format in the enum, and starts at 1 because the self copy
    // of format 0 is already in.
    for (uint32_t f = 1; f < IMG_FMT_DXT1; ++f) {
        keys.insert({A8888, f, 0});
        if (f != IMG_FMT_R32F)
            keys.insert({f, A8888, 0});
    }
    keys.insert({IMG_FMT_RGB888, IMG_FMT_P8, 0});
    keys.insert({IMG_FMT_RGB565, IMG_FMT_L8, 0});
    keys.insert({IMG_FMT_ARGB4444, IMG_FMT_A8, 0});
    for (uint32_t f : {IMG_FMT_RGB888, IMG_FMT_RGB565, IMG_FMT_RGB555, IMG_FMT_L8, IMG_FMT_VU88, IMG_FMT_DXTA,
                       IMG_FMT_DXTL})
        keys.insert({f, f, 1});
    return keys;
}

std::vector<Key> Registered() {
    // The callback captures nothing, so the vector travels through the context pointer. Keys are
    // kept in the order visited, which the registration order check depends on.
    std::vector<Key> keys;
    ImgConverterForEach(
        [](const ImgConverter& c, void* ctx) {
            static_cast<std::vector<Key>*>(ctx)->push_back({c.Key().target, c.Key().source, c.Key().flags});
        },
        &keys);
    return keys;
}

// Checks the expected list itself, not the registry. An equal total and set size prove that no key
// occurs in two groups.
TEST(ImgRegistry, KeyListHas154DistinctKeys) {
    const auto groups = AllGroups();
    const size_t sizes[] = {23, 2, 22, 21, 4, 20, 3, 21, 6, 26, 6};
    std::set<Key> all;
    size_t total = 0;
    for (size_t i = 0; i < groups.size(); ++i) {
        EXPECT_EQ(groups[i].size(), sizes[i]) << "group " << i + 1;
        total += groups[i].size();
        all.insert(groups[i].begin(), groups[i].end());
    }
    EXPECT_EQ(total, 154u);
    EXPECT_EQ(all.size(), 154u);
}

// Two inclusions are tested: every registered key is in the full list, and every uncompressed key
// is registered. A listed block conversion that is absent does not fail here.
TEST(ImgRegistry, RegistersOnlyKnownKeysAndEveryUncompressedOne) {
    std::set<Key> all;
    for (auto& g : AllGroups())
        all.insert(g.begin(), g.end());
    const std::vector<Key> reg = Registered();
    EXPECT_EQ(reg.size(), ImgConverterCount());
    std::set<Key> seen;
    for (const Key& k : reg) {
        EXPECT_TRUE(all.count(k)) << std::get<0>(k) << " from " << std::get<1>(k) << " flags " << std::get<2>(k);
        // insert() reports false for a key already seen, so a converter registered twice is
        // caught.
        EXPECT_TRUE(seen.insert(k).second);
    }
    for (const Key& k : UncompressedKeys()) {
        EXPECT_TRUE(seen.count(k)) << std::get<0>(k) << " from " << std::get<1>(k) << " flags " << std::get<2>(k);
        const ImgConverter* c = ImgConverterFind(std::get<0>(k), std::get<1>(k), std::get<2>(k));
        ASSERT_NE(c, nullptr);
        // The hash does not identify a key by itself, because targets from 8 up overlap the source
        // bits. With flags 0, source 1 to target 0 and source 0 to target 8 both give 64, so a
        // lookup has to compare the whole key.
        EXPECT_EQ(c->Hash(), ((std::get<1>(k) << 3) | std::get<0>(k)) << 3 | std::get<2>(k));
    }
    // Registration order is fixed by the sorted module list, not by linking:
    // the copy module comes first and starts with the 32-bit copies.
    ASSERT_GE(reg.size(), 3u);
    EXPECT_EQ(reg[0], Key(A8888, A8888, 0));
    EXPECT_EQ(reg[1], Key(IMG_FMT_XRGB8888, IMG_FMT_XRGB8888, 0));
    EXPECT_EQ(reg[2], Key(IMG_FMT_R32F, IMG_FMT_R32F, 0));
}

TEST(ImgRegistry, FindConvertersDirectOrThroughArgb) {
    // The field first is the key expected for the first stage, which is the whole conversion when
    // twoStages is false.
    struct Case {
        ImgFormat target, source;
        uint32_t flags;
        bool samePalette;
        Key first;
        bool twoStages;
    };
    // Copying "P 8" indices is right only when both sides share a palette; otherwise the colours
    // are resolved to "ARGB 8888" first. "RGB 565" and "RGB 555" from "L 8" contrast a pair that
    // has a shortcut with one that has none.
    const Case cases[] = {
        {IMG_FMT_P8, IMG_FMT_P8, 0, true, {IMG_FMT_P8, IMG_FMT_P8, 0}, false},
        {IMG_FMT_P8, IMG_FMT_P8, 0, false, {A8888, IMG_FMT_P8, 0}, true},
        {IMG_FMT_RGB565, IMG_FMT_L8, 0, true, {IMG_FMT_RGB565, IMG_FMT_L8, 0}, false},
        {IMG_FMT_RGB555, IMG_FMT_L8, 0, true, {A8888, IMG_FMT_L8, 0}, true},
        {A8888, IMG_FMT_R32F, 0, true, {A8888, IMG_FMT_R32F, 0}, false},
        {IMG_FMT_RGB565, IMG_FMT_RGB565, 1, true, {IMG_FMT_RGB565, IMG_FMT_RGB565, 1}, false},
        {IMG_FMT_AL8, IMG_FMT_RGB888, 0, true, {A8888, IMG_FMT_RGB888, 0}, true},
        // Blending is direct whether or not the palettes are the same.
        {IMG_FMT_P8, IMG_FMT_P8, ImgBltBlend, false, {IMG_FMT_P8, IMG_FMT_P8, ImgBltBlend}, false},
        // A decoder shortcut exists into "RGB 565", not into "RGB 555".
        {IMG_FMT_RGB565, IMG_FMT_DXT1, 0, true, {IMG_FMT_RGB565, IMG_FMT_DXT1, 0}, false},
        {IMG_FMT_RGB555, IMG_FMT_DXT1, 0, true, {A8888, IMG_FMT_DXT1, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.target << " from " << c.source);
        ImgConverterStages s = ImgBltFindConverters(c.target, c.source, c.flags, c.samePalette);
        ASSERT_NE(s.first, nullptr);
        EXPECT_EQ(Key(s.first->Key().target, s.first->Key().source, s.first->Key().flags), c.first);
        EXPECT_EQ(s.second != nullptr, c.twoStages);
        // The second stage must start from the format the first one wrote, and it receives the
        // caller's flags because it writes the target.
        if (s.second) {
            EXPECT_EQ(s.second->Key().target, c.target);
            EXPECT_EQ(s.second->Key().source, A8888);
            EXPECT_EQ(s.second->Key().flags, c.flags);
        }
    }
}

// Its key is not in AllGroups(), so the refusal cannot be mistaken for a duplicate key. The empty
// body is enough, since no conversion is run.
class LateConverter final : public ImgConverter {
public:
    LateConverter() : ImgConverter(IMG_FMT_R32F, IMG_FMT_ARGB8888, 0) {}
    void ImgSpanConvert(void*, const uint32_t*, const ImgPaletteIndex*, int32_t, const void*, const uint32_t*,
                        int32_t, const ImgSize*) const override {}
};

TEST(ImgRegistryDeath, UnsupportedConversionsAndLateRegistrationAreFatal) {
    // Source and target are already the hub format, so a detour through it offers no other route.
    EXPECT_DEATH(ImgBltFindConverters(A8888, A8888, ImgBltKeepAlpha, true), "No image converter");
    // "R 32F" is a source only; nothing writes it from "ARGB 8888".
    EXPECT_DEATH(ImgBltFindConverters(IMG_FMT_R32F, A8888, 0, true), "No image converter");
    // The shortcut exists for flags 0 only, and the second stage has no key with flags 5 either.
    EXPECT_DEATH(ImgBltFindConverters(IMG_FMT_RGB565, IMG_FMT_L8, 5, true), "No image converter");
    // The braces pass both statements as one. They run in the death test's child process, so the
    // registry used by the other tests is untouched.
    EXPECT_DEATH(
        {
            LateConverter late;
            ImgConverterAdd(late);
        },
        "Filling");
}

}  // namespace
