// The skill icon control and its overlays on a started frame system: the
// rules it draws by (border quads and cells, activation colours, weapon,
// condition and key codes, the built-in materials), the icon texture cache
// it owns, its content, the overlay children with their arbitration, and
// each overlay's own behaviour (charge fill and its blinking, activation
// bar, key label, download placeholder, recharge sweep, state markers,
// capture animation), with the refusals of outside values.
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Game/GmItemHelpers.h"

#include <map>
#include "Ui/Controls/PlaceholderUiCtlProgress.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <limits>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Dx9/Dx9ShaderBinary.h"
#include "Engine/Gr/GrDevice.h"
#include "Tests/Ui/Controls/SkinHarness.h"
#include "Ui/Controls/GmCtlSkCapture.h"
#include "Ui/Controls/GmCtlSkImageEffect.h"
#include "Ui/Controls/GmCtlTextureCache.h"
#include "Client/Const/ConstSkill.h"
#include "Tests/Client/Const/SkillEdit.h"

using namespace skintest;

namespace {

// Agents the test describes (whether they are valid, their relation, status
// and state) and the target, in place of the agent views.
struct DescribedAgent {
    // Zero in these fields is also what Described answers for an agent that was not described, so
    // a test sets just the fields it is about.
    uint32_t relation = 0, status = 0, stateFlags = 0;
};
// An agent is valid to the icon exactly when this map holds an entry for it. The map is a
// function-local static that outlives a test, hence ResetDescribed.
std::map<uint32_t, DescribedAgent>& Agents() {
    static std::map<uint32_t, DescribedAgent> m;
    return m;
}
uint32_t g_targetOrHover = 0;
// Looks up with find, not operator[], because operator[] would insert the id and so turn an
// undescribed agent into a valid one. An unknown id gets a reference to one shared zero record.
const DescribedAgent& Described(uint32_t agent) {
    static const DescribedAgent none{};
    const auto it = Agents().find(agent);
    return it == Agents().end() ? none : it->second;
}
void SetTargetOrHover(uint32_t agent) { g_targetOrHover = agent; }
// Replaces the whole record, so a test can call it again for the same agent in a loop without
// values left over from the previous row.
void Describe(uint32_t agent, const DescribedAgent& view) { Agents()[agent] = view; }
void ResetDescribed() {
    Agents().clear();
    g_targetOrHover = 0;
}
// The functions are matched by position: target, validity, relation, status, state flags. The
// three queries after validity answer the same zero for an unknown agent as for one described with
// zeros, so validity alone tells the two apart. Agent 0 stands for no target and is invalid even
// if it was described.
const GmSkTargetSource kDescribed{[] { return g_targetOrHover; },
                                  [](uint32_t a) { return a && Agents().count(a) ? 1 : 0; },
                                  [](uint32_t a) { return Described(a).relation; },
                                  [](uint32_t a) { return Described(a).status; },
                                  [](uint32_t a) { return Described(a).stateFlags; }};

// The icon reads its targets from the agents the test describes.
struct DescribedTargets {
    // Installing in a constructor and clearing in the destructor means that an ASSERT, which
    // returns from the test at once, still removes the source. The pointer handed over is to a
    // namespace-scope constant, so it stays good for as long as the icon code holds it.
    DescribedTargets() { GmCtlSkImageSetTargetSource(&kDescribed); }
    ~DescribedTargets() { GmCtlSkImageSetTargetSource(nullptr); }
};

constexpr uint32_t kIconBase = 700000;  // skill n shows archive file kIconBase + n

// File 0 is the answer for a skill without an icon, which skill 13 plays. The function does not
// know how large the skill table is: skill 5000 would get 705000, so the refusal of unknown skills
// has to come from the control itself.
uint32_t TestIconFile(uint32_t skill) { return skill == 13 ? 0 : kIconBase + skill; }

// Writes a whole definition, so what is not named here falls back to SkillDef's defaults, and a
// second call for the same skill leaves nothing of the first.
void SetSkillDef(uint32_t skill, uint32_t type, uint32_t profession = 0, bool marked = false) {
    SkillDef def;
    def.type = type;
    def.byte40 = uint8_t(profession);
    // The mark is the bit of value 4; the assignment clears the other flag bits.
    def.flags = marked ? 4 : 0;
    ConstSkillSet(skill, def);
}

// ---------------------------------------------------------------- rules

class SkImageRules : public ::testing::Test {
protected:
    // gtest runs TearDown even when an ASSERT has cut the test body short, so a failing test does
    // not skip the reset.
    void TearDown() override { ConstPlaceholderReset(); }
};

// In a typed frame the base quad is 4 for type 4, 0 for type 8, 2 for type 6, 10 for type 6 with
// profession 10, and 6 for types without a rule of their own; a mark adds one. Type 6, profession
// 3, marked gives 2 + 1 = quad 3, which sits in sheet cell 7. Outside typed frames just the mark
// counts: quad 8 or 9.
TEST_F(SkImageRules, BorderQuadFollowsTypeProfessionAndMarkOnlyInTypedFrames) {
    struct Case {
        uint32_t type, profession;
        bool     marked, typed;
        uint32_t quad, cell;
    } const kCases[] = {
        {4, 0, false, true, 4, 8},   {4, 0, true, true, 5, 9},    {6, 10, false, true, 10, 10},
        {6, 10, true, true, 11, 11}, {6, 3, false, true, 2, 6},   {6, 3, true, true, 3, 7},
        {8, 0, false, true, 0, 4},   {8, 0, true, true, 1, 5},    {25, 0, false, true, 6, 2},
        {1, 0, true, true, 7, 3},    {4, 0, false, false, 8, 0},  {8, 0, true, false, 9, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " prof " << c.profession << " marked " << c.marked
                                        << " typed " << c.typed);
        SetSkillDef(20, c.type, c.profession, c.marked);
        EXPECT_EQ(GmCtlSkImageQuadIndex(20, c.typed), c.quad);
        EXPECT_EQ(GmCtlSkImageQuadCell(c.quad), c.cell);
    }
    // Both calls ask for a typed frame, yet get the plain unmarked quad 8, because without a
    // definition there is no type to choose by.
    EXPECT_EQ(GmCtlSkImageQuadIndex(0, true), 8u) << "no skill";
    EXPECT_EQ(GmCtlSkImageQuadIndex(5000, true), 8u) << "an unknown skill";
}

// Cells are counted along rows, with as many columns as fit whole: 256 / 56 gives 4, and the 32
// texels left over are unused. Cell 11 is therefore column 3, row 2, at texel 168, 112. Its left
// edge is 168.5 / 256 and its right edge 223.5 / 256; stopping at texel centres keeps bilinear
// filtering from mixing in the neighbouring cells. The result is ordered left, top, right, bottom.
TEST_F(SkImageRules, CellRectanglesAreInsetByHalfATexel) {
    struct Case {
        uint32_t sw, sh, cw, ch, n;
        float    x, y;
    } const kCases[] = {{256, 256, 56, 56, 0, 0, 0},   {256, 256, 56, 56, 4, 0, 56},
                        {256, 256, 56, 56, 11, 168, 112}, {128, 64, 32, 32, 5, 32, 32}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.n);
        float r[4];
        GmCtlSkImageCellRect(c.sw, c.sh, c.cw, c.ch, c.n, r);
        EXPECT_FLOAT_EQ(r[0], (c.x + 0.5f) / c.sw);
        EXPECT_FLOAT_EQ(r[1], (c.y + 0.5f) / c.sh);
        EXPECT_FLOAT_EQ(r[2], (c.x + c.cw - 0.5f) / c.sw);
        EXPECT_FLOAT_EQ(r[3], (c.y + c.ch - 0.5f) / c.sh);
    }
}

// Skill 0 gives white, and an untyped frame gives one neutral colour whatever the type. Type 6
// splits on profession 10, as it does for the border quads. Type 3 stands for the types without a
// colour of their own.
TEST_F(SkImageRules, ActivationColourByTypeInTypedFramesOnly) {
    struct Case {
        uint32_t skill, type, profession;
        bool     typed;
        uint32_t argb;
    } const kCases[] = {
        {0, 0, 0, true, 0xFFFFFFFF},   {20, 4, 0, false, 0xFFC3C1BB}, {20, 4, 0, true, 0xFFE93DB5},
        {20, 6, 10, true, 0xFFBE9F49}, {20, 6, 2, true, 0xFFA8D438},  {20, 8, 0, true, 0xFFDFB13E},
        {20, 3, 0, true, 0xFF4E9C49},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.skill << " " << c.type << " " << c.typed);
        SetSkillDef(20, c.type, c.profession);
        EXPECT_EQ(GmCtlSkImageActivationColour(c.skill, c.typed), c.argb);
    }
}

// The two combined masks are tried before single bits: 0x47 contains bit 0x01 but gives 5, since
// it holds the whole of 0x46, and 0xFF, which holds both masks, gives 4 because 0xB9 goes first.
// After that the lowest bit that has a code wins, so 0x0A gives 1 for its 0x02. Bit 0x04 alone has
// no code and ends at 9, the same as no requirement.
TEST_F(SkImageRules, WeaponCodesAndTheItemTypesThatMeetThem) {
    const std::pair<uint32_t, uint32_t> kCodes[] = {
        {0xB9, 4}, {0xFF, 4}, {0x46, 5}, {0x47, 5}, {0x01, 0}, {0x03, 0}, {0x02, 1}, {0x0A, 1}, {0x08, 2},
        {0x18, 2}, {0x10, 3}, {0x30, 3}, {0x20, 6}, {0x60, 6}, {0x40, 7}, {0xC0, 7}, {0x80, 8}, {0x04, 9},
        {0x100, 9}, {0, 9},
    };
    for (const auto& [bits, code] : kCodes) EXPECT_EQ(GmCtlSkImageWeaponCode(bits), code) << std::hex << bits;
    // Types 22 and 26 share bit 0x04. A type that is no weapon gives 0, which can meet no
    // requirement because the test is a bitwise AND.
    const std::pair<uint32_t, uint32_t> kBits[] = {{2, 0x01},  {5, 0x02},  {15, 0x10}, {22, 0x04}, {26, 0x04},
                                                   {27, 0x80}, {32, 0x08}, {35, 0x20}, {36, 0x40}, {0, 0},
                                                   {3, 0},     {24, 0},    {37, 0}};
    for (const auto& [type, bit] : kBits) EXPECT_EQ(GmCtlSkImageWeaponBit(type), bit) << type;
    // A requirement of exactly 0xB9 is met by these item types, and no other.
    for (uint32_t type = 0; type < 64; ++type) {
        // 0xB9 is 0x80 + 0x20 + 0x10 + 0x08 + 0x01, which by the table above are types 27, 35, 15,
        // 32 and 2. The loop runs past the highest listed type, 36, to show that no further type
        // has one of these bits.
        const bool met = (0xB9 & GmCtlSkImageWeaponBit(type)) != 0;
        EXPECT_EQ(met, type == 2 || type == 15 || type == 27 || type == 32 || type == 35) << type;
    }
}

// The code names one bit even when several are set, and the order is not numeric: bits 2 and 4 go
// ahead of bit 1, bit 1 ahead of 8, and 8 ahead of 16. So 3 gives code 1 for its bit 2, while 9
// gives code 0 for its bit 1. No bits give 6. Whether the requirement is met is answered
// separately and looks at all the bits.
TEST_F(SkImageRules, ConditionCodeByBitOrderAndTheTargetThatMeetsIt) {
    ResetDescribed();
    const std::pair<uint32_t, uint32_t> kOrder[] = {{2, 1}, {4, 2}, {1, 0}, {8, 3}, {16, 4}, {3, 1},
                                                    {5, 2}, {9, 0}, {24, 3}, {0, 6}};
    for (const auto& [bits, code] : kOrder) {
        bool unmet = false;
        EXPECT_EQ(GmCtlSkImageConditionCode(bits, 0, &unmet), code) << bits;
        EXPECT_EQ(unmet, bits != 0) << "without a target every bit is unmet";
    }
    // Bit 1 asks for status 3, bit 2 for status 1, bit 4 for status 2, bit 8 for state flag 0x80
    // and bit 16 for flag 0x800. Status 1 with relation 1 still fails bit 2. Bits combine with
    // AND: 2 | 8 on a target of status 1 stays unmet until flag 0x80 is there too.
    struct Case {
        uint32_t bits, relation, status, flags;
        bool     unmet;
    } const kCases[] = {
        {2, 3, 1, 0, false},     {2, 2, 1, 0, false},     {2, 1, 1, 0, true},       {2, 3, 2, 0, true},
        {1, 3, 3, 0, false},     {4, 3, 2, 0, false},     {8, 3, 0, 0x80, false},   {16, 2, 0, 0x800, false},
        {16, 2, 0, 0x80, true},  {2 | 8, 3, 1, 0, true},  {2 | 8, 3, 1, 0x80, false},
    };
    // The source has to be installed before the loop, because the condition code asks it about
    // agent 40 while it runs.
    const DescribedTargets described;
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "bits " << c.bits << " relation " << c.relation);
        Describe(40, DescribedAgent{c.relation, c.status, c.flags});
        bool unmet = false;
        GmCtlSkImageConditionCode(c.bits, 40, &unmet);
        EXPECT_EQ(unmet, c.unmet);
    }
    ResetDescribed();
}

// Codes 49 to 57 and 96 to 104 share cells 0 to 8, and 48 and 95 share cell 9. Codes 32 to 43
// follow from cell 10, so 43 gives 43 - 32 + 10 = 21. The codes just outside these ranges, such as
// 31, 44, 58 and 105, are listed because an off-by-one would show there; ~0u means no cell.
TEST_F(SkImageRules, KeyCellsAndIndexPairs) {
    const std::pair<uint32_t, uint32_t> kKeys[] = {{49, 0},  {57, 8},  {96, 0},  {104, 8}, {48, 9},
                                                   {95, 9},  {32, 10}, {43, 21}, {44, ~0u}, {58, ~0u},
                                                   {31, ~0u}, {105, ~0u}, {116, ~0u}, {0, ~0u}};
    for (const auto& [key, cell] : kKeys) EXPECT_EQ(GmSkImgKeyCell(key), cell) << key;

    const uint32_t(*table)[2] = nullptr;
    uint32_t count = 0;
    GmCtlSkImageGetIndexPairs(17, &table, &count);
    ASSERT_EQ(count, 8u);
    EXPECT_EQ(table[3][0], 3u);
    EXPECT_EQ(table[3][1], 7u);
    EXPECT_EQ(table[7][1], 6u);
    for (uint32_t kind : {16u, 18u}) {
        GmCtlSkImageGetIndexPairs(kind, &table, &count);
        ASSERT_EQ(count, 3u);
        EXPECT_EQ(table[0][0], 2u);
        EXPECT_EQ(table[2][1], 1u);
    }
    // The two outputs still hold kind 18's answer here, so the null and the zero must have been
    // written by this call and not left from the start.
    GmCtlSkImageGetIndexPairs(15, &table, &count);
    EXPECT_EQ(table, nullptr);
    EXPECT_EQ(count, 0u);
}

// Both ramps last 0.3 s and the whole runs 3 s: at 0.15 s the level is 0.15 / 0.3 * 255 = 127.5,
// and 2.85 s mirrors it with 0.15 s left. The tolerance of 1 accepts rounding either way. Past the
// end the level stays 0 and does not go negative.
TEST_F(SkImageRules, CaptureFadesInHoldsAndFadesOut) {
    const std::pair<float, uint32_t> kLevels[] = {{0.0f, 0},    {0.15f, 127}, {0.3f, 255}, {1.5f, 255},
                                                  {2.69f, 255}, {2.85f, 127}, {3.0f, 0},   {5.0f, 0}};
    for (const auto& [t, level] : kLevels) EXPECT_NEAR(double(GmCtlSkCaptureLevel(t)), double(level), 1.0) << t;
}

TEST_F(SkImageRules, BuiltInMaterialsAreSoundFilesWithTheirSamplerBinding) {
    for (bool dimmed : {false, true}) {
        SCOPED_TRACE(dimmed);
        uint32_t       size = 0;
        const uint8_t* bytes = GmCtlSkImageMaterialFile(dimmed, &size);
        ASSERT_GT(size, 16u);
        EXPECT_EQ(GrMaterialFileCheck(size, bytes), nullptr);
        // The chunk tag is read as a little-endian word, so the first letter is the lowest byte.
        const uint8_t* grmt = GrMaterialFileFindChunk(size, bytes, 'G' | 'R' << 8 | 'M' << 16 | uint32_t('T') << 24);
        ASSERT_NE(grmt, nullptr);
        // The pointer is to the chunk's start; its first 8 bytes are passed over and the count is
        // the second byte after them.
        EXPECT_EQ(grmt[8 + 1], dimmed ? 3 : 2) << "texture count";
        const uint8_t* dx9 = GrMaterialFileFindChunk(size, bytes, 'D' | 'X' << 8 | '9' << 16 | uint32_t('S') << 24);
        ASSERT_NE(dx9, nullptr);
        Dx9ShaderChunk chunk;
        // The parser gets the bytes from this chunk to the end of the file as its limit, not the
        // file's full size, which would let it read past the end.
        ASSERT_TRUE(Dx9ShaderBinaryParse(dx9, size - uint64_t(dx9 - bytes), &chunk));
        ASSERT_EQ(chunk.techniques.size(), 1u);
        EXPECT_EQ(chunk.techniques[0].first, 'm');
        ASSERT_EQ(chunk.techniques[0].passes.size(), 1u);
        ASSERT_EQ(chunk.shaders.size(), 1u);
        EXPECT_TRUE(chunk.shaders[0].pixel);
        EXPECT_EQ(chunk.shaders[0].tokens.front(), 0xFFFF0101u) << "a version 1.1 pixel shader";
        ASSERT_EQ(chunk.shaders[0].names.size(), 1u);
        EXPECT_EQ(chunk.shaders[0].names[0], "grModelColor");
        ASSERT_EQ(chunk.samplers.size(), 2u);
        // Sampler 0 stays on the icon in both materials. The dimmed one differs by having the grey
        // texture as a third entry, number 2, and by binding sampler 1 to it.
        EXPECT_EQ(chunk.samplers[0].texture, 0);
        EXPECT_EQ(chunk.samplers[1].texture, dimmed ? 2 : 1) << "the second sampler reads the grey texture when dimmed";
    }
}

// ---------------------------------------------------------------- the control

FrameId Child(FrameId f, uint32_t id) { return FrameGetChild(f, id); }

// Mirrors the vertex layout of format 0x301, a position and two texture pairs: the first pair
// crops the icon, the second picks the border cell. IconVertices copies raw device bytes into it,
// so the members' order and the 28-byte size must stay as they are.
struct QuadVertex {
    float x, y, z, u0, v0, u1, v1;
};

class SkImageTest : public SkinTest {
protected:
    // Created with the fixture object, so it exists before SetUp makes it the current context;
    // TearDown destroys it last, when the context no longer points to it.
    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);  // the overlays' random generator
    void SetUp() override {
        SkinTest::SetUp();  // the archive is set before the context exists
        GmCtlSkImageSetIconFileProc(TestIconFile);
        ConstSkillReset();
        ResetDescribed();
        // Just these two files and the icons of skills 1 to 8 go into the archive. Skill 9 is left
        // out on purpose for the download test, which adds the file itself later on.
        for (uint32_t id : {GM_SK_FILE_BORDER_SHEET, GM_SK_FILE_EMPTY_ICON}) Put(id, 64);
        for (uint32_t skill = 1; skill <= 8; ++skill) Put(kIconBase + skill, 64);
        ExeSetContext(block);
        // The clock can be set only when time is read from the context, so this must follow
        // ExeSetContext.
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(1000, TIME_FILETIME_2001);
    }
    // The order matters: the cache is checked after the harness has torn down, because it goes
    // when the last icon procedure ends. A cache still there at that point means that a test left
    // an icon alive. The context is cleared before the block it points to is destroyed.
    void TearDown() override {
        ExeSetContext(nullptr);
        SkinTest::TearDown();
        GmCtlSkImageSetIconFileProc(nullptr);
        ConstPlaceholderReset();
        MsCliPlaceholderSetObserving(0);
        EXPECT_EQ(GmCtlTextureCacheGet(), nullptr) << "the last procedure end destroys the cache";
        PropDestroy(block);
    }
    // The colour is derived from the id, so the files of different skills differ in content. An
    // ASSERT that fails here returns from this helper only; the calling test goes on.
    static void Put(uint32_t fileId, uint32_t size) {
        char16_t name[4];
        FileNameFromId(fileId, name);
        HFile f = FileOpen(name, FILE_FLAG_WRITE, nullptr);
        ASSERT_NE(f, nullptr);
        const std::vector<uint8_t> bytes = SolidTga(size, size, 0x203040u + fileId);
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    // The default size of 56 equals the border cell's width, so one texel falls on one unit. Icons
    // share child id 1 under the root, so a test must keep the returned frame id and cannot find
    // its icon by child id.
    FrameId Icon(uint32_t style = 0, float size = 56) {
        const FrameId f = FrameCreate(root, style, 1, GmCtlSkImageProc, 0, nullptr);
        FrameSetRect(f, FramePoint{10, 10}, FrameSize{size, size});
        return f;
    }
public:
    // Public, like SendPtr, because RunCountdown is a free function outside the fixture and sends
    // through it.
    static uint32_t Send(FrameId f, uint32_t msg, uintptr_t w = 0, uintptr_t l = 0) {
        return FrameSendMessage(f, msg, w, l);
    }
    // Hands over the address of the value. Callers often pass a temporary, which is gone when the
    // call returns, so this suits messages that read their argument while they are handled. It
    // also carries replies: GET_MODEL fills the caller's non-const struct through the same
    // address.
    template <class T>
    static uint32_t SendPtr(FrameId f, uint32_t msg, const T& value) {
        return FrameSendMessage(f, msg, reinterpret_cast<uintptr_t>(&value), 0);
    }

protected:
    // Reads the cache without a null check, so at least one icon must be alive when it is called.
    // A file that is not in the cache counts as 0 references, which is why a released file and one
    // that was not loaded look the same.
    static uint32_t Refs(uint32_t fileId) {
        const IconTextureEntry* e = GmCtlTextureCacheGet()->Find(fileId);
        return e ? e->refCount : 0;
    }
    static GmSkImageInfo Info(FrameId f) {
        GmSkImageInfo info{};
        EXPECT_TRUE(GmCtlSkImageGetInfo(f, &info));
        return info;
    }
    static int32_t LayerOf(FrameId f) { return IFrame::FrameFromId(f)->relation.layer; }
    static bool MouseTransparent(FrameId f) { return FrameSetMouseMask(f, 0, 0) == 0; }
    // The border cell pair of the icon's model (its second texture pair).
    static std::vector<QuadVertex> IconVertices(HandleRecord* model) {
        // Goes from the model's first part to its geoset and from there to the vertex buffer the
        // device layer holds. The bytes are copied out, so the result stays valid after the model
        // is closed.
        GrModel* gm = GrModelFromHandle(model);
        uint32_t gid = 0, vid = 0;
        GrGeosetGetIds(gm->parts[0]->geoset, &gid, &vid);
        uint32_t       count = 0;
        const uint8_t* bytes = nullptr;
        Fvf            fvf = 0;
        DdiGeosetGetVertices(vid, &count, &bytes, &fvf);
        EXPECT_EQ(fvf, 0x301u);
        std::vector<QuadVertex> v(count);
        std::memcpy(v.data(), bytes, count * sizeof(QuadVertex));
        return v;
    }
    // Tells the materials apart: two textures, icon and border, for the normal one and three for
    // the dimmed one, which adds the grey texture.
    static uint32_t TextureCount(HandleRecord* model) {
        return GrModelFromHandle(model)->parts[0]->material->set->textures.count;
    }
};

TEST_F(SkImageTest, TheProcedureOwnsTheCacheAndEachIconHoldsOneReferenceOnItsFile) {
    const FrameId a = Icon(), b = Icon();
    ASSERT_NE(GmCtlTextureCacheGet(), nullptr);
    // Two icons exist by now and the count is still one, so the reference is not taken per icon.
    EXPECT_EQ(Refs(GM_SK_FILE_EMPTY_ICON), 1u) << "the default materials' one reference";
    EXPECT_EQ(GmCtlTextureCacheGet()->Conversion() != nullptr,
              IconTextureCacheNeedsConversion(GrDeviceGetActiveProp(nullptr, ICON_TEXTURE_CAPS_PROP)))
        << "the device's capabilities choose the conversion";
    Send(a, GM_SK_IMAGE_MSG_SET_SKILL, 3);
    Send(b, GM_SK_IMAGE_MSG_SET_SKILL, 3);
    EXPECT_EQ(Refs(kIconBase + 3), 2u);
    // The model is built in the content pass, so a tick has to run before its handle can be
    // remembered for the comparison below.
    Tick();
    HandleRecord* const model = Info(a).model;
    ASSERT_NE(model, nullptr);
    // The same skill again: no cache traffic, no rebuild.
    Send(a, GM_SK_IMAGE_MSG_SET_SKILL, 3);
    Tick();
    EXPECT_EQ(Refs(kIconBase + 3), 2u);
    EXPECT_EQ(Info(a).model, model);
    // Another skill moves the reference; skill 0 drops it.
    Send(a, GM_SK_IMAGE_MSG_SET_SKILL, 4);
    EXPECT_EQ(Refs(kIconBase + 3), 1u);
    EXPECT_EQ(Refs(kIconBase + 4), 1u);
    EXPECT_EQ(Info(a).iconFile, kIconBase + 4);
    Send(a, GM_SK_IMAGE_MSG_SET_SKILL, 0);
    EXPECT_EQ(Refs(kIconBase + 4), 0u);
    EXPECT_EQ(Info(a).iconFile, 0u);
    // Icon a has moved on to skill 4 and then to 0, so b holds the last reference on skill 3's
    // file and its destruction must take the count from 1 to 0. Icon a stays alive, which keeps
    // the cache there for Refs to read.
    FrameDestroy(b);
    EXPECT_EQ(Refs(kIconBase + 3), 0u) << "destruction releases the icon's reference";
}

TEST_F(SkImageTest, ContentIsTheBorderQuadOfTheSkillScaledToTheIconOnLayerFive) {
    struct Case {
        uint32_t style, type, profession;
        bool     marked;
        uint32_t cell;
    } const kCases[] = {{GM_SK_IMAGE_STYLE_TYPED, 8, 0, true, 5},
                        {GM_SK_IMAGE_STYLE_TYPED, 6, 10, false, 10},
                        {0, 6, 10, true, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.cell);
        SetSkillDef(2, c.type, c.profession, c.marked);
        // A size of 48 differs from the cell's 56, so a quad built from the cell size instead of
        // the frame size would fail the corner checks below.
        const FrameId f = Icon(c.style, 48);
        Send(f, GM_SK_IMAGE_MSG_SET_SKILL, 2);
        Tick();
        const std::vector<HandleRecord*> models = Models(f, 5);
        ASSERT_EQ(models.size(), 1u);
        const std::vector<QuadVertex> v = IconVertices(models[0]);
        ASSERT_EQ(v.size(), 4u);
        float r[4];
        // The expected rectangle divides by a sheet of 256 although the archive holds a 64-pixel
        // one: the control works from the sheet's nominal size, not from the texture it loaded.
        GmCtlSkImageCellRect(256, 256, 56, 56, c.cell, r);
        // Vertex 0 at the origin shows the cell's bottom left, vertex 3 its top right.
        EXPECT_FLOAT_EQ(v[0].u1, r[0]);
        EXPECT_FLOAT_EQ(v[0].v1, r[3]);
        EXPECT_FLOAT_EQ(v[3].u1, r[2]);
        EXPECT_FLOAT_EQ(v[3].v1, r[1]);
        // The icon pair crops a sixteenth off each side.
        EXPECT_FLOAT_EQ(v[0].u0, 0.0625f);
        EXPECT_FLOAT_EQ(v[3].u0, 0.9375f);
        // The quad spans the icon.
        EXPECT_FLOAT_EQ(v[0].x, 0.0f);
        EXPECT_FLOAT_EQ(v[3].x, 48.0f);
        EXPECT_FLOAT_EQ(v[3].y, 48.0f);
        // Compares the textures behind the two references, not the handles, which need not be
        // equal for a shared texture. Entry 0 of the material's set is the icon.
        EXPECT_EQ(GrModelFromHandle(models[0])->parts[0]->material->set->textures[0]->texture,
                  GrTextureRefFromHandle(GmCtlTextureCacheGet()->Find(kIconBase + 2)->texture)->texture)
            << "the icon's texture is the cache's";
        FrameDestroy(f);
    }
}

TEST_F(SkImageTest, DimmingRebuildsTheMaterialOverTheGreyTexture) {
    const FrameId f = Icon();
    Send(f, GM_SK_IMAGE_MSG_SET_SKILL, 1);
    Tick();
    ASSERT_EQ(Models(f, 5).size(), 1u);
    EXPECT_EQ(TextureCount(Models(f, 5)[0]), 2u);
    Send(f, GM_SK_IMAGE_MSG_DIMMED, 1);
    EXPECT_EQ(Info(f).model, nullptr) << "released at once, rebuilt on the next content pass";
    Tick();
    ASSERT_EQ(Models(f, 5).size(), 1u);
    EXPECT_EQ(TextureCount(Models(f, 5)[0]), 3u);
    // Without a skill, the dimmed default material over the empty-slot icon.
    Send(f, GM_SK_IMAGE_MSG_SET_SKILL, 0);
    Tick();
    ASSERT_EQ(Models(f, 5).size(), 1u);
    EXPECT_EQ(TextureCount(Models(f, 5)[0]), 3u);
    // An empty slot is not a missing file: skills 5000 and 13 draw the same empty icon but also
    // get the loading child.
    EXPECT_EQ(Child(f, GM_SK_CHILD_LOADING), 0u);
}

TEST_F(SkImageTest, MessageSeventyOneHandsOutAModelSharingTheIcon) {
    const FrameId f = Icon();
    Send(f, GM_SK_IMAGE_MSG_SET_SKILL, 1);
    // The -1 values are seeds: the coordinates checked below can pass only if the message has
    // written them. No tick runs before the request, so the message has to build the icon's
    // material itself.
    GmSkImageModelOut out{nullptr, -1, -1, -1, -1};
    SendPtr(f, GM_SK_IMAGE_MSG_GET_MODEL, out);
    ASSERT_NE(out.model, nullptr);
    ASSERT_NE(Info(f).material, nullptr);
    EXPECT_EQ(GrModelFromHandle(out.model)->parts[0]->material, GrMaterialFromHandle(Info(f).material));
    const std::vector<QuadVertex> v = IconVertices(out.model);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_FLOAT_EQ(v[3].x, 1.0f) << "the unit rectangle, for the host to place";
    EXPECT_FLOAT_EQ(v[3].y, 1.0f);
    EXPECT_EQ(out.x0, 0.0f);
    EXPECT_EQ(out.x1, 1.0f);
    EXPECT_EQ(out.y1, 1.0f);
    // The model belongs to the caller, who has to close it. Its material is the icon's own, not a
    // copy.
    HandleClose(out.model);
}

TEST_F(SkImageTest, BuildQuadShowsTheTextureRectangleUpsideUp) {
    const FrameId f = Icon();
    GmSkImageModelOut out{};
    SendPtr(f, GM_SK_IMAGE_MSG_GET_MODEL, out);  // builds the icon's material
    // Left, bottom, right, top with y pointing up, so the quad runs from 2 to 12 across and from 3
    // to 23 upward.
    const float   pos[4] = {2, 3, 12, 23};
    HandleRecord* quad = GmCtlSkImageBuildQuad(pos, Info(f).material, FramePoint{0.25f, 0.5f}, FramePoint{0.125f, 0.25f});
    ASSERT_NE(quad, nullptr);
    // This quad has a single texture pair, so it is read with the harness's Vertex and not with
    // QuadVertex. The texture's v runs downward: the bottom corners get 0.5 + 0.25 = 0.75 and the
    // top ones 0.5.
    const std::vector<Vertex> v = VerticesOf(quad);
    ASSERT_EQ(v.size(), 4u);
    // Vertex 0 bottom left shows (u, v + dv); vertex 3 top right (u + du, v).
    const Vertex want[4] = {{2, 3, 0, 0.25f, 0.75f}, {12, 3, 0, 0.375f, 0.75f}, {2, 23, 0, 0.25f, 0.5f},
                            {12, 23, 0, 0.375f, 0.5f}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(v[i].x, want[i].x);
        EXPECT_FLOAT_EQ(v[i].y, want[i].y);
        EXPECT_FLOAT_EQ(v[i].u, want[i].u);
        EXPECT_FLOAT_EQ(v[i].v, want[i].v);
    }
    HandleClose(quad);
    HandleClose(out.model);
}

TEST_F(SkImageTest, UnknownSkillsAndMissingIconFilesShowThePlaceholderAndAreLogged) {
    LogCapture log;
    const FrameId f = Icon();
    // A skill id past the table (from the server) and one without an icon file.
    for (uint32_t skill : {5000u, 13u}) {
        SCOPED_TRACE(skill);
        // Without this, the line logged for skill 5000 would also satisfy the check for skill 13.
        LogCapture::Lines().clear();
        Send(f, GM_SK_IMAGE_MSG_SET_SKILL, skill);
        EXPECT_TRUE(LogCapture::Has("Skill icon: skill")) << "logged";
        // The icon-file function does have an answer for skill 5000, so a 0 here shows that the
        // control rejects the id itself.
        EXPECT_EQ(Info(f).iconFile, 0u);
        Tick();
        ASSERT_EQ(Models(f, 5).size(), 1u) << "the empty-slot icon is drawn";
        const FrameId loading = Child(f, GM_SK_CHILD_LOADING);
        ASSERT_NE(loading, 0u);
        EXPECT_EQ(LayerOf(loading), 0);
        EXPECT_TRUE(MouseTransparent(loading));
        // The child is checked twice: at once, as the message must drop it, and after a tick, as
        // the content pass could create it again if the new file were missing too.
        Send(f, GM_SK_IMAGE_MSG_SET_SKILL, 1);
        EXPECT_EQ(Child(f, GM_SK_CHILD_LOADING), 0u) << "a new skill drops the placeholder";
        Tick();
        EXPECT_EQ(Child(f, GM_SK_CHILD_LOADING), 0u) << "skill 1's file is in the archive";
    }
}

TEST_F(SkImageTest, TheDownloadPlaceholderFadesOutOnceTheFileArrives) {
    const FrameId f = Icon();
    Send(f, GM_SK_IMAGE_MSG_SET_SKILL, 9);  // file kIconBase + 9 is not in the archive yet
    Tick();
    const FrameId loading = Child(f, GM_SK_CHILD_LOADING);
    ASSERT_NE(loading, 0u);
    // Polled once a second: a few seconds later it is still there.
    for (int i = 0; i < 200; ++i) Tick();
    ASSERT_TRUE(FrameIsValid(loading));
    EXPECT_FLOAT_EQ(FrameGetAlpha(loading), 1.0f);
    Put(kIconBase + 9, 64);
    // Within about a second of the file's arrival it fades (the fade ends by
    // destroying the frame; 1 s poll + 1.5 s fade, at 16 ms a tick).
    int ticks = 0;
    bool faded = false;
    // The expected 2.5 s take about 157 ticks; the limit of 400 only keeps a fade that does not
    // end from hanging the test.
    for (; ticks < 400 && FrameIsValid(loading); ++ticks) {
        Tick();
        // The frame is tested again after the tick because that tick may have been the one that
        // destroyed it. The limit of 70 ticks is 1.12 s, one poll and a small margin.
        if (FrameIsValid(loading) && FrameGetAlpha(loading) < 1.0f && !faded) {
            faded = true;
            EXPECT_LE(ticks, 70) << "the fade starts within about a second";
        }
    }
    EXPECT_TRUE(faded);
    EXPECT_FALSE(FrameIsValid(loading));
}

TEST_F(SkImageTest, BooleanOverlaysAreChildrenWithTheirIdLayerAndCell) {
    // A cellW of 0 marks a row without a sheet cell to check. On a 64-texel sheet 32-texel cells
    // make two columns, so cell 3 is the bottom right one and cell 1 the top right, while a 56 or
    // 64-texel cell leaves only cell 0.
    struct Case {
        uint32_t msg, child;
        int32_t  layer;
        uint32_t cellW, sheet, cell;
    } const kCases[] = {
        {GM_SK_IMAGE_MSG_OVERLAY0, 0, 8, 32, 64, 3},  {GM_SK_IMAGE_MSG_OVERLAY5, 5, 12, 56, 64, 0},
        {GM_SK_IMAGE_MSG_OVERLAY8, 8, 13, 64, 64, 0}, {GM_SK_IMAGE_MSG_LOOP, 9, 6, 0, 0, 0},
        {GM_SK_IMAGE_MSG_OVERLAY10, 10, 9, 32, 64, 1}, {GM_SK_IMAGE_MSG_OVERLAY14, 14, 5, 56, 64, 0},
        {GM_SK_IMAGE_MSG_OVERLAY4, 4, 11, 0, 0, 0},
    };
    const FrameId f = Icon();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.child);
        Send(f, c.msg, 1);
        const FrameId child = Child(f, c.child);
        ASSERT_NE(child, 0u);
        EXPECT_EQ(LayerOf(child), c.layer);
        EXPECT_TRUE(MouseTransparent(child));
        Send(f, c.msg, 1);
        EXPECT_EQ(Child(f, c.child), child) << "an existing overlay is not recreated";
        Tick();
        const std::vector<HandleRecord*> m = Models(child, 0);
        ASSERT_EQ(m.size(), 1u);
        if (c.cellW) {
            EXPECT_EQ(CellOf(m[0], c.cellW, c.cellW, c.sheet, c.sheet), c.cell);
        }
        if (c.child == 4) {
            EXPECT_EQ(ColourOf(m[0]), 0x80FFFFFFu) << "overlay 4 is half transparent";
        }
        Send(f, c.msg, 0);
        EXPECT_EQ(Child(f, c.child), 0u);
        // Turning off an overlay that is already gone must be harmless; there is nothing to
        // compare, the call just has to return.
        Send(f, c.msg, 0);
    }
}

TEST_F(SkImageTest, OneExclusiveOverlayIsEnabledAndTheHighlightOnlyWhenNoneIs) {
    const FrameId f = Icon();
    const GmSkImageCharge charge{1, 2};
    const GmSkImageTimes  sweep{5, 10};
    // The request outlives the highlight's frame: the overlays below remove the child, and it
    // comes back in the last step without a second request.
    Send(f, GM_SK_IMAGE_MSG_HIGHLIGHT, 1);
    EXPECT_NE(Child(f, GM_SK_CHILD_HIGHLIGHT), 0u) << "nothing else is shown";
    EXPECT_EQ(LayerOf(Child(f, GM_SK_CHILD_HIGHLIGHT)), 7);
    SendPtr(f, GM_SK_IMAGE_MSG_CHARGE, charge);
    SendPtr(f, GM_SK_IMAGE_MSG_RECHARGE, sweep);
    Send(f, GM_SK_IMAGE_MSG_LOOP, 1);
    Send(f, GM_SK_IMAGE_MSG_OVERLAY4, 1);
    const FrameId c1 = Child(f, GM_SK_CHILD_CHARGE), c12 = Child(f, GM_SK_CHILD_RECHARGE),
                  c9 = Child(f, GM_SK_CHILD_LOOP), c4 = Child(f, GM_SK_CHILD_OVERLAY4);
    ASSERT_TRUE(c1 && c12 && c9 && c4);
    EXPECT_EQ(LayerOf(c1), 3);
    EXPECT_EQ(LayerOf(c12), 4);
    EXPECT_EQ(Child(f, GM_SK_CHILD_HIGHLIGHT), 0u);
    // The steps build on each other, as each one takes away the overlay that had won before. The
    // ranking is overlay 4, recharge sweep, loop, charge fill, and the fill may also show together
    // with the sweep: once overlay 4 goes, both are enabled while the loop waits. Losers are only
    // disabled and stay as children; the highlight is created and destroyed instead. A msg of 0
    // sends nothing, so the first row looks at the starting state.
    struct Step {
        uint32_t msg;
        bool     on;
        bool     e4, e12, e9, e1, highlight;
    } const kSteps[] = {
        {0, true, true, false, false, false, false},                            // overlay 4 wins
        {GM_SK_IMAGE_MSG_OVERLAY4, false, false, true, false, true, false},     // the sweep, with the charge
        {GM_SK_IMAGE_MSG_RECHARGE, false, false, false, true, false, false},    // the loop alone
        {GM_SK_IMAGE_MSG_LOOP, false, false, false, false, true, false},        // the charge
        {GM_SK_IMAGE_MSG_CHARGE, false, false, false, false, false, true},      // nothing: the highlight
    };
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.msg);
        if (s.msg) Send(f, s.msg, 0);
        // An absent child and a disabled one both count as not enabled, so the table needs no
        // separate column for removal.
        auto enabled = [&](uint32_t id) {
            const FrameId c = Child(f, id);
            return c && FrameIsEnabled(c);
        };
        EXPECT_EQ(enabled(GM_SK_CHILD_OVERLAY4), s.e4);
        EXPECT_EQ(enabled(GM_SK_CHILD_RECHARGE), s.e12);
        EXPECT_EQ(enabled(GM_SK_CHILD_LOOP), s.e9);
        EXPECT_EQ(enabled(GM_SK_CHILD_CHARGE), s.e1);
        EXPECT_EQ(Child(f, GM_SK_CHILD_HIGHLIGHT) != 0, s.highlight);
    }
    Send(f, GM_SK_IMAGE_MSG_HIGHLIGHT, 0);
    EXPECT_EQ(Child(f, GM_SK_CHILD_HIGHLIGHT), 0u);
}

TEST_F(SkImageTest, ChargeFillFollowsCurrentOverRequiredAndClampsItsFraction) {
    const FrameId f = Icon();
    SendPtr(f, GM_SK_IMAGE_MSG_CHARGE, GmSkImageCharge{1, 4});
    const FrameId c = Child(f, GM_SK_CHILD_CHARGE);
    ASSERT_NE(c, 0u);
    GmSkChargeInfo info{};
    ASSERT_TRUE(GmSkImgChargeGetInfo(c, &info));
    EXPECT_FLOAT_EQ(info.fraction, 0.25f);
    EXPECT_TRUE(std::isinf(info.countdown)) << "no blinking until a countdown arrives";
    for (const auto& [given, drawn] : std::vector<std::pair<float, float>>{{1.2f, 1.0f}, {-0.5f, 0.0f}, {0.5f, 0.5f}}) {
        // Sent straight to the fill, because the icon removes the fill when current reaches
        // required and so cannot pass on a fraction of 1.2. The value 0.5 must stay last in the
        // list: the model check below depends on the edge at 56 * 0.5 = 28.
        SendPtr(c, 70, given);
        ASSERT_TRUE(GmSkImgChargeGetInfo(c, &info));
        EXPECT_FLOAT_EQ(info.fraction, drawn) << given;
    }
    // The fill covers the lower half: the band above shows the first texel row.
    Tick();
    const std::vector<HandleRecord*> m = Models(c, 0);
    ASSERT_EQ(m.size(), 2u);
    const FrameRect above = BoundsOf(m[0]), below = BoundsOf(m[1]);
    EXPECT_NEAR(above.bottom, 28.0f, 0.6f);
    EXPECT_NEAR(below.top, 28.0f, 0.6f);
    EXPECT_NEAR(below.bottom, 0.0f, 0.01f);
    // The countdown goes to the fill; without a fill the icon answers 0.
    const float seconds = 2.0f;
    SendPtr(f, GM_SK_IMAGE_MSG_COUNTDOWN, seconds);
    ASSERT_TRUE(GmSkImgChargeGetInfo(c, &info));
    EXPECT_FLOAT_EQ(info.countdown, 2.0f);
    // Two seconds lie within the blinking window of the last four, so the first change is due at
    // once, at the countdown's own value.
    EXPECT_FLOAT_EQ(info.nextToggle, 2.0f);
    // Enough charge, or none given, removes it.
    SendPtr(f, GM_SK_IMAGE_MSG_CHARGE, GmSkImageCharge{4, 4});
    EXPECT_EQ(Child(f, GM_SK_CHILD_CHARGE), 0u);
    EXPECT_EQ(SendPtr(f, GM_SK_IMAGE_MSG_COUNTDOWN, seconds), 0u);
    // No charge yet but some required still shows the fill, empty. Only a null argument or enough
    // charge removes it.
    SendPtr(f, GM_SK_IMAGE_MSG_CHARGE, GmSkImageCharge{0, 4});
    EXPECT_NE(Child(f, GM_SK_CHILD_CHARGE), 0u);
    Send(f, GM_SK_IMAGE_MSG_CHARGE, 0);
    EXPECT_EQ(Child(f, GM_SK_CHILD_CHARGE), 0u);
}

// The charge fill's phases over a countdown, stepped by hand: the times at
// which it turns hidden or shown, and whether it ends hidden.
struct Blinks {
    // Seconds since the countdown was sent, as seen at the end of the step in which the change
    // happened, so up to one step late.
    std::vector<float> toggles;
    bool               endHidden = false;
};
// Steps the fill by sending it the time message directly instead of ticking the frame system, so
// that time moves by exactly dt. The starting state is read after the countdown was sent, so a
// change made by that message itself is not counted as a toggle. At most one change is seen per
// step, so dt must be shorter than the shortest phase, 1/16 s.
Blinks RunCountdown(FrameId fill, float countdown, float seconds, float dt) {
    SkImageTest::SendPtr(fill, 71, countdown);
    Blinks         b;
    GmSkChargeInfo info{};
    GmSkImgChargeGetInfo(fill, &info);
    bool hidden = info.hidden;
    // The small margin keeps the last step when the summed float lands just above the limit.
    for (float t = dt; t <= seconds + 1e-4f; t += dt) {
        FrameTimeRecord rec{dt, dt};
        FrameDispatch(fill, FRAME_MSG_TIME_ADVANCED, reinterpret_cast<uintptr_t>(&rec), 0);
        GmSkImgChargeGetInfo(fill, &info);
        if (info.hidden != hidden) b.toggles.push_back(t);
        hidden = info.hidden;
    }
    b.endHidden = hidden;
    return b;
}

TEST_F(SkImageTest, ACountdownBlinksInItsLastFourSecondsEverFasterAndEndsHidden) {
    const FrameId f = Icon();
    SendPtr(f, GM_SK_IMAGE_MSG_CHARGE, GmSkImageCharge{1, 2});
    const FrameId fill = Child(f, GM_SK_CHILD_CHARGE);
    // A power of two is exact in binary, so the summed step times carry no rounding error into the
    // comparisons.
    const float   dt = 1.0f / 128.0f;
    const Blinks  b = RunCountdown(fill, 10.0f, 10.5f, dt);
    ASSERT_GT(b.toggles.size(), 10u);
    EXPECT_GE(b.toggles.front(), 6.0f - dt) << "no blinking in the first six seconds";
    EXPECT_LE(b.toggles.front(), 6.0f + dt);
    // Each phase is an eighth of the time left, between 1/16 s and 1/3 s.
    float previous = 0;
    for (size_t i = 1; i < b.toggles.size(); ++i) {
        const float phase = b.toggles[i] - b.toggles[i - 1], left = 10.0f - b.toggles[i - 1];
        if (b.toggles[i] >= 10.0f - dt) break;  // the last change is the end, not a phase
        SCOPED_TRACE(b.toggles[i]);
        // With 4 s left an eighth would be 0.5 s, which is cut to 1/3; with 2 s left it is 0.25 s;
        // with 0.4 s left it would be 0.05 s, which is raised to 1/16. A change is seen only at
        // the end of a step, so both ends of a phase may be off by one, hence the tolerance of two
        // steps.
        const float want = std::clamp(left * 0.125f, 0.0625f, 0.33333334f);
        EXPECT_NEAR(phase, want, 2 * dt);
        if (i > 1) {
            EXPECT_LE(phase, previous + 2 * dt) << "the phases only shrink";
        }
        previous = phase;
    }
    EXPECT_TRUE(b.endHidden);
    // A countdown of zero or below never blinks and leaves the fill shown.
    for (float zero : {0.0f, -3.0f}) {
        // The run before left the fill hidden. No toggles and a shown end together mean that the
        // message itself showed it again, before the first step.
        const Blinks z = RunCountdown(fill, zero, 2.0f, dt);
        EXPECT_TRUE(z.toggles.empty()) << zero;
        EXPECT_FALSE(z.endHidden) << zero;
    }
    // A short countdown blinks all along.
    const Blinks s = RunCountdown(fill, 1.0f, 1.2f, dt);
    ASSERT_FALSE(s.toggles.empty());
    EXPECT_LE(s.toggles.front(), 0.0625f + 2 * dt);
    EXPECT_TRUE(s.endHidden);
}

// The phases of a 10-second countdown stepped at 128 steps a second against
// the phase rule modelled in Python (Tools/Refs/Ui/Controls/skill-blink-model, single
// precision): the same steps turn the fill hidden and shown.
TEST_F(SkImageTest, CTEST_BlinkPhasesMatchTheModel) {
    const char* path = std::getenv("VY_SKILL_BLINK_MODEL");
    ASSERT_NE(path, nullptr) << "run through CTest, which writes the model's file first";
    std::ifstream             in(path);
    std::vector<std::string>  want;
    for (std::string line; std::getline(in, line);) want.push_back(line);
    ASSERT_GT(want.size(), 10u);

    const FrameId f = Icon();
    SendPtr(f, GM_SK_IMAGE_MSG_CHARGE, GmSkImageCharge{1, 2});
    const FrameId fill = Child(f, GM_SK_CHILD_CHARGE);
    SendPtr(fill, 71, 10.0f);
    const float              dt = 1.0f / 128.0f;
    std::vector<std::string> got;
    GmSkChargeInfo           info{};
    GmSkImgChargeGetInfo(fill, &info);
    bool hidden = info.hidden;
    for (int step = 1; step <= 1344; ++step) {  // 10.5 s
        FrameTimeRecord rec{dt, dt};
        FrameDispatch(fill, FRAME_MSG_TIME_ADVANCED, reinterpret_cast<uintptr_t>(&rec), 0);
        GmSkImgChargeGetInfo(fill, &info);
        // A line is the step number and then 1 for hidden or 0 for shown, so turning hidden at
        // step 800 reads "800 1". Counting whole steps keeps rounded times out of the text, which
        // has to equal the model's lines exactly.
        if (info.hidden != hidden) got.push_back(std::to_string(step) + " " + (info.hidden ? "1" : "0"));
        hidden = info.hidden;
    }
    // The closing line holds the final state, so a difference in how the countdown ends shows even
    // if the changes before it agree.
    got.push_back(std::string("end ") + (hidden ? "1" : "0"));
    EXPECT_EQ(got, want);
}

TEST_F(SkImageTest, ActivationBarCountsDownInTenThousandthsAndFlashesWhenItRises) {
    SetSkillDef(2, 8);
    const FrameId f = Icon(GM_SK_IMAGE_STYLE_TYPED);
    Send(f, GM_SK_IMAGE_MSG_SET_SKILL, 2);
    SendPtr(f, GM_SK_IMAGE_MSG_ACTIVATION, GmSkImageTimes{2, 2});
    const FrameId child = Child(f, GM_SK_CHILD_ACTIVATION);
    ASSERT_NE(child, 0u);
    EXPECT_EQ(LayerOf(child), 2);
    const FrameId bar = FrameGetChild(child, 0);
    // The pointer is used until the end of the test, which works because later messages update
    // this bar in place; it must not be read after the last message removes the overlay.
    const PlaceholderUiCtlProgressState* s = PlaceholderUiCtlProgressGet(bar);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->maximum, 10000u);
    EXPECT_EQ(s->colour, 0xFFDFB13Eu) << "the colour of the skill's type";
    // The value is remaining / total * 10000 and the rate is -10000 / total a second: 0.5 of 2
    // gives 2500, falling by 5000 a second. An infinite remaining time gives a full bar that
    // stands still. The flash count adds up over the steps and grows only when the value rises, so
    // the first row, which repeats the message sent above, leaves it at 1. No tick runs in
    // between, so the values are exact.
    struct Step {
        float    remaining, total;
        uint32_t value;
        float    rate;
        uint32_t flashes;
    } const kSteps[] = {
        {2, 2, 10000, -5000, 1},  // from 0 to full: a rise
        {1, 2, 5000, -5000, 1},   {0.5f, 2, 2500, -5000, 1},
        {1.5f, 2, 7500, -5000, 2},  // a larger remaining time flashes
        {std::numeric_limits<float>::infinity(), 2, 10000, 0, 3},
        {1, 0, 0, 0, 3},           // no total: empty at once, no flash
    };
    for (const Step& st : kSteps) {
        SCOPED_TRACE(st.remaining);
        SendPtr(f, GM_SK_IMAGE_MSG_ACTIVATION, GmSkImageTimes{st.remaining, st.total});
        EXPECT_EQ(s->value, st.value);
        EXPECT_FLOAT_EQ(s->rate, st.rate);
        EXPECT_EQ(s->flashes, st.flashes);
    }
    // The bar sits centred, 85 % of the width; a new skill recolours it.
    Tick();
    FramePoint pos{};
    FrameSize  size{}, parent{};
    uint32_t   anchors = 0;
    FrameGetGeometry(bar, &pos, &size, &parent, &anchors);
    // 56 * 0.85 is 47.6, which leaves 28 - 23.8 = 4.2 on the left.
    EXPECT_NEAR(size.width, 56 * 0.85f, 0.01f);
    EXPECT_NEAR(pos.x, 28 - 56 * 0.85f / 2, 0.01f);
    Send(f, GM_SK_IMAGE_MSG_SET_SKILL, 0);
    EXPECT_EQ(s->colour, 0xFFFFFFFFu);
    SendPtr(f, GM_SK_IMAGE_MSG_ACTIVATION, GmSkImageTimes{0, 2});
    EXPECT_EQ(Child(f, GM_SK_CHILD_ACTIVATION), 0u);
}

TEST_F(SkImageTest, KeyLabelShowsTheBoundKeyInTheBottomRightCornerAndRefusesUnknownCodes) {
    LogCapture    log;
    const FrameId f = Icon(0, 64);
    Send(f, GM_SK_IMAGE_MSG_KEY, 49);
    const FrameId key = Child(f, GM_SK_CHILD_KEY);
    ASSERT_NE(key, 0u);
    EXPECT_EQ(LayerOf(key), 10);
    EXPECT_NE(FrameTestStyle(key, 256), 0u);
    uint32_t code = 0;
    ASSERT_TRUE(GmSkImgKeyGetCode(key, &code));
    EXPECT_EQ(code, 49u);
    EXPECT_EQ(Query(key).width, 24.0f);
    Send(f, GM_SK_IMAGE_MSG_KEY, 96);
    EXPECT_EQ(Child(f, GM_SK_CHILD_KEY), key);
    ASSERT_TRUE(GmSkImgKeyGetCode(key, &code));
    EXPECT_EQ(code, 96u);
    // It follows size changes to the bottom right corner.
    FrameSetSize(f, FrameSize{80, 80});
    Tick();
    FramePoint pos{};
    FrameSize  size{}, parent{};
    uint32_t   anchors = 0;
    FrameGetGeometry(key, &pos, &size, &parent, &anchors);
    EXPECT_FLOAT_EQ(size.width, 24.0f);
    EXPECT_FLOAT_EQ(pos.x, 56.0f);
    EXPECT_FLOAT_EQ(pos.y, 0.0f);
    ASSERT_EQ(Models(key, 0).size(), 1u);
    // Code 96 shares cell 0 with code 49, so the picture is the same although the stored code has
    // changed.
    EXPECT_EQ(CellOf(Models(key, 0)[0], 24, 24, 128, 128), 0u);
    // A code the preferences should not hold: logged, no label, no stop.
    Send(f, GM_SK_IMAGE_MSG_KEY, 500);
    EXPECT_EQ(Child(f, GM_SK_CHILD_KEY), 0u);
    EXPECT_TRUE(LogCapture::Has("key code 500"));
    // Unlike 500, code 44 is accepted and gets its child, but it has no key cell, so the child
    // draws nothing.
    Send(f, GM_SK_IMAGE_MSG_KEY, 44);
    ASSERT_NE(Child(f, GM_SK_CHILD_KEY), 0u);
    Tick();
    EXPECT_TRUE(Models(Child(f, GM_SK_CHILD_KEY), 0).empty()) << "code 44 has no label";
    Send(f, GM_SK_IMAGE_MSG_KEY, GM_SK_KEY_NONE);
    EXPECT_EQ(Child(f, GM_SK_CHILD_KEY), 0u);
}

TEST_F(SkImageTest, RechargeSweepRemovesItselfWhenItCompletes) {
    const FrameId f = Icon();
    Send(f, GM_SK_IMAGE_MSG_HIGHLIGHT, 1);
    // A quarter of a second takes about 16 ticks. The lower bound of 10 below catches a sweep that
    // ends at once, and the limit of 200 ends the loop if it does not end at all.
    SendPtr(f, GM_SK_IMAGE_MSG_RECHARGE, GmSkImageTimes{0.25f, 1});
    const FrameId sweep = Child(f, GM_SK_CHILD_RECHARGE);
    ASSERT_NE(sweep, 0u);
    EXPECT_EQ(Child(f, GM_SK_CHILD_HIGHLIGHT), 0u);
    Tick();
    ASSERT_EQ(Models(sweep, 0).size(), 1u);
    int ticks = 0;
    while (FrameIsValid(sweep) && ticks < 200) {
        Tick();
        ++ticks;
    }
    EXPECT_FALSE(FrameIsValid(sweep)) << "gone after a quarter of a second";
    EXPECT_GE(ticks, 10);
    EXPECT_NE(Child(f, GM_SK_CHILD_HIGHLIGHT), 0u) << "the arbitration ran again";
    // Remaining 0 or null removes a running sweep.
    for (bool null : {false, true}) {
        // The previous pass removed the sweep, so each pass starts a new one before trying its own
        // way of removing it.
        SendPtr(f, GM_SK_IMAGE_MSG_RECHARGE, GmSkImageTimes{5, 10});
        ASSERT_NE(Child(f, GM_SK_CHILD_RECHARGE), 0u);
        if (null) Send(f, GM_SK_IMAGE_MSG_RECHARGE, 0);
        else SendPtr(f, GM_SK_IMAGE_MSG_RECHARGE, GmSkImageTimes{0, 10});
        EXPECT_EQ(Child(f, GM_SK_CHILD_RECHARGE), 0u);
    }
}

TEST_F(SkImageTest, LiveIconsMarkKindAndUnmetWeaponAndFollowTheirNotifications) {
    SetSkillIconBytes(3, 1, 0, 0);       // kind 1
    SetSkillIconBytes(4, 0, 0, 0x01);    // needs weapon bit 0x01
    SetSkillDef(5, 6);                                                    // type 6: kind 3
    const FrameId live = Icon(GM_SK_IMAGE_STYLE_LIVE), plain = Icon();
    GmSkStateCodes codes{};
    // Codes 6, 6 and 9 stand for no kind, no condition and no weapon. Skill 4's bit 0x01 gives
    // weapon code 0, which is a real code and not an absent one. Rows without a marker have
    // nothing to compare, so their codes are left empty.
    struct Case {
        FrameId  icon;
        uint32_t skill, agent;
        bool     observing, marker;
        GmSkStateCodes want;
    } const kCases[] = {
        {live, 3, 0, false, true, {1, 6, 9, 0}},
        {live, 5, 0, false, true, {3, 6, 9, 0}},
        {live, 4, 77, false, true, {6, 6, 0, 1}},   // the agent holds no weapon: unmet
        {live, 4, 77, true, false, {}},             // observers see no weapon marker
        {live, 4, 0, false, false, {}},             // no agent, no requirement
        {plain, 4, 77, false, false, {}},           // only live icons check the weapon
        {plain, 3, 77, false, true, {1, 6, 9, 0}},
        {live, 0, 77, false, false, {}},
    };
    // The icons carry over their skill and agent from row to row, so both are sent again in each
    // row.
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "skill " << c.skill << " agent " << c.agent << " observing " << c.observing);
        MsCliPlaceholderSetObserving(c.observing);
        Send(c.icon, GM_SK_IMAGE_MSG_SET_SKILL, c.skill);
        Send(c.icon, GM_SK_IMAGE_MSG_SET_AGENT, c.agent);
        FrameBroadcast(GM_SK_NOTIFY_TARGET, 0, 0);  // observer mode is read on the next evaluation
        const FrameId state = Child(c.icon, GM_SK_CHILD_STATE);
        ASSERT_EQ(state != 0, c.marker);
        if (!state) continue;
        EXPECT_EQ(LayerOf(state), 1);
        ASSERT_TRUE(GmSkImgStateGetCodes(state, &codes));
        EXPECT_EQ(codes.kind, c.want.kind);
        EXPECT_EQ(codes.condition, c.want.condition);
        EXPECT_EQ(codes.weapon, c.want.weapon);
        EXPECT_EQ(codes.blocked, c.want.blocked);
    }
    // A blocked icon shows no highlight; the notification that ends observer
    // mode's counterpart brings it back.
    MsCliPlaceholderSetObserving(0);
    Send(live, GM_SK_IMAGE_MSG_SET_SKILL, 4);
    Send(live, GM_SK_IMAGE_MSG_SET_AGENT, 77);
    // The request is kept although the block suppresses the highlight: it appears below, when the
    // marker goes, without being asked for again.
    Send(live, GM_SK_IMAGE_MSG_HIGHLIGHT, 1);
    EXPECT_EQ(Child(live, GM_SK_CHILD_HIGHLIGHT), 0u);
    MsCliPlaceholderSetObserving(1);
    FrameBroadcast(GM_SK_NOTIFY_SELECTION, 0, 0);
    EXPECT_EQ(Child(live, GM_SK_CHILD_STATE), 0u);
    EXPECT_NE(Child(live, GM_SK_CHILD_HIGHLIGHT), 0u);
    // An equipment notification counts only for this agent's inventory
    // agent id, mode 0.
    MsCliPlaceholderSetObserving(0);
    // Maps agents to inventory ids that differ from the agent ids, so an icon that compared the
    // notification with its agent id would miss its own. Agents without an entry give 0, which is
    // why an id of 0 must not count as a match.
    GmCtlSkImageSetEquipmentQuery([](uint32_t agent) -> uint32_t { return agent == 77 ? 177 : agent == 78 ? 178 : 0; });
    // One thing is wrong in each: the first names another agent's inventory, the second has the
    // right id but mode 1, the third has id 0. Setting the second's mode to 0 makes it apply.
    GmSkEquipNotify other{178, 0, 0}, own{177, 0, 1}, none{0, 0, 0};
    FrameBroadcast(GM_SK_NOTIFY_EQUIP_A, reinterpret_cast<uintptr_t>(&other), 0);
    FrameBroadcast(GM_SK_NOTIFY_EQUIP_B, reinterpret_cast<uintptr_t>(&own), 0);
    EXPECT_EQ(Child(live, GM_SK_CHILD_STATE), 0u) << "neither notification applies";
    FrameBroadcast(GM_SK_NOTIFY_EQUIP_A, reinterpret_cast<uintptr_t>(&none), 0);
    EXPECT_EQ(Child(live, GM_SK_CHILD_STATE), 0u) << "an id of 0 names no inventory";
    own.mode = 0;
    FrameBroadcast(GM_SK_NOTIFY_EQUIP_B, reinterpret_cast<uintptr_t>(&own), 0);
    EXPECT_NE(Child(live, GM_SK_CHILD_STATE), 0u);
    EXPECT_EQ(Child(live, GM_SK_CHILD_HIGHLIGHT), 0u);
    // The query is global and would stay with the next test, so the regular one is put back.
    GmCtlSkImageSetEquipmentQuery(GmItemGetAgentEquipment);
}

TEST_F(SkImageTest, TheControlledCharactersIconMarksAnUnmetTargetCondition) {
    // Player 7's agent 77 is the controlled character.
    CharCliGet()->players.Grow(7)->agent = 77;
    MsCliTestSetPlayerNumber(7);
    ASSERT_EQ(CharCliGetControlledAgent(), 77u);
    SetSkillIconBytes(3, 0, 2, 0);  // needs condition bit 2 (status 1)
    const FrameId live = Icon(GM_SK_IMAGE_STYLE_LIVE), plain = Icon();
    const DescribedTargets described;
    Describe(40, DescribedAgent{3, 0, 0});
    SetTargetOrHover(40);
    struct Step {
        // Condition bit 2 is met by status 1 alone, so the marker must go at the second step and
        // come back at the third.
        uint32_t status;
        bool     liveMarker;
    } const kSteps[] = {{0, true}, {1, false}, {2, true}};
    for (FrameId f : {live, plain}) {
        Send(f, GM_SK_IMAGE_MSG_SET_SKILL, 3);
        Send(f, GM_SK_IMAGE_MSG_SET_AGENT, 77);
    }
    for (const Step& s : kSteps) {
        SCOPED_TRACE(s.status);
        Describe(40, DescribedAgent{3, s.status, 0});
        FrameBroadcast(GM_SK_NOTIFY_TARGET, 0, 0);
        const FrameId marker = Child(live, GM_SK_CHILD_STATE);
        ASSERT_EQ(marker != 0, s.liveMarker);
        GmSkStateCodes codes{};
        if (marker) {
            ASSERT_TRUE(GmSkImgStateGetCodes(marker, &codes));
            EXPECT_EQ(codes.condition, 1u);
            EXPECT_EQ(codes.blocked, 1u);
        }
        // A plain icon shows the condition whatever the target, and no block.
        Send(plain, GM_SK_IMAGE_MSG_SET_AGENT, 0);
        Send(plain, GM_SK_IMAGE_MSG_SET_AGENT, 77);
        ASSERT_TRUE(GmSkImgStateGetCodes(Child(plain, GM_SK_CHILD_STATE), &codes));
        EXPECT_EQ(codes.condition, 1u);
        EXPECT_EQ(codes.blocked, 0u);
    }
    // Another agent's icon shows no condition.
    Send(plain, GM_SK_IMAGE_MSG_SET_AGENT, 78);
    EXPECT_EQ(Child(plain, GM_SK_CHILD_STATE), 0u);
    MsCliTestSetPlayerNumber(0);
}

TEST_F(SkImageTest, TheAgentsEquippedWeaponMeetsTheRequirementOfItsType) {
    // Agent 77 holds an item of type 2 in its weapon slot.
    ItemCliInventory*  inv = ItemCliInvCreate(77, 1);
    ItemClient::CBag*  equipment = ItemCliBagNew();
    ItemCliBagInit(equipment, ITEMCLI_BAG_KIND_EQUIPMENT, ITEMCLI_BAG_NONE, 102, 9, nullptr);
    ASSERT_EQ(ItemCliInvAddBag(inv, equipment), nullptr);
    bool               existed = false;
    ItemClient::CItem* item = ItemCliItemSetInfo(21, 1234, 2, 0, 0, 0, 0, 0, 0, &existed);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(ItemCliInvPutItem(inv, item, equipment, 0), nullptr);
    uint32_t state = 0;
    // Checks the setup before the icon is involved: slot 0 of agent 77 must answer item 21, or the
    // marker results below would say nothing about weapons.
    ASSERT_EQ(ItemCliAgentGetEquipped(77, 0, &state), 21u);
    ASSERT_NE(state, 0u);

    // Type 2 gives bit 0x01, which 0xB9 contains, so the weapon fits. Skill 4's 0x02 is the bit of
    // type 5 and has nothing in common with it, so it is unmet and gives weapon code 1.
    SetSkillIconBytes(3, 0, 0, 0xB9);  // met by type 2
    SetSkillIconBytes(4, 0, 0, 0x02);  // needs type 5
    const FrameId f = Icon(GM_SK_IMAGE_STYLE_LIVE);
    Send(f, GM_SK_IMAGE_MSG_SET_AGENT, 77);
    Send(f, GM_SK_IMAGE_MSG_SET_SKILL, 3);
    EXPECT_EQ(Child(f, GM_SK_CHILD_STATE), 0u) << "met: no marker";
    Send(f, GM_SK_IMAGE_MSG_SET_SKILL, 4);
    const FrameId marker = Child(f, GM_SK_CHILD_STATE);
    ASSERT_NE(marker, 0u);
    GmSkStateCodes codes{};
    ASSERT_TRUE(GmSkImgStateGetCodes(marker, &codes));
    EXPECT_EQ(codes.weapon, 1u);
    EXPECT_EQ(codes.blocked, 1u);
    // The icon goes before the inventory, so no live icon still refers to agent 77 when its items
    // are removed.
    FrameDestroy(f);
    ItemCliInvRemove(77);
}

TEST_F(SkImageTest, StateMarkersDrawTheirBadgesAndRefuseCodesNoRuleGives) {
    LogCapture    log;
    const FrameId f = Icon(0, 56);
    // The marker is created directly, without the icon's rules, so that it can be given code
    // combinations those rules would not produce.
    const FrameId s = FrameCreate(f, 128, GM_SK_CHILD_STATE, GmSkImgStateProc, 0, nullptr);
    FrameSetRect(s, FramePoint{0, 0}, FrameSize{56, 56});
    // Both replies start at 7, which is neither answer, so a 0 or 1 shows that the message wrote
    // it.
    uint32_t changed = 7, blocked = 7;
    // Message 71 takes the codes in its first argument and reports in its second whether anything
    // changed; message 70 reads the blocked state back. Both replies are refreshed on each call.
    const auto set = [&](GmSkStateCodes c) {
        FrameSendMessage(s, 71, reinterpret_cast<uintptr_t>(&c), reinterpret_cast<uintptr_t>(&changed));
        FrameSendMessage(s, 70, reinterpret_cast<uintptr_t>(&blocked), 0);
    };
    set({6, 6, 9, 0});
    EXPECT_EQ(changed, 1u) << "blocked went from 1 to 0";
    EXPECT_EQ(blocked, 0u);
    Tick();
    EXPECT_TRUE(Models(s, 0).empty());
    EXPECT_TRUE(Models(s, 5).empty());
    set({6, 6, 9, 0});
    EXPECT_EQ(changed, 0u);
    // A kind badge top right, a weapon badge (taller than the icon) on the
    // left; the weapon hides the condition badge; the blocked tint below.
    set({0, 1, 2, 1});
    EXPECT_EQ(changed, 1u);
    Tick();
    // The tint is a model on layer 0 and the badges are on layer 5, so the two can be counted
    // apart.
    ASSERT_EQ(Models(s, 0).size(), 1u);
    const std::vector<HandleRecord*> badges = Models(s, 5);
    ASSERT_EQ(badges.size(), 2u);
    EXPECT_EQ(CellOf(badges[0], 32, 32, 128, 64), 3u);
    // A 32-unit badge in the top right of a 56-unit icon starts at 56 - 32 = 24.
    ExpectRect(BoundsOf(badges[0]), FrameRect{24, 24, 56, 56}, "kind badge");
    EXPECT_EQ(CellOf(badges[1], 21, 64, 128, 128), 4u);
    // The badge is 64 high and aligned to the top edge at 56, so it reaches 8 units below the
    // icon.
    EXPECT_NEAR(BoundsOf(badges[1]).bottom, 56 - 64, 0.6f);
    set({6, 2, 9, 0});
    Tick();
    ASSERT_EQ(Models(s, 5).size(), 1u);
    EXPECT_EQ(CellOf(Models(s, 5)[0], 32, 32, 128, 64), 1u) << "the condition badge";
    // Codes no derivation gives are logged and change nothing.
    for (GmSkStateCodes bad : {GmSkStateCodes{7, 6, 9, 0}, GmSkStateCodes{6, 5, 9, 0}, GmSkStateCodes{6, 6, 10, 0}}) {
        LogCapture::Lines().clear();
        set(bad);
        EXPECT_EQ(changed, 0u);
        EXPECT_TRUE(LogCapture::Has("are refused"));
    }
    GmSkStateCodes now{};
    ASSERT_TRUE(GmSkImgStateGetCodes(s, &now));
    // The last accepted set had condition 2; the refused ones must not have been stored even in
    // part.
    EXPECT_EQ(now.condition, 2u);
}

TEST_F(SkImageTest, CaptureAnimationRunsThreeSecondsAboveEverythingAndRemovesItself) {
    const FrameId f = Icon();
    Send(f, GM_SK_IMAGE_MSG_CAPTURE);
    const FrameId cap = Child(f, GM_SK_CHILD_CAPTURE);
    ASSERT_NE(cap, 0u);
    EXPECT_EQ(LayerOf(cap), 14);
    EXPECT_TRUE(MouseTransparent(cap));
    Tick();
    ASSERT_EQ(Models(cap, 4).size(), 1u);
    HandleRecord* model = Models(cap, 4)[0];
    // A model with a single part keeps its colour in one place, which ColourOf reads below.
    EXPECT_EQ(GrModelFromHandle(model)->parts.count, 1u);
    float    elapsed = 0;
    uint32_t peak = 0;
    int      ticks = 0;
    while (FrameIsValid(cap) && ticks < 400) {
        Tick();
        ++ticks;
        // Samples well inside the hold between 0.3 s and 2.7 s, where the level is 255. Alpha is
        // the top byte of the colour, so the largest value is also the most opaque one.
        if (FrameIsValid(cap) && GmCtlSkCaptureGetElapsed(cap, &elapsed) && elapsed > 0.5f && elapsed < 2.5f)
            peak = std::max(peak, ColourOf(Models(cap, 4)[0]));
    }
    EXPECT_FALSE(FrameIsValid(cap));
    EXPECT_EQ(peak, 0xFFFFFFFFu) << "fully opaque in the middle";
    // 3 s at 16 ms a tick are 187 whole ticks; 5 are allowed for the tick already run above and
    // for rounding.
    EXPECT_GE(ticks, 3000 / 16 - 5);
}

}  // namespace
