// The bone-transform combiner.
#include <random>

#include "Engine/Gr/GrModel.h"
#include "GrSceneTestUtil.h"
#include "GrTestUtil.h"

namespace {

using Layout = std::vector<std::vector<uint32_t>>;

struct Built {
    std::vector<uint32_t> counts, bones;
    GrCombinerPart part;
};

Built Describe(const Layout& slots, uint32_t span) {
    Built b;
    for (const auto& s : slots) {
        b.counts.push_back(uint32_t(s.size()));
        b.bones.insert(b.bones.end(), s.begin(), s.end());
    }
    b.part = {uint32_t(slots.size()), b.counts.data(), b.bones.data(), span, nullptr, nullptr};
    return b;
}

uint32_t Span(const Layout& slots) {
    uint32_t s = 1;
    for (const auto& v : slots)
        for (uint32_t b : v) s = std::max(s, b + 1);
    return s;
}

TEST(GrCombiner, ProgramsOfTheDocumentedLayouts) {
    struct Case {
        Layout slots;
        std::vector<int32_t> boneSlot;
        std::vector<uint32_t> program;
    };
    const uint32_t E = 0xFFFFFFFFu;
    const std::vector<Case> cases = {
        {{{0}, {1}, {0, 1}}, {0, 1}, {E, E, 2, 0, 1, E, E}},
        {{{0, 1}, {0, 1, 2}}, {0, 2, 1}, {E, 1, 0, 2, 1, E, 0, 0, 2, E, E}},
        // Two single-bone slots of one bone: the later stores it, the earlier gets a copy.
        {{{0}, {0}}, {1}, {E, E, E, 0, 1, E}},
        // A bone no slot names still gets a slot of its own.
        {{{0}, {2}}, {0, 2, 1}, {E, E, E, E}},
    };
    for (const Case& c : cases) {
        Built b = Describe(c.slots, Span(c.slots));
        GrCombiner comb;
        GrCombinerBuild(&comb, 1, &b.part);
        EXPECT_EQ(std::vector<int32_t>(comb.boneSlot.begin(), comb.boneSlot.end()), c.boneSlot);
        EXPECT_EQ(std::vector<uint32_t>(comb.program.begin(), comb.program.end()), c.program);
    }
}

// Slot i must be the plain average of its bones (summed in the slot's order,
// then scaled), whatever the layout: the combiner's in-place storage must
// never hand a slot a bone matrix that an earlier instruction overwrote.
void CheckLayout(const Layout& slots, std::mt19937& rng) {
    const uint32_t span = 4;
    Built b = Describe(slots, span);
    GrCombiner comb;
    GrCombinerBuild(&comb, 1, &b.part);
    std::vector<GrTransMatrix> bones(span);
    for (auto& m : bones) m = grtest::RandomMatrix(rng, grtest::KindGeneral);
    GrCombinerSetBones(&comb, span, bones.data());
    GrCombinerRun(&comb, 1, &b.part, 0, nullptr, 0);
    static const float scale[5] = {0, 1, 0.5f, 0.33333334f, 0.25f};
    for (uint32_t i = 0; i < slots.size(); ++i) {
        const auto& s = slots[i];
        const GrTransMatrix& got = comb.slotMatrices.data[i];
        for (uint32_t e = 0; e < 12; ++e) {
            float sum = (&bones[s[0]].m[0][0])[e];
            for (size_t k = 1; k < s.size(); ++k) sum += (&bones[s[k]].m[0][0])[e];
            const float want = s.size() == 1 ? sum : sum * scale[s.size()];
            ASSERT_EQ((&got.m[0][0])[e], want) << "slot " << i << " element " << e;
        }
    }
}

TEST(GrCombiner, EveryLayoutOfUpToFourBonesAveragesItsBones) {
    std::vector<std::vector<uint32_t>> subsets;
    for (uint32_t mask = 1; mask < 16; ++mask) {
        std::vector<uint32_t> s;
        for (uint32_t b = 0; b < 4; ++b)
            if (mask & (1u << b)) s.push_back(b);
        subsets.push_back(s);
        if (s.size() > 1) subsets.push_back(std::vector<uint32_t>(s.rbegin(), s.rend()));  // another order
    }
    std::mt19937 rng(11);
    size_t layouts = 0;
    const size_t n = subsets.size();
    for (size_t a = 0; a < n; ++a) {
        CheckLayout({subsets[a]}, rng);
        ++layouts;
        for (size_t b = 0; b < n; ++b) {
            CheckLayout({subsets[a], subsets[b]}, rng);
            ++layouts;
            for (size_t c = 0; c < n; ++c) {
                CheckLayout({subsets[a], subsets[b], subsets[c]}, rng);
                ++layouts;
                if (HasFatalFailure()) return;
            }
        }
    }
    // Four slots: a sample of the layouts, and the ones that share a
    // multi-bone storage slot between every pair of sections.
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    for (int i = 0; i < 20000; ++i) {
        CheckLayout({subsets[pick(rng)], subsets[pick(rng)], subsets[pick(rng)], subsets[pick(rng)]}, rng);
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(layouts, n + n * n + n * n * n);
}

TEST(GrCombiner, InvalidInstructionIsLoggedAndRepaired) {
    grtest::LogCapture log;
    Layout slots = {{0}, {1}, {0, 1}};
    Built b = Describe(slots, 2);
    GrCombiner comb;
    GrCombinerBuild(&comb, 1, &b.part);
    comb.program.data[3] = 40;  // "slot 2 := (M[0] + M[40]) / 2"
    GrBounds bounds[1];
    GrBoundFromBox(&bounds[0], {1, 2, 3}, {4, 5, 6});
    const GrBounds before = bounds[0];
    GrCombinerRun(&comb, 1, &b.part, 0x6672, bounds, sizeof(GrBounds));
    EXPECT_TRUE(log.Has("GrCombiner: Invalid combine instruction at 2 of 7 for model 0x6672"));
    EXPECT_TRUE(log.Has("GrCombiner: All instructions: ffffffff ffffffff 00000002 00000028 00000001 ffffffff ffffffff "));
    EXPECT_EQ(memcmp(&bounds[0], &before, sizeof before), 0);
    EXPECT_EQ(comb.dirty, 1);
    EXPECT_EQ(comb.program.data[3], 0u);  // rebuilt
}

}  // namespace
