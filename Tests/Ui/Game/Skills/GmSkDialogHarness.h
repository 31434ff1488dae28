// What the skill dialog tests share: the skill list fixture over the
// character client of the player's character (agent 5 of player 7), the
// character client's requests captured as words, the error log, a window
// opened the way its registry row makes it, and a reader of the list's
// entries with their flags.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/State/AcctCli.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliSkillBar.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlBtn.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/Skills/GmSkDialog.h"

namespace skdialogtest {

using namespace skilllisttest;

constexpr uint32_t kPlayer = 5, kPlayerNumber = 7;

inline std::vector<std::vector<uint32_t>>& Sent() {
    static std::vector<std::vector<uint32_t>> s;
    return s;
}
inline void CaptureSend(const uint32_t* words, uint32_t count) { Sent().emplace_back(words, words + count); }
inline std::vector<std::u16string>& Errors() {
    static std::vector<std::u16string> e;
    return e;
}
// The errors the skill dialogs log (the skill icons log their missing files).
inline void ErrorSink(int32_t level, const char16_t* text) {
    const std::u16string t(text);
    if (level >= LOG_LEVEL_ERROR && t.rfind(u"GmSk", 0) == 0) Errors().emplace_back(t);
}

class SkDialogTest : public SkListTest {
protected:
    FrameId window = 0;
    void SetUp() override {
        SkListTest::SetUp();
        PrResetForTest();
        PrLoad();
        CharCliGet()->players.Grow(kPlayerNumber)->agent = kPlayer;
        MsCliTestSetPlayerNumber(kPlayerNumber);
        CharCliSetSender(CaptureSend);
        CharCliProfessionSet(kPlayer, 2, 3, 0);
        Sent().clear();
        Errors().clear();
        LogAddSink(ErrorSink);
    }
    void TearDown() override {
        LogRemoveSink(ErrorSink);
        FrameDestroyChildren(root);
        view = 0;
        CharCliSetSender(nullptr);
        CharCliProfessionClear();
        AcctCliGet()->unlocks.ReplaceSkills(nullptr, 0);
        MsCliResetChapterMasks();
        MsCliTestSetPlayerNumber(0);
        PrResetForTest();
        SkListTest::TearDown();
    }
    // Opens the window of a registry row with its parameter through the
    // game view's registry (on a stand-in view frame): the row's procedure,
    // the dialog chrome and its title.
    FrameId Open(uint32_t kind, const void* parameter) {
        if (!FrameIsValid(view)) view = FrameCreate(root, 0, 6, StandInView, 0, u"GmView");
        window = GmViewToggleWindow(view, kind, true, reinterpret_cast<uintptr_t>(parameter));
        if (FrameIsValid(window)) FrameSetRect(window, {20, 20}, {400, 500});
        Settle();
        return window;
    }
    FrameId view = 0;
    static uint32_t StandInView(FrameMsgRecord* r, uintptr_t w, uintptr_t l) { return FrameCallNext(r, w, l); }
    FrameId Child(uint32_t id) const { return FrameGetChild(window, id); }
    // Every entry of a list: skill -> entry flags.
    static std::map<uint32_t, uint32_t> Entries(FrameId list) {
        std::map<uint32_t, uint32_t> out;
        for (uint32_t key : GroupKeys(list)) {
            std::vector<GmSkListEntryRecord> all;
            FrameSendMessage(Group(list, key), GM_SKLIST_GROUP_MSG_GET_ENTRIES, reinterpret_cast<uintptr_t>(&all), 0);
            for (const GmSkListEntryRecord& r : all) out[r.skill] = r.value;
        }
        return out;
    }
    static void Select(FrameId list, uint32_t skill) { FrameSendMessage(list, GM_SKLIST_MSG_SELECT_SKILL, skill, 0); }
    static void Click(FrameId button) {
        FrameSendMessage(button, CTL_BTN_ACTIVATE, 0, 0);
    }
    static void Owned(uint32_t skill) { CharCliGet()->unlocks->AddSkill(skill, 1); }
    static void Unlock(std::initializer_list<uint32_t> skills) {
        for (uint32_t s : skills) AcctCliGet()->unlocks.SetSkill(s, 1);
    }
    static SkillDef Def(uint8_t profession, uint32_t flags = 0, uint8_t chapter = 0) {
        SkillDef d;
        d.profession = profession;
        d.flags = flags;
        d.campaign = chapter;
        return d;
    }
};

}  // namespace skdialogtest
