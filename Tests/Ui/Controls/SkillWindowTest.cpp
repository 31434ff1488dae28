// A skill window built from a form file with the real controls: a skill
// list showing the player's and two heroes' skills, a skill bar taking
// skill drags and a dye picker. Driven by pointer input and the menus'
// picks through a started frame system: all eight groupings and three looks
// are chosen and stored as preferences, open groups are kept per owner
// across a reset of the list, a skill is dragged to the bar, the card shows
// the selected skill and a dye is picked; an out-of-range stored grouping
// opens the window grouped by attribute.
#include <set>

#include "Client/State/CharCliHero.h"
#include "Client/State/MsCli.h"
#include "Engine/Frame/FrForm.h"
#include "Tests/Support/TestScratch.h"
#include "Tests/Ui/Controls/DropMenuDrive.h"
#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Ui/Controls/GmCtlColorPick.h"
#include "Ui/Controls/GmCtlSkCard.h"
#include "Client/Const/ConstSkill.h"

using namespace skilllisttest;

namespace {

constexpr AgentId kSelf = 77, kHeroA = 81, kHeroB = 82;
enum : uint32_t { kSkills = 1, kBar = 2, kDyes = 3 };

// The window and bar procedures are free functions, so what they hear is kept here for the test to
// read. SetUp clears it.
struct WindowState {
    GmSkDragBlock         dropped{0, 0, 0};
    std::vector<uint32_t> dyes;
    std::vector<std::pair<uint32_t, uint32_t>> stored;  // preference index, value
};
WindowState& W() {
    static WindowState w;
    return w;
}

// Takes part in a drag twice: the query is answered by writing 1 through `result`, and the drop
// itself is recorded. Every other message goes on to FrameCallNext.
uint32_t BarProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->frame && (rec->msg == FRAME_MSG_DROP_QUERY || rec->msg == FRAME_MSG_DROPPED)) {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
        // Checked before `data` is read as a GmSkDragBlock, since another drag type may carry
        // something else. The query's result is then left as it was.
        if (d->value != GM_SK_DRAG_TYPE) return 0;
        if (rec->msg == FRAME_MSG_DROP_QUERY) *reinterpret_cast<uint32_t*>(d->result) = 1;
        else W().dropped = *reinterpret_cast<const GmSkDragBlock*>(d->data);
        return 0;
    }
    return FrameCallNext(rec, w, l);
}

// At namespace scope so that the pointer in the picker's parameters stays valid after the create
// message returns.
const uint32_t kDyeWords[8] = {1, 2, 3, 4, 5, 6, 7, 8};

uint32_t WindowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, w, l);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        // The three children are created with their names before FrameApplyForm runs, because the
        // form places existing children by name.
        const FrameId list = FrameCreate(frame, 0, kSkills, GmCtlSkListProc, 0, u"Skills");
        // The same list kind, 1, is passed to SkListMemToggle in the test; the two must agree for
        // the toggle to reach this list's groups.
        FrameSendMessage(list, GM_SKLIST_MSG_SET_LIST_KIND, 1, 0);
        const FrameId bar = FrameCreate(frame, 0, kBar, BarProc, 0, u"Bar");
        FrameSetMouseMask(bar, FRAME_MOUSE_DROP, 0);
        const GmCtlColorPickParams dyes{kDyeWords, GM_COLOR_PICK_MODE_DYE, 0, 8, 2, -1};
        FrameCreate(frame, 0, kDyes, GmCtlColorPickProc, reinterpret_cast<uintptr_t>(&dyes), u"Dyes");
        FrameApplyForm(frame, u"SkillWindow");
        return 0;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Only the picker's chosen notification is kept. Other notifications end here as well,
        // without reaching FrameCallNext.
        if (n->childId == kDyes && n->code == GM_COLOR_PICK_NOTIFY_CHOSEN) W().dyes.push_back(uint32_t(n->wparam));
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

// Records before PrefSet, which returns early on an equal value, so a repeated choice is recorded
// too.
void StoreAndRecord(uint32_t index, uint32_t value) {
    W().stored.push_back({index, value});
    PrefSet(index, value);
}

class SkillWindowTest : public SkListTest {
protected:
    FrameId window = 0, list = 0;
    // The map runs in order of agent number: 77, 81, 82. SetUp's skill counter relies on that
    // order for its values.
    std::map<AgentId, std::vector<uint32_t>> owned{
        {kSelf, {101, 102, 103, 104}}, {kHeroA, {201, 202}}, {kHeroB, {301, 302, 303}}};
    void SetUp() override {
        SkListTest::SetUp();
        W() = WindowState{};
        // Replaces the table SkListTest::SetUp installed, so it must come after that call. Only
        // the setter differs.
        static const CtlServices ctl{nullptr, nullptr, nullptr, PrefValue, StoreAndRecord, PrefFlagOf, nullptr};
        CtlSetServices(&ctl);
        // The scratch directory is local to SetUp, so the forms have to be loaded before it
        // returns.
        const TestScratch scratch("skill-window");
        const std::string path =
            TestScratchCopy(scratch, VY_SOURCE_DIR "/Tests/Ui/Controls/skill-window.ini", "skill-window.ini");
        ASSERT_TRUE(FrameLoadForms(std::u16string(path.begin(), path.end()).c_str()));
        art->Put(GM_COLOR_PICK_FILE, SolidTga(128, 32, 0xFFFFFF));
        // The number 7 here and in the next call must match; together they make kSelf the player's
        // own agent.
        CharCliGet()->players.Grow(7)->agent = kSelf;
        MsCliTestSetPlayerNumber(7);
        // Hero 3 acts as kHeroA and hero 5 as kHeroB. Each is added to the pool before it is
        // activated, and a null return from both calls is required.
        for (auto [hero, agent] : {std::pair<uint32_t, AgentId>{3, kHeroA}, {5, kHeroB}}) {
            CharCliHeroPoolRecord pool{};
            pool.hero = hero;
            ASSERT_EQ(HeroDataAdd(pool), nullptr);
            ASSERT_EQ(HeroActivate(hero, agent, 0, 0), nullptr);
        }
        // Skills of the three owners: attributes 1..4, costs, types and times apart.
        ConstSkillSetEnergyCost(1, 5);
        // Costs are looked up by code: code 1 costs 5 and code 2 costs 10.
        ConstSkillSetEnergyCost(2, 10);
        // Counts across all owners: 0 to 3 for the player, 4 and 5 for the first hero, 6 to 8 for
        // the second.
        uint32_t n = 0;
        for (const auto& [owner, skills] : owned)
            for (uint32_t s : skills) {
                // The different divisors spread the skills differently for each grouping. Skill
                // 201 has n = 4: attribute 1, campaign 1, cost code 1, flags 0, profession 5,
                // recharge 10, type 3, activation time 1.0 and the name "SkillE".
                SkillDef d;
                d.attribute = uint8_t(1 + n % 4);
                d.campaign = uint8_t(n % 3);
                d.energyCostCode = uint8_t(n % 3);
                d.flags = (n % 2) ? 4 : 0;
                d.profession = uint8_t(1 + n % 5);
                d.recharge = 5 * (1 + n % 3);
                d.type = 3 + n % 4;
                d.activationTime = 0.25f * float(n % 5);
                Skill(s, u"Skill" + std::u16string(1, char16_t('A' + n)), d);
                ++n;
            }
    }
    void TearDown() override {
        // The window is destroyed before the hero and player data are cleared, earlier than the
        // base class would do it.
        FrameDestroyChildren(root);
        CharCliHeroStoreClear();
        MsCliTestSetPlayerNumber(0);
        SkListTest::TearDown();
    }
    // Kept out of SetUp so that a test can write preferences before the list is created and reads
    // them.
    void Open() {
        window = FrameCreate(root, 0, 5, WindowProc, 0, nullptr);
        FrameSetRect(window, {50, 50}, {700, 500});
        list = FrameGetChild(window, kSkills);
        Settle();
    }
    // Empties the list and sets the owner before adding entries, so no skill is ever added under
    // the previous owner. Clearing does not forget which groups were open.
    void Show(AgentId owner) {
        FrameSendMessage(list, GM_SKLIST_MSG_CLEAR, 0, 0);
        FrameSendMessage(list, GM_SKLIST_MSG_SET_OWNER, owner, 0);
        for (uint32_t s : owned[owner]) Add(list, s);
        Settle();
    }
    // Dividing by the pixel size turns the outer rectangle into the coordinates the pointer calls
    // take.
    static FramePoint Centre(FrameId f) {
        const FrameRect r = FrameGetOuterRect(f);
        const float px = FrameGetPixelSize();
        return {(r.left + r.right) / 2 / px, (r.bottom + r.top) / 2 / px};
    }
    // Works out the keys from the skills alone, without asking the list. The set removes
    // duplicates and sorts, which is why callers sort the shown keys before comparing.
    std::vector<uint32_t> ExpectedKeys(AgentId owner, uint32_t grouping) {
        std::set<uint32_t> keys;
        for (uint32_t s : owned[owner]) keys.insert(GmSkListGroupOf(grouping, s, owner).key);
        return {keys.begin(), keys.end()};
    }
};

// The steps share one window and build on each other: the drag, for instance, needs the hero's
// list shown with the group that the memory step opened.
TEST_F(SkillWindowTest, GroupingsLooksMemoryDragCardAndDye) {
    // Groupings run from 0 to 7 and looks from 0 to 2, so both values are out of range. Writing to
    // the map directly avoids a broadcast and an entry in `stored`.
    Prefs()[PR_VALUE_SKILL_LIST_SORT] = 9;  // an edited preference file
    Prefs()[PR_VALUE_SKILL_LIST_VIEW] = 7;
    Open();
    ASSERT_NE(list, 0u);
    EXPECT_EQ(RectOf(list).right - RectOf(list).left, 420) << "placed by the form";
    for (AgentId owner : {kSelf, kHeroA, kHeroB}) {
        SCOPED_TRACE(owner);
        Show(owner);
        std::vector<uint32_t> shown = GroupKeys(list);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, ExpectedKeys(owner, GM_SKLIST_BY_ATTRIBUTE)) << "read as grouping by attribute";
    }
    // Every grouping and look through the menus, each stored.
    Show(kSelf);
    // Both menus are fetched once and used through later resets of the list, which empty its
    // entries but keep its menus.
    const FrameId groupingMenu = FrameGetChild(FrameGetChild(list, GM_SKLIST_CHILD_MENU_GROUPING), 0);
    const FrameId lookMenu = FrameGetChild(FrameGetChild(list, GM_SKLIST_CHILD_MENU_VIEW), 0);
    // Each grouping appears once and differs from the one before, so every pick is a real change.
    for (uint32_t g : {4u, 6u, 2u, 7u, 5u, 3u, 1u, 0u}) {
        SCOPED_TRACE(g);
        ASSERT_TRUE(dropmenutest::Pick(groupingMenu, g));
        Settle();
        // back() on an empty vector is undefined, so the test stops here if nothing was stored.
        ASSERT_FALSE(W().stored.empty());
        EXPECT_EQ(W().stored.back(), (std::pair<uint32_t, uint32_t>{PR_VALUE_SKILL_LIST_SORT, g}));
        std::vector<uint32_t> shown = GroupKeys(list);
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(shown, ExpectedKeys(kSelf, g));
    }
    for (uint32_t look : {2u, 1u, 0u}) {
        ASSERT_TRUE(dropmenutest::Pick(lookMenu, look));
        Settle();
        EXPECT_EQ(W().stored.back(), (std::pair<uint32_t, uint32_t>{PR_VALUE_SKILL_LIST_VIEW, look}));
        const FrameId group = Group(list, GroupKeys(list)[0]);
        // Entries are found in a group's list by their skill number.
        const FrameId entry = CtlFrameListGetItem(FrameGetChild(group, GM_SKLIST_GROUP_CHILD_LIST), Skills(group)[0]);
        FrameSize size = FrameMeasure(entry, {300, 0});
        // Look 2 has the lowest entries at 26, look 1 has 44 and look 0 has 84.
        EXPECT_EQ(size.height, look == 2 ? 26 : look == 1 ? 44 : 84) << look;
    }
    // Open groups per owner: attribute groups of this list kind start closed.
    ASSERT_TRUE(dropmenutest::Pick(groupingMenu, GM_SKLIST_BY_ATTRIBUTE));
    Show(kSelf);
    const uint32_t selfKey = GroupKeys(list)[0];
    EXPECT_FALSE(Expanded(Group(list, selfKey)));
    Click(0, Centre(FrameGetChild(Group(list, selfKey), GM_SKLIST_GROUP_CHILD_HEADER)).x,
          Centre(FrameGetChild(Group(list, selfKey), GM_SKLIST_GROUP_CHILD_HEADER)).y);
    Settle();
    EXPECT_TRUE(Expanded(Group(list, selfKey)));
    Show(kHeroA);
    for (uint32_t key : GroupKeys(list)) EXPECT_FALSE(Expanded(Group(list, key))) << "the hero's own memory";
    const uint32_t heroKey = GroupKeys(list).back();
    // Opens the hero's group through the memory instead of a click. Owner, list kind, grouping and
    // key together name the group, and the shown list follows at once, with no Settle between.
    SkListMemToggle(kHeroA, 1, GM_SKLIST_BY_ATTRIBUTE, heroKey);
    EXPECT_TRUE(Expanded(Group(list, heroKey)));
    Show(kSelf);  // the list is reset and filled again
    EXPECT_TRUE(Expanded(Group(list, selfKey)));
    // Also leaves the hero's list on show for the drag below.
    Show(kHeroA);
    EXPECT_TRUE(Expanded(Group(list, heroKey)));
    // Drag a skill of the hero from the list to the bar.
    const FrameId group = Group(list, heroKey);
    const uint32_t skill = Skills(group)[0];
    const FrameId entry = CtlFrameListGetItem(FrameGetChild(group, GM_SKLIST_GROUP_CHILD_LIST), skill);
    const FramePoint from = Centre(entry), to = Centre(FrameGetChild(window, kBar));
    // The last argument is 1 while the button is held and 0 on release.
    Down(0, from.x, from.y, 1);
    Move(to.x, to.y, 1);
    Up(0, to.x, to.y, 0);
    EXPECT_EQ(W().dropped.skill, skill);
    EXPECT_EQ(W().dropped.owner, kHeroA);
    EXPECT_EQ(W().dropped.sourceSlot, 8u);
    // The card shows the skill the press selected, for the hero.
    GmSkCardState card{};
    ASSERT_TRUE(GmCtlSkCardGet(FrameGetChild(list, GM_SKLIST_CHILD_CARD), &card));
    EXPECT_EQ(card.skill, skill);
    EXPECT_EQ(card.agent, kHeroA);
    // A dye.
    const FrameId dye = FrameGetChild(FrameGetChild(window, kDyes), 6);
    Click(0, Centre(dye).x, Centre(dye).y);
    // Comparing the whole vector also proves that the earlier input chose no dye and that the
    // click reported just once.
    EXPECT_EQ(W().dyes, (std::vector<uint32_t>{6}));
}

}  // namespace
