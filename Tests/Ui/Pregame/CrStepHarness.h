// What the creation step tests share: a started frame system over a scratch
// data archive, a creation context with recorded requests and its own
// clock, a stand-in of the pre-game scene frame that records the messages
// the doll sends it, and the controlled inventory the creation character's
// starting outfit lies in.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Time.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Pr.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/CrContext.h"

namespace crtest {

inline std::vector<std::string>& Sent() {
    static std::vector<std::string> s;
    return s;
}
inline uint32_t& Clock() {
    static uint32_t now = 100000;
    return now;
}
inline void RecordProfession(uint32_t chapter, uint32_t profession) {
    Sent().push_back("P" + std::to_string(chapter) + "." + std::to_string(profession));
}
inline void RecordDye(uint32_t equip, uint32_t dye) {
    Sent().push_back("D" + std::to_string(equip) + "." + std::to_string(dye));
}
inline const CrRequestSink kRecorder{RecordProfession, RecordDye};
inline uint32_t Now() { return Clock(); }

// Equipment slot of each creation slot 0..6.
constexpr uint32_t kEquip[7] = {4, 2, 3, 6, 5, 0, 1};

class StepTest : public pregametest::DialogTest {
protected:
    StepTest() : DialogTest("crstep") {}
    void SetUp() override {
        DialogTest::SetUp();  // the archive opens outside any event context
        ExeSetContext(block);
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(1000, TIME_FILETIME_2001);
        RandSeed(55, 7);
        PrResetForTest();
        PrLoad();
        Sent().clear();
        Clock() = 100000;
        CrContextSetRequestSink(&kRecorder);
        ItemCliGet();
        scene = Box("scene", root, 0, 0, 1024, 768);
        for (uint32_t msg : {74u, 75u, 76u})
            frtest::On(scene, msg, [this, msg](FrameMsgRecord*, uintptr_t w, uintptr_t l) -> uint32_t {
                sceneHeard.push_back({msg, uint32_t(w), uint32_t(l)});
                return 0;
            });
    }
    void TearDown() override {
        FrameDestroyChildren(root);  // the step frames go before their context
        context.reset();
        CrContextSetRequestSink(nullptr);
        ConstPlaceholderReset();
        MsCliResetChapterMasks();
        PrResetForTest();
        ExeSetContext(nullptr);
        PropDestroy(block);
        DialogTest::TearDown();
    }
    // A context in `state` (PvE, chapter 1 unless told, profession 1
    // answered).
    CrContext& Make(uint32_t state, uint32_t sex = 0, uint32_t chapter = 1) {
        context = std::make_unique<CrContext>(scene);
        context->SetClock(Now);
        context->SetPve();
        context->SetSex(sex);
        if (chapter) {
            context->SetChapter(chapter);
            context->OnProfessionSet(1);
        }
        context->SetState(state);
        Sent().clear();
        return *context;
    }
    // The controlled inventory with an equipment bag, created on first use.
    ItemClient::CBag* Equipment() {
        if (!bag) {
            ItemCliInventory* inv = ItemCliInvCreate(5, 0);
            bag                   = ItemCliBagNew();
            ItemCliBagInit(bag, ITEMCLI_BAG_KIND_EQUIPMENT, 0, 200, 9, nullptr);
            EXPECT_EQ(ItemCliInvAddBag(inv, bag), nullptr);
            inventory = inv;
        }
        return bag;
    }
    // An item of the given model file and profession in an equipment slot,
    // announced to the context as the server's item notification would be.
    void Equip(uint32_t item, uint32_t equipSlot, uint32_t fileId, uint32_t profession = 1, uint32_t flags = 0) {
        ItemClient::CBag* b = Equipment();
        bool              existed;
        ItemClient::CItem* it = ItemCliItemSetInfo(item, fileId, 1, 0, 0, 0, 0, flags, 0, &existed);
        ASSERT_NE(it, nullptr);
        ItemCliItemSetName(it, 0, 1, u"", {});
        it->profession = uint8_t(profession);
        if (ItemCliInvGetEquipped(inventory, equipSlot)) ItemCliInvTakeItem(inventory, ItemCliInvGetEquipped(inventory, equipSlot));
        ASSERT_EQ(ItemCliInvPutItem(inventory, it, b, equipSlot), nullptr);
        if (context) context->OnItemAdded(item);
    }
    // Moves the pointer over the frame's centre; the frame system reports
    // the hover change itself.
    static void PointAt(FrameId f) {
        frtest::Tick(16);  // placed
        const FrameRect r = FrameGetOuterRect(f);
        const float     p = FrameGetPixelSize();
        frtest::Move((r.left + r.right) / 2 / p, (r.bottom + r.top) / 2 / p);
        const FrameId under = FrameGetMouseFrame();
        ASSERT_TRUE(under == f || (under && FrameIsAncestorOf(f, under))) << "under the pointer: " << under << " (parent " << (under ? FrameGetParent(under) : 0) << ") want " << f << " parent " << FrameGetParent(f) << " rect " << r.left << "," << r.bottom << "," << r.right << "," << r.top;
    }
    struct SceneMsg {
        uint32_t msg, w, l;
        bool operator==(const SceneMsg& o) const { return msg == o.msg && w == o.w && l == o.l; }
    };
    PropBlock*                 block = PropCreate(PROP_FLAG_INTERACTIVE);
    prtest::ScratchArchive     prefs;
    std::unique_ptr<CrContext> context;
    FrameId                    scene = 0;
    std::vector<SceneMsg>      sceneHeard;
    ItemClient::CBag*          bag       = nullptr;
    ItemCliInventory*          inventory = nullptr;
};

}  // namespace crtest
