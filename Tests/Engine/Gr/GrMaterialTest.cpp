// Material programs, named constants, stage programs and their layout,
// materials and material files.
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "Engine/Gr/GrProgram.h"
#include "Engine/Gr/GrStage.h"
#include "GrSceneTestUtil.h"

namespace {

using grtest::LogCapture;

// ------------------------------------------------------- named constants

TEST(GrMatConst, RegistrationKeepsTheSmallerCountAndLogsEachConflict) {
    // Must exist before the first registration, since the checks below look for messages logged
    // while it is alive.
    LogCapture log;
    const uint32_t first = GrMatConstRegister("gTestWorld", 4);
    // A conflicting count still returns the same index; only the stored count drops from 4 to 2.
    EXPECT_EQ(GrMatConstRegister("gTestWorld", 2), first);
    EXPECT_EQ(GrMatConstRegisters("gTestWorld"), 2u);
    EXPECT_TRUE(log.Has("Constant gTestWorld already specified as 4 registers not 2."));
    // This conflicts again because 2 is now the stored count. The larger request is logged but
    // does not raise it.
    EXPECT_EQ(GrMatConstRegister("gTestWorld", 4), first);
    EXPECT_TRUE(log.Has("Constant gTestWorld already specified as 2 registers not 4."));
    EXPECT_EQ(GrMatConstRegisters("gTestWorld"), 2u);
    // Names are case-sensitive; lookup registers with one register.
    const uint32_t other = GrMatConstLookup("gtestworld");
    EXPECT_NE(other, first);
    EXPECT_EQ(GrMatConstRegisters("gtestworld"), 1u);
    EXPECT_STREQ(DdiMatConstGetName(first), "gTestWorld");
    EXPECT_STREQ(DdiMatConstGetName(other), "gtestworld");
    // An index far past the registered names gives an empty string, not null.
    EXPECT_STREQ(DdiMatConstGetName(other + 1000), "");
}

TEST(GrMatConst, FirstNameGetsIndexZero) {
    // A fresh process (the child re-runs only this test), so the registry is empty.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe style runs the test binary anew for the child, so names registered by other
    // tests are absent. The index is turned into an exit status, as the child can report nothing
    // else to the parent.
    EXPECT_EXIT(_exit(GrMatConstRegister("gFirstEver", 1) == 0 ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST(GrMaterialProgram, InternedByBytesAndKindNotByNames) {
    const uint8_t code[6] = {1, 2, 3, 4, 5, 6};
    const char* names[2] = {"gA", "gB"};
    const char* other[1] = {"gC"};
    // The first argument picks the kind, 0 for pixel and 1 for vertex. The second program repeats
    // the bytes with another name list and must come back as the same object, while the third
    // differs only by kind and must not.
    Handle p0 = GrMaterialProgramCreate(0, 6, code, 2, names);
    Handle p0b = GrMaterialProgramCreate(0, 6, code, 1, other);
    Handle p1 = GrMaterialProgramCreate(1, 6, code, 0, nullptr);
    GrMaterialProgram* a = GrMaterialProgramFromHandle(p0);
    EXPECT_EQ(a, GrMaterialProgramFromHandle(p0b));
    GrMaterialProgram* b = GrMaterialProgramFromHandle(p1);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->kind, uint32_t(GR_ID_PIXEL_PROGRAM));
    EXPECT_EQ(b->kind, uint32_t(GR_ID_VERTEX_PROGRAM));

    uint32_t bytes = 0, count = 9;
    const void* data = nullptr;
    const char* const* list = nullptr;
    DdiPixelProgramGetData(a->id, &bytes, &data, &count, &list);
    // Asserted rather than expected, since the memcmp below reads six bytes through the returned
    // pointer. The same holds for the count before list[1] is read.
    ASSERT_EQ(bytes, 6u);
    EXPECT_EQ(0, memcmp(data, code, 6));
    ASSERT_EQ(count, 2u);  // the first program's names
    EXPECT_STREQ(list[1], "gB");
    DdiVertexProgramGetData(b->id, &bytes, &data, &count, &list);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(list, nullptr);
    // Saved before the handles are closed, because b may not be used after its last reference is
    // gone.
    const uint32_t id = b->id;
    HandleClose(p0);
    HandleClose(p0b);
    HandleClose(p1);
    EXPECT_EQ(GrIdPeek(GR_ID_VERTEX_PROGRAM, id), nullptr);
    // Peeking at a freed id gives null, but asking for program data by such an id ends the
    // process. Callers must therefore hold the program while they use its id.
    EXPECT_DEATH(DdiPixelProgramGetData(id, &bytes, &data, &count, &list), "");
}

// ------------------------------------------------------------ stage layout

struct LayoutCase {
    const char* name;
    std::vector<int32_t> ops;
    std::vector<uint32_t> flags;
    // Room for records in each pass, terminator included, so a room of 3 holds two stages.
    uint32_t cap;
    // Per pass: colour ops of the records (terminator last = its blend op).
    std::vector<std::vector<int32_t>> passes;
};

// Lays out one pass after another until the layout reports the last one, and gathers the colour
// ops of each. The caps entry of a pass goes in as the room and comes back as the number of
// records written, which is why it bounds the inner loop.
std::vector<std::vector<int32_t>> RunLayout(const LayoutCase& c) {
    std::vector<std::vector<int32_t>> out;
    // One entry per possible pass, because the layout takes the whole array and uses the entry at
    // the pass index.
    std::vector<uint32_t> caps(16, c.cap);
    for (uint32_t p = 0; p < 16; ++p) {
        GrStageRecord rec[16];
        uint32_t last = 0;
        caps[p] = c.cap;
        const int32_t r = GrStageLayout(uint32_t(c.ops.size()), c.ops.data(), c.flags.data(), p, caps.data(), rec, &last);
        EXPECT_EQ(r, 1) << c.name << " pass " << p;
        // A refused pass has no records worth reading. Stopping here leaves the list short, so the
        // caller's comparison fails as well.
        if (r != 1) break;
        std::vector<int32_t> ops;
        for (uint32_t i = 0; i < caps[p]; ++i) ops.push_back(rec[i].colorOp);
        // Alpha op 24 marks the terminator, which must be the last record of every pass.
        EXPECT_EQ(rec[caps[p] - 1].alphaOp, 24) << c.name;
        out.push_back(ops);
        if (last) break;
    }
    return out;
}

TEST(GrStageLayout, SplitsDescriptionsIntoPasses) {
    // The op of a stage that opens a later pass moves to that pass's terminator, and the stage
    // itself becomes a replace. In the first case stages 0 and 1 fill pass 0; stage 2 then opens
    // pass 1 as op 0, stage 3 keeps its 13, and the terminator carries the 13 of stage 2.
    const std::vector<LayoutCase> cases = {
        // Two stages and the terminator per pass; the second pass modulates onto the frame buffer.
        {"modulate chain, room 3", {0, 13, 13, 13}, {0, 0, 0, 0}, 3, {{0, 13, 0}, {0, 13, 13}}},
        // 13 may not follow 3 in one group, but room 8 keeps all three in one pass.
        {"add then modulate, room 8", {0, 3, 13}, {0, 0, 0}, 8, {{0, 3, 13, 0}}},
        // The boundary flag on stage 2 forces a pass break whatever the room.
        {"forced boundary", {0, 13, 13}, {0, 0, 0x400000}, 8, {{0, 13, 0}, {0, 13}}},
        // A constant-colour source on the first stage with room 2: the lead
        // record applies the source op (texture x constant) and the pass closes.
        {"source op, room 2", {0}, {0x2 | 0x8}, 2, {{13, 0}}},
    };
    for (const LayoutCase& c : cases) EXPECT_EQ(RunLayout(c), c.passes) << c.name;
}

TEST(GrStageLayout, SourceOpRecordCarriesTheConstantArgument) {
    const int32_t ops[1] = {0};
    const uint32_t sf[1] = {0x2 | 0x8};
    // Room for one stage record and the terminator.
    uint32_t caps[1] = {2}, last = 0;
    GrStageRecord rec[2];
    ASSERT_EQ(GrStageLayout(1, ops, sf, 0, caps, rec, &last), 1);
    // Runs after the layout and over the count the layout wrote back, not over the size of the
    // array.
    GrStagePostProcess(caps[0], rec);
    EXPECT_EQ(rec[0].texture, 0);
    EXPECT_EQ(rec[0].argBits, 0x1 | 0x100);  // texture, modulated by the constant colour
    EXPECT_EQ(rec[1].texCoord, GR_STAGE_NONE);
    EXPECT_EQ(last, 1u);
}

// Ops and flags of a program with the two blend properties expected of it: whether it needs what
// is already in the frame buffer, and whether the order of drawing then matters.
struct FlagCase {
    const char* name;
    std::vector<int32_t> ops;
    std::vector<uint32_t> flags;
    bool translucent;
    bool ordered;
};

TEST(GrStageProgram, OpProgramTranslucency) {
    // Adding twice gives the same sum in whatever order objects are drawn, so it is translucent
    // but not ordered. Blending, or adding and then modulating, depends on what was drawn before.
    // A first op of 0 overwrites the frame buffer, so the result is opaque.
    const std::vector<FlagCase> cases = {
        {"add add", {3, 3}, {0, 0}, true, false},
        {"blend blend", {7, 7}, {0, 0}, true, true},
        {"blend blend, blend-compatible", {7, 7}, {0x40000, 0x40000}, false, false},
        {"replace modulate", {0, 13}, {0, 0}, false, false},
        {"add modulate", {3, 13}, {0, 0}, true, true},
    };
    for (const FlagCase& c : cases) {
        // The last argument holds flags from the caller. They must survive beside the computed
        // ones, which the check for 0x4 confirms.
        GrStageProgram* p =
            GrStageProgramOps(uint32_t(c.ops.size()), c.ops.data(), c.flags.data(), nullptr, nullptr, 0x4);
        EXPECT_EQ((p->flags & GR_PROGRAM_TRANSLUCENT) != 0, c.translucent) << c.name;
        EXPECT_EQ((p->flags & GR_PROGRAM_ORDERED_BLEND) != 0, c.ordered) << c.name;
        // Expected whenever the first op is anything but a replace, even for the blend-compatible
        // pair that is not translucent.
        EXPECT_EQ((p->flags & GR_PROGRAM_NO_REPLACE) != 0, c.ops[0] != 0) << c.name;
        EXPECT_EQ(p->flags & 0x4, 0x4u);
        // The creator returns the object itself with a reference, not a handle, so it is released
        // directly.
        HandleObjectRelease(p);
    }
}

TEST(GrStageProgram, BuiltPassTooLargeForTheRoomGivesTheDefaultPass) {
    // The blend op and the stage count are given once per pass, the other arrays once per stage,
    // one pass after another.
    const int32_t blend[1] = {0}, tex[3] = {0, 1, 2}, args[3] = {1, 1, 1}, col[3] = {0, 13, 13},
                  alpha[3] = {16, 16, 16};
    const uint32_t counts[1] = {3};
    GrStageProgram* p =
        GrStageProgramStages(1, blend, counts, 3, tex, args, col, alpha, nullptr, nullptr, nullptr, 0);
    // Three stages and the terminator need four records, one more than this room.
    uint32_t caps[1] = {3}, flags = 0, last = 0;
    GrStageRecord rec[4];
    // A return of 0 means the records hold the default pass: one stage and the terminator, two
    // records in all. The caller can still draw with them.
    EXPECT_EQ(DdiStageProgramGetPass(p->id, 0, caps, rec, &flags, &last), 0u);
    EXPECT_EQ(caps[0], 2u);
    EXPECT_EQ(rec[0].argBits, 0x10);
    EXPECT_EQ(rec[0].alphaOp, 16);
    EXPECT_EQ(rec[1].alphaOp, 24);
    // The failed call overwrote the entry with 2, so the room has to be set again before each
    // query.
    caps[0] = 4;
    EXPECT_EQ(DdiStageProgramGetPass(p->id, 0, caps, rec, &flags, &last), 1u);
    EXPECT_EQ(caps[0], 4u);
    EXPECT_EQ(rec[3].argBits, GR_STAGE_NONE);
    EXPECT_EQ(last, 1u);
    EXPECT_EQ(DdiStageProgramIsFileBased(p->id), 0u);
    HandleObjectRelease(p);
}

// ---------------------------------------------------------------- materials

class GrMaterialTest : public ::testing::Test {
protected:
    // Declared before the textures, so the device exists when they are made and is destroyed after
    // them.
    grtest::TestDevice device;
    Handle t[3] = {grtest::NewTexture(), grtest::NewTexture(), grtest::NewTexture()};
    // The body runs before the members are destroyed, so textures and cached files go while the
    // device is still there. Clearing the cache keeps a file loaded by one test from serving the
    // next.
    ~GrMaterialTest() override {
        for (Handle h : t) HandleClose(h);
        GrMaterialFileCacheReset();
    }
};

TEST_F(GrMaterialTest, EqualDescriptionsShareOneMaterial) {
    const int32_t ops[2] = {0, 13};
    Handle a = GrMaterialCreate(2, t, ops, nullptr, nullptr, nullptr, 0x1, 2);
    Handle b = GrMaterialCreate(2, t, ops, nullptr, nullptr, nullptr, 0x1, 2);
    // Differs only in the sort order. That is enough for a separate material, yet the program and
    // the texture set are still shared.
    Handle c = GrMaterialCreate(2, t, ops, nullptr, nullptr, nullptr, 0x1, 3);
    EXPECT_EQ(GrMaterialFromHandle(a), GrMaterialFromHandle(b));
    EXPECT_NE(GrMaterialFromHandle(a), GrMaterialFromHandle(c));
    EXPECT_EQ(GrMaterialFromHandle(a)->program, GrMaterialFromHandle(c)->program);  // same program flags
    EXPECT_EQ(GrMaterialFromHandle(a)->set, GrMaterialFromHandle(c)->set);
    uint32_t n = 0;
    const uint32_t* ids = DdiMaterialGetTextures(GrMaterialFromHandle(a)->set->id, &n);
    ASSERT_EQ(n, 2u);
    EXPECT_EQ(ids[0], grtest::IdOf(t[0]));
    EXPECT_EQ(ids[1], grtest::IdOf(t[1]));
    // Read while the material is alive; the pointer is no longer valid once all three handles are
    // closed.
    const uint32_t setId = GrMaterialFromHandle(a)->set->id;
    HandleClose(a);
    HandleClose(b);
    HandleClose(c);
    // Three handles keep this one set alive through two materials, so its id is freed only when
    // the last of them closes.
    EXPECT_EQ(GrIdPeek(GR_ID_TEXTURE_SET, setId), nullptr);
}

// Thousands of materials alive at once (as text models and icons make):
// each description made twice is one material, different ones stay apart,
// and closing them all frees every texture set.
TEST_F(GrMaterialTest, ThousandsOfMaterialsStayInternedApart) {
    constexpr uint32_t kMaterials = 3000;
    std::vector<Handle> textures, first, second;
    const int32_t op = 0;
    for (uint32_t i = 0; i < kMaterials; ++i) {
        // Every material gets a texture of its own, the one thing in which the descriptions
        // differ.
        textures.push_back(grtest::NewTexture());
        first.push_back(GrMaterialCreate(1, &textures.back(), &op, nullptr, nullptr, nullptr, 0x1, 2));
    }
    // Starts only when all the materials exist, so each lookup has to find its match among 3000
    // live entries.
    for (uint32_t i = 0; i < kMaterials; ++i)
        second.push_back(GrMaterialCreate(1, &textures[i], &op, nullptr, nullptr, nullptr, 0x1, 2));
    std::set<const void*> distinct;
    std::vector<uint32_t> setIds;
    for (uint32_t i = 0; i < kMaterials; ++i) {
        ASSERT_EQ(GrMaterialFromHandle(first[i]), GrMaterialFromHandle(second[i])) << i;
        distinct.insert(GrMaterialFromHandle(first[i]));
        setIds.push_back(GrMaterialFromHandle(first[i])->set->id);
    }
    // The pairwise check would also pass if everything had collapsed into one material; the number
    // of distinct pointers rules that out.
    EXPECT_EQ(distinct.size(), size_t(kMaterials));
    for (Handle h : first) HandleClose(h);
    for (Handle h : second) HandleClose(h);
    for (Handle h : textures) HandleClose(h);
    // The ids were kept as numbers, since the materials they came from are gone by now.
    for (uint32_t id : setIds) EXPECT_EQ(GrIdPeek(GR_ID_TEXTURE_SET, id), nullptr) << id;
}

// The replace at stage 1 overwrites whatever stage 0 produced, so stage 0 and its texture cannot
// affect the result. Two textures remain, and stages 1 and 2 move down to entries 0 and 1.
TEST_F(GrMaterialTest, StagesBeforeTheLastReplaceAreDropped) {
    const int32_t ops[3] = {13, 0, 13};
    Handle m = GrMaterialCreate(3, t, ops, nullptr, nullptr, nullptr, 0, 0);
    GrMaterial* mat = GrMaterialFromHandle(m);
    ASSERT_EQ(mat->set->textures.count, 2u);
    EXPECT_EQ(mat->set->ids.data[0], grtest::IdOf(t[1]));
    EXPECT_EQ(mat->set->ids.data[1], grtest::IdOf(t[2]));
    HandleClose(m);
}

TEST_F(GrMaterialTest, SortOrderRules) {
    struct Case {
        int32_t op;
        uint32_t flags, asked, filed;
        const char* log;
    };
    // Asking for 0 means no order is given: an opaque material is then filed under 2, a
    // translucent one under 11, and either under 13 with flag 0x200000. An order from the wrong
    // group is logged and replaced by the default, while 14 and 16 are kept as asked.
    const Case cases[] = {
        {3, 0, 2, 11, "Sort order 2 not valid for translucent material"},
        {0, 0, 11, 2, "Sort order 11 not valid for opaque material"},
        {3, 0x200000, 0, 13, nullptr},
        {0, 0x200000, 0, 13, nullptr},
        {3, 0, 0, 11, nullptr},
        {0, 0, 0, 2, nullptr},
        {0, 0, 14, 14, nullptr},
        {3, 0, 16, 16, nullptr},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a message from an earlier case cannot satisfy or spoil this
        // one.
        LogCapture log;
        Handle m = grtest::OneStage(t[0], c.op, c.asked, c.flags);
        EXPECT_EQ(uint32_t(GrMaterialFromHandle(m)->sortOrder), c.filed) << c.op << " " << c.asked;
        if (c.log) EXPECT_TRUE(log.Has(c.log)) << c.log;
        else EXPECT_EQ(log.Count("Sort order"), 0u);
        HandleClose(m);
    }
}

TEST_F(GrMaterialTest, ProgramDataSkipsUnresolvedTextures) {
    const int32_t blend[1] = {0}, args[3] = {1, 0x10, 1}, col[3] = {0, 0, 13}, alpha[3] = {16, 16, 16};
    const uint32_t counts[1] = {3};
    // The middle stage has no texture. Its argument bits are 0x10, where its neighbours have 1.
    Handle tex[3] = {t[0], nullptr, t[1]};
    Handle m = GrMaterialCreateFromProgramData(1, blend, counts, 3, args, tex, col, alpha, nullptr, nullptr, nullptr,
                                               0, 2);
    GrMaterial* mat = GrMaterialFromHandle(m);
    EXPECT_EQ(mat->set->textures.count, 2u);
    uint32_t caps[1] = {8}, flags = 0, last = 0;
    GrStageRecord rec[8];
    ASSERT_EQ(DdiStageProgramGetPass(mat->program->id, 0, caps, rec, &flags, &last), 1u);
    // Indices point into the set after the gap is closed: the third stage's texture was entry 2 of
    // the list and is entry 1 of the set. The stage without a texture gets -1.
    EXPECT_EQ(rec[0].texture, 0);
    EXPECT_EQ(rec[1].texture, -1);
    EXPECT_EQ(rec[2].texture, 1);
    HandleClose(m);
}

TEST_F(GrMaterialTest, ShaderProgramsCarryTheirIdsInTheTerminators) {
    const uint8_t ps[4] = {9, 9, 9, 9}, vs[4] = {8, 8, 8, 8};
    Handle p = GrMaterialProgramCreate(0, 4, ps, 0, nullptr);
    Handle v = GrMaterialProgramCreate(1, 4, vs, 0, nullptr);
    const uint32_t counts[1] = {2};
    const int32_t blend[1] = {0};
    // Pixel programs come before vertex programs, one of each per pass, and the counts say how
    // many textures each pass uses.
    Handle m = GrMaterialCreateFromPrograms(1, &p, &v, counts, t, nullptr, nullptr, nullptr, blend, 0, 2);
    GrMaterial* mat = GrMaterialFromHandle(m);
    EXPECT_TRUE(mat->program->flags & GR_PROGRAM_SHADER);
    EXPECT_TRUE(mat->program->flags & GR_PROGRAM_VERTEX_SHADER);
    uint32_t caps[1] = {8}, flags = 0, last = 0;
    GrStageRecord rec[8];
    ASSERT_EQ(DdiStageProgramGetPass(mat->program->id, 0, caps, rec, &flags, &last), 1u);
    // Two stages and the terminator, so the program ids are looked for in record 2.
    ASSERT_EQ(caps[0], 3u);
    EXPECT_EQ(rec[2].pixelProgram, int32_t(GrMaterialProgramFromHandle(p)->id));
    EXPECT_EQ(rec[2].vertexProgram, int32_t(GrMaterialProgramFromHandle(v)->id));
    HandleClose(m);
    HandleClose(p);
    HandleClose(v);
}

// ----------------------------------------------------------- material files

std::string Fixture(const std::string& name) {
    return std::string(VY_SOURCE_DIR) + "/Tests/Engine/Gr/fixtures/amat/" + name + ".amat";
}

// expected.txt: "<name> <field> <values...>", written by Tools/Data/gr-amat-writer.
std::multimap<std::string, std::vector<std::string>> Expected() {
    // A multimap keeps lines with the same key together and in the order they were inserted. The
    // reading test relies on this to load each fixture once and go through its fields in file
    // order.
    std::multimap<std::string, std::vector<std::string>> m;
    // If the file cannot be opened, the loop reads nothing and the map stays empty; the size check
    // in the test then fails.
    std::ifstream in(std::string(VY_SOURCE_DIR) + "/Tests/Engine/Gr/fixtures/amat/expected.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string name, w;
        s >> name;
        std::vector<std::string> words;
        while (s >> w) words.push_back(w);
        m.emplace(name, words);
    }
    return m;
}

// Walks the expected lines grouped by fixture name, loads a material whenever the name changes,
// and compares one field per line with what the engine read from that file.
TEST_F(GrMaterialTest, FilesFromAnIndependentWriterReadBackFieldByField) {
    const auto expected = Expected();
    ASSERT_GT(expected.size(), 10u);
    std::string current;
    Handle m = nullptr;
    // Covers the whole walk, because a refusal is logged while the file loads, which may be
    // several fields before its line is checked.
    LogCapture log;
    for (const auto& [name, w] : expected) {
        // The previous material is closed only when the name changes, so the last one is left for
        // the end of the test.
        if (name != current) {
            if (m) HandleClose(m);
            current = name;
            const std::u16string path = grtest::Wide(Fixture(name));
            const int32_t xf[1] = {5};
            m = GrMaterialCreateFromFile(path.c_str(), 2, t, 1, xf, 0);
            ASSERT_NE(m, nullptr);
        }
        GrMaterial* mat = GrMaterialFromHandle(m);
        // Fields such as the sort order come from the file, so loading must be finished before any
        // of them is read. This runs for every field, as the order of the fields is not fixed
        // here.
        GrMaterialEnsureLoaded(mat);
        const std::string& field = w[0];
        SCOPED_TRACE(name + " " + field);
        if (field == "drawable") {
            EXPECT_EQ(GrMaterialIsDrawable(mat), uint32_t(std::stoul(w[1])));
        } else if (field == "sort") {
            EXPECT_EQ(uint32_t(mat->sortOrder), uint32_t(std::stoul(w[1])));
        } else if (field == "texcoords") {
            EXPECT_EQ(GrMaterialGetTexArrayCount(mat), uint32_t(std::stoul(w[1])));
        } else if (field == "masks") {
            for (uint32_t l = 0; l < 4; ++l) EXPECT_EQ(mat->program->GetLevelMask(l), uint32_t(std::stoul(w[1 + l])));
        } else if (field == "stages" || field == "stage") {
            auto* fp = mat->program;
            ASSERT_TRUE(fp->IsFileBased());
            GrMaterialStages st{};
            // The file data object is the program's: read it the way the layout does.
            uint32_t pf = 0, tc = 0;
            const int32_t* tl = nullptr;
            const void* grsn = DdiStageProgramGetFileChunk(fp->id, GR_AMAT_GRSN, &pf, &tc, &tl);
            EXPECT_EQ(tc, 1u);
            if (field == "stages") {
                const uint32_t n = uint32_t(std::stoul(w[1]));
                if (n == 0) {
                    // Offsets outside the chunk: the stage list counts as missing.
                    uint32_t caps[1] = {8}, flags = 0, last = 0;
                    GrStageRecord rec[8];
                    EXPECT_EQ(DdiStageProgramGetPass(fp->id, 0, caps, rec, &flags, &last), 0u);
                    // There is no stage list to compare, so the chunk checks below are skipped.
                    continue;
                }
                ASSERT_NE(grsn, nullptr);
                uint32_t count;
                // The stage count is the four bytes at offset 8 of the chunk. It is copied out
                // because the byte pointer need not be aligned for a direct read.
                memcpy(&count, static_cast<const uint8_t*>(grsn) + 8, 4);
                EXPECT_EQ(count, n);
            } else {
                ASSERT_EQ(GrMaterialFileReadStages(GrStageProgramFileData(fp), &st), 1u);
                // The first value is the stage index, followed by op, flags, texture array,
                // transform and texture.
                const uint32_t k = uint32_t(std::stoul(w[1]));
                EXPECT_EQ(st.ops[k], std::stoi(w[2]));
                EXPECT_EQ(st.flags[k], uint32_t(std::stoul(w[3])));
                EXPECT_EQ(st.texArray[k], std::stoi(w[4]));
                EXPECT_EQ(st.transforms[k], std::stoi(w[5]));
                EXPECT_EQ(st.textures[k], std::stoi(w[6]));
            }
        } else if (field == "dx9s") {
            uint32_t pf = 0, tc = 0;
            const int32_t* tl = nullptr;
            auto* c = static_cast<const uint8_t*>(DdiStageProgramGetFileChunk(mat->program->id, GR_AMAT_DX9S, &pf, &tc, &tl));
            ASSERT_NE(c, nullptr);
            uint32_t size;
            // The program's size stands at offset 4 and its bytes start at offset 8.
            memcpy(&size, c + 4, 4);
            std::string hex;
            char b[3];
            for (uint32_t i = 0; i < size; ++i) {
                // Two lower-case digits per byte, so 10 is written as 0a and the text lines up
                // with the expected string.
                snprintf(b, sizeof b, "%02x", c[8 + i]);
                hex += b;
            }
            EXPECT_EQ(hex, w[1]);
        } else if (field == "refused") {
            std::string reason;
            // The reason was split at spaces when the line was read, so it is joined again with
            // single spaces to match the log text.
            for (size_t i = 1; i < w.size(); ++i) reason += (i > 1 ? " " : "") + w[i];
            EXPECT_TRUE(log.Has("Failed to load material from '" + Fixture(name) + "': " + reason));
            // A refused file leaves a material that is not drawable, whose
            // program hands out the default pass.
            EXPECT_EQ(GrMaterialIsDrawable(mat), 0u);
            uint32_t caps[1] = {8}, flags = 0, last = 0;
            GrStageRecord rec[8];
            EXPECT_EQ(DdiStageProgramGetPass(mat->program->id, 0, caps, rec, &flags, &last), 0u);
            EXPECT_EQ(caps[0], 2u);
        } else {
            // A field name this test does not know counts as a failure, so a new kind of line
            // cannot be passed over in silence.
            ADD_FAILURE() << "unknown field " << field;
        }
    }
    if (m) HandleClose(m);
}

// A file that lists 64 stages and asks for 255 textures: given all of them,
// the material is made and drawable, its stage list is refused as longer
// than the reader takes (said once, with the path) and the program hands
// out the default pass; given three, the file's texture count is not met.
TEST_F(GrMaterialTest, AStageListLongerThanTheReaderTakesIsRefusedAndTheClientGoesOn) {
    std::vector<Handle> many(255);
    for (Handle& h : many) h = grtest::NewTexture();
    const std::u16string path = grtest::Wide(Fixture("stages64"));
    LogCapture log;
    Handle m = GrMaterialCreateFromFile(path.c_str(), uint32_t(many.size()), many.data(), 0, nullptr, 0);
    ASSERT_NE(m, nullptr);
    // The draw info supplies the program id and the texture set id used in the rest of the test.
    GrMaterialDrawInfo info;
    GrMaterialGetDrawInfo(GrMaterialFromHandle(m), &info);
    EXPECT_EQ(GrMaterialIsDrawable(GrMaterialFromHandle(m)), 1u);
    for (uint32_t pass = 0; pass < 3; ++pass) {
        // One entry per pass, refilled on every turn because the call writes the record count back
        // into it.
        uint32_t caps[3] = {8, 8, 8}, flags = 0, last = 0;
        GrStageRecord rec[8];
        EXPECT_EQ(DdiStageProgramGetPass(info.programId, pass, caps, rec, &flags, &last), 0u);
        EXPECT_EQ(caps[pass], 2u);  // the default pass
    }
    // Counted after three refused queries, so exactly one message shows that the warning is not
    // repeated for each pass.
    EXPECT_EQ(log.Count("Material '" + Fixture("stages64") + "' lists 64 stages, more than the 32 read; the default "
                        "pass is used."),
              1u);
    uint32_t n = 0;
    DdiMaterialGetTextures(info.textureSetId, &n);
    EXPECT_EQ(n, 255u);

    // The same path with too few textures. Unlike the stage limit, which still leaves a drawable
    // material, this makes the material itself not drawable.
    Handle few = GrMaterialCreateFromFile(path.c_str(), 3, t, 0, nullptr, 0);
    GrMaterialEnsureLoaded(GrMaterialFromHandle(few));
    EXPECT_EQ(GrMaterialIsDrawable(GrMaterialFromHandle(few)), 0u);
    EXPECT_TRUE(log.Has("Material expected 255 textures but got 3."));
    HandleClose(few);
    HandleClose(m);
    for (Handle h : many) HandleClose(h);
}

TEST_F(GrMaterialTest, FullFileLaysOutItsStages) {
    const std::u16string path = grtest::Wide(Fixture("full"));
    // The creator's transform list. A stage in the file refers to its position, so entry 0 should
    // come out as 5.
    const int32_t xf[1] = {5};
    Handle m = GrMaterialCreateFromFile(path.c_str(), 2, t, 1, xf, 0);
    GrMaterialDrawInfo info;
    GrMaterialGetDrawInfo(GrMaterialFromHandle(m), &info);
    EXPECT_EQ(info.sortOrder, 11u);
    uint32_t caps[1] = {8}, flags = 0, last = 0;
    GrStageRecord rec[8];
    ASSERT_EQ(DdiStageProgramGetPass(info.programId, 0, caps, rec, &flags, &last), 1u);
    // Two stages and the terminator.
    ASSERT_EQ(caps[0], 3u);
    // Stage 1 adds the constant colour to its texture before the replace
    // stage's texture modulates it, so its record leads the pass.
    EXPECT_EQ(rec[0].texture, 0);    // the file's texture index of stage 1
    EXPECT_EQ(rec[0].transform, 5);  // entry 0 of the creator's transform list
    EXPECT_EQ(rec[0].texCoord, -2);  // texArray -7 becomes -2
    EXPECT_EQ(rec[0].colorOp, 3);
    // The same bits as in the source op test: the texture argument combined with the constant
    // colour.
    EXPECT_EQ(rec[0].argBits, 0x1 | 0x100);
    EXPECT_EQ(rec[1].texture, 1);
    EXPECT_EQ(rec[1].colorOp, 13);   // the swap of stage 1's op
    EXPECT_EQ(rec[1].transform, -1);
    EXPECT_EQ(rec[2].alphaOp, 24);
    EXPECT_EQ(last, 1u);
    HandleClose(m);
}

TEST_F(GrMaterialTest, TwoMaterialsOfOnePathShareTheEntryAndData) {
    const std::u16string path = grtest::Wide(Fixture("sort12"));
    Handle a = GrMaterialCreateFromFile(path.c_str(), 1, t, 0, nullptr, 0);
    // The flag 0x1 is the only difference from the first material, and it is enough to make a
    // second one from the same file.
    Handle b = GrMaterialCreateFromFile(path.c_str(), 1, t, 0, nullptr, 0x1);
    GrMaterialFileEntry* e = GrMaterialFileFind(path.c_str());
    ASSERT_NE(e, nullptr);
    EXPECT_NE(GrMaterialFromHandle(a), GrMaterialFromHandle(b));
    // File materials differing only in what the file will set are one object.
    Handle c = GrMaterialCreateFromFile(path.c_str(), 1, t, 0, nullptr, 0);
    EXPECT_EQ(GrMaterialFromHandle(a), GrMaterialFromHandle(c));
    HandleClose(a);
    HandleClose(b);
    HandleClose(c);
}

TEST_F(GrMaterialTest, MissingFileIsLoggedAndTriedAgainNextTime) {
    LogCapture log;
    const std::u16string path = grtest::Wide(Fixture("no-such-file"));
    // A missing file still yields a handle, so callers must ask whether the material is drawable
    // and not test for null.
    Handle a = GrMaterialCreateFromFile(path.c_str(), 0, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(log.Has("Material '" + Fixture("no-such-file") + "' file not found"));
    // A failed load leaves no entry behind. That is why the second creation looks for the file
    // again and logs a second message.
    EXPECT_EQ(GrMaterialFileFind(path.c_str()), nullptr);
    EXPECT_EQ(GrMaterialIsDrawable(GrMaterialFromHandle(a)), 0u);
    Handle b = GrMaterialCreateFromFile(path.c_str(), 0, nullptr, 0, nullptr, 0);
    EXPECT_EQ(log.Count("file not found"), 2u);
    HandleClose(a);
    HandleClose(b);
}

TEST_F(GrMaterialTest, EmbeddedDamagedDataIsRefused) {
    LogCapture log;
    std::vector<uint8_t> bytes = grtest::ReadFile(Fixture("overrun"));
    ASSERT_FALSE(bytes.empty());
    // The bytes come from memory and have no path, so the message speaks of an embedded material.
    Handle m = GrMaterialCreateFromData(uint32_t(bytes.size()), bytes.data(), 0, nullptr, 0, nullptr, 0);
    EXPECT_TRUE(log.Has("Failed to load embedded material: Damaged chunk"));
    EXPECT_EQ(GrMaterialIsLoaded(m), 0u);
    EXPECT_EQ(GrMaterialIsDrawable(GrMaterialFromHandle(m)), 0u);
    HandleClose(m);
    // Every truncation of a sound file is refused or read, never read past.
    std::vector<uint8_t> full = grtest::ReadFile(Fixture("full"));
    // Both ends are included: length 0 is the empty file and the last length is the complete one.
    for (size_t n = 0; n <= full.size(); ++n) {
        // A fresh buffer of exactly n bytes, so reading beyond the cut would leave the allocation
        // and not land in the rest of the file.
        std::vector<uint8_t> cut(full.begin(), full.begin() + long(n));
        const int32_t xf[1] = {0};
        Handle h = GrMaterialCreateFromData(uint32_t(n), cut.data(), 2, t, 1, xf, 0);
        GrMaterial* mat = GrMaterialFromHandle(h);
        uint32_t caps[1] = {8}, flags = 0, last = 0;
        GrStageRecord rec[8];
        // The result is ignored, because some lengths may load and others not. The call is there
        // to make the stage list of each cut get read.
        DdiStageProgramGetPass(mat->program->id, 0, caps, rec, &flags, &last);
        HandleClose(h);
    }
}

}  // namespace


// Two blends on one constant colour (ops a material gives the agent views'
// highlight) break the stage rules in their second pass: that pass is drawn
// with the default stages, never an assertion.
TEST(GrStageProgram, APassTheStageRulesRefuseIsDrawnPlain) {
    // A texture index of -1 means the stage has no texture, so both stages work on colours alone.
    const int32_t ops[2] = {7, 7}, tex[2] = {-1, -1}, xf[2] = {0, 0};
    const uint32_t sf[2] = {0x99a, 0x99a};
    GrStageProgram* p = GrStageProgramOps(2, ops, sf, tex, xf, 0);
    uint32_t plain = 0, built = 0;
    // The limit of four ends the loop even if no pass ever reports itself as the last.
    for (uint32_t pass = 0; pass < 4; ++pass) {
        uint32_t caps[4] = {7, 7, 7, 7}, flags = 0, last = 0;
        GrStageRecord rec[8];
        // A return of 0 is not the end of the drawing: the records then hold the default stage and
        // its terminator, and the walk goes on to the next pass.
        if (DdiStageProgramGetPass(p->id, pass, caps, rec, &flags, &last)) {
            ++built;
        } else {
            ++plain;
            EXPECT_EQ(caps[pass], 2u);
            EXPECT_EQ(rec[1].alphaOp, 24);
        }
        if (last) break;
    }
    // At least one pass of each kind must turn up. Without the plain one the refusal would not
    // have been reached, and without the built one the program would have failed as a whole.
    EXPECT_GE(built, 1u);
    EXPECT_GE(plain, 1u);
    HandleObjectRelease(p);
}
