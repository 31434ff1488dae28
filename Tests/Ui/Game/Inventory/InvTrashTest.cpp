// The trash: which drags it takes (items; empty bags other than the
// backpack), the confirmation box it opens on a drop, and the one destroy
// request a confirmation sends (none on cancel, none for an item gone
// meanwhile); its texts and image are in the game data.
#include <gtest/gtest.h>

#include <memory>

#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/Inventory/InvFixture.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Game/Inventory/InvSlot.h"
#include "Ui/Game/Inventory/InvTrash.h"

namespace {

using charclitest::Loopback;
using charclitest::Wire;

class InvTrashTest : public InvFixture {
protected:
    std::unique_ptr<Loopback> lb;
    FrameId                   trash = 0;
    void SetUp() override {
        InvFixture::SetUp();
        frtest::TextStub::Bind();
        lb = std::make_unique<Loopback>(kChan, channel_);
        ItemCliSetConnection(lb->conn);
        trash = FrameCreate(owner, 0, 5, InvTrashProc, 0, u"Trash");
        // The backpack (bag 0) is formed by item 52 and holds nothing; the
        // other items are in bag 1. Item 50 forms bag 2 (empty), item 51
        // bag 3 holding an item.
        bool existed = false;
        ItemClient::CItem* pack = ItemCliItemSetInfo(52, 1, 3, 0, 0, 1, 0, 0, 0, &existed);
        ItemCliItemSetName(pack, 0, 1, u"Backpack", {});
        ItemClient::CBag* backpack = ItemCliBagNew();
        ItemCliBagInit(backpack, 1, 0, 100, 20, pack);
        ASSERT_EQ(ItemCliInvAddBag(inv, backpack), nullptr);
        pack->providedBag = backpack;  // the link the server's bag record makes
        ItemClient::CBag* one = Bag(1, 101, 20);
        Item(7, 2, 1, one, 7);  // a sword
        for (const auto& [item, index, count] : {std::tuple{50u, 2u, 0u}, std::tuple{51u, 3u, 1u}}) {
            Item(item, 3, 1, one, int32_t(item - 50));
            ItemClient::CBag* b = ItemCliBagNew();
            ItemCliBagInit(b, 1, index, 300 + item, 4, ItemCliFindItem(item));
            ASSERT_EQ(ItemCliInvAttachProvidedBag(inv, b, index), nullptr);
            for (uint32_t i = 0; i < count; ++i) Item(60 + i, 11, 1, b, int32_t(i));
        }
        uint32_t index = 99, count = 99;
        ItemCliItemGetProvidedBag(52, &index, &count);
        ASSERT_EQ(index, 0u);
        ASSERT_EQ(count, 0u);
        lb->Sent();
    }
    void TearDown() override {
        if (FrameIsValid(trash)) FrameDestroy(trash);
        ItemCliSetConnection(nullptr);
        lb.reset();
        frtest::TextStub::Unbind();
        InvFixture::TearDown();
    }
    int32_t Ask(uint32_t kind, uint32_t item) const {
        int32_t answer = -1;
        const FrameDragRecord d{0, 0, kind, &item, reinterpret_cast<uintptr_t>(&answer), 0, 0};
        FrameDispatch(trash, FRAME_MSG_DROP_QUERY, reinterpret_cast<uintptr_t>(&d), 0);
        return answer;
    }
    void Drop(uint32_t kind, uint32_t item) const {
        int32_t answer = 0;
        const FrameDragRecord d{0, 0, kind, &item, reinterpret_cast<uintptr_t>(&answer), 0, 0};
        FrameDispatch(trash, FRAME_MSG_DROPPED, reinterpret_cast<uintptr_t>(&d), 0);
    }
    FrameId Box() const { return FrameGetChild(trash, INV_TRASH_CHILD_BOX); }
    // A press of the box's button as the box reports it to the trash.
    void Answer(uint32_t code) const {
        FrameNotifyParent(Box(), code, 0, 0);
    }
};

TEST_F(InvTrashTest, ItemsAndEmptyBagsOtherThanTheBackpackAreTaken) {
    const struct {
        const char* what;
        uint32_t    kind, item;
        int32_t     answer;
    } cases[] = {
        {"an item", INV_DRAG_ITEM, 7, INV_TRASH_DROP_ANSWER},
        {"an empty bag", INV_DRAG_BAG_ITEM, 50, INV_TRASH_DROP_ANSWER},
        {"a bag holding an item", INV_DRAG_BAG_ITEM, 51, INV_DROP_REFUSE},
        {"the backpack", INV_DRAG_BAG_ITEM, 52, INV_DROP_REFUSE},
        {"an item no longer known", INV_DRAG_ITEM, 99, INV_DROP_REFUSE},
        {"stored gold", INV_DRAG_GOLD_STORED, 10, INV_DROP_REFUSE},
        {"a dye drag", INV_DRAG_APPLY_DYE, 7, INV_DROP_REFUSE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ask(c.kind, c.item), c.answer) << c.what;
        Drop(c.kind, c.item);
        EXPECT_EQ(Box() != 0, c.answer == INV_TRASH_DROP_ANSWER) << c.what;
        if (Box()) FrameDestroy(Box());
    }
    EXPECT_TRUE(lb->Sent().empty());
}

TEST_F(InvTrashTest, ConfirmingDestroysTheDroppedItemOnceAndCancellingSendsNothing) {
    Drop(INV_DRAG_ITEM, 7);
    ASSERT_NE(Box(), 0u);
    EXPECT_EQ(FrameGetUserData(Box()), 7u);
    EXPECT_EQ(FrameTestStyle(Box(), INV_TRASH_BOX_STYLE), INV_TRASH_BOX_STYLE);
    Answer(DLG_MSG_RESULT_BUTTON2);  // cancel
    EXPECT_TRUE(lb->Sent().empty());
    if (Box()) FrameDestroy(Box());
    Drop(INV_DRAG_BAG_ITEM, 50);
    ASSERT_NE(Box(), 0u);
    Answer(DLG_MSG_RESULT_BUTTON5);
    EXPECT_EQ(lb->Sent(), Wire(111).W32(50).b);
    if (Box()) FrameDestroy(Box());
    // An item gone while the box was open is not asked for.
    Drop(INV_DRAG_ITEM, 7);
    ItemCliItemDestroy(ItemCliFindItem(7));
    Answer(DLG_MSG_RESULT_BUTTON5);
    EXPECT_TRUE(lb->Sent().empty());
}

TEST(InvTrashData, TheTrashsTextsAndImageAreInTheGameData) {
    const auto texts = GameDataTexts();
    for (uint32_t id : {INV_TRASH_TEXT_CONFIRM, INV_TRASH_TEXT_YES, INV_TRASH_TEXT_NO}) EXPECT_TRUE(texts.count(id)) << id;
    EXPECT_NE(texts.at(INV_TRASH_TEXT_CONFIRM).find("%str1%"), std::string::npos);
    EXPECT_TRUE(GameDataImageIds().count(INV_TRASH_IMAGE));
}

}  // namespace
