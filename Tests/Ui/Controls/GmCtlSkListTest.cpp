// The skill list, its groups and entries on a started frame system: the
// groupings' keys and orders, the rows' looks, adding and removing, the
// remembered open groups, the menus and the preferences they set, the card
// beside the list, the drag of a skill and the refusals of bad input.
#include <algorithm>
#include <cstdio>
#include <string>

#include "Client/State/CharCliHero.h"
#include "Engine/Controls/CtlText.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/MsCli.h"
#include "Tests/Ui/Controls/DropMenuDrive.h"
#include "Tests/Ui/Controls/SkillListHarness.h"
#include "Ui/Controls/GmCtlSelection.h"
#include "Ui/Controls/GmCtlSkCard.h"
#include "Ui/Controls/UiCtlGroupHeader.h"
#include "Client/Const/ConstSkill.h"
#include "Tests/Client/Const/SkillEdit.h"

using namespace skilllisttest;

namespace {

// Drives the skill list, its groups and its entries with frame messages, preferences and mouse
// input, and reads the outcome back from the frame tree. Tests define their skills first, then add
// them to a list and call Settle before they rely on names or places, because names arrive after
// the entries do. TreeOf turns a frame tree into text so that a regrouped list can be compared
// with a fresh one. The host fixture puts a list under HostProc and a drop target under BarProc
// beside it; both write to globals that its SetUp resets.
SkillDef Def(uint8_t attribute, uint8_t title = 48) {
    SkillDef d;
    // Attribute 51 and title 48 serve as none: Def(51) lands in group 51, while Def(51, 3) lands
    // in the title's group 55.
    d.attribute = attribute;
    d.titleTrack = title;
    return d;
}

class GmCtlSkListTest : public SkListTest {};

TEST_F(GmCtlSkListTest, AddingToAnEmptyListSelectsTheFirstGroupAndAttributesComeBeforeTitlesAndTheRest) {
    Skill(11, u"Aegis", Def(51));           // neither: group 51
    Skill(12, u"Bolt", Def(7));             // attribute 7 ("Zeal")
    Skill(13, u"Chant", Def(51, 3));        // title 3: group 55
    Skill(14, u"Dash", Def(2));             // attribute 2 ("Might")
    // An attribute's name is text 900400 plus its number, so 900407 names attribute 7.
    Texts::Name(900407, u"Zeal");
    Texts::Name(900402, u"Might");
    const FrameId list = List();
    // Skill 11 goes in first, which makes group 51 the first group, although it ends up last on
    // screen.
    for (uint32_t s : {11, 12, 13, 14}) Add(list, s);
    Settle();
    // Attribute groups first, Might before Zeal, then the title's group 55, then 51 for the skill
    // with neither, whatever order they were added in.
    EXPECT_EQ(GroupKeys(list), (std::vector<uint32_t>{2, 7, 55, 51}));
    uint32_t selected = 0;
    ASSERT_TRUE(CtlFrameListGetSelection(GroupList(list), &selected));
    EXPECT_EQ(selected, 51u) << "the first group made is selected";
    // A skill with both an attribute and a title groups by its attribute.
    Skill(15, u"Echo", Def(2, 5));
    // Title 5 would have made a group of its own; the attribute wins, so the skill joins Dash in
    // group 2.
    Add(list, 15);
    Settle();
    EXPECT_EQ(Skills(Group(list, 2)), (std::vector<uint32_t>{14, 15})) << "Dash before Echo";
}

TEST_F(GmCtlSkListTest, CostGroupsRunFromNoCostThroughAdrenalineToEnergy) {
    // A skill stores a cost code, not the cost: code 2 stands for 5 energy here and code 3 for 10.
    ConstSkillSetEnergyCost(2, 5);
    ConstSkillSetEnergyCost(3, 10);
    // The key's upper half is the kind of cost and its lower half the amount: 0 for no cost,
    // 0x10000 plus the strikes for adrenaline, 0x20000 plus the points for energy. Ascending keys
    // therefore give the order the test's name states.
    struct Case {
        uint32_t skill;
        uint8_t  code;
        uint16_t adrenaline;
        uint32_t key;
    } const kCases[] = {
        {21, 3, 0, 0x20000 + 10}, {22, 0, 100, 0x10000 + 4}, {23, 0, 0, 0}, {24, 2, 0, 0x20000 + 5},
        {25, 0, 26, 0x10000 + 2},  // 26 points make two strikes
        {26, 0, 75, 0x10000 + 3},  // 75 x 0.04 is exactly 3 in single precision
        {27, 2, 50, 0x20000 + 5},  // both costs: the energy cost groups it
    };
    const FrameId list = List();
    PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_COST);
    for (const Case& c : kCases) {
        SkillDef d;
        d.energyCostCode = c.code;
        // Points become strikes at 25 each, rounded up: 100 makes 4, while 26 x 0.04 = 1.04 makes
        // 2. Rounding error just above 3 would turn 75 points into 4 strikes.
        d.adrenaline = c.adrenaline;
        Skill(c.skill, u"S" + std::u16string(1, char16_t('a' + c.skill - 21)), d);
        // The key is checked by itself before the entry is added, so a wrong key shows apart from
        // a wrong list order.
        EXPECT_EQ(GmSkListGroupOf(GM_SKLIST_BY_COST, c.skill, 0).key, c.key) << c.skill;
        Add(list, c.skill);
    }
    Settle();
    EXPECT_EQ(GroupKeys(list), (std::vector<uint32_t>{0, 0x10002, 0x10003, 0x10004, 0x20005, 0x2000A}));
    // Skill 24 costs energy alone and 27 has both costs, yet they share the group; their names Sd
    // and Sg set the order.
    EXPECT_EQ(Skills(Group(list, 0x20005)), (std::vector<uint32_t>{24, 27}));
}

// The key alone, as a regrouping reads it, is the key of the whole answer
// under every grouping, for skills of each kind of group.
TEST_F(GmCtlSkListTest, TheKeyAloneIsTheKeyOfEveryGrouping) {
    // Gives code 2 a cost, so the first and fourth cases have an energy cost to be grouped by.
    ConstSkillSetEnergyCost(2, 5);
    // Each row mixes attribute, title, cost, campaign, profession, type and recharge differently,
    // so every grouping meets several kinds of skill.
    struct Case {
        uint8_t  attribute, title, code, campaign, profession;
        uint16_t adrenaline;
        uint32_t type, flags, recharge;
    } const kCases[] = {
        {7, 48, 2, 0, 0, 0, 1, 0, 0},          {51, 3, 0, 2, 1, 100, 16, 4, 0x7FFFFFFFu},
        {51, 48, 0, 5, 2, 0, 6, 1u << 23, 8},  {2, 5, 2, 1, 3, 26, 22, 0, 20},
        {51, 48, 0, 0, 0, 0, 14, 4, 0},
    };
    uint32_t skill = 41;
    for (const Case& c : kCases) {
        SkillDef d = Def(c.attribute, c.title);
        d.energyCostCode = c.code;
        d.adrenaline = c.adrenaline;
        d.campaign = c.campaign;
        d.profession = c.profession;
        d.type = c.type;
        d.flags = c.flags;
        d.recharge = c.recharge;
        // Gives activation times of 1.5, 0, 0.75, 1.5 and 0 seconds for skills 41 to 45, so
        // instant and timed skills both occur.
        d.activationTime = 0.75f * float(skill % 3);
        Skill(skill, u"K", d);
        // Runs over every real grouping; GM_SKLIST_GROUPING_NONE ends the range and is not asked
        // for.
        for (uint32_t g = 0; g < GM_SKLIST_GROUPING_NONE; ++g)
            for (uint32_t owner : {0u, 1u})
                EXPECT_EQ(GmSkListGroupKeyOf(g, skill, owner), GmSkListGroupOf(g, skill, owner).key)
                    << "skill " << skill << ", grouping " << g << ", owner " << owner;
        ++skill;
    }
}

// A regrouping moves the entries into new groups: entries whose names have
// come keep them and stand in name order at once, entries still waiting for
// theirs find their places when the names come, and each header counts its
// entries.
TEST_F(GmCtlSkListTest, RegroupingKeepsTheNamesTheOrderAndTheCounts) {
    ConstSkillSetEnergyCost(2, 5);
    struct Skl {
        uint32_t       skill;
        const char16_t* name;
        uint8_t        attribute, code;
    } const kSkills[] = {
        {31, u"Echo", 2, 0}, {32, u"Aegis", 7, 2}, {33, u"Dash", 2, 0}, {34, u"Charge", 7, 0}, {35, u"Bolt", 2, 2},
        {36, u"Aegis", 7, 0},  // two skills of one name
    };
    for (const Skl& k : kSkills) {
        SkillDef d = Def(k.attribute);
        d.energyCostCode = k.code;
        Skill(k.skill, k.name, d);
    }
    // Reads a group's header text. The array may come back empty, and its data is read up to the
    // terminator, so the count is tested first.
    const auto header = [](FrameId group) {
        Array<char16_t> a(4);
        FrameSendMessage(FrameGetChild(group, GM_SKLIST_GROUP_CHILD_HEADER), UI_GROUP_HEADER_GET_NAME,
                         reinterpret_cast<uintptr_t>(&a), 0);
        return a.count ? std::u16string(a.data) : std::u16string();
    };
    // Builds the expected header from the same text form the header uses, with the group's label
    // and its entry count as arguments.
    const auto counted = [](uint32_t label, uint32_t n) {
        return Words(TextEncodeIdArgs(59833, TEXT_PARAM_SEG1, TextEncodeId(label), TEXT_PARAM_NUM1, n, TEXT_PARAM_END));
    };
    struct Case {
        const char* what;
        bool        namesFirst;
    } const kCases[] = {{"names shown before the regrouping", true}, {"names still to come", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        // Both cases must start from the attribute grouping, or the change to the cost grouping
        // would not be a regrouping.
        PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_ATTRIBUTE);
        const FrameId list = List();
        for (const Skl& k : kSkills) Add(list, k.skill);
        if (c.namesFirst) {
            // Lets the names arrive before the grouping changes; the other case leaves this out,
            // so its regrouping happens while names are pending.
            Settle();
            PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_COST);
            // No name is decoded again: the order stands before any answer.
            EXPECT_EQ(Skills(Group(list, 0)), (std::vector<uint32_t>{36, 34, 33, 31})) << "Aegis, Charge, Dash, Echo";
            EXPECT_EQ(Skills(Group(list, 0x20005)), (std::vector<uint32_t>{32, 35})) << "Aegis, Bolt";
        } else {
            // Nothing is checked before the Settle below: without names the entries have no name
            // order yet.
            PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_COST);
        }
        Settle();
        EXPECT_EQ(GroupKeys(list), (std::vector<uint32_t>{0, 0x20005}));
        EXPECT_EQ(Skills(Group(list, 0)), (std::vector<uint32_t>{36, 34, 33, 31}));
        EXPECT_EQ(Skills(Group(list, 0x20005)), (std::vector<uint32_t>{32, 35}));
        // Four of the six skills have cost code 0, so the group without a cost counts four.
        EXPECT_EQ(header(Group(list, 0)), counted(892, 4));
        // And back: the two of one name share a group, both before Charge.
        PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_ATTRIBUTE);
        EXPECT_EQ(Skills(Group(list, 2)), (std::vector<uint32_t>{35, 33, 31})) << "Bolt, Dash, Echo";
        Settle();
        // The same order again after settling: late answers must not move entries that already
        // stood in place.
        EXPECT_EQ(Skills(Group(list, 2)), (std::vector<uint32_t>{35, 33, 31}));
        std::vector<uint32_t> seven = Skills(Group(list, 7));
        // Must hold before the fixed index and the partial sort below, which both need three
        // elements.
        ASSERT_EQ(seven.size(), 3u);
        EXPECT_EQ(seven[2], 34u) << "Charge last";
        // Skills 32 and 36 are both called Aegis, so either may come first; sorting just these two
        // removes that freedom and leaves Charge checked in its last place.
        std::sort(seven.begin(), seven.begin() + 2);
        EXPECT_EQ(seven, (std::vector<uint32_t>{32, 36, 34}));
        EXPECT_EQ(header(Group(list, 7)), counted(900407, 3)) << "the attribute's name, three entries";
        // The list would otherwise still be there, under the same root, when the next case fills
        // its own.
        FrameDestroy(list);
    }
}

// The frame tree below a frame as the player meets it: each frame's child
// id, shown and enabled state, place and size, with the groups' header
// texts and the entries' names and records; the children of a frame list
// in their list order (which places them), others in the order they are
// drawn (their creation order is history the picture does not show).
std::string TreeOf(FrameId frame) {
    std::string out;
    // A lambda cannot name itself, so it takes itself as its first argument to walk the tree
    // recursively.
    const auto walk = [&](const auto& self, FrameId f, int depth) -> void {
        FramePoint at{};
        FrameSize  size{};
        FrameGetGeometry(f, &at, &size, nullptr, nullptr);
        char line[160];
        // Two spaces of indent per level keep the nesting in the text, so a frame that moved to
        // another parent changes the result even if its own values do not.
        std::snprintf(line, sizeof line, "%*s%u s%x @%g,%g %gx%g", depth * 2, "", FrameGetChildId(f),
                      FrameGetState(f) & (FRAME_STATE_HIDDEN | FRAME_STATE_DISABLED), at.x, at.y, size.width,
                      size.height);
        out += line;
        if (FrameHasHandler(f, GmCtlSkListEntryProc)) {
            // The entry fills this struct through the pointer: its record, that is skill and
            // flags, and the name it has so far.
            GmSkListNamedEntry e;
            FrameSendMessage(f, GM_SKLIST_ENTRY_MSG_GET_NAMED, reinterpret_cast<uintptr_t>(&e), 0);
            // Characters are narrowed one by one, which keeps plain ASCII names such as these
            // intact.
            out += " entry " + std::to_string(e.record.skill) + "/" + std::to_string(e.record.value) + " " +
                   std::string(e.name.begin(), e.name.end());
        } else if (FrameHasHandler(f, UiCtlGroupHeaderProc)) {
            Array<char16_t> a(4);
            FrameSendMessage(f, UI_GROUP_HEADER_GET_NAME, reinterpret_cast<uintptr_t>(&a), 0);
            // Copies up to the terminator, not up to the count, so whatever else the array holds
            // stays out of the comparison.
            if (a.count) out += " header " + std::string(a.data, a.data + std::char_traits<char16_t>::length(a.data));
        }
        out += "\n";
        const bool list = FrameHasHandler(f, CtlFrameListProc);
        // The enumeration starts from 0 with the first relation and goes on with the matching next
        // one; the two must come from the same family.
        const uint32_t first = list ? FRAME_REL_FIRST : FRAME_REL_FIRST_LAYERED;
        const uint32_t next = list ? FRAME_REL_NEXT : FRAME_REL_NEXT_LAYERED;
        for (FrameId c = FrameEnumChild(f, first, 0); c; c = FrameEnumChild(f, next, c)) self(self, c, depth + 1);
    };
    walk(walk, frame, 0);
    return out;
}

// A regrouping keeps the entries' frames and moves them: regrouped twice
// and back, and at each step, the list's frames, places, texts and
// selection are those of a list filled afresh in that grouping, and every
// entry is still the frame it was.
TEST_F(GmCtlSkListTest, RegroupingTwiceAndBackLeavesTheTreeOfAFreshListWithTheSameEntryFrames) {
    // Three cost groups come of these codes: no cost, 5 energy and 10 energy, so the cost grouping
    // spreads the entries differently from the attributes.
    ConstSkillSetEnergyCost(2, 5);
    ConstSkillSetEnergyCost(3, 10);
    struct Skl {
        uint32_t        skill;
        const char16_t* name;
        uint8_t         attribute, code;
        uint32_t        type;
    } const kSkills[] = {
        {71, u"Echo", 2, 0, 3},  {72, u"Aegis", 7, 2, 5}, {73, u"Dash", 2, 3, 3},   {74, u"Charge", 7, 0, 5},
        {75, u"Bolt", 2, 2, 16}, {76, u"Gust", 7, 0, 3},  {77, u"Flare", 51, 3, 5}, {78, u"Haste", 51, 2, 16},
    };
    for (const Skl& k : kSkills) {
        SkillDef d = Def(k.attribute);
        d.energyCostCode = k.code;
        d.type = k.type;
        Skill(k.skill, k.name, d);
    }
    Texts::Name(900402, u"Might");
    Texts::Name(900407, u"Zeal");
    // Skill 73 selected.
    const auto fill = [&](FrameId list) {
        // Skill 75 carries the dimmed flag. TreeOf prints each record's value, so a move that lost
        // the flag would show as a difference.
        for (const Skl& k : kSkills) Add(list, k.skill, k.skill == 75 ? uint32_t(GM_SKLIST_ENTRY_FLAG_DIMMED) : 0u);
        // Selected after all the adds, since the entry of skill 73 has to exist; this also
        // replaces the selection that the first add made.
        FrameSendMessage(list, GM_SKLIST_MSG_SELECT_SKILL, 73, 0);
    };
    // Collects each entry's frame with the skill it holds. Sorting by frame id takes the position
    // out, so two results are equal as long as the same frames hold the same skills, wherever they
    // now stand.
    const auto entries = [](FrameId list) {
        std::vector<std::pair<FrameId, uint32_t>> out;  // frame, skill
        const auto walk = [&](const auto& self, FrameId f) -> void {
            for (FrameId c = FrameEnumChild(f, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(f, FRAME_REL_NEXT, c)) {
                // Entries are where the descent stops; groups, headers and inner lists are walked
                // through.
                if (FrameHasHandler(c, GmCtlSkListEntryProc)) {
                    GmSkListEntryRecord r{0, 0};
                    FrameSendMessage(c, GM_SKLIST_ENTRY_MSG_GET_RECORD, reinterpret_cast<uintptr_t>(&r), 0);
                    out.push_back({c, r.skill});
                } else {
                    self(self, c);
                }
            }
        };
        walk(walk, list);
        std::sort(out.begin(), out.end());
        return out;
    };
    PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_ATTRIBUTE);
    const FrameId list = List();
    fill(list);
    Settle();
    const auto before = entries(list);
    // Without this, two empty collections would compare equal further down and prove nothing.
    ASSERT_EQ(before.size(), 8u);
    // Ends on the attribute grouping, so the last round checks the way back to the starting state.
    for (uint32_t grouping : {GM_SKLIST_BY_COST, GM_SKLIST_BY_TYPE, GM_SKLIST_BY_ATTRIBUTE}) {
        SCOPED_TRACE(grouping);
        PrefSet(PR_VALUE_SKILL_LIST_SORT, grouping);
        Settle();
        // Built while the new grouping is already set, so this list never regroups and serves as
        // the reference.
        const FrameId fresh = List();
        fill(fresh);
        Settle();
        EXPECT_EQ(TreeOf(list), TreeOf(fresh));
        EXPECT_EQ(Selected(list).skill, 73u);
        uint32_t group = 0, freshGroup = 0;
        // Both calls must agree on whether a group is selected at all; the ids are compared after
        // that.
        EXPECT_EQ(CtlFrameListGetSelection(GroupList(list), &group),
                  CtlFrameListGetSelection(GroupList(fresh), &freshGroup));
        EXPECT_EQ(group, freshGroup);
        EXPECT_EQ(entries(list), before) << "the same entry frames hold the same skills";
        FrameDestroy(fresh);
    }
    // A skill shown twice keeps both entries, numbered in their group, and
    // either can be removed after the move.
    Add(list, 72, GM_SKLIST_ENTRY_FLAG_DIMMED);
    Settle();
    PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_COST);
    Settle();
    const FrameId cost = Group(list, 0x20005);
    // Child ids number the entries of one skill inside a group from 0, and both numbers must exist
    // after the move to the 5 energy group.
    EXPECT_NE(CtlFrameListGetItem(FrameGetChild(cost, GM_SKLIST_GROUP_CHILD_LIST), GmSkListEntryChildId(72, 0)), 0u);
    EXPECT_NE(CtlFrameListGetItem(FrameGetChild(cost, GM_SKLIST_GROUP_CHILD_LIST), GmSkListEntryChildId(72, 1)), 0u);
    uint32_t count = 0;
    FrameSendMessage(list, GM_SKLIST_MSG_COUNT_SKILL, 72, reinterpret_cast<uintptr_t>(&count));
    EXPECT_EQ(count, 2u);
    // A removal takes one entry, not all of the skill's: the count goes from 2 to 1.
    FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, 72, 0);
    FrameSendMessage(list, GM_SKLIST_MSG_COUNT_SKILL, 72, reinterpret_cast<uintptr_t>(&count));
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(Skills(Group(list, 0x20005)), (std::vector<uint32_t>{72, 75, 78})) << "Aegis, Bolt, Haste";
}

TEST_F(GmCtlSkListTest, TypeAndActivationKeysFollowTheirRules) {
    // The key's low byte is the profession or 11; the bits above hold a type number, 256 times a
    // qualifier, and a part shifted by 20. The first row gives (10 + 0x400000) << 8 | 11 =
    // 0x40000A0B, the fourth (14 + 0x300000 + 0x1200) << 8 | 11 = 0x30120E0B. Profession 5 reaches
    // the key for type 22 but not for type 3.
    struct Case {
        uint32_t type, flags, profession;
        uint8_t  kind;
        uint32_t weapons, key;
    } const kCases[] = {
        {16, 0, 0, 0, 0, ((10u + (4u << 20)) << 8) | 11},
        {6, 1u << 23, 0, 0, 0, ((6u + (4u << 20) + 256) << 8) | 11},
        {6, 0, 0, 0, 0, ((6u + (4u << 20)) << 8) | 11},
        {14, 0, 0, 3, 0x12, ((14u + (3u << 20) + 0x12 * 256) << 8) | 11},
        {22, 0, 5, 0, 0, ((22u + (4u << 20)) << 8) | 5},
        {3, 0, 5, 0, 0, ((3u + (4u << 20)) << 8) | 11},
    };
    uint32_t skill = 40;
    // The counter is raised before use, so the skills run from 41 up, one fresh id per case.
    for (const Case& c : kCases) {
        SkillDef d;
        d.type = c.type;
        d.flags = c.flags;
        d.profession = uint8_t(c.profession);
        Skill(++skill, u"T", d);
        // Icon kind and weapon bits enter the type key too, as the fourth case shows, and are set
        // apart from the SkillDef.
        SetSkillIconBytes(skill, c.kind, 0, c.weapons);
        const GmSkListGroupInfo info = GmSkListGroupOf(GM_SKLIST_BY_TYPE, skill, 0);
        EXPECT_EQ(info.key, c.key) << c.type;
        // Type groups carry no numeric sort key, unlike the activation groups below.
        EXPECT_EQ(info.sortKey, 0);
    }
    // The key is the time in milliseconds, so 0.25 seconds give 250 and an hour gives 3600000; the
    // same number is the sort key, which puts short times first.
    struct Time {
        float    seconds;
        uint32_t key;
    } const kTimes[] = {{0, 0}, {0.25f, 250}, {0.75f, 750}, {1, 1000}, {59.5f, 59500}, {3600, 3600000}};
    for (const Time& t : kTimes) {
        SkillDef d;
        d.activationTime = t.seconds;
        // Skill 50 is defined anew for each time, so one id serves all the cases.
        Skill(50, u"A", d);
        const GmSkListGroupInfo info = GmSkListGroupOf(GM_SKLIST_BY_ACTIVATION, 50, 0);
        EXPECT_EQ(info.key, t.key);
        EXPECT_EQ(info.sortKey, int32_t(t.key));
        const std::u16string label = Words(info.label);
        // A zero time has a text of its own; any other goes as formatted seconds into the shared
        // text.
        const std::u16string expected =
            t.key ? Words(TextEncodeIdArgs(58921, TEXT_PARAM_SEG1, GmSkFormatSeconds(t.seconds), TEXT_PARAM_END))
                  : Words(TextEncodeId(58920));
        EXPECT_EQ(label, expected) << t.seconds;
    }
}

TEST_F(GmCtlSkListTest, ProfessionGroupsFollowTheOwnersProfessions) {
    const AgentId owner = 77, other = 78;
    // The numbers after the agent are the primary and the secondary profession, so this owner has
    // 3 and 5.
    CharCliProfessionSet(owner, 3, 5, 0);
    CharCliProfessionSet(other, 5, 1, 0);
    for (uint32_t p : {0u, 1u, 3u, 5u}) {
        SkillDef d;
        d.profession = uint8_t(p);
        // One skill per profession: 60 has none, 61, 63 and 65 have professions 1, 3 and 5.
        Skill(60 + p, u"P", d);
    }
    PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_PROFESSION);
    const FrameId list = List();
    FrameSendMessage(list, GM_SKLIST_MSG_SET_OWNER, owner, 0);
    for (uint32_t p : {0u, 1u, 3u, 5u}) Add(list, 60 + p);
    Settle();
    // Skills of no profession first, then the owner's primary 3, then the secondary 5, then the
    // rest; plain number order would put 1 before 3.
    EXPECT_EQ(GroupKeys(list), (std::vector<uint32_t>{0, 3, 5, 1}));
    // Another owner regroups: its primary 5 first, then its secondary 1.
    FrameSendMessage(list, GM_SKLIST_MSG_SET_OWNER, other, 0);
    Settle();
    // The same four skills now follow professions 5 and 1, and 3 falls back to the rest, without
    // any entry being added again.
    EXPECT_EQ(GroupKeys(list), (std::vector<uint32_t>{0, 5, 1, 3}));
    // So does a change of the owner's professions.
    CharCliProfessionSet(other, 3, 1, 0);
    // The message carries a pointer to two words, the agent first. The agent must be the list's
    // present owner for this to concern the list.
    const uint32_t words[2] = {other, 0};
    FrameBroadcast(GM_SKLIST_NOTIFY_PROFESSIONS, reinterpret_cast<uintptr_t>(words), 0);
    Settle();
    EXPECT_EQ(GroupKeys(list), (std::vector<uint32_t>{0, 3, 1, 5}));
    CharCliProfessionClear();
}

TEST_F(GmCtlSkListTest, RemovingSkillsRemovesEmptyGroupsAndRefusesSkillsItDoesNotShow) {
    Skill(11, u"Aegis", Def(3));
    Skill(12, u"Bolt", Def(4));
    const FrameId list = List();
    Add(list, 11);
    // The same skill again, with another flag, makes a second entry instead of replacing the
    // first.
    Add(list, 11, GM_SKLIST_ENTRY_FLAG_DIMMED);
    Add(list, 12);
    Settle();
    const FrameId g3 = Group(list, 3);
    // A group's child id in the group list is its key, so key 3 finds it directly.
    ASSERT_NE(FrameGetChild(GroupList(list), 3), 0u);
    const FrameId inner = FrameGetChild(g3, GM_SKLIST_GROUP_CHILD_LIST);
    EXPECT_NE(CtlFrameListGetItem(inner, 11), 0u);
    // The child id is the skill plus 0x10000 for each earlier entry of it, so the second entry of
    // 11 is 0x1000B.
    EXPECT_NE(CtlFrameListGetItem(inner, 11 + 0x10000), 0u) << "the second entry of a skill";
    uint32_t count = 0;
    FrameSendMessage(list, GM_SKLIST_MSG_COUNT_SKILL, 11, reinterpret_cast<uintptr_t>(&count));
    EXPECT_EQ(count, 2u);
    FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, 11, 0);
    EXPECT_EQ(CtlFrameListGetItem(inner, 11 + 0x10000), 0u) << "the later entry goes first";
    EXPECT_NE(CtlFrameListGetItem(inner, 11), 0u);
    EXPECT_EQ(GroupKeys(list), (std::vector<uint32_t>{3, 4}));
    // Takes the last entry of skill 11. Group 3 is then empty and goes too, so neither it nor its
    // inner list may be used after this.
    FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, 11, 0);
    EXPECT_EQ(GroupKeys(list), (std::vector<uint32_t>{4}));
    // What a host might pass on from the server: refused, logged, nothing lost.
    FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, 11, 0);
    FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, 0, 0);
    // Above 16 bits: taken as an entry's child id it would read as a second entry of skill 0x2345,
    // so it must not pass for a skill.
    FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, 0x12345, 0);
    Add(list, 0);
    // The first id past the highest valid one; with 0 above, both ends of the range are tried.
    Add(list, CONST_SKILL_MAX_ID + 1);
    EXPECT_EQ(GroupKeys(list), (std::vector<uint32_t>{4}));
    EXPECT_EQ(Skills(Group(list, 4)), (std::vector<uint32_t>{12}));
    // Starts at 0, so the 1 expected below can come just from the list's answer.
    uint32_t empty = 0;
    FrameSendMessage(list, GM_SKLIST_MSG_REMOVE, 12, 0);
    FrameSendMessage(list, GM_SKLIST_MSG_IS_EMPTY, reinterpret_cast<uintptr_t>(&empty), 0);
    EXPECT_EQ(empty, 1u);
}

TEST_F(GmCtlSkListTest, GroupsWithoutALabelHaveNoHeaderAndCollapsedGroupsShrinkToTheirHeader) {
    Skill(11, u"Aegis", Def(3));
    // The group gets its label in the creation parameters; a null one means no header is made, so
    // two groups differing in that alone are compared.
    const GmSkListGroupParams unlabelled{0, nullptr, GmCtlSkListEntryCompare};
    const FrameId plain = FrameCreate(root, 0, 1, GmCtlSkListGroupProc, reinterpret_cast<uintptr_t>(&unlabelled), nullptr);
    const GmSkListGroupParams labelled{0, TextEncodeId(886), GmCtlSkListEntryCompare};
    const FrameId headed = FrameCreate(root, 0, 2, GmCtlSkListGroupProc, reinterpret_cast<uintptr_t>(&labelled), nullptr);
    EXPECT_EQ(FrameGetChild(plain, GM_SKLIST_GROUP_CHILD_HEADER), 0u);
    ASSERT_NE(FrameGetChild(headed, GM_SKLIST_GROUP_CHILD_HEADER), 0u);
    const GmSkListEntryRecord r{11, 0};
    for (FrameId g : {plain, headed}) {
        FrameSendMessage(g, GM_SKLIST_GROUP_MSG_SET_VIEW, GM_SKLIST_VIEW_DETAILED, 0);
        FrameSendMessage(g, GM_SKLIST_GROUP_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
        // The row has to be open for the header and row height checked below.
        FrameSendMessage(g, GM_SKLIST_GROUP_MSG_SET_EXPANDED, 1, 0);
        FrameSetRect(g, {0, 0}, {300, 200});
    }
    Settle();
    const FrameRect plainList = RectOf(FrameGetChild(plain, GM_SKLIST_GROUP_CHILD_LIST));
    const FrameRect headedList = RectOf(FrameGetChild(headed, GM_SKLIST_GROUP_CHILD_LIST));
    EXPECT_EQ(plainList.left, 0) << "no header, no indent";
    EXPECT_EQ(headedList.left, 10);
    // 20 for the header and 26 for the row, 46 together; the second entry of nothing else adds to
    // it.
    EXPECT_EQ(Query(headed).height, 20 + 26) << "header and one detailed row";
    FrameSendMessage(headed, GM_SKLIST_GROUP_MSG_SET_EXPANDED, 0, 0);
    // The group's own state and the header's are asked separately, since both have to follow the
    // one message.
    EXPECT_FALSE(Expanded(headed));
    // Preset to open, so a query that went unanswered would fail the check.
    uint32_t headerOpen = 1;
    FrameSendMessage(FrameGetChild(headed, GM_SKLIST_GROUP_CHILD_HEADER), UI_GROUP_HEADER_GET_OPEN,
                     reinterpret_cast<uintptr_t>(&headerOpen), 0);
    EXPECT_EQ(headerOpen, 0u);
    EXPECT_EQ(Query(headed).height, 20) << "just the header";
}

TEST_F(GmCtlSkListTest, IconLooksFillCentredRowsOfTheirSize) {
    struct Case {
        uint32_t view;
        float    side;
    } const kCases[] = {{GM_SKLIST_VIEW_LARGE, 84}, {GM_SKLIST_VIEW_SMALL, 44}};
    // Named a to e in step with their ids, so name order is id order and the cells below can be
    // picked by skill.
    for (uint32_t s = 11; s <= 15; ++s) Skill(s, std::u16string(1, char16_t('a' + s - 11)), Def(51));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.view);
        const GmSkListGroupParams p{0, nullptr, GmCtlSkListEntryCompare};
        const FrameId g = FrameCreate(root, 0, 1, GmCtlSkListGroupProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSendMessage(g, GM_SKLIST_GROUP_MSG_SET_VIEW, c.view, 0);
        FrameSendMessage(g, GM_SKLIST_GROUP_MSG_SET_EXPANDED, 1, 0);
        for (uint32_t s = 11; s <= 15; ++s) {
            const GmSkListEntryRecord r{s, 0};
            FrameSendMessage(g, GM_SKLIST_GROUP_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
        }
        // 2.5 cells wide: two columns centred, three rows.
        const float width = c.side * 2.5f;
        // For the large look 210 units hold two cells of 84, and five entries make three rows: 168
        // wide and 252 high. For the small look 110 units hold two of 44: 88 wide and 132 high.
        FrameSetRect(g, {0, 0}, {width, 400});
        Settle();
        const FrameId inner = FrameGetChild(g, GM_SKLIST_GROUP_CHILD_LIST);
        // Measured with the width fixed and the height left at 0. The answer is the width of the
        // filled columns, not the width offered.
        const FrameSize measured = FrameMeasure(inner, {width, 0});
        EXPECT_EQ(measured.width, 2 * c.side);
        EXPECT_EQ(measured.height, 3 * c.side);
        const FrameRect first = RectOf(CtlFrameListGetItem(inner, 11));
        const FrameRect second = RectOf(CtlFrameListGetItem(inner, 12));
        const FrameRect third = RectOf(CtlFrameListGetItem(inner, 13));
        EXPECT_EQ(first.right - first.left, c.side);
        // Coordinates grow upwards, so a cell's top is the larger number and the next row starts
        // at the bottom of the one before.
        EXPECT_EQ(first.top - first.bottom, c.side);
        // Half of the width left over lies on each side: (210 - 168) / 2 = 21 for large icons,
        // (110 - 88) / 2 = 11 for small ones.
        EXPECT_FLOAT_EQ(first.left, (RectOf(inner).right - RectOf(inner).left - 2 * c.side) / 2);
        EXPECT_EQ(second.left, first.right);
        EXPECT_EQ(second.top, first.top);
        // The third entry wraps: it stands under the first, in the same column.
        EXPECT_EQ(third.left, first.left);
        EXPECT_EQ(third.top, first.bottom);
        // The next case creates its group with the same child id under the root, so this one goes
        // first.
        FrameDestroy(g);
    }
}

// Switching between the icon looks keeps the grid's procedures but changes
// its cells: the rows are laid out again in the new size, either way.
TEST_F(GmCtlSkListTest, SwitchingIconLooksLaysTheGridOutAgain) {
    for (uint32_t s = 11; s <= 13; ++s) Skill(s, std::u16string(1, char16_t('a' + s - 11)), Def(51));
    // One case shrinks the cells and the other grows them.
    struct Case {
        uint32_t from, to;
        float    side;
    } const kCases[] = {{GM_SKLIST_VIEW_LARGE, GM_SKLIST_VIEW_SMALL, 44}, {GM_SKLIST_VIEW_SMALL, GM_SKLIST_VIEW_LARGE, 84}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.to);
        const GmSkListGroupParams p{0, nullptr, GmCtlSkListEntryCompare};
        const FrameId g = FrameCreate(root, 0, 1, GmCtlSkListGroupProc, reinterpret_cast<uintptr_t>(&p), nullptr);
        FrameSendMessage(g, GM_SKLIST_GROUP_MSG_SET_VIEW, c.from, 0);
        FrameSendMessage(g, GM_SKLIST_GROUP_MSG_SET_EXPANDED, 1, 0);
        for (uint32_t s = 11; s <= 13; ++s) {
            const GmSkListEntryRecord r{s, 0};
            FrameSendMessage(g, GM_SKLIST_GROUP_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
        }
        // Wide enough for four large or nine small cells, so all three entries stay in one row in
        // both looks and the second is always right of the first.
        FrameSetRect(g, {0, 0}, {400, 400});
        // Lays the grid out in the old size first; without it the new size could come from a first
        // layout and not from the switch.
        Settle();
        FrameSendMessage(g, GM_SKLIST_GROUP_MSG_SET_VIEW, c.to, 0);
        Settle();
        const FrameId inner = FrameGetChild(g, GM_SKLIST_GROUP_CHILD_LIST);
        const FrameRect first = RectOf(CtlFrameListGetItem(inner, 11));
        const FrameRect second = RectOf(CtlFrameListGetItem(inner, 12));
        EXPECT_EQ(first.right - first.left, c.side);
        EXPECT_EQ(first.top - first.bottom, c.side);
        // The neighbour must have moved with the new cell size, not just the first cell changed
        // its own.
        EXPECT_EQ(second.left, first.right);
        FrameDestroy(g);
    }
}

TEST_F(GmCtlSkListTest, TheDetailedRowShowsStatisticsOrTheTagText) {
    ConstSkillSetEnergyCost(3, 10);
    SkillDef d = Def(3);
    d.energyCostCode = 3;
    d.activationTime = 1.5f;
    d.recharge = 0x7FFFFFFF;
    d.byte54 = 4;
    Skill(11, u"Aegis", d);
    // The tag text takes the place of the statistics when both flags are set. With the tag flag
    // alone the tag goes into the name and the statistics stay; dimming alone changes neither.
    struct Case {
        uint32_t value;
        bool     stats, tagChild;
    } const kCases[] = {
        {0, true, false},
        {GM_SKLIST_ENTRY_FLAG_TAG903 | GM_SKLIST_ENTRY_FLAG_DIMMED, false, true},
        {GM_SKLIST_ENTRY_FLAG_TAG903, true, false},
        {GM_SKLIST_ENTRY_FLAG_DIMMED, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        const GmSkListEntryRecord r{11, c.value};
        // Entries are made here without a group or list, straight from a record, so what is
        // checked is the entry's own work.
        const FrameId e = FrameCreate(root, 0, 1, GmCtlSkListEntryProc, reinterpret_cast<uintptr_t>(&r), nullptr);
        FrameSendMessage(e, GM_SKLIST_ENTRY_MSG_SET_VIEW, GM_SKLIST_VIEW_DETAILED, 0);
        Settle();
        EXPECT_EQ(FrameGetChild(e, GM_SKLIST_ENTRY_CHILD_STAT_COST) != 0, c.stats);
        EXPECT_EQ(FrameGetChild(e, GM_SKLIST_ENTRY_CHILD_STAT_ACTIVATION) != 0, c.stats);
        // Holds in every case, since the skill was given the recharge value that means none.
        EXPECT_EQ(FrameGetChild(e, GM_SKLIST_ENTRY_CHILD_STAT_RECHARGE), 0u) << "no recharge";
        EXPECT_EQ(FrameGetChild(e, GM_SKLIST_ENTRY_CHILD_STAT_OTHER) != 0, c.stats);
        EXPECT_EQ(FrameGetChild(e, GM_SKLIST_ENTRY_CHILD_TAG) != 0, c.tagChild);
        Array<char16_t> source(16);
        CtlTextGetSource(FrameGetChild(e, GM_SKLIST_ENTRY_CHILD_NAME), &source);
        const std::u16string name = source.count ? source.data : u"";
        // Exactly the tag flag: together with the dimmed flag the name stays plain, as the tag
        // then has its own child.
        if (c.value == GM_SKLIST_ENTRY_FLAG_TAG903)
            EXPECT_EQ(name, Words(TextEncodeIdArgs(31485, TEXT_PARAM_STR1, u"Aegis", TEXT_PARAM_SEG2,
                                                   TextEncodeId(903), TEXT_PARAM_END)));
        else
            EXPECT_EQ(name, u"Aegis");
        float answer[2] = {0, 0};
        // Offers 300 by 100 and passes the place for the answer: a detailed row takes the full
        // width but keeps its height of 26.
        FrameSizeQuery q{300, 100, answer};
        FrameDispatch(e, FRAME_MSG_SIZE_QUERY, reinterpret_cast<uintptr_t>(&q), 0);
        EXPECT_EQ(answer[0], 300);
        EXPECT_EQ(answer[1], 26);
        FrameDestroy(e);
    }
    // Switching the look rebuilds the children: the icon alone.
    const GmSkListEntryRecord r{11, 0};
    const FrameId e = FrameCreate(root, 0, 1, GmCtlSkListEntryProc, reinterpret_cast<uintptr_t>(&r), nullptr);
    FrameSendMessage(e, GM_SKLIST_ENTRY_MSG_SET_VIEW, GM_SKLIST_VIEW_DETAILED, 0);
    // Sent to an entry that already has its detailed children, so the checks below show that they
    // are taken down and not merely left unused.
    FrameSendMessage(e, GM_SKLIST_ENTRY_MSG_SET_VIEW, GM_SKLIST_VIEW_SMALL, 0);
    EXPECT_NE(FrameGetChild(e, GM_SKLIST_ENTRY_CHILD_ICON), 0u);
    EXPECT_EQ(FrameGetChild(e, GM_SKLIST_ENTRY_CHILD_NAME), 0u);
    EXPECT_EQ(FrameGetChild(e, GM_SKLIST_ENTRY_CHILD_HIGHLIGHT), 0u);
    // Having no look is not a state an entry accepts: the message ends the process, which the
    // death test runs in a child.
    EXPECT_DEATH(FrameSendMessage(e, GM_SKLIST_ENTRY_MSG_SET_VIEW, GM_SKLIST_VIEW_NONE, 0), "");
}

// A drop target standing for a skill bar: it takes skill drags and keeps
// the block of the last drop.
GmSkDragBlock g_dropped{0, 0, 0};
uint32_t BarProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Acts on the question whether a drop is welcome and on the drop itself; all other messages go
    // on to the next handler.
    if (rec->frame && (rec->msg == FRAME_MSG_DROP_QUERY || rec->msg == FRAME_MSG_DROPPED)) {
        const auto* d = reinterpret_cast<const FrameDragRecord*>(wparam);
        // A drag of another type is left without a yes, and its data is not read as a skill block.
        if (d->value != GM_SK_DRAG_TYPE) return 0;
        // The yes is written through the result pointer. On the drop, the block is copied out, so
        // the test can read it after the drag has ended.
        if (rec->msg == FRAME_MSG_DROP_QUERY) *reinterpret_cast<uint32_t*>(d->result) = 1;
        else g_dropped = *reinterpret_cast<const GmSkDragBlock*>(d->data);
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// A host of the list: answers the drag questions and keeps the selections.
uint32_t g_mayDrag = 1;
// Copies of the records, in the order they were notified; the last one is the newest selection.
std::vector<GmSkListEntryRecord> g_selections;
uint32_t HostProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->frame && rec->msg == FRAME_MSG_NOTIFY) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        // The list asks by passing a pointer to its answer, so the host replies by writing there
        // and not by its return value.
        if (n->code == GM_SKLIST_NOTIFY_MAY_DRAG) *reinterpret_cast<uint32_t*>(n->wparam) = g_mayDrag;
        if (n->code == GM_SKLIST_NOTIFY_SELECTION)
            g_selections.push_back(*reinterpret_cast<const GmSkListEntryRecord*>(n->wparam));
        // Every notification ends at the host, including the codes it does not handle.
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}

class GmCtlSkListHostTest : public GmCtlSkListTest {
protected:
    FrameId host = 0, list = 0, bar = 0;
    void SetUp() override {
        GmCtlSkListTest::SetUp();
        // These globals outlive a test, so each one starts from a host that allows drags, no
        // selections and no drop.
        g_mayDrag = 1;
        g_selections.clear();
        g_dropped = {0, 0, 0};
        host = FrameCreate(root, 0, 1, HostProc, 0, nullptr);
        FrameSetRect(host, {0, 0}, {400, 600});
        // A child of the host, so that its notifications reach HostProc.
        list = FrameCreate(host, 0, 7, GmCtlSkListProc, 0, nullptr);
        FrameSetRect(list, {0, 0}, {400, 600});
        bar = FrameCreate(root, 0, 2, BarProc, 0, nullptr);
        FrameSetRect(bar, {500, 100}, {200, 50});
        // Lets the bar take part in drops; BarProc then decides by the type of the drag.
        FrameSetMouseMask(bar, FRAME_MOUSE_DROP, 0);
    }
    // The middle of a frame in root coordinates.
    static FramePoint Centre(FrameId f) {
        // The outer rectangle is in pixels, while the mouse helpers take units; dividing by the
        // pixel size converts one into the other.
        const FrameRect r = FrameGetOuterRect(f);
        return {(r.left + r.right) / 2 / FrameGetPixelSize(), (r.bottom + r.top) / 2 / FrameGetPixelSize()};
    }
};

TEST_F(GmCtlSkListHostTest, AnEntryDragsItsSkillToABarWhenTheHostAllowsIt) {
    Skill(11, u"Aegis", Def(3));
    Skill(12, u"Bolt", Def(3));
    // The owner travels in the drag block and in the card's state, where it is checked below.
    FrameSendMessage(list, GM_SKLIST_MSG_SET_OWNER, 77, 0);
    Add(list, 11);
    Add(list, 12);
    Settle();
    const FrameId inner = FrameGetChild(Group(list, 3), GM_SKLIST_GROUP_CHILD_LIST);
    const FrameId entry = CtlFrameListGetItem(inner, 12);
    ASSERT_NE(entry, 0u);
    // Both points are taken after the layout has settled, as they would not follow a frame that
    // moved later.
    const FramePoint from = Centre(entry), to = Centre(bar);
    // A refusal stops the drag but not the selection: the same press must still select the entry.
    g_mayDrag = 0;
    Down(0, from.x, from.y, 1);
    EXPECT_FALSE(FrameIsDragging()) << "the host said no";
    Up(0, from.x, from.y, 0);
    // Must hold before the last element is read.
    ASSERT_FALSE(g_selections.empty());
    EXPECT_EQ(g_selections.back().skill, 12u) << "the press selected the entry";
    g_mayDrag = 1;
    Down(0, from.x, from.y, 1);
    // The press alone starts the drag; no movement is needed first.
    EXPECT_TRUE(FrameIsDragging());
    Move(to.x, to.y, 1);
    Up(0, to.x, to.y, 0);
    EXPECT_FALSE(FrameIsDragging());
    EXPECT_EQ(g_dropped.skill, 12u);
    EXPECT_EQ(g_dropped.owner, 77u);
    // Marks the drag as coming from a list, which has no numbered slot to give.
    EXPECT_EQ(g_dropped.sourceSlot, uint32_t(GM_SK_DRAG_SLOT_LIST));
    // The card shows the selected entry.
    GmSkCardState card{};
    ASSERT_TRUE(GmCtlSkCardGet(FrameGetChild(list, GM_SKLIST_CHILD_CARD), &card));
    EXPECT_EQ(card.skill, 12u);
    EXPECT_EQ(card.agent, 77u);
    EXPECT_EQ(Selected(list).skill, 12u);
}

// A regrouping while an entry is dragged ends the drag, as it did when the
// entries were made again: the moved entry holds no press, drag or hover of
// its old place, and the release drops nothing.
TEST_F(GmCtlSkListHostTest, ARegroupingDuringADragEndsTheDragAndKeepsTheEntry) {
    Skill(11, u"Aegis", Def(3));
    Skill(12, u"Bolt", Def(3));
    Add(list, 11);
    Add(list, 12);
    Settle();
    // Kept across the regrouping to show at the end that the frame is the same one.
    const FrameId entry = CtlFrameListGetItem(FrameGetChild(Group(list, 3), GM_SKLIST_GROUP_CHILD_LIST), 12);
    ASSERT_NE(entry, 0u);
    const FramePoint from = Centre(entry), to = Centre(bar);
    g_mayDrag = 1;
    g_dropped = {};
    Down(0, from.x, from.y, 1);
    ASSERT_TRUE(FrameIsDragging());
    PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_COST);
    // Checked before any tick: the change of the preference ends the drag within the call.
    EXPECT_FALSE(FrameIsDragging());
    Move(to.x, to.y, 1);
    Up(0, to.x, to.y, 0);
    // The release lands on the bar that accepts skills, so a drag still alive would have left
    // skill 12 here.
    EXPECT_EQ(g_dropped.skill, 0u) << "nothing dropped";
    Settle();
    // Neither skill has a cost, so the cost grouping puts both in group 0; the entry found there
    // must be the old frame.
    EXPECT_EQ(CtlFrameListGetItem(FrameGetChild(Group(list, 0), GM_SKLIST_GROUP_CHILD_LIST), 12), entry);
    EXPECT_EQ(Selected(list).skill, 12u);
}

TEST_F(GmCtlSkListHostTest, TheCardShowsOnlyWithSixtyUnitsLeftForTheGroups) {
    // The parts add up to 233 units: 23 and 2 above the groups, 145 for the card, 3 between and 60
    // for the groups. At 233 the card shows, at 232 it does not.
    struct Case {
        float height;
        bool  card;
    } const kCases[] = {{600, true}, {23 + 2 + 145 + 3 + 60, true}, {23 + 2 + 145 + 3 + 59, false}, {100, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.height);
        FrameSetRect(list, {0, 0}, {400, c.height});
        Settle();
        const FrameId card = FrameGetChild(list, GM_SKLIST_CHILD_CARD);
        EXPECT_EQ(FrameIsEnabled(card), c.card);
        const FrameRect groups = RectOf(FrameGetChild(list, GM_SKLIST_CHILD_GROUPS));
        // The top stays 25 units below the list's top edge, with or without the card: at height
        // 600 it lies at 575.
        EXPECT_EQ(groups.top, c.height - 23 - 2);
        // With the card the groups end 148 units above the bottom, so at height 233 they get 208 -
        // 148 = 60. Without it they reach down to 0.
        EXPECT_EQ(groups.bottom, c.card ? 145 + 3 : 0);
    }
    // A typed list has no card at all.
    const FrameId typed = FrameCreate(host, GM_SKLIST_STYLE_TYPED, 8, GmCtlSkListProc, 0, nullptr);
    EXPECT_EQ(FrameGetChild(typed, GM_SKLIST_CHILD_CARD), 0u);
}

TEST_F(GmCtlSkListHostTest, MenusShowTheChoicesAndStoreThePicksInThePreferences) {
    Skill(11, u"Aegis", Def(3));
    Add(list, 11);
    const FrameId grouping = FrameGetChild(list, GM_SKLIST_CHILD_MENU_GROUPING);
    const FrameId look = FrameGetChild(list, GM_SKLIST_CHILD_MENU_VIEW);
    uint32_t mode = 0;
    GmSkListMenuChoice choice{};
    ASSERT_TRUE(GmCtlSkListMenuGet(grouping, &mode, &choice));
    // Mode 3 is the menu of groupings and mode 4 the menu of looks; the icons checked beside them
    // belong to the choices in force by default.
    EXPECT_EQ(mode, 3u);
    EXPECT_EQ(choice.icon, 5u);
    ASSERT_TRUE(GmCtlSkListMenuGet(look, &mode, &choice));
    EXPECT_EQ(mode, 4u);
    EXPECT_EQ(choice.icon, 12u);
    const FrameId drop = FrameGetChild(grouping, GM_SKLIST_MENU_CHILD_DROP);
    dropmenutest::PressButton(drop);
    // The menu has its own order of the eight groupings, so an entry is picked by its value and
    // not by its place.
    EXPECT_EQ(dropmenutest::Values(drop), (std::vector<uint32_t>{0, 4, 6, 2, 7, 5, 3, 1}));
    EXPECT_TRUE(dropmenutest::Pick(drop, 5));
    EXPECT_FALSE(dropmenutest::IsOpen(drop)) << "closed by the choice";
    // The pick goes into the preference, and the list and the menu's own button are then expected
    // to follow it.
    EXPECT_EQ(PrefValue(PR_VALUE_SKILL_LIST_SORT), 5u);
    ASSERT_TRUE(GmCtlSkListMenuGet(grouping, &mode, &choice));
    EXPECT_EQ(choice.icon, 9u);
    EXPECT_EQ(choice.text, 57823u);
    EXPECT_EQ(UiCtlDropMenuButtonGetArrow(dropmenutest::Button(drop)), 9u);
    Settle();
    // The one skill has the default recharge, so all of the list is the single group 0.
    EXPECT_EQ(GroupKeys(list), (std::vector<uint32_t>{0})) << "regrouped by recharge";
    const FrameId lookDrop = FrameGetChild(look, GM_SKLIST_MENU_CHILD_DROP);
    dropmenutest::PressButton(lookDrop);
    EXPECT_EQ(dropmenutest::Values(lookDrop), (std::vector<uint32_t>{2, 1, 0}));
    EXPECT_TRUE(dropmenutest::Pick(lookDrop, 2));
    EXPECT_EQ(PrefValue(PR_VALUE_SKILL_LIST_VIEW), 2u);
    // The grouping picked above is still in force, so the entry is looked up in group 0 and no
    // longer in its attribute's group 3.
    const FrameId entry = CtlFrameListGetItem(FrameGetChild(Group(list, 0), GM_SKLIST_GROUP_CHILD_LIST), 11);
    EXPECT_NE(FrameGetChild(entry, GM_SKLIST_ENTRY_CHILD_NAME), 0u) << "detailed rows";
    // Every mode's table, and the refusal of a value outside it.
    struct Case {
        uint32_t mode, value;
        GmSkListMenuChoice choice;
    } const kCases[] = {{1, 2, {2, 57742, 57743}}, {2, 9, {3, 57747, 57748}}, {2, 0, {4, 57749, 57750}},
                        {3, 3, {2, 59867, 59868}}, {4, 1, {13, 57755, 57756}}, {5, 0, {16, 89072, 89073}}};
    for (const Case& c : kCases) {
        const GmSkListMenuChoice got = GmSkListMenuChoiceOf(c.mode, c.value);
        EXPECT_EQ(got.icon, c.choice.icon) << c.mode << " " << c.value;
        EXPECT_EQ(got.text, c.choice.text);
        EXPECT_EQ(got.tooltip, c.choice.tooltip);
    }
    // The groupings of mode 3 run from 0 to 7; 8 is the first value past them, and asking for it
    // ends the process.
    EXPECT_DEATH(GmSkListMenuChoiceOf(3, 8), "");
}

TEST_F(GmCtlSkListHostTest, OutOfRangePreferencesReadAsTheDefaults) {
    // 7 and 2 are the highest values taken as they are, 8 and 3 the first ones refused. Each
    // refused value reads as 0.
    struct Case {
        uint32_t sort, view, grouping, look;
    } const kCases[] = {{7, 2, 7, 2}, {8, 3, 0, 0}, {0xFFFFFFFF, 99, 0, 0}};
    for (const Case& c : kCases) {
        // Written straight into the store and not through PrefSet, so the list first meets the
        // value when it is created.
        Prefs()[PR_VALUE_SKILL_LIST_SORT] = c.sort;
        Prefs()[PR_VALUE_SKILL_LIST_VIEW] = c.view;
        const FrameId l = FrameCreate(host, 0, 9, GmCtlSkListProc, 0, nullptr);
        uint32_t mode = 0;
        GmSkListMenuChoice choice{};
        ASSERT_TRUE(GmCtlSkListMenuGet(FrameGetChild(l, GM_SKLIST_CHILD_MENU_GROUPING), &mode, &choice));
        // Compared by the icon of the choice: the menu must show what the preference was read as,
        // not the stored number.
        EXPECT_EQ(choice.icon, GmSkListMenuChoiceOf(3, c.grouping).icon) << c.sort;
        ASSERT_TRUE(GmCtlSkListMenuGet(FrameGetChild(l, GM_SKLIST_CHILD_MENU_VIEW), &mode, &choice));
        EXPECT_EQ(choice.icon, GmSkListMenuChoiceOf(4, c.look).icon) << c.view;
        // A broadcast change out of range is read the same way.
        const uint32_t words[2] = {PR_VALUE_SKILL_LIST_SORT, 12};
        // No state is checked afterwards; the step passes if the list takes the value 12 and lives
        // on to be destroyed.
        FrameBroadcast(PR_MSG_VALUE, reinterpret_cast<uintptr_t>(words), 0);
        FrameDestroy(l);
    }
}

TEST_F(GmCtlSkListHostTest, ListsOfOneOwnerFollowEachOthersOpenGroups) {
    // Makes agent 77 player 7 and then names 7 as the own player, so that 77 is an owner whose
    // open groups are remembered.
    CharCliGet()->players.Grow(7)->agent = 77;
    MsCliTestSetPlayerNumber(7);
    Skill(11, u"Aegis", Def(3));
    Skill(12, u"Bolt", Def(51));
    const FrameId second = FrameCreate(host, 0, 9, GmCtlSkListProc, 0, nullptr);
    for (FrameId l : {list, second}) {
        FrameSendMessage(l, GM_SKLIST_MSG_SET_OWNER, 77, 0);
        // The memory is kept per list kind as well as per owner, so both lists need the same kind
        // to share it.
        FrameSendMessage(l, GM_SKLIST_MSG_SET_LIST_KIND, 1, 0);
        Add(l, 11);
        Add(l, 12);
    }
    Settle();
    EXPECT_FALSE(Expanded(Group(list, 3))) << "attribute groups of kind 1 start closed";
    EXPECT_TRUE(Expanded(Group(list, 51)));
    // A click on the header toggles the memory; both lists follow.
    const FrameId header = FrameGetChild(Group(list, 3), GM_SKLIST_GROUP_CHILD_HEADER);
    const FramePoint at = Centre(header);
    // The click goes to the first list's header; the second list gets no message from the test, so
    // it can open its group just by way of the shared memory.
    Click(0, at.x, at.y);
    EXPECT_TRUE(Expanded(Group(list, 3)));
    EXPECT_TRUE(Expanded(Group(second, 3)));
    // Another grouping, then back: the group stays open, also after a rebuild.
    PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_CAMPAIGN);
    // Settling comes after the second change, so the list goes through two regroupings in a row
    // without a tick between them.
    PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_ATTRIBUTE);
    Settle();
    EXPECT_TRUE(Expanded(Group(list, 3)));
    // A list of another kind keeps its own memory.
    FrameSendMessage(second, GM_SKLIST_MSG_SET_LIST_KIND, 2, 0);
    EXPECT_TRUE(Expanded(Group(second, 3)));
    // An owner the memory does not know sees its groups open and toggles
    // them without a memory.
    FrameSendMessage(second, GM_SKLIST_MSG_SET_OWNER, 4242, 0);
    // The owner changed from 77 to one without a player entry, so nothing remembered for 77 may
    // decide this.
    EXPECT_TRUE(Expanded(Group(second, 3)));
    // The own player number is state outside the fixture, so it goes back to 0 for later tests.
    MsCliTestSetPlayerNumber(0);
}

// A regrouping hands the old groups' headers on to new groups: each header
// shows its new group open or closed as the memory has it and as a fresh
// list's header does, whatever its old group was.
TEST_F(GmCtlSkListHostTest, HeadersHandedOnInARegroupingShowTheirNewGroupsOpenOrClosed) {
    CharCliGet()->players.Grow(7)->agent = 77;
    MsCliTestSetPlayerNumber(7);
    ConstSkillSetEnergyCost(2, 5);
    ConstSkillSetEnergyCost(3, 10);
    const struct {
        uint32_t        skill;
        const char16_t* name;
        uint8_t         attribute, code;
        uint32_t        type;
    } kSkills[] = {{11, u"Aegis", 3, 0, 3}, {12, u"Bolt", 51, 2, 5}, {13, u"Charge", 5, 3, 3}, {14, u"Dash", 3, 2, 16}};
    for (const auto& k : kSkills) {
        SkillDef d = Def(k.attribute);
        d.energyCostCode = k.code;
        d.type = k.type;
        Skill(k.skill, k.name, d);
    }
    // Owner and kind come before the skills, so each group is made with its memory already known.
    const auto fill = [&](FrameId l) {
        FrameSendMessage(l, GM_SKLIST_MSG_SET_OWNER, 77, 0);
        FrameSendMessage(l, GM_SKLIST_MSG_SET_LIST_KIND, 1, 0);
        for (const auto& k : kSkills) Add(l, k.skill);
    };
    // The header's state and the group's are kept apart, so that a header still showing its old
    // group's state is noticed.
    struct Open {
        uint32_t key, header, expanded;
        bool operator==(const Open&) const = default;
    };
    const auto opens = [&](FrameId l) {
        std::vector<Open> out;
        for (uint32_t key : GroupKeys(l)) {
            const FrameId g = Group(l, key);
            // 2 is neither open nor closed, so a header that did not answer cannot match its
            // group.
            uint32_t header = 2;
            FrameSendMessage(FrameGetChild(g, GM_SKLIST_GROUP_CHILD_HEADER), UI_GROUP_HEADER_GET_OPEN,
                             reinterpret_cast<uintptr_t>(&header), 0);
            out.push_back({key, header, Expanded(g) ? 1u : 0u});
        }
        return out;
    };
    PrefSet(PR_VALUE_SKILL_LIST_SORT, GM_SKLIST_BY_ATTRIBUTE);
    fill(list);
    Settle();
    // Open and closed groups in every grouping the list goes through.
    SkListMemToggle(77, 1, GM_SKLIST_BY_ATTRIBUTE, 3);
    // Set while the list is still grouped by attribute: the list must look this state up when it
    // comes to the cost grouping.
    SkListMemToggle(77, 1, GM_SKLIST_BY_COST, 0x20005);
    // The type key is computed from skill 11, since it packs several values and is awkward to
    // write out.
    SkListMemToggle(77, 1, GM_SKLIST_BY_TYPE, GmSkListGroupKeyOf(GM_SKLIST_BY_TYPE, 11, 77));
    // The cost grouping comes twice, so a state found on the first visit must also be right after
    // other groupings have reused the headers.
    for (uint32_t grouping : {GM_SKLIST_BY_COST, GM_SKLIST_BY_TYPE, GM_SKLIST_BY_ATTRIBUTE, GM_SKLIST_BY_COST}) {
        SCOPED_TRACE(grouping);
        PrefSet(PR_VALUE_SKILL_LIST_SORT, grouping);
        Settle();
        const FrameId fresh = FrameCreate(host, 0, 9, GmCtlSkListProc, 0, nullptr);
        fill(fresh);
        Settle();
        const std::vector<Open> got = opens(list);
        // The fresh list was filled in this grouping and had no headers handed on, so it shows
        // what the memory alone gives.
        EXPECT_EQ(got, opens(fresh));
        for (const Open& o : got) EXPECT_EQ(o.header, o.expanded) << "group " << o.key;
        // This and the next check need an open and a closed group in every round; with all groups
        // alike, a header wrongly keeping its old state could go unnoticed.
        EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const Open& o) { return o.expanded; }));
        EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const Open& o) { return !o.expanded; }));
        FrameDestroy(fresh);
    }
    MsCliTestSetPlayerNumber(0);
}

}  // namespace
