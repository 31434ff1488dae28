// What the skill list tests share: the icon fixture with a text service that
// decodes the names and labels the tests know into readable texts (others
// keep their words), preference values 17 and 18 held by the test and
// broadcast on change as the store does, and readers of a list's groups and
// entries in their shown order.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Tests/Ui/Controls/IconControlsHarness.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Controls/GmCtlSkListContext.h"
#include "Ui/Controls/GmCtlSkServices.h"
#include "Client/Const/ConstSkill.h"

namespace skilllisttest {

using namespace icontest;

// Requests wait in `pending` until Settle runs, so no completion is called from inside Decode and
// a test can look at a control while its text is still missing. The state is one static object
// because the service functions are plain function pointers with no test object to reach.
struct Texts {
    struct Pending {
        FrameTextDoneProc done;
        uintptr_t         user;
        std::u16string    text;
        bool              cancelled;
    };
    std::vector<Pending>                       pending;
    std::map<std::u16string, std::u16string> known;  // encoded words -> shown text

    static Texts& Get() {
        static Texts t;
        return t;
    }
    // The shown text is looked up and copied when the request is made, so Name must be called
    // before a control asks; a later Name leaves queued requests as they are. Words not found in
    // `known` come back unchanged.
    static void* Decode(const uint16_t* encoded, FrameTextDoneProc done, uintptr_t user) {
        std::u16string w;
        for (; *encoded; ++encoded) w.push_back(char16_t(*encoded));
        const auto it = Get().known.find(w);
        Get().pending.push_back({done, user, it == Get().known.end() ? w : it->second, false});
        return &Get().pending.back();
    }
    // A request is identified by its callback and user value together. The entry is only marked,
    // and Settle then drops it without calling back.
    static void Cancel(FrameTextDoneProc done, uintptr_t user) {
        for (Pending& p : Get().pending)
            if (p.done == done && p.user == user) p.cancelled = true;
    }
    // Completes every request, the ones the completions make too.
    static void Settle() {
        // Completions may ask for more texts, which the next round handles; the limit of 64 ends
        // the loop if they keep asking.
        for (int round = 0; round < 64 && !Get().pending.empty(); ++round) {
            std::vector<Pending> now;
            // The batch is moved out first because a completion can push into `pending`, which
            // would invalidate a loop running over that vector.
            now.swap(Get().pending);
            for (const Pending& p : now)
                if (!p.cancelled) p.done(p.user, p.text.c_str());
        }
    }
    // The text id shows as `shown`.
    static void Name(uint32_t id, const std::u16string& shown) { Get().known[Words(TextEncodeId(id))] = shown; }
};

// Values sit at their own index and flags at 1000 + index. Reading through operator[] makes a
// missing entry 0, so an unset preference reads as 0.
inline std::map<uint32_t, uint32_t>& Prefs() {
    static std::map<uint32_t, uint32_t> m;
    return m;
}
inline uint32_t PrefValue(uint32_t index) { return Prefs()[index]; }
inline void PrefSet(uint32_t index, uint32_t value) {
    // An equal value sends no broadcast. Setting 0 on an index never written counts as equal too.
    if (Prefs()[index] == value) return;
    // Stored before the broadcast, so a handler that reads the preference back gets the new value.
    Prefs()[index] = value;
    // The pair lives on this stack frame, so the pointer is good only during the broadcast.
    const uint32_t words[2] = {index, value};
    FrameBroadcast(PR_MSG_VALUE, reinterpret_cast<uintptr_t>(words), 0);
}
// Flag 88 comes from its own function; flag 5, for example, would be read from Prefs()[1005].
inline uint32_t PrefFlagOf(uint32_t index) { return index == 88 ? PrefFlags88() : Prefs()[1000 + index]; }

class SkListTest : public IconTest {
protected:
    void SetUp() override {
        IconTest::SetUp();
        Texts::Get() = Texts{};
        // Static because only the table's address is handed over and it must outlive SetUp.
        static const FrameTextServices services{Texts::Decode, Texts::Cancel};
        FrameSetTextServices(&services);
        Prefs().clear();
        static const CtlServices ctl{nullptr, nullptr, nullptr, PrefValue, PrefSet, PrefFlagOf, nullptr};
        CtlSetServices(&ctl);
        ConstSkillReset();
    }
    void TearDown() override {
        // The frames go first, while the texts, preferences and skill records they were built on
        // are still there.
        FrameDestroyChildren(root);
        // The memory of open groups outlasts a list, so it would otherwise carry over into the
        // next test.
        SkListMemReset();
        Texts::Get() = Texts{};
        Prefs().clear();
        ConstSkillReset();
        IconTest::TearDown();
    }
    // A skill with a readable name.
    static void Skill(uint32_t skill, const std::u16string& name, SkillDef def = {}) {
        // Replaces any nameText in `def`: skill 101 gets text id 60101. It is set before the
        // record is stored and must match the id given to Texts::Name.
        def.nameText = 60000 + skill;
        ConstSkillSet(skill, def);
        Texts::Name(def.nameText, name);
    }
    FrameId List(uint32_t style = 0, float w = 400, float h = 600) {
        const FrameId l = FrameCreate(root, style, 7, GmCtlSkListProc, 0, nullptr);
        FrameSetRect(l, {0, 0}, {w, h});
        return l;
    }
    static void Add(FrameId list, uint32_t skill, uint32_t value = 0) {
        const GmSkListEntryRecord r{skill, value};
        FrameSendMessage(list, GM_SKLIST_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
    }
    static FrameId GroupList(FrameId list) { return CtlViewGetContent(FrameGetChild(list, GM_SKLIST_CHILD_GROUPS)); }
    // The list's group keys in their shown order.
    static std::vector<uint32_t> GroupKeys(FrameId list) {
        std::vector<uint32_t> keys;
        const FrameId groups = GroupList(list);
        FrameId  g = 0;
        uint32_t id = 0;
        CtlFrameListEnumItem(groups, CTL_FRAMELIST_ENUM_FIRST, 0, &g, &id);
        // The frame ends the loop, not the id, so a group with key 0 is still listed. `g` is
        // cleared before each step so that a call that finds nothing leaves it 0.
        while (g) {
            keys.push_back(id);
            g = 0;
            CtlFrameListEnumItem(groups, CTL_FRAMELIST_ENUM_NEXT, keys.back(), &g, &id);
        }
        return keys;
    }
    static FrameId Group(FrameId list, uint32_t key) { return CtlFrameListGetItem(GroupList(list), key); }
    static std::vector<uint32_t> Skills(FrameId group) {
        std::vector<GmSkListEntryRecord> all;
        FrameSendMessage(group, GM_SKLIST_GROUP_MSG_GET_ENTRIES, reinterpret_cast<uintptr_t>(&all), 0);
        std::vector<uint32_t> out;
        for (const GmSkListEntryRecord& r : all) out.push_back(r.skill);
        return out;
    }
    // Reads the open state from the group's entry list, which is enabled while the group is open.
    static bool Expanded(FrameId group) {
        return FrameIsEnabled(FrameGetChild(group, GM_SKLIST_GROUP_CHILD_LIST));
    }
    static GmSkListEntryRecord Selected(FrameId list) {
        GmSkListEntryRecord r{0, 0};
        FrameSendMessage(list, GM_SKLIST_MSG_GET_SELECTED, reinterpret_cast<uintptr_t>(&r), 0);
        return r;
    }
    // The first tick can lead to new text requests, so a second round completes them and lets the
    // frames take up the result.
    void Settle() {
        Texts::Settle();
        Tick();
        Texts::Settle();
        Tick();
    }
};

}  // namespace skilllisttest
