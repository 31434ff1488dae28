// The dye window: the colour word, the same-colour test (four dyes of one
// colour against four of another), the warnings and Apply, the mixed
// colour and the same-colour test against a Python model, one stack never
// filling more slots than its quantity, a dye dragged out of its slot, the
// target leaving, the one dye request; its texts and form in the game data.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "Client/Const/PlaceholderConstDye.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Game/GmDye.h"
#include "Ui/Game/Inventory/InvSlot.h"

namespace {

using charclitest::Loopback;
using charclitest::Wire;

// The comparison goes by how often each colour nibble occurs, not by where it stands: 0x4411 and
// 0x1414 both hold two 4s and two 1s and match, while 0x441 has one 1 against the two of 0x4411
// and does not.
TEST(GmDyeColours, FourDyesOfOneColourAreNotFourOfAnother) {
    const struct {
        uint32_t a, b;
        bool     same;
    } cases[] = {
        {0x4444, 0x1111, false},  // two-bit counters wrapping at four called these equal
        {0x4444, 0, false},
        {0x4441, 0x1444, true},
        {0x4411, 0x1414, true},
        {0x441, 0x4411, false},
        {0x12, 0x21, true},
        {0, 0, true},
    };
    for (const auto& c : cases) EXPECT_EQ(GmDyeSameColours(c.a, c.b), c.same) << std::hex << c.a << " " << c.b;
}

TEST(GmDyeColours, TheWordTakesEachDyesColoursInSlotOrderAndTheWarningsComeInOrder) {
    // Colours are shifted in from the right as they are read: slot 0 gives 4, the empty slot
    // nothing, 0x21 gives 1 then 2, and the last slot 5.
    EXPECT_EQ(GmDyeColourWord({0x4, 0, 0x21, 0x5}), 0x4125u);  // a dye's lowest nibble first
    // Read in order these are 1, 2, 3, 4, 5; the fifth pushes the first off the top.
    EXPECT_EQ(GmDyeColourWord({0x321, 0x54, 0, 0}), 0x2345u);  // the low 16 bits
    // A two-colour dye beside a one-colour dye counts as mixed; 0x4 beside 0x1 does not, as each
    // holds a single colour. In the second scheme the dyes' word is compared with own: 0x4 and 0x1
    // make 0x41, the same colours as 0x14, while 0x4441 differs from 0x1111.
    const struct {
        bool     target;
        uint32_t flags, own;
        uint32_t dyes[GM_DYE_SLOTS];
        uint32_t warning;
    } cases[] = {
        {false, 0, 0, {0x4, 0, 0, 0}, GM_DYE_TEXT_NO_TARGET},
        {true, 0, 0, {0, 0, 0, 0}, GM_DYE_TEXT_NO_COLOUR},
        {true, 0, 0, {0x21, 0x4, 0, 0}, GM_DYE_TEXT_MIXED_KINDS},
        {true, 0, 0, {0x4, 0x4, 0x4, 0x4}, GM_DYE_TEXT_ONE_COLOUR},
        {true, 0, 0, {0x4, 0, 0, 0}, GM_DYE_TEXT_NONE},
        {true, 0, 0, {0x4, 0x1, 0, 0}, GM_DYE_TEXT_NONE},
        {true, GM_DYE_SECOND_SCHEME, 0x14, {0x4, 0x1, 0, 0}, GM_DYE_TEXT_SAME_COLOURS},
        {true, 0, 0x14, {0x4, 0x1, 0, 0}, GM_DYE_TEXT_NONE},  // only the second scheme counts its own colours
        {true, GM_DYE_SECOND_SCHEME, 0x1111, {0x4, 0x4, 0x4, 0x1}, GM_DYE_TEXT_NONE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GmDyeWarning(c.target, c.flags, c.own, c.dyes), c.warning)
            << std::hex << c.dyes[0] << " " << c.dyes[1] << " " << c.dyes[2] << " " << c.dyes[3];
}

TEST(GmDyeColours, CTEST_MixesAndSameColoursMatchThePythonModel) {
#ifndef VY_INV_PYTHON
    GTEST_SKIP() << "no system Python";
#else
    // The fixed seed repeats the same cases on each run, so a mismatch can be reproduced.
    std::mt19937 rng(118);
    const std::string dir = TestScratchMake("dyemodel");
    ASSERT_FALSE(dir.empty());
    const std::string in = dir + "/cases", out = dir + "/answers";
    std::vector<std::pair<bool, std::pair<uint32_t, uint32_t>>> cases;
    // Makes a word of none to four colours, each 1 to 13. Zero is never drawn as a colour, so the
    // word's length is its number of colours; drawing 2, then 4 and 1, gives 0x41.
    auto word = [&rng] {
        uint32_t w = 0;
        for (uint32_t n = rng() % 5; n; --n) w = (w << 4) | (1 + rng() % 13);
        return w;
    };
    for (int i = 0; i < 300; ++i) cases.push_back({true, {word(), 0}});
    for (int i = 0; i < 300; ++i) {
        const uint32_t a = word();
        // Half the pairs are the same colours shuffled.
        uint32_t b = word();
        // Two independent words seldom match, so odd cases rebuild b from a's own nibbles: 0x411
        // may become 0x141. An empty a gives an empty b.
        if (i % 2) {
            std::vector<uint32_t> n;
            for (uint32_t w = a; w; w >>= 4) n.push_back(w & 0xF);
            std::shuffle(n.begin(), n.end(), rng);
            b = 0;
            for (uint32_t c : n) b = (b << 4) | c;
        }
        cases.push_back({false, {a, b}});
    }
    // Four of one colour against four of the next, which random words would rarely produce; 13
    // wraps round to 1, so the last pair is 0xDDDD and 0x1111.
    for (uint32_t c = 1; c < 14; ++c) cases.push_back({false, {c * 0x1111, ((c % 13) + 1) * 0x1111}});
    {
        // The enclosing block closes the stream, so the cases are on disk before the model reads
        // them.
        std::ofstream f(in);
        f << "table";
        for (uint32_t c = 0; c < CONST_DYE_COLOR_COUNT; ++c) {
            uint8_t rgb[3];
            ConstColorDyeToRgb(ConstItemGetDyeColorDef(c, 0), rgb);
            // Without the casts the bytes would be written as characters instead of numbers.
            f << " " << int(rgb[0]) << " " << int(rgb[1]) << " " << int(rgb[2]);
        }
        // The base stays set on the stream: the table above is decimal, every word below is
        // hexadecimal.
        f << "\n" << std::hex;
        for (const auto& [mix, words] : cases) {
            if (mix) f << "mix " << words.first << "\n";
            else f << "same " << words.first << " " << words.second << "\n";
        }
    }
    const std::string cmd = std::string(VY_INV_PYTHON) + " " + VY_SOURCE_DIR + "/Tools/Refs/Ui/Game/Inventory/dye-model '" +
                            in + "' '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream model(out);
    std::string line;
    // Answers carry no key and are matched to the cases by line order, so a missing line ends the
    // test.
    for (const auto& [mix, words] : cases) {
        ASSERT_TRUE(std::getline(model, line));
        if (mix) {
            EXPECT_EQ(GmDyeMixedColour(words.first), uint32_t(std::stoul(line, nullptr, 16))) << std::hex << words.first;
        } else {
            EXPECT_EQ(GmDyeSameColours(words.first, words.second), line == "1") << std::hex << words.first << " " << words.second;
        }
    }
#endif
}

constexpr uint32_t kTarget = 7, kRed = 30, kBlue = 31, kTwoTone = 32;

// Every test starts with the target, a stack of two red dyes, one blue and one two-colour dye, and
// drives the window through its messages.
class GmDyeTest : public InvFixture {
protected:
    std::unique_ptr<Loopback> lb;
    void SetUp() override {
        InvFixture::SetUp();
        frtest::TextStub::Bind();
        lb = std::make_unique<Loopback>(kChan, channel_);
        ItemCliSetConnection(lb->conn);
        Item(kTarget, 2, 1);
        Dye(kRed, 0x4, 2);
        Dye(kBlue, 0x1, 1);
        Dye(kTwoTone, 0x21, 1);
        lb->Sent();
    }
    void TearDown() override {
        // The item client must let go of the connection before the loopback it came from is
        // destroyed.
        ItemCliSetConnection(nullptr);
        lb.reset();
        frtest::TextStub::Unbind();
        InvFixture::TearDown();
    }
    void Dye(uint32_t item, uint32_t colours, uint32_t quantity) {
        Item(item, GM_DYE_ITEM_TYPE, quantity);
        // The item has to exist by now, as the lookup is used unchecked. The colours fill the bits
        // below 20, so 0x21 gives the word 0x24E00021.
        ItemCliFindItem(item)->modifiers.push_back((590u << 20) | colours);
    }
    FrameId Open(uint32_t dye) const {
        // The record lives only until Open returns, so the window must take what it needs while it
        // is being created.
        const GmDyeRecord r{dye, kTarget};
        return FrameCreate(owner, 0, 29, GmDyeProc, reinterpret_cast<uintptr_t>(&r), nullptr);
    }
    static GmDyeState State(FrameId w) {
        GmDyeState s{};
        FrameSendMessage(w, GM_DYE_MSG_STATE, 0, reinterpret_cast<uintptr_t>(&s));
        return s;
    }
    static void Put(FrameId w, uint32_t slot, uint32_t dye) {
        FrameSendMessage(FrameGetChild(w, GM_DYE_CHILD_SLOT1 + slot), GM_DYE_SLOT_MSG_SET, dye, 0);
    }
    static uint32_t Held(FrameId w, uint32_t slot) {
        // 99 is no item used here, so a slot that fails to answer is not mistaken for an empty
        // one, which answers 0.
        uint32_t dye = 99;
        FrameSendMessage(FrameGetChild(w, GM_DYE_CHILD_SLOT1 + slot), GM_DYE_SLOT_MSG_GET, 0, reinterpret_cast<uintptr_t>(&dye));
        return dye;
    }
};

TEST_F(GmDyeTest, AStackOfTwoNeverFillsThreeSlots) {
    const FrameId w = Open(kRed);
    ASSERT_TRUE(FrameIsValid(w));
    EXPECT_EQ(Held(w, 0), kRed);
    Put(w, 1, kRed);
    EXPECT_EQ(Held(w, 0), kRed);
    Put(w, 2, kRed);
    EXPECT_EQ(Held(w, 0), 0u) << "the third placement empties the first slot";
    EXPECT_EQ(Held(w, 1), kRed);
    EXPECT_EQ(Held(w, 2), kRed);
    // Only slots 1 and 2 are filled, and the empty ones leave no zero nibble.
    EXPECT_EQ(State(w).word, 0x44u);
    FrameDestroy(w);
}

TEST_F(GmDyeTest, AWarningHidesApplyAndApplySendsTheDyesInSlotOrder) {
    const FrameId w = Open(kTwoTone);
    Put(w, 2, kBlue);
    EXPECT_EQ(State(w).warning, GM_DYE_TEXT_MIXED_KINDS);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(w, GM_DYE_CHILD_APPLY)));
    // Replaces the two-colour dye in slot 0, leaving two single colours, 0x4 and 0x1.
    Put(w, 0, kRed);
    EXPECT_EQ(State(w).warning, GM_DYE_TEXT_NONE);
    ASSERT_TRUE(FrameIsShown(FrameGetChild(w, GM_DYE_CHILD_APPLY)));
    EXPECT_TRUE(lb->Sent().empty());
    Press(FrameGetChild(w, GM_DYE_CHILD_APPLY));
    EXPECT_FALSE(FrameIsValid(w));
    // The dyes are packed: blue sits in slot 2 but follows red directly, and the unused places are
    // sent as 0.
    EXPECT_EQ(lb->Sent(), Wire(112).W32(kTarget).W32(2).W32(kRed).W32(kBlue).W32(0).W32(0).b);
}

TEST_F(GmDyeTest, ADyeDraggedOutLeavesItsSlotAtOnceAndTheTargetLeavingWarns) {
    const FrameId w = Open(kRed);
    const FrameMouseRecord m{0, 0, 10, 10, 1, 0, 0};
    FrameDispatch(FrameGetChild(w, GM_DYE_CHILD_SLOT1), FRAME_MSG_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&m), 0);
    EXPECT_EQ(Held(w, 0), 0u);
    EXPECT_EQ(State(w).slots[0], 0u);
    EXPECT_EQ(State(w).warning, GM_DYE_TEXT_NO_COLOUR);
    FrameDispatch(FrameGetChild(w, GM_DYE_CHILD_SLOT1), FRAME_MSG_DRAG_END, 0, 0);
    // With a dye back in place, the next warning can come only from the lost target, not from
    // empty slots.
    Put(w, 0, kBlue);
    const uint32_t left[4] = {5, kTarget, 0, kTarget % 20};
    FrameBroadcast(INV_NOTIFY_SLOT_LEFT, reinterpret_cast<uintptr_t>(left), 0);
    EXPECT_EQ(State(w).target, 0u);
    EXPECT_EQ(State(w).warning, GM_DYE_TEXT_NO_TARGET);
    FrameDestroy(w);
}

TEST_F(GmDyeTest, OnlyDyesAreTakenIntoASlot) {
    const FrameId w = Open(0);
    const FrameId slot = FrameGetChild(w, GM_DYE_CHILD_SLOT1 + 1);
    for (const auto& [item, answer] : {std::pair{kBlue, int32_t(INV_DROP_PLACE)}, std::pair{kTarget, 0}}) {
        uint32_t dragged = item;
        // Starts at neither expected answer, so a refusal counts only if the slot really writes 0.
        int32_t  got = -1;
        const FrameDragRecord d{0, 0, INV_DRAG_ITEM, &dragged, reinterpret_cast<uintptr_t>(&got), 0, 0};
        FrameDispatch(slot, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&d), 0);
        EXPECT_EQ(got, answer) << item;
        // The drop is delivered even after a refusal; the target comes second, so blue still being
        // held afterwards shows that its drop changed nothing.
        FrameDispatch(slot, FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&d), 0);
    }
    EXPECT_EQ(Held(w, 1), kBlue);
    EXPECT_EQ(State(w).slots[1], kBlue);
    FrameDestroy(w);
}

TEST(GmDyeData, TheWindowsTextsColourNamesAndFormAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {GM_DYE_TEXT_APPLY, GM_DYE_TEXT_CANCEL, GM_DYE_TEXT_NO_TARGET, GM_DYE_TEXT_NO_COLOUR,
                        GM_DYE_TEXT_MIXED_KINDS, GM_DYE_TEXT_ONE_COLOUR, GM_DYE_TEXT_SAME_COLOURS, GM_DYE_TEXT_COLOUR_GAP,
                        56399u})
        EXPECT_TRUE(texts.count(id)) << id;
    for (uint32_t c = 0; c < CONST_DYE_COLOR_COUNT; ++c) EXPECT_TRUE(texts.count(ConstItemGetColorNameId(c))) << c;
    // A file that cannot be opened leaves the text empty, and the search below then fails the
    // test.
    std::ifstream forms(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/forms-96337.json");
    std::stringstream all;
    all << forms.rdbuf();
    EXPECT_NE(all.str().find("\"GmView-Dye\""), std::string::npos);
}

}  // namespace
