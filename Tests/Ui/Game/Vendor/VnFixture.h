// What the vendor page tests share: the skill dialog fixture (skills with
// readable names, the character client's requests captured as words, a
// stand-in game view whose registry opens the windows), the player's
// controlled character and inventory with gold, the error boxes the pages
// ask for, and records of the service kinds.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "Client/State/CharCli.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlPage.h"
#include "Engine/Frame/FrNonclient.h"
#include "Tests/Ui/Game/Skills/GmSkDialogHarness.h"
#include "Ui/Game/Vendor/VnFrame.h"
#include "Ui/Game/Vendor/VnLearnSkill.h"
#include "Ui/Game/Vendor/VnService.h"

namespace vntest {

using namespace skdialogtest;

struct ErrorBox {
    FrameId        parent;
    uint32_t       childId;
    std::u16string text;  // encoded words
};
inline std::vector<ErrorBox>& Boxes() {
    static std::vector<ErrorBox> b;
    return b;
}
inline std::u16string Encoded(const TextWord* t) {
    std::u16string w;
    for (; t && *t; ++t) w.push_back(char16_t(*t));
    return w;
}
// Stands in for the pre-game error box: records the call and makes a plain
// child at the id, so that the next box must replace it.
inline FrameId RecordBox(FrameId parent, uint32_t childId, const TextWord* text, uint32_t, uint32_t) {
    Boxes().push_back({parent, childId, Encoded(text)});
    return FrameCreate(parent, 0, childId, [](FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
        return FrameCallNext(r, w, l);
    }, 0, nullptr);
}

class VnTest : public SkDialogTest {
protected:
    std::optional<CharCliAgentState> character;
    ItemCliInventory*                inv = nullptr;
    void SetUp() override {
        SkDialogTest::SetUp();
        character.emplace(kPlayer, CHARCLI_PLAYER_ID_BASE + kPlayerNumber);
        CharCliGet()->controlled = &*character;
        inv = ItemCliInvCreate(kPlayer, 0);
        Boxes().clear();
        VnBindErrorBox(RecordBox);
        view = FrameCreate(root, 0, 6, VendorView, 0, u"GmView");
        GmViewVendorSubscribe(view, true);
    }
    // The view's share of the service records, on a stand-in view frame.
    static uint32_t VendorView(FrameMsgRecord* r, uintptr_t w, uintptr_t l) {
        uint32_t result = 0;
        if (GmViewVendorMessage(r, w, l, &result)) return result;
        return FrameCallNext(r, w, l);
    }
    void TearDown() override {
        FrameDestroyChildren(root);
        view = 0;
        VnBindErrorBox(nullptr);
        ItemCliInvRemove(kPlayer);
        inv = nullptr;
        for (auto& s : CharCliGet()->stats) s[0] = s[1] = 0;
        CharCliGet()->controlled = nullptr;
        character.reset();
        SkDialogTest::TearDown();
    }
    void Gold(int32_t carried) { ItemCliInvAddGold(inv, carried - inv->gold); }
    static void Stat(uint32_t index, int32_t value) { CharCliGet()->stats[index][0] = value; }
    FrameId Vendor() const { return FrameGetChild(view, GmWindowChildId(GM_WINDOW_VENDOR)); }
    FrameId Pages() const { return FrameGetChild(Vendor(), VN_CHILD_PAGES); }
    FrameId Page(uint32_t id) const {
        uintptr_t page = 0;
        if (Pages()) FrameSendMessage(Pages(), CTL_PAGE_MSG_GET_PAGE, id, reinterpret_cast<uintptr_t>(&page));
        return FrameId(page);
    }
    // A trainer's record, as the character client builds it from message 204.
    struct Trainer {
        std::vector<uint32_t> pairs;
        VnLearnSkillRecord    r;
        Trainer(uint32_t agent, uint32_t fresh, std::vector<uint32_t> p) : pairs(std::move(p)) {
            r = {{VN_KIND_LEARN_SKILL, agent, 0, fresh}, uint32_t(pairs.size() / 2), pairs.data()};
        }
    };
    void Service(const void* record) {
        FrameBroadcast(VN_NOTE_SERVICE, reinterpret_cast<uintptr_t>(record), 0);
        Settle();
    }
};

}  // namespace vntest
