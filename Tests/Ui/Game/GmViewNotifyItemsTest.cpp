// The game view's salvage and upgrade notifications: the server's salvage
// offer finishes at once, asks in box 98 or 99, or opens the salvage window
// with the offer's choices and the remembered item and kit, by the offered
// item's flags and the kit's kind; each box answer sends its one request;
// an upgrade begun on a slot is passed on with the server's value and its
// window opens on the result; the show-item request opens the inventory
// once. Offers and answers without their record or naming unknown items
// send nothing and open nothing.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Shell/Pr.h"
#include "Tests/Client/State/LoopbackConn.h"
#include "Tests/Ui/Game/GameData.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Controls/UiCtlMsgBox.h"
#include "Ui/Game/GmViewNotifyItems.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Inventory/InvSalvage.h"
#include "Ui/Game/Inventory/InvUpgrade.h"

namespace {

using charclitest::Wire;

// Both ends use this number: the item module's channel is built on it, and SetUp hands it to the
// loopback server along with that channel.
constexpr uint32_t kChan = 0x3F;
constexpr AgentId  kAgent = 5;
constexpr uint32_t kModel = 10;
// SetUp creates an item for each of these ids, so an id outside 61 to 68, such as the 999 used
// below, names no item. Only kMaterialsKit gets salvage kind 3.
constexpr uint32_t kTarget = 61, kKit = 62, kOffer = 63, kChoiceA = 64, kChoiceB = 65, kComponent = 66,
                   kResult = 67, kMaterialsKit = 68;

// Gives each test a game view, an item client wired to a loopback server, and an inventory whose
// one bag holds the eight items. Tests broadcast the notifications the view listens for, then look
// at the child frames it opened and the bytes that reached the server.
class GmViewNotifyItemsTest : public gmwindowtest::WindowTest {
protected:
    charclitest::ModuleChannel<kChan>    module{ItemCliMsgRegister};
    // Optional so that SetUp can build it on the finished channel and TearDown can end it before
    // the channel goes.
    std::optional<charclitest::Loopback> server;
    ItemCliInventory*                    inv = nullptr;
    PropBlock*                           block = nullptr;  // the client modules' state

    void SetUp() override {
        gmwindowtest::WindowTest::SetUp();
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        // The item client's calls below come after this because the modules keep their state in
        // the current context's block.
        ExeSetContext(block);
        TimeSet(0x10000, 1);  // the context's clock, should anything read it
        server.emplace(kChan, module.channel);
        ItemCliSetConnection(server->conn);
        ItemCliGet();
        inv = ItemCliInvCreate(kAgent, 0);
        ItemClient::CBag* bag = ItemCliBagNew();
        ItemCliBagInit(bag, 1, 0, 100, 20, nullptr);
        // A fatal failure here skips the test body, yet TearDown still runs.
        ASSERT_EQ(ItemCliInvAddBag(inv, bag), nullptr);
        uint32_t slot = 0;
        for (uint32_t id : {kTarget, kKit, kOffer, kChoiceA, kChoiceB, kComponent, kResult, kMaterialsKit}) {
            Item(id, 0, kModel, id == kMaterialsKit ? 3 : 0);
            ASSERT_EQ(ItemCliInvPutItem(inv, ItemCliFindItem(id), bag, slot++), nullptr);
        }
        // A default pair with the plain kit, which tests that send an offer without calling Pair
        // first depend on.
        Pair(kTarget, kKit);
        // Sent hands over the bytes gathered so far and empties the buffer, so each test starts
        // with nothing from the setup in it.
        server->Sent();
    }
    // Goes in reverse order of need: the view first, while the state it reads still exists, then
    // the inventory, then the connection before the server that owns it, and the context before
    // its block. The preference, the map and the mission table outlive a test, so they are put
    // back for the next one.
    void TearDown() override {
        if (FrameIsValid(view)) FrameDestroy(view);
        ItemCliInvRemove(kAgent);
        ItemCliSetConnection(nullptr);
        server.reset();
        PrSetFlag(GM_VIEW_PREF_SHOW_ITEM, 0);
        MsCliTestSetMap(0);
        ConstMissionPlaceholderReset();
        ExeSetContext(nullptr);
        PropDestroy(block);
        gmwindowtest::WindowTest::TearDown();
    }
    // (Re)describes an item: its flags and model (1498 is the item
    // client's "no model"), a salvage kind for a kit.
    static void Item(uint32_t id, uint32_t flags, uint32_t model = kModel, uint32_t salvageKind = 0) {
        bool existed = false;
        ItemClient::CItem* it = ItemCliItemSetInfo(id, 1, 2, 0, 0, model + 1, 0, flags, 0, &existed);
        ASSERT_NE(it, nullptr);
        std::vector<uint32_t> modifiers;
        // Puts 606 in the bits from 20 up and the kind in those from 8 up: kind 3 gives
        // 0x25E00300. Kind 0 adds no modifier, which is what makes a kit plain.
        if (salvageKind) modifiers.push_back((606u << 20) | (salvageKind << 8));
        ItemCliItemSetName(it, 0, 1, u"Item", modifiers);
    }
    // The record is usually an array on the caller's stack, so it is valid only until the
    // broadcast returns.
    static void Send(uint32_t msg, const void* record) { FrameBroadcast(msg, reinterpret_cast<uintptr_t>(record), 0); }
    static void Pair(uint32_t item, uint32_t kit) {
        const uint32_t p[2] = {item, kit};
        Send(GM_VIEW_NOTE_SALVAGE_PAIR, p);
    }
    // Word 1 is the offered item and words 2 to 4 are its choices; the zero at the end leaves the
    // third one out.
    static void Offer(uint32_t item) {
        const uint32_t p[5] = {0, item, kChoiceA, kChoiceB, 0};
        Send(GM_VIEW_NOTE_SALVAGE_OFFER, p);
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(view, id); }
    FrameId Window(uint32_t kind) const { return Child(GmWindowChildId(kind)); }
    // Removes whatever a case opened and drops any bytes left over, so that the next case's checks
    // see only its own offer.
    void CloseAll() {
        for (uint32_t id : {uint32_t(GM_VIEW_CHILD_SALVAGE_MATERIALS), uint32_t(GM_VIEW_CHILD_SALVAGE_RARE)})
            if (const FrameId f = Child(id)) FrameDestroy(f);
        if (const FrameId f = Window(GM_WINDOW_SALVAGE)) FrameDestroy(f);
        server->Sent();
    }
};

// Which way the offer goes, by the offered item's flags and model and the
// kit's salvage kind.
TEST_F(GmViewNotifyItemsTest, ASalvageOfferFinishesAsksOrOpensTheWindowByTheItemAndKit) {
    enum Outcome { SENT, BOX_98, BOX_99, WINDOW };
    // The sent column counts only for SENT rows; in the others the server must receive nothing at
    // all.
    const struct {
        const char* what;
        uint32_t    flags, model, kitKind;
        Outcome     outcome;
        uint16_t    sent;
    } cases[] = {
        {"special item the server does not let salvage", 0x100, kModel, 0, SENT, 126},
        {"special by its model", 0, 1498, 0, SENT, 126},
        {"special but salvageable", 0x1000 | 0x100000, kModel, 0, WINDOW, 0},
        {"special, salvageable, ask first", 0x100 | 0x10000 | 0x800000, kModel, 0, BOX_99, 0},
        {"materials kit, nothing to ask about", 0, kModel, 3, SENT, 128},
        {"materials kit on an item worth asking", 0x20000, kModel, 3, BOX_98, 0},
        {"plain item, plain kit", 0, kModel, 0, SENT, 128},
        {"plain item with materials", 0x400000, kModel, 0, WINDOW, 0},
        {"plain item to ask about", 0x800000, kModel, 0, BOX_99, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The item and the pair have to be in place before the offer, since the view picks the
        // outcome while the offer is being broadcast.
        Item(kOffer, c.flags, c.model);
        Pair(kTarget, c.kitKind == 3 ? kMaterialsKit : kKit);
        Offer(kOffer);
        // Read once and kept, because a second call would come back empty.
        const std::vector<uint8_t> sent = server->Sent();
        EXPECT_EQ(sent, c.outcome == SENT ? Wire(c.sent).b : std::vector<uint8_t>{});
        const FrameId box98 = Child(GM_VIEW_CHILD_SALVAGE_MATERIALS), box99 = Child(GM_VIEW_CHILD_SALVAGE_RARE);
        EXPECT_EQ(box98 != 0, c.outcome == BOX_98);
        EXPECT_EQ(box99 != 0, c.outcome == BOX_99);
        const FrameId window = Window(GM_WINDOW_SALVAGE);
        ASSERT_EQ(window != 0, c.outcome == WINDOW);
        if (box98) {
            EXPECT_TRUE(FrameHasHandler(box98, UiCtlMsgBox));
        }
        if (window) {
            // The offer's two choices, and no third.
            const FrameId list = FrameGetChild(window, INV_SALVAGE_CHILD_LIST);
            std::vector<uint32_t> rows;
            for (uint32_t id = 0; id < 4; ++id)
                if (CtlFrameListGetItem(list, id)) rows.push_back(id);
            // Ids 0 to 3 were probed. Rows {0, 1} and {0, 1, 3} pass, while {0, 1, 2} fails: id 2
            // would be the missing third choice, and a row 3 is tolerated.
            EXPECT_TRUE(rows.size() >= 2 && rows[0] == 0 && rows[1] == 1 && (rows.size() < 3 || rows[2] != 2));
        }
        CloseAll();
    }
}

// The first answer differs by box, 128 for the materials box and 127 for the other; the second
// sends 126 from either.
TEST_F(GmViewNotifyItemsTest, EachSalvageBoxAnswerSendsItsOneRequest) {
    const struct {
        uint32_t flags, kitKind, code;
        uint16_t sent;
    } cases[] = {
        {0x20000, 3, UI_MSG_BOX_RESULT_FIRST, 128},
        {0x20000, 3, UI_MSG_BOX_RESULT_SECOND, 126},
        {0x800000, 0, UI_MSG_BOX_RESULT_FIRST, 127},
        {0x800000, 0, UI_MSG_BOX_RESULT_SECOND, 126},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kit kind " << c.kitKind << " code " << c.code);
        Item(kOffer, c.flags);
        Pair(kTarget, c.kitKind == 3 ? kMaterialsKit : kKit);
        Offer(kOffer);
        const uint32_t id = c.kitKind == 3 ? GM_VIEW_CHILD_SALVAGE_MATERIALS : GM_VIEW_CHILD_SALVAGE_RARE;
        ASSERT_NE(Child(id), 0u);
        // Stands in for a click: the view gets the result code as a notification from its child
        // box.
        FrameNotifyParent(Child(id), c.code, 0, 0);
        EXPECT_EQ(server->Sent(), Wire(c.sent).b);
        CloseAll();
    }
}

TEST_F(GmViewNotifyItemsTest, OffersWithoutTheirRecordOrOfUnknownItemsDoNothing) {
    // The pair from SetUp is still remembered for these two offers, so it is the offer itself that
    // gets refused.
    Send(GM_VIEW_NOTE_SALVAGE_OFFER, nullptr);
    Offer(999);
    Send(GM_VIEW_NOTE_SALVAGE_PAIR, nullptr);
    Send(GM_VIEW_NOTE_UPGRADE_START, nullptr);
    // Each differs in one word from the start record accepted in the upgrade test, {0, 1, kTarget,
    // kComponent}: the first names an unknown item, the second has slot 4 in place of 1.
    const uint32_t unknown[4] = {0, 1, 999, kComponent}, badSlot[4] = {0, 4, kTarget, kComponent};
    Send(GM_VIEW_NOTE_UPGRADE_START, unknown);
    Send(GM_VIEW_NOTE_UPGRADE_START, badSlot);
    // No upgrade was begun: the server's value and window are refused.
    const uint32_t value[5] = {0, kResult, 0, 0, 0};
    Send(GM_VIEW_NOTE_UPGRADE_VALUE, value);
    Send(GM_VIEW_NOTE_UPGRADE_VALUE, nullptr);
    Send(GM_VIEW_NOTE_UPGRADE_OPEN, nullptr);
    // Nothing has drained the buffer since SetUp, so this one check covers every notification
    // above.
    EXPECT_TRUE(server->Sent().empty());
    EXPECT_FALSE(Window(GM_WINDOW_SALVAGE));
    EXPECT_FALSE(Window(GM_WINDOW_INV_UPGRADE));
}

TEST_F(GmViewNotifyItemsTest, TheSalvageWindowClosesOnTheServersWordAndTheMaterialsRequestGoesOut) {
    Item(kOffer, 0x400000);
    Offer(kOffer);
    ASSERT_TRUE(Window(GM_WINDOW_SALVAGE));
    Send(GM_VIEW_NOTE_SALVAGE_CLOSE, nullptr);
    EXPECT_FALSE(Window(GM_WINDOW_SALVAGE));
    // Drops the bytes from the offer and the closing, leaving only the two requests to compare.
    server->Sent();
    Send(GM_VIEW_NOTE_SALVAGE_MATERIALS, nullptr);
    Send(GM_VIEW_NOTE_SALVAGE_MATERIALS_B, nullptr);
    // Both notifications send the same request, and they do so without a record and with the
    // window already closed.
    EXPECT_EQ(server->Sent(), Wire(127).Then(Wire(127)).b);
}

// The slot's upgrade is started with the component, requested with the
// server's value, and its window shows that value's item.
TEST_F(GmViewNotifyItemsTest, AnUpgradeGoesToTheServerAndItsWindowShowsTheResult) {
    const uint32_t start[4] = {0, 1, kTarget, kComponent};
    Send(GM_VIEW_NOTE_UPGRADE_START, start);
    EXPECT_EQ(server->Sent(), Wire(134).W32(kAgent).W32(kComponent).b);
    const uint32_t value[5] = {0, kResult, 0, 0, 0};
    Send(GM_VIEW_NOTE_UPGRADE_VALUE, value);
    // The value record carries neither the target nor slot 1; the view kept both from the start
    // notification, so the start must come first.
    EXPECT_EQ(server->Sent(), Wire(133).W32(kTarget).W32(1).W32(kResult).b);
    const uint32_t open[2] = {0, 0};
    Send(GM_VIEW_NOTE_UPGRADE_OPEN, open);
    const FrameId w = Window(GM_WINDOW_INV_UPGRADE);
    ASSERT_TRUE(FrameIsValid(w));
    // Starts at zero so that an icon that never answers fails the check.
    uint32_t shown = 0;
    FrameSendMessage(FrameGetChild(w, INV_UPGRADE_CHILD_ICON), GM_ITEM_IMAGE_MSG_GET_ITEM, 0,
                     reinterpret_cast<uintptr_t>(&shown));
    EXPECT_EQ(shown, kResult);
}

TEST_F(GmViewNotifyItemsTest, TheShowItemRequestOpensTheInventoryOnceAndLeavesSomeItemsAloneOnMissionMaps) {
    PrSetFlag(GM_VIEW_PREF_SHOW_ITEM, 0);
    FrameBroadcast(GM_VIEW_NOTE_SHOW_ITEM, kTarget, 0);
    EXPECT_FALSE(Window(GM_WINDOW_INVENTORY)) << "preference 48 off";
    PrSetFlag(GM_VIEW_PREF_SHOW_ITEM, 1);
    FrameBroadcast(GM_VIEW_NOTE_SHOW_ITEM, kTarget, 0);
    ASSERT_TRUE(Window(GM_WINDOW_INVENTORY));
    EXPECT_EQ(PrGetFlag(GM_VIEW_PREF_SHOW_ITEM), 0u);
    // Closes the window again; left open, it would hide whether the next request opened anything.
    GmViewToggleWindow(view, GM_WINDOW_INVENTORY, false, 0);
    FrameBroadcast(GM_VIEW_NOTE_SHOW_ITEM, kTarget, 0);
    EXPECT_FALSE(Window(GM_WINDOW_INVENTORY)) << "the preference is spent";
    // On a map of mission type 1 an item of category 6 stays where it is.
    MissionDef m = *ConstMissionGet(7);
    m.mapType = 1;
    ConstMissionPlaceholderSet(7, m);
    MsCliTestSetMap(7);
    bool existed = false;
    // Describes the item anew with category 6, where the Item helper passes 2.
    ItemCliItemSetInfo(kChoiceA, 1, 6, 0, 0, 0, 0, 0, 0, &existed);
    // Set again so that a spent preference can't be what keeps the window shut.
    PrSetFlag(GM_VIEW_PREF_SHOW_ITEM, 1);
    FrameBroadcast(GM_VIEW_NOTE_SHOW_ITEM, kChoiceA, 0);
    EXPECT_FALSE(Window(GM_WINDOW_INVENTORY));
    // The request uses up the preference even when it opens nothing.
    EXPECT_EQ(PrGetFlag(GM_VIEW_PREF_SHOW_ITEM), 0u);
}

TEST(GmViewNotifyItemsData, TheSalvageBoxTextsAreInTheGameData) {
    // Not const, because looking up a missing id with [] inserts an empty string, which then fails
    // the check below under that id.
    std::map<uint32_t, std::string> texts = GameDataTexts();
    for (uint32_t id : {GM_VIEW_TEXT_SALVAGE_MATERIALS, GM_VIEW_TEXT_SALVAGE_RARE, GM_VIEW_TEXT_SALVAGE_REFUSED,
                        uint32_t(UI_MSG_BOX_TEXT_FIRST), uint32_t(UI_MSG_BOX_TEXT_SECOND)})
        EXPECT_FALSE(texts[id].empty()) << id;
}

}  // namespace
