// The equipment set and upgrade windows: the set buttons show and write
// their preference flags; the upgrade window shows the resulting item and
// sends one confirm on apply and one cancel on every other way out; their
// texts and form are in the game data.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "Shell/Pr.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Game/Inventory/InvEquipSet.h"
#include "Ui/Game/Inventory/InvUpgrade.h"

namespace {

using charclitest::Loopback;
using charclitest::Wire;

// The preference calls take no object, so values one test writes would reach the next. They are
// therefore reset before the load and again at teardown.
class InvEquipSetTest : public InvFixture {
protected:
    void SetUp() override {
        InvFixture::SetUp();
        PrResetForTest();
        PrLoad();
    }
    void TearDown() override {
        PrResetForTest();
        InvFixture::TearDown();
    }
    // Only an answer of exactly 1 counts as checked. The 9 it starts from is neither answer, so a
    // button that writes nothing reads as not checked.
    static bool Checked(FrameId window, uint32_t set) {
        uintptr_t checked = 9;
        FrameSendMessage(FrameGetChild(window, set), CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
        return checked == 1;
    }
    static std::vector<uint32_t> Flags() {
        std::vector<uint32_t> f;
        // Sets count from 1 and set n keeps its state in flag 12 + n, so set 1 is flag 13. The
        // result is indexed by set - 1, like the rows of stored values, whose four entries must
        // cover INV_EQUIP_SET_COUNT.
        for (uint32_t set = 1; set <= INV_EQUIP_SET_COUNT; ++set) f.push_back(PrGetFlag(12 + set));
        return f;
    }
};

TEST_F(InvEquipSetTest, TheButtonsShowTheStoredFlagsAndEachClickWritesItsOwnAtOnce) {
    for (const std::vector<uint32_t>& stored : {std::vector<uint32_t>{1, 0, 1, 0}, std::vector<uint32_t>{0, 1, 1, 1}}) {
        // The flags are written before the window is created, because the buttons are checked
        // against them straight after opening.
        for (uint32_t set = 1; set <= INV_EQUIP_SET_COUNT; ++set) PrSetFlag(12 + set, stored[set - 1]);
        const FrameId w = FrameCreate(owner, 0, 3, InvEquipSetProc, 0, nullptr);
        ASSERT_TRUE(FrameIsValid(w));
        for (uint32_t set = 1; set <= INV_EQUIP_SET_COUNT; ++set)
            EXPECT_EQ(Checked(w, set), stored[set - 1] != 0) << "set " << set;
        // Each click flips its own set's flag and no other, without the
        // window closing.
        std::vector<uint32_t> expect = stored;
        // Set 2 is pressed twice to show that a click toggles and does not just set. From {1, 0,
        // 1, 0} the flags go 1110, 0110, 0010, 0011. Set 3 is not pressed and has to keep its
        // value throughout.
        for (uint32_t set : {2u, 1u, 2u, 4u}) {
            Press(FrameGetChild(w, set));
            expect[set - 1] ^= 1;
            EXPECT_EQ(Flags(), expect) << "after set " << set;
            EXPECT_EQ(Checked(w, set), expect[set - 1] != 0);
        }
        FrameDestroy(w);
        // Destroying the window must neither undo the clicks nor write anything further.
        EXPECT_EQ(Flags(), expect);
    }
}

class InvUpgradeTest : public InvFixture {
protected:
    std::unique_ptr<Loopback> lb;
    void SetUp() override {
        InvFixture::SetUp();
        frtest::TextStub::Bind();
        lb = std::make_unique<Loopback>(kChan, channel_);
        ItemCliSetConnection(lb->conn);
        Item(7, 2, 1);   // the target
        Item(8, 12, 1);  // the component
        Item(9, 2, 1);   // the result
        // Drops whatever the setup sent. The tests count on Sent() handing over the bytes and
        // starting afresh, so each later call sees only what came since.
        lb->Sent();
    }
    void TearDown() override {
        // The item client has to let go of the connection before the loopback holding it is
        // destroyed, or it would keep a dangling pointer.
        ItemCliSetConnection(nullptr);
        lb.reset();
        frtest::TextStub::Unbind();
        InvFixture::TearDown();
    }
    FrameId Open() const {
        // The record is a local that ends with this call, so the window may read it only while it
        // is being created. Item 9 is the result the icon has to show.
        const InvUpgradeRecord r{7, 1, 9, 8};
        return FrameCreate(owner, 0, 4, InvUpgradeProc, reinterpret_cast<uintptr_t>(&r), nullptr);
    }
};

TEST_F(InvUpgradeTest, ApplyConfirmsOnceAndEveryOtherWayOutCancelsOnce) {
    const struct {
        const char*                  what;
        std::function<void(FrameId)> leave;
        uint16_t                     sent;
    } cases[] = {
        {"the apply button", [](FrameId w) { Press(FrameGetChild(w, INV_UPGRADE_CHILD_APPLY)); }, 136},
        {"the cancel button", [](FrameId w) { Press(FrameGetChild(w, INV_UPGRADE_CHILD_CANCEL)); }, 135},
        {"the close box", [](FrameId w) { FrameClose(w); }, 135},
        {"destroyed by the registry", [](FrameId w) { FrameDestroy(w); }, 135},
    };
    for (const auto& c : cases) {
        const FrameId w = Open();
        ASSERT_TRUE(FrameIsValid(w)) << c.what;
        // Opening alone sends nothing. From the second case on, this also catches a late message
        // of the case before.
        EXPECT_TRUE(lb->Sent().empty()) << c.what;
        c.leave(w);
        // Some ways out may leave the window alive. Destroying it before the bytes are compared
        // exposes a second answer: a cancel sent by the button and again on destruction would be
        // longer than the one expected message.
        if (FrameIsValid(w)) FrameDestroy(w);
        EXPECT_EQ(lb->Sent(), Wire(c.sent).b) << c.what;
    }
}

TEST_F(InvUpgradeTest, TheWindowShowsTheResultingItem) {
    const FrameId w = Open();
    uint32_t shown = 0;
    FrameSendMessage(FrameGetChild(w, INV_UPGRADE_CHILD_ICON), GM_ITEM_IMAGE_MSG_GET_ITEM, 0,
                     reinterpret_cast<uintptr_t>(&shown));
    EXPECT_EQ(shown, 9u);
    for (uint32_t id : {INV_UPGRADE_CHILD_EXPLAIN, INV_UPGRADE_CHILD_NAME, INV_UPGRADE_CHILD_RESULT})
        EXPECT_TRUE(FrameIsValid(FrameGetChild(w, id))) << id;
    FrameDestroy(w);
}

TEST(InvUpgradeData, TheWindowsTextsAndFormAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {INV_EQUIP_SET_TEXT_TITLE, INV_EQUIP_SET_TEXT_EXPLAIN, INV_EQUIP_SET_TEXT_CHECK,
                        INV_UPGRADE_TEXT_TITLE, INV_UPGRADE_TEXT_EXPLAIN, INV_UPGRADE_TEXT_CANCEL})
        EXPECT_TRUE(texts.count(id)) << id;
    // The loop above only records a missing id and goes on, while at() throws for one. Being
    // present is not enough here: the texts must also carry their placeholders.
    EXPECT_NE(texts.at(INV_EQUIP_SET_TEXT_CHECK).find("%num1%"), std::string::npos);
    for (const char* p : {"%str1%", "%str2%"}) EXPECT_NE(texts.at(INV_UPGRADE_TEXT_EXPLAIN).find(p), std::string::npos);
    std::ifstream forms(std::string(VY_SOURCE_DIR) + "/Tools/Data/MkData/client/forms-96337.json");
    std::stringstream all;
    // A file that cannot be read leaves the stream empty, so the search below fails and does not
    // pass unnoticed.
    all << forms.rdbuf();
    EXPECT_NE(all.str().find("\"Inventory-EquipSet\""), std::string::npos);
}

}  // namespace
