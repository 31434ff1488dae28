// The skill list control, its groupings, its menu buttons and their item
// painter, and the value lists of its three preference rows.
#include "Ui/Controls/GmCtlSkList.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Base/rtl/Str.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderChNames.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlServices.h"
#include "Base/rtl/File.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkCard.h"
#include "Ui/Controls/GmCtlSkListContext.h"
#include "Ui/Controls/GmCtlSkServices.h"
#include "Ui/Controls/UiCtlSize.h"
#include "Ui/Controls/UiCtlDropMenu.h"
#include "Ui/Controls/UiCtlDropMenuEntry.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Controls/UiCtlPanel.h"
#include "Ui/Controls/UiTip.h"
#include "Client/Const/ConstSkill.h"

// ---------------------------------------------------------------- groupings

namespace {

// The number goes in as a text argument, so one text id serves any amount.
const uint16_t* Num(uint32_t id, uint32_t n) { return TextEncodeIdArgs(id, TEXT_PARAM_NUM1, n, TEXT_PARAM_END); }

// The flag belongs to the caller and is a static there, so a message is logged once per calling
// place rather than once per skill. A second skill with the same condition passes silently.
void LogOnce(bool* done, uint32_t skill, const char* what) {
    if (*done) return;
    *done = true;
    LogMsgA(LOG_LEVEL_ERROR, "GmCtlSkList: skill %u %s", skill, what);
}

// The key ranges are kept apart so that the three sorts of group cannot meet: 0 to 50 are
// attributes, 51 is neither, and 52 upward are title tracks. Title track 3 gives key 55, and the
// last one, 47, gives 99. The sort keys 0, 1 and 2 separate the three sorts; within one sort they
// are equal.
GmSkListGroupInfo ByAttribute(uint32_t skill, uint32_t, bool labelled) {
    const SkillDef* d = ConstSkillGet(skill);
    const bool attribute = d->attribute <= 50, title = d->titleTrack < 48;
    if (attribute && title) {
        static bool logged = false;
        LogOnce(&logged, skill, "has both an attribute and a title; it is grouped by its attribute");
    }
    // The attribute is tested before the title, so a skill with both gets the attribute's key, as
    // the log line says.
    if (attribute) return {d->attribute, 0, labelled ? GmCtlSkGetServices().attributeText(skill) : nullptr};
    if (title) return {52u + d->titleTrack, 1, labelled ? TextEncodeId(ConstTitleGetNameId(d->titleTrack)) : nullptr};
    return {51, 2, labelled ? TextEncodeId(886) : nullptr};
}

// The campaign number serves as both key and sort key. Campaign 0 has a text of its own and does
// not go through the chapter names.
GmSkListGroupInfo ByCampaign(uint32_t skill, uint32_t, bool labelled) {
    const uint32_t c = ConstSkillGet(skill)->campaign;
    ASSERT(c <= 5);
    if (!labelled) return {c, int32_t(c), nullptr};
    return {c, int32_t(c), c ? TextEncodeId(ConstChapterGetNameId(c)) : TextEncodeId(888)};
}

// Energy is looked at first, then adrenaline, and a skill with neither gets key 0. The high word
// keeps equal amounts of the two costs in different groups: 5 energy is 0x20005, 5 strikes are
// 0x10005. As the key is also the sort key, strikes have lower sort keys than energy, and each
// runs by amount.
GmSkListGroupInfo ByCost(uint32_t skill, uint32_t, bool labelled) {
    const SkillDef* d = ConstSkillGet(skill);
    if (const uint32_t energy = ConstSkillGetEnergyCost(d->energyCostCode)) {
        const uint32_t key = 0x20000u + energy;
        return {key, int32_t(key), labelled ? Num(58916, energy) : nullptr};
    }
    if (d->adrenaline) {
        // Strikes of adrenaline: 25 points each, counted in single precision.
        const uint32_t count = uint32_t(std::ceil(float(d->adrenaline) * 0.04f));
        // An adrenaline of 80 gives 3.2, rounded up to 4 strikes, so the key is 0x10004. Values
        // that round up to the same count share a group.
        const uint32_t key = 0x10000u + count;
        return {key, int32_t(key), labelled ? Num(58915, count) : nullptr};
    }
    return {0, 0, labelled ? TextEncodeId(892) : nullptr};
}

// Bit 2 of the skill's flags decides: set gives key 0, clear gives key 1, so the marked skills
// have the lower sort key.
GmSkListGroupInfo ByMarked(uint32_t skill, uint32_t, bool labelled) {
    const uint32_t key = (ConstSkillGet(skill)->flags & 4u) ? 0 : 1;
    return {key, int32_t(key), labelled ? TextEncodeId(key ? 59870 : 59869) : nullptr};
}

// The key is the profession alone, while the sort key and label depend on the owner. A change of
// owner or of the owner's professions therefore leaves the keys as they were but makes existing
// groups out of date, which is why GmCtlSkListProc rebuilds the list in this grouping.
GmSkListGroupInfo ByProfession(uint32_t skill, uint32_t owner, bool labelled) {
    const uint32_t p = ConstSkillGet(skill)->profession;
    int32_t sortKey;
    if (!p) sortKey = 0;
    else if (!owner) sortKey = 4;
    else if (p == CharCliCharacterGetPrimaryProfession(owner)) sortKey = 1;
    else if (p == CharCliCharacterGetSecondaryProfession(owner)) sortKey = 2;
    else sortKey = 3;
    if (!labelled) return {p, sortKey, nullptr};
    // Sort keys 0 to 3 pick a fixed text. Sort key 4, used when there is no owner to compare with,
    // puts the profession's own name into the text instead.
    static const uint32_t kLabels[4] = {57818, 57820, 57822, 57819};
    const uint16_t* label = sortKey < 4 ? TextEncodeId(kLabels[sortKey])
                                        : TextEncodeIdArgs(57821, TEXT_PARAM_SEG1,
                                                           TextEncodeId(ConstCharGetProfessionNameId(p)), TEXT_PARAM_END);
    return {p, sortKey, label};
}

GmSkListGroupInfo ByRecharge(uint32_t skill, uint32_t, bool labelled) {
    // Both 0 and 0x7FFFFFFF are special values with texts of their own. The second is the largest
    // number a signed sort key can hold, so no other recharge can have a higher one.
    const uint32_t r = ConstSkillGet(skill)->recharge;
    if (!labelled) return {r, int32_t(r), nullptr};
    const uint16_t* label = r == 0 ? TextEncodeId(58917) : r == 0x7FFFFFFFu ? TextEncodeId(58918) : Num(58919, r);
    return {r, int32_t(r), label};
}

// Packs what tells two types apart into one number: profession or 11 in the low byte, the type
// from bit 8, the extra detail from bit 16 and the kind from bit 28. Type 16 is counted as type
// 10, so both give 0x40000A0B and share a group. The sort key is 0 throughout and so does not
// order these groups.
GmSkListGroupInfo ByType(uint32_t skill, uint32_t, bool labelled) {
    const SkillDef* d = ConstSkillGet(skill);
        uint32_t t = d->type, dd = 4, e = 0, c = 11;
    switch (d->type) {
    case 16: t = 10; break;
    // For type 6, bit 23 of the flags splits the type in two: clear gives 0x4000060B, set gives
    // 0x4001060B.
    case 6: e = (d->flags >> 23) & 1u; break;
    case 14: dd = d->kind; e = d->weapons; break;
    // Type 22 gets one group per profession, since the profession replaces the constant 11 in the
    // low byte.
    case 22: c = d->profession; break;
    default: break;
    }
    const uint32_t key = ((t + (dd << 20) + e * 256u) << 8) | c;
    return {key, 0, labelled ? GmCtlSkGetServices().typeText(skill) : nullptr};
}

// The key is in thousandths, rounded to a whole number, so that fractions of a second stay
// distinct: 0.75 gives 750 and 1 gives 1000. The label is made from the seconds themselves, not
// from the key.
GmSkListGroupInfo ByActivation(uint32_t skill, uint32_t, bool labelled) {
    const float    seconds = GmCtlSkGetServices().activationTime(skill);
    const uint32_t key = MathRoundToUnsigned(seconds * 1000.0f);
    if (!labelled) return {key, int32_t(key), nullptr};
    const uint16_t* label = key > 0 ? TextEncodeIdArgs(58921, TEXT_PARAM_SEG1, GmCtlSkGetServices().formatSeconds(seconds), TEXT_PARAM_END)
                                    : TextEncodeId(58920);
    return {key, int32_t(key), label};
}

// `labelled`: whether the label is wanted; without it only the key and the
// sort key are worked out (no text is encoded).
using GroupingProc = GmSkListGroupInfo (*)(uint32_t skill, uint32_t owner, bool labelled);
// Indexed directly by the grouping number, which is also the value stored in the preference. The
// order must therefore stay in step with the grouping constants and with the choices of menu mode
// 3 in TableOf.
const GroupingProc kGroupings[GM_SKLIST_GROUPING_NONE] = {ByAttribute,  ByCampaign, ByCost, ByMarked,
                                                          ByProfession, ByRecharge, ByType, ByActivation};

}  // namespace

// The full answer, with an encoded label, as needed when a group is about to be made. The grouping
// must be a real one; the value for none is one past the end of the table.
GmSkListGroupInfo GmSkListGroupOf(uint32_t grouping, uint32_t skill, uint32_t owner) {
    ASSERT(grouping < GM_SKLIST_GROUPING_NONE);
    return kGroupings[grouping](skill, owner, true);
}

// Goes through the same procedure as GmSkListGroupOf, so the key found here is the one the group
// was made under. Use it for lookups and for work done per entry, where encoding a label would be
// wasted.
uint32_t GmSkListGroupKeyOf(uint32_t grouping, uint32_t skill, uint32_t owner) {
    ASSERT(grouping < GM_SKLIST_GROUPING_NONE);
    return kGroupings[grouping](skill, owner, false).key;
}

// ---------------------------------------------------------------- preference rows

namespace {
const PrValueCodePair kFilterValues[] = {{0, 0}, {1, 1}, {2, 2}};
const PrValueCodePair kGroupingValues[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}};
const PrValueCodePair kViewValues[] = {{0, 0}, {1, 1}, {2, 2}};
}  // namespace

// The caller receives a pointer to a static table and must not free it. The counts are written by
// hand and have to follow the tables when a value is added.
void GmSkListPrefValueList(uint32_t row, const PrValueCodePair** pairs, uint32_t* count) {
    ASSERT(pairs && count);
    switch (row) {
    case PR_VALUE_SKILL_LIST_FILTER: *pairs = kFilterValues; *count = 3; return;
    case PR_VALUE_SKILL_LIST_SORT: *pairs = kGroupingValues; *count = 8; return;
    case PR_VALUE_SKILL_LIST_VIEW: *pairs = kViewValues; *count = 3; return;
    default: ASSERT(!"not a row of the skill list");
    }
}

// A stored value can be out of range, and SetGrouping asserts on such a value. Everything read
// from the preference passes through here first, so a bad one ends as a log line and the attribute
// grouping.
uint32_t GmSkListGroupingFromPreference(uint32_t value) {
    if (value < GM_SKLIST_GROUPING_NONE) return value;
    LogMsgA(LOG_LEVEL_ERROR, "GmCtlSkList: skill list grouping %u is not one of the eight; grouping by attribute",
            value);
    return GM_SKLIST_BY_ATTRIBUTE;
}

// Does for the look what GmSkListGroupingFromPreference does for the grouping: SetView asserts on
// its range, so an unknown number is replaced before it gets there.
uint32_t GmSkListViewFromPreference(uint32_t value) {
    if (value <= GM_SKLIST_VIEW_DETAILED) return value;
    LogMsgA(LOG_LEVEL_ERROR, "GmCtlSkList: skill list look %u is not one of the three; showing large icons", value);
    return GM_SKLIST_VIEW_LARGE;
}

// ---------------------------------------------------------------- menu buttons

namespace {

// The values of one menu in the order the drop list shows them, and separately what each value
// looks like. A value in `listed` needs an entry in `choices`, or filling the menu runs into the
// assert in GmSkListMenuChoiceOf.
struct ModeTable {
    std::vector<uint32_t>                                listed;
    std::vector<std::pair<uint32_t, GmSkListMenuChoice>> choices;
};

const ModeTable& TableOf(uint32_t mode) {
    static const ModeTable kTables[5] = {
        {{2, 1, 0}, {{0, {0, 57738, 57739}}, {1, {1, 57740, 57741}}, {2, {2, 57742, 57743}}}},
        {{0, 1}, {{1, {3, 57747, 57748}}, {0, {4, 57749, 57750}}}},
        {{0, 4, 6, 2, 7, 5, 3, 1},
         {{0, {5, 901, 57811}}, {1, {6, 57812, 57813}}, {2, {7, 57814, 57815}}, {3, {2, 59867, 59868}},
          {4, {8, 57816, 57817}}, {5, {9, 57823, 57824}}, {6, {10, 57825, 57826}}, {7, {11, 57827, 57828}}}},
        {{2, 1, 0}, {{0, {12, 57753, 57754}}, {1, {13, 57755, 57756}}, {2, {14, 57751, 57752}}}},
        {{1, 0}, {{1, {15, 89070, 89071}}, {0, {16, 89072, 89073}}}},
    };
    // Modes count from 1, because 0 in a MenuButton means that no mode has been set. Callers have
    // to rule out 0 before they ask for a table.
    ASSERT(mode >= 1 && mode <= 5);
    return kTables[mode - 1];
}

// State of one menu button, owned by its frame through the user data. While `mode` is 0 the button
// neither fills its menu nor refreshes its face; the first of the five mode messages changes that.
struct MenuButton {
    FrameId            frame;
    uint32_t           mode = 0;
    uint32_t           value = 0;
    GmSkListMenuChoice choice{17, 100298, 100298};
};

MenuButton* MenuOf(FrameId f) { return reinterpret_cast<MenuButton*>(FrameGetUserData(f)); }

FrameId DropOf(const MenuButton* m) { return FrameGetChild(m->frame, GM_SKLIST_MENU_CHILD_DROP); }

// Brings the button's face in line with the current choice. The icon is stored as the drop menu's
// arrow value, from which GmCtlSkListMenuItemProc reads it back when it paints; the tip goes on
// the inner button, which the drop menu has to be asked for.
void RefreshMenu(MenuButton* m) {
    const FrameId drop = DropOf(m);
    if (!drop) return;
    FrameSendMessage(drop, UI_DROPMENU_SET_ARROW, m->choice.icon, 0);
    FrameId face = 0;
    FrameSendMessage(drop, UI_DROPMENU_GET_BUTTON, reinterpret_cast<uintptr_t>(&face), 0);
    ASSERT(face != 0);
    // The choice's own tip is used while the drop menu is shown. When it is hidden, a fixed text
    // stands in, one for modes 1 and 2 and another for the rest.
    const uint32_t text = FrameIsShown(drop) ? m->choice.tooltip : (m->mode == 1 || m->mode == 2) ? 58762 : 3;
    UiTipSetText(face, 0, TextEncodeId(text));
}

// Sets the mode and value without telling the parent, unlike a pick by the user. Mode 5 starts
// from value 0 whatever was passed.
void SetMode(MenuButton* m, uint32_t mode, uint32_t value) {
    if (mode == 5) value = 0;
    if (mode != m->mode) {
        // The new mode is stored before the rebuild is asked for, because the entries are filled
        // from m->mode when the drop menu sends code 6.
        m->mode = mode;
        if (const FrameId drop = DropOf(m)) FrameSendMessage(drop, UI_DROPMENU_REBUILD, 0, 0);
    }
    m->value = value;
    m->choice = GmSkListMenuChoiceOf(mode, value);
    RefreshMenu(m);
}

}  // namespace

GmSkListMenuChoice GmSkListMenuChoiceOf(uint32_t mode, uint32_t value) {
    const ModeTable& t = TableOf(mode);
    // Mode 2 is a switch, so any non-zero value counts as 1: a 4 gives the choice of value 1. In
    // the other modes a value has to match the table exactly.
    if (mode == 2) value = value ? 1 : 0;
    for (const auto& c : t.choices)
        if (c.first == value) return c.second;
    ASSERT(!"menu value outside the mode's table");
    return {17, 100298, 100298};
}

// The record lives from the create message to the destroy message. Those two are handled before
// the null test, since the first has no record yet and the second gives it up; the other cases
// below can rely on `m`.
uint32_t GmCtlSkListMenuProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    MenuButton* m = MenuOf(frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        m = new MenuButton{frame};
        // The record is attached before the drop menu is made, so that anything the child sends to
        // its parent while being created finds it.
        FrameSetUserData(frame, reinterpret_cast<uintptr_t>(m));
        static const UiCtlDropMenuCreate kDrop{GmCtlSkListMenuItemProc, 0};
        FrameCreate(frame, 640, GM_SKLIST_MENU_CHILD_DROP, UiCtlDropMenuProc, reinterpret_cast<uintptr_t>(&kDrop),
                    nullptr);
        return 0;
    case FRAME_MSG_DESTROY:
        FrameSetUserData(frame, 0);
        delete m;
        return 0;
    default: break;
    }
    if (!m) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_VISIBILITY:
        if (const FrameId drop = DropOf(m)) FrameShow(drop, wparam != 0);
        // The tip and the painted cells depend on whether the drop menu is shown, so a button with
        // a mode is refreshed after each change.
        if (m->mode) RefreshMenu(m);
        return 0;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        // Without a mode there is no table to fill from, and TableOf would assert on 0.
        if (n->childId != GM_SKLIST_MENU_CHILD_DROP || !m->mode) return 0;
        // Code 6 asks for the entries and is answered by adding them in listed order; code 7
        // reports the picked value.
        if (n->code == 6) {
            for (uint32_t v : TableOf(m->mode).listed) {
                const GmSkListMenuChoice c = GmSkListMenuChoiceOf(m->mode, v);
                // Each entry: the choice's icon drawn by the painter, and its text.
                const UiCtlDropMenuAddRec item{v, nullptr, {GmCtlSkListMenuItemProc, c.icon, TextEncodeId(c.text)}};
                FrameSendMessage(n->frame, UI_DROPMENU_ADD, reinterpret_cast<uintptr_t>(&item), 0);
            }
        } else if (n->code == 7) {
            const uint32_t v = uint32_t(n->wparam);
            m->value = v;
            m->choice = GmSkListMenuChoiceOf(m->mode, v);
            RefreshMenu(m);
            // The code sent on depends on the mode: 6, 7 and 8 for modes 1 to 3, and 9 for both 4
            // and 5. The list tells the last two apart by the child id of the button, not by the
            // code.
            static const uint32_t kCodes[5] = {6, 7, 8, 9, 9};
            FrameNotifyParent(frame, kCodes[m->mode - 1], v, 0);
        }
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY:
        if (const FrameId drop = DropOf(m)) {
            auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
            // The button is as large as its drop menu wants to be within the space on offer. The
            // client rectangle message then stretches the drop menu over the whole button.
            const FrameSize s = FrameMeasure(drop, {q->availWidth, q->availHeight});
            q->answer[0] = s.width;
            q->answer[1] = s.height;
        }
        return 0;
    case FRAME_MSG_CLIENT_RECT:
        if (const FrameId drop = DropOf(m)) {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
            FrameSetRect(drop, {0, 0}, {info->width, info->height});
        }
        return 0;
    case GM_SKLIST_MENU_MSG_FILTER:
    case GM_SKLIST_MENU_MSG_TOGGLE:
    case GM_SKLIST_MENU_MSG_GROUPING:
    case GM_SKLIST_MENU_MSG_LOOK:
    // The mode is worked out from the distance to the first message: the grouping message is two
    // past the filter message and gives mode 3. The five messages must therefore stay consecutive
    // and in the order of the tables in TableOf.
    case GM_SKLIST_MENU_MSG_SEALED: SetMode(m, rec->msg - GM_SKLIST_MENU_MSG_FILTER + 1, uint32_t(wparam)); return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

bool GmCtlSkListMenuGet(FrameId frame, uint32_t* mode, GmSkListMenuChoice* choice) {
    // The handler is checked before the user data is read, because on another kind of frame that
    // word would not point to a MenuButton. On failure both outputs are left as they were.
    if (!FrameHasHandler(frame, GmCtlSkListMenuProc)) return false;
    const MenuButton* m = MenuOf(frame);
    if (!m) return false;
    *mode = m->mode;
    *choice = m->choice;
    return true;
}

// ---------------------------------------------------------------- menu item painter

namespace {

struct ImageListDef {
    uint32_t file, cellW, cellH, sheetW, sheetH, cells, stage0, stage1, stage2;
};
const ImageListDef kItemLists[3] = {
    {293022, 24, 24, 64, 64, 3, 19, 7, 18},
    {277156, 24, 24, 256, 128, 36, 19, 7, 18},
    {152636, 32, 32, 32, 32, 1, 21, 14, 0x100000},
};
// Shared by every frame that uses the painter. The counter decides when they are made and closed,
// so the handles must not be closed anywhere else.
HFrameImageList s_itemLists[3] = {nullptr, nullptr, nullptr};
uint32_t        s_itemListUsers = 0;

}  // namespace

// `kind` is the paint layer handed over by the painter. Layers 1 and 2 come from the first list, 3
// is the single cell of the third, and 4 and 5 are the icon cells of the second, which depend on
// the choice.
void GmSkListMenuItemCell(uint32_t kind, uint32_t icon, bool shown, uint32_t* list, uint32_t* cell) {
    ASSERT(kind >= 1 && kind <= 5);
    if (kind <= 2) {
        *list = 0;
        *cell = shown ? (kind == 1 ? 2 : 1) : 0;
        return;
    }
    if (kind == 3) {
        *list = 2;
        *cell = 0;
        return;
    }
    // The first of two neighbouring cells for each icon: layer 5 takes this one, layer 4 the next.
    // Icon 8 has base 24, so it is drawn from cells 24 and 25. The highest base is 34, which makes
    // 35 the last cell used, just within the list's 36.
    static const uint32_t kBase[17] = {16, 14, 12, 9, 7, 18, 20, 22, 24, 26, 28, 30, 4, 2, 0, 34, 32};
    ASSERT(icon <= 16);
    *list = 1;
    if (shown) {
        *cell = kBase[icon] + (kind == 4 ? 1 : 0);
        return;
    }
    // Cells 6 and 11 belong to none of the pairs above and serve hidden buttons: 11 for icons 0 to
    // 2, 6 for icons 3 and 4. Higher icons have no hidden cell, hence the narrower range.
    ASSERT(icon <= 4);
    *cell = icon >= 3 ? 6 : 11;
}

// Paints both the button of the drop menu and the icons of its entries. The first-use and
// last-frame messages concern the painter as a whole, so the cases that need a frame test for it
// themselves.
uint32_t GmCtlSkListMenuItemProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: UiCtlDropMenuSetChrome(reinterpret_cast<FrameClassInfo*>(wparam)); break;
    case FRAME_MSG_PROC_FIRST_USE:
        // The old count is tested: the first user makes the three lists and later ones merely add
        // to the count.
        if (s_itemListUsers++ == 0)
            for (uint32_t i = 0; i < 3; ++i) {
                const ImageListDef& d = kItemLists[i];
                char16_t name[4];
                FileNameFromId(d.file, name);
                s_itemLists[i] = FrameImageListCreateNamed(d.stage0, int32_t(d.stage1), d.stage2, d.cellW, d.cellH,
                                                           d.sheetW, d.sheetH, name, d.cells);
            }
        break;
    case FRAME_MSG_LAST_FRAME_GONE:
        // The count is tested before it is lowered, since an unsigned 0 would wrap round. The
        // handles are cleared after closing, so that painting skips them and a later first use
        // makes them anew.
        if (s_itemListUsers && --s_itemListUsers == 0)
            for (HFrameImageList& l : s_itemLists) {
                if (l) HandleClose(l);
                l = nullptr;
            }
        break;
    case FRAME_MSG_VISIBILITY:
        // GmSkListMenuItemCell picks other cells for a hidden frame, so a change of visibility
        // needs a repaint.
        if (rec->frame) FrameInvalidate(rec->frame);
        break;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        q->answer[0] = q->answer[1] = 23;
        return 0;
    }
    case FRAME_MSG_PAINT_LAYER: {
        // The arrow button's parts: its face, its icon (the button's arrow
        // value) and its highlight, each in the part's layer.
        auto* p = reinterpret_cast<FramePaintRecord*>(wparam);
        // GmSkListMenuItemCell asserts on layers outside 1 to 5, so others are dropped here with
        // nothing drawn.
        if (!rec->frame || p->layer < 1 || p->layer > 5) return 0;
        uint32_t list = 0, cell = 0;
        GmSkListMenuItemCell(p->layer, UiCtlDropMenuButtonGetArrow(rec->frame), FrameIsShown(rec->frame), &list, &cell);
        if (s_itemLists[list])
            FrameAddImageListCell(rec->frame, {p->left, p->bottom, p->right, p->top}, s_itemLists[list], cell,
                                  UiCtlDropMenuPartLayer(p->layer), nullptr);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// ---------------------------------------------------------------- the control

namespace {

// State of one skill list, owned by its frame through the user data. The entries themselves are
// not held here: they live in the group frames, and the functions below reach them by messages.
struct SkList {
    FrameId  frame;
    uint32_t owner = 0;
    int32_t  filter = -1;
    uint32_t listKind = GM_SKLIST_LIST_KIND_NONE;
    // Grouping and view start at values no preference can yield, so the first SetGrouping and
    // SetView in Create count as changes and also set up the menu buttons.
    uint32_t grouping = GM_SKLIST_GROUPING_NONE;
    uint32_t view = GM_SKLIST_VIEW_NONE;
    // What a regrouping gathers, kept from one to the next (emptied) so that
    // their room is not taken and given back each time; a regrouping within
    // a regrouping gathers into its own.
    std::vector<GmSkListNamedEntry> gathered{};
    // The view of the groups, its clip and its content (the frame list of
    // the groups, under its child id there) as last found: a regrouping
    // asks for the list once per group, and each lookup is three child-id
    // lookups and a message. They are checked before use.
    mutable FrameId  groupsView = 0, groupsClip = 0, groups = 0;
    // The cached frames are mutable because Groups refreshes them through a const list.
    mutable uint32_t groupsId = 0;
};

SkList* SkListOf(FrameId f) { return reinterpret_cast<SkList*>(FrameGetUserData(f)); }

// Whether `f` is still the child of `parent` under `childId`.
bool StillChild(FrameId f, FrameId parent, uint32_t childId) {
    // Validity is tested first, before the frame is asked for its parent. A valid frame may still
    // have been moved elsewhere, so the parent and child id have to match too.
    return f && FrameIsValid(f) && FrameGetParent(f) == parent && FrameGetChildId(f) == childId;
}

// The frame list of the groups: the content of the groups' view.
FrameId Groups(const SkList* l) {
    // The chain is checked from the list's own frame downward, each link against the one before
    // it, so a replaced view makes the whole cache count as stale.
    if (StillChild(l->groupsView, l->frame, GM_SKLIST_CHILD_GROUPS) &&
        StillChild(l->groupsClip, l->groupsView, CTL_VIEW_CHILD_CLIP) && StillChild(l->groups, l->groupsClip, l->groupsId))
        return l->groups;
    const FrameId view = FrameGetChild(l->frame, GM_SKLIST_CHILD_GROUPS);
    const FrameId content = view ? CtlViewGetContent(view) : 0;
    l->groupsView = view;
    l->groups = content;
    // With no content the cached values become 0, which StillChild refuses, so the next call looks
    // again rather than keeping the failure.
    l->groupsClip = content ? FrameGetParent(content) : 0;
    l->groupsId = content ? FrameGetChildId(content) : 0;
    return content;
}
// Gives 0 in a typed list, for which Create makes no card, so callers test the result.
FrameId Card(const SkList* l) { return FrameGetChild(l->frame, GM_SKLIST_CHILD_CARD); }

// Calls f(group, key) for each group. The next group is fetched before `f` runs, so `f` may do
// away with the group it was given, but it must leave the following one in place, as the walk
// continues from there.
template <class F>
void ForEachGroup(const SkList* l, F f) {
    const FrameId list = Groups(l);
    if (!list) return;
    FrameId  g = 0;
    uint32_t id = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &g, &id);
    while (g) {
        const FrameId now = g;
        const uint32_t at = id;
        // Cleared before the call so that the loop ends when the enumeration has nothing more to
        // write.
        g = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, at, &g, &id);
        f(now, at);
    }
}

// Whether a group of the list's owner is open; owners the memory does not
// know (another player's character, a hero beyond the contexts) see every
// group open.
uint32_t Remembered(const SkList* l, uint32_t key) {
    // Without an owner or a list kind the question still goes to the memory below; the shortcut is
    // for a named owner that the memory has no place for.
    if (l->owner && l->listKind != GM_SKLIST_LIST_KIND_NONE &&
        SkListMemOwnerIndex(l->owner) == GM_SKLIST_NO_CONTEXT)
        return 1;
    return SkListMemIsExpanded(l->owner, l->listKind, l->grouping, key);
}

// The low three bits of the record's value are what the card takes as flags. A record of zeros is
// how OnGroupNotify reports to the card that nothing is selected.
void ShowOnCard(const SkList* l, const GmSkListEntryRecord& r) {
    const FrameId card = Card(l);
    if (!card || FrameTestStyle(l->frame, GM_SKLIST_STYLE_TYPED)) return;
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_SKILL, r.skill, 0);
    FrameSendMessage(card, GM_SK_CARD_MSG_SET_FLAGS, r.value & 7u, 0);
}

// Asks in two steps: the list knows the selected group by its key, and that group knows its
// selected entry. Skill 0 in the result means that nothing is selected, so callers test that
// field.
GmSkListEntryRecord Selected(const SkList* l) {
    GmSkListEntryRecord r{0, 0};
    const FrameId list = Groups(l);
    uint32_t      id = 0;
    if (!list || !CtlFrameListGetSelection(list, &id)) return r;
    if (const FrameId g = CtlFrameListGetItem(list, id))
        FrameSendMessage(g, GM_SKLIST_GROUP_MSG_GET_SELECTED, reinterpret_cast<uintptr_t>(&r), 0);
    return r;
}

// Puts one skill's entry, or (through `put`) entries of one group, into the
// group of the skill; the group is made when missing, and the first group
// of an empty list is selected once it has its entries.
template <class F>
void AddTo(SkList* l, uint32_t skill, F put, FrameId header = 0, bool takes = false) {
    ASSERT(l->grouping < GM_SKLIST_GROUPING_NONE);
    const FrameId list = Groups(l);
    const GmSkListGroupInfo info = GmSkListGroupOf(l->grouping, skill, l->owner);
    FrameId group = CtlFrameListGetItem(list, info.key);
    if (!group) {
        // Read before the group is added, as the list is no longer empty afterwards.
        const bool wasEmpty = CtlGet77(list) != 0;
        const GmSkListGroupParams p{info.sortKey, info.label, GmCtlSkListEntryCompare, header, takes};
        const uint32_t style = FrameTestStyle(l->frame, GM_SKLIST_STYLE_TYPED) ? uint32_t(GM_SKLIST_STYLE_TYPED) : 0u;
        // The group's key becomes its item id, which is what lets later lookups go straight from a
        // skill to its group. If no group can be made, `put` is not called and the entries stay
        // where they are.
        group = CtlFrameListAddItem(list, style, info.key, GmCtlSkListGroupProc, reinterpret_cast<uintptr_t>(&p));
        if (!group) return;
        // Owner, view and open state are sent before the entries, so that they arrive in a group
        // that is already set up.
        FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_OWNER, l->owner, 0);
        FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_VIEW, l->view, 0);
        FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SET_EXPANDED, Remembered(l, info.key), 0);
        put(group);
        if (wasEmpty) CtlSet88(list, info.key);
        return;
    }
    put(group);
}

void Add(SkList* l, const GmSkListEntryRecord& r) {
    AddTo(l, r.skill,
          [&](FrameId group) { FrameSendMessage(group, GM_SKLIST_GROUP_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0); });
}

void SelectSkill(SkList* l, uint32_t skill) {
    const FrameId list = Groups(l);
    // Before a grouping has been chosen there are no keys to look under, and GmSkListGroupKeyOf
    // would assert.
    if (!skill || !list || l->grouping >= GM_SKLIST_GROUPING_NONE) return;
    const FrameId group = CtlFrameListGetItem(list, GmSkListGroupKeyOf(l->grouping, skill, l->owner));
    if (!group) return;
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_SELECT_SKILL, skill, 0);
    if (FrameIsValid(l->frame)) ShowOnCard(l, Selected(l));
}

// The child id, under the list's frame, of the frame that holds the old
// groups while a regrouping makes the new ones.
constexpr uint32_t kAsideChildId = 0x7FFFFFFFu;

// Sorts the existing entries into new groups after the grouping, or the owner's professions, have
// changed. The steps depend on their order: note the selection and gather the entries, move the
// old groups aside, work out the new runs, make the groups, destroy the old ones, select again.
void Rebuild(SkList* l) {
    const FrameId list = Groups(l);
    if (!list) return;
    // Taken before the list is told to give up its selection, or there would be nothing to restore
    // at the end.
    const GmSkListEntryRecord selected = Selected(l);
    std::vector<GmSkListNamedEntry> all;
    // The buffer is taken out of the list for the duration. A regrouping started from within this
    // one finds an empty vector there and cannot disturb the entries gathered here.
    all.swap(l->gathered);
    all.clear();
    if (all.capacity() < 100) all.reserve(100);
    ForEachGroup(l, [&](FrameId g, uint32_t) {
        FrameSendMessage(g, GM_SKLIST_GROUP_MSG_GET_NAMED_ENTRIES, reinterpret_cast<uintptr_t>(&all), 0);
    });
    // The entries' frames are kept: the selection is given up while they
    // are still in their groups (as the clear of the list gives it up), the
    // old groups wait aside, hidden, while the new ones are made in the
    // emptied list as in a list filled afresh, and each new group takes its
    // entries from them at once, already in the order of their names, so
    // none waits for a decode nor is moved through its list afterwards.
    // Groups are made in the order their first entries had.
    CtlCmd86(list);
    const FrameId aside =
        FrameCreate(l->frame, FRAME_STYLE_HIDDEN | FRAME_STYLE_DISABLED, kAsideChildId, nullptr, 0, nullptr);
    // The old groups' headers are handed on to the new labelled groups, one
    // each in turn, rather than made again and destroyed.
    std::vector<std::pair<FrameId, FrameId>> headers;  // header, its old group
    {
        std::vector<FrameId>  groups;
        std::vector<uint32_t> keys;
        // Groups are first collected and then moved in one call, because moving them during the
        // walk would change the list being walked. Each keeps its key as child id under the new
        // parent.
        ForEachGroup(l, [&](FrameId g, uint32_t key) {
            groups.push_back(g);
            keys.push_back(key);
            if (const FrameId h = FrameGetChild(g, GM_SKLIST_GROUP_CHILD_HEADER)) headers.push_back({h, g});
        });
        FrameSetParentAll(groups.data(), uint32_t(groups.size()), aside, keys.data());
    }
    // One entry on its way to a new group: `at` is its index in `all`, and `first` is the index of
    // the earliest entry with the same key. `first` identifies the group and also gives its place
    // among the groups.
    struct Slot {
        uint32_t key, first, at;
    };
    // The entries of a new group together, the groups in the order of their
    // first entries, and in each group by name (the earlier entry first
    // between equal names).
    std::vector<Slot> slots(all.size());
    {
        // Each entry's new key, and the index of the first entry of that
        // key, from a table of the keys seen so far (open addressing, at
        // most half full): the entries are visited in their order, so the
        // first one of a key is the one that enters it. How many entries
        // each first index has gives the start of its run.
        uint32_t size = 16;
        while (size < 2 * all.size()) size *= 2;
        struct Seen {
            uint32_t key, first;  // first: ~0u for a free place
        };
        // The size is a power of two, so masking replaces a division, and at least twice the
        // number of entries, so there is a free place at which each search ends.
        std::vector<Seen> seen(size, Seen{0, ~0u});
        std::vector<Slot> found;
        found.reserve(all.size());
        std::vector<uint32_t> start(all.size() + 1, 0);
        for (uint32_t i = 0; i < all.size(); ++i) {
            const uint32_t key = GmSkListGroupKeyOf(l->grouping, all[i].record.skill, l->owner);
            // The product wraps at 32 bits and the shift is done before the mask, so the place
            // comes from the upper half of the product. Keys that differ just in their high bits
            // or by small steps are spread this way; a collision moves on to the next place, round
            // the end if needed.
            uint32_t at = (key * 0x9E3779B1u) >> 16 & (size - 1);
            while (seen[at].first != ~0u && seen[at].key != key) at = (at + 1) & (size - 1);
            if (seen[at].first == ~0u) seen[at] = {key, i};
            found.push_back({key, seen[at].first, i});
            // Counted one place further on, so that the running sum turns counts into starts. For
            // keys A, B, A the firsts are 0, 1, 0 and the counts 0, 2, 1, 0; summed they are 0, 2,
            // 3, 3, so A starts at 0 and B at 2.
            ++start[seen[at].first + 1];
        }
        for (size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
        // Each placement moves the start of its run along. In the example the entries land as 0,
        // 2, 1: both of A, then B.
        for (const Slot& s : found) slots[start[s.first]++] = s;
    }
    for (size_t i = 0; i < slots.size();) {
        size_t j = i + 1;
        while (j < slots.size() && slots[j].first == slots[i].first) ++j;
        std::sort(slots.begin() + std::ptrdiff_t(i), slots.begin() + std::ptrdiff_t(j), [&](const Slot& a, const Slot& b) {
            // The index decides between equal names, which gives std::sort the strict order it
            // needs and makes the result the same each time.
            const int c = StrCompareN(all[a.at].name.c_str(), all[b.at].name.c_str(), 0xFFFFFFFFu);
            return c != 0 ? c < 0 : a.at < b.at;
        });
        i = j;
    }
    // The old groups' lists, losing entries group by group, are not laid out
    // again: they go with the aside before the moves are told.
    FrameBeginMoves();
    std::vector<FrameId> run;
    size_t nextHeader = 0;
    for (size_t i = 0; i < slots.size();) {
        size_t j = i;
        run.clear();
        // Just the frame ids are passed on, in name order. The buffer is reused for the next
        // group, so the pointer sent in `put` holds good for that one message.
        for (; j < slots.size() && slots[j].first == slots[i].first; ++j) run.push_back(all[slots[j].at].frame);
        const auto put = [&](FrameId group) {
            FrameSendMessage(group, GM_SKLIST_GROUP_MSG_TAKE, reinterpret_cast<uintptr_t>(run.data()), run.size());
        };
        if (nextHeader < headers.size()) {
            const auto [header, owner] = headers[nextHeader];
            // Any skill of the run leads to the same key, so the first one is enough for AddTo to
            // find or make the group.
            AddTo(l, all[slots[i].at].record.skill, put, header, true);
            // A header counts as used once it is gone or no longer sits in its old group. If the
            // new group left it alone, the same header is offered to the next one.
            if (!FrameIsValid(header) || FrameGetParent(header) != owner) ++nextHeader;
        } else {
            AddTo(l, all[slots[i].at].record.skill, put, 0, true);
        }
        i = j;
    }
    // The old groups go, with the entries of a group that could not be made.
    FrameDestroy(aside);
    // Comes after the old groups have been destroyed, so that their shrinking lists take no part
    // in what follows the moves.
    FrameEndMoves();
    all.clear();
    // The emptied vector goes back with its capacity, ready for the next regrouping.
    l->gathered.swap(all);
    // The old selection is found again by its skill, since the group it was in no longer exists.
    if (selected.skill) SelectSkill(l, selected.skill);
}

// Needed whenever the owner or the list kind changes, since the remembered open state is looked up
// under both.
void ApplyMemory(SkList* l) {
    ForEachGroup(l, [&](FrameId g, uint32_t key) {
        FrameSendMessage(g, GM_SKLIST_GROUP_MSG_SET_EXPANDED, Remembered(l, key), 0);
    });
}

// Reached from Create and from the preference broadcast. A pick in the menu does not come here
// directly: OnNotify writes the preference instead.
void SetGrouping(SkList* l, uint32_t grouping) {
    ASSERT(grouping < GM_SKLIST_GROUPING_NONE);
    if (grouping == l->grouping) return;
    // Stored before the rebuild, which works out the new keys from l->grouping.
    l->grouping = grouping;
    FrameSendMessage(FrameGetChild(l->frame, GM_SKLIST_CHILD_MENU_GROUPING), GM_SKLIST_MENU_MSG_GROUPING, grouping, 0);
    Rebuild(l);
}

void SetView(SkList* l, uint32_t view) {
    ASSERT(view <= GM_SKLIST_VIEW_DETAILED);
    if (view == l->view) return;
    l->view = view;
    FrameSendMessage(FrameGetChild(l->frame, GM_SKLIST_CHILD_MENU_VIEW), GM_SKLIST_MENU_MSG_LOOK, view, 0);
    // A new look changes no keys, so the groups stay and are just told; no rebuild is needed.
    ForEachGroup(l, [&](FrameId g, uint32_t) { FrameSendMessage(g, GM_SKLIST_GROUP_MSG_SET_VIEW, view, 0); });
}

void Remove(SkList* l, uint32_t skill) {
    const FrameId list = Groups(l);
    if (!skill || skill >= 0x10000 || l->grouping >= GM_SKLIST_GROUPING_NONE) {
        LogMsgA(LOG_LEVEL_ERROR, "GmCtlSkList: no skill %u to remove", skill);
        return;
    }
    const uint32_t key = GmSkListGroupKeyOf(l->grouping, skill, l->owner);
    const FrameId  group = CtlFrameListGetItem(list, key);
    uint32_t       count = 0;
    // The count stays 0 both when the group is missing and when the group lacks the skill, so one
    // refusal below covers the two cases.
    if (group) FrameSendMessage(group, GM_SKLIST_GROUP_MSG_COUNT_SKILL, skill, reinterpret_cast<uintptr_t>(&count));
    if (!count) {
        // Host windows forward skill lists from the server: a removal of a
        // skill the list does not show is refused, not fatal.
        LogMsgA(LOG_LEVEL_ERROR, "GmCtlSkList: skill %u is not in the list; nothing removed", skill);
        return;
    }
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_REMOVE, skill, 0);
    uint32_t empty = 0;
    FrameSendMessage(group, GM_SKLIST_GROUP_MSG_IS_EMPTY, reinterpret_cast<uintptr_t>(&empty), 0);
    // A group that has lost its last entry is taken out, so no header is left standing over
    // nothing.
    if (empty) CtlFrameListRemoveItem(list, key);
}

// Here g->childId is the key of the group that sent the message, and g->frame is the group itself.
void OnGroupNotify(SkList* l, const FrameNotifyRecord* g) {
    const FrameId frame = l->frame;
    switch (g->code) {
    case GM_SKLIST_GROUP_NOTIFY_UNSELECTED: {
        ShowOnCard(l, {0, 0});
        // The parent gets a record with skill 0 rather than a null pointer. It lives on the stack,
        // so a receiver that wants to keep it has to copy it.
        const GmSkListEntryRecord none{0, 0};
        FrameNotifyParent(frame, GM_SKLIST_NOTIFY_SELECTION, reinterpret_cast<uintptr_t>(&none), 0);
        return;
    }
    case GM_SKLIST_GROUP_NOTIFY_ICON_SIZE: FrameNotifyParent(frame, GM_SKLIST_NOTIFY_ICON_SIZE, g->wparam, g->lparam); return;
    case GM_SKLIST_GROUP_NOTIFY_MAY_DRAG: FrameNotifyParent(frame, GM_SKLIST_NOTIFY_MAY_DRAG, g->wparam, g->lparam); return;
    case GM_SKLIST_GROUP_NOTIFY_TOGGLE:
        if (l->owner && SkListMemOwnerIndex(l->owner) != GM_SKLIST_NO_CONTEXT && l->listKind != GM_SKLIST_LIST_KIND_NONE) {
            // Just the memory is changed here. The group itself opens or closes when
            // GM_SKLIST_NOTIFY_EXPANSION reaches GmCtlSkListProc.
            SkListMemToggle(l->owner, l->listKind, l->grouping, g->childId);
        } else {
            // Without a memory the group simply opens or closes.
            uint32_t open = FrameIsEnabled(FrameGetChild(g->frame, GM_SKLIST_GROUP_CHILD_LIST)) ? 0 : 1;
            FrameSendMessage(g->frame, GM_SKLIST_GROUP_MSG_SET_EXPANDED, open, 0);
        }
        return;
    case GM_SKLIST_GROUP_NOTIFY_RESORT: CtlFrameListSortItem(Groups(l), g->childId); return;
    case GM_SKLIST_GROUP_NOTIFY_SELECTION: {
        const auto* r = reinterpret_cast<const GmSkListEntryRecord*>(g->wparam);
        ASSERT(r && r->skill != 0);
        ShowOnCard(l, *r);
        FrameNotifyParent(frame, GM_SKLIST_NOTIFY_SELECTION, reinterpret_cast<uintptr_t>(r), 0);
        return;
    }
    default: return;
    }
}

void OnNotify(SkList* l, const FrameNotifyRecord* n) {
    switch (n->childId) {
    case GM_SKLIST_CHILD_GROUPS:
        // The frame list wraps the message of its item: the outer record comes from the list, and
        // its wparam points to the record the group sent.
        if (n->code == CTL_FRAMELIST_NOTIFY_ITEM) OnGroupNotify(l, reinterpret_cast<const FrameNotifyRecord*>(n->wparam));
        return;
    case GM_SKLIST_CHILD_MENU_SEALED:
        // A pick for sealed play goes out as a broadcast instead of to the parent, with the
        // current preferences in the first seven words and the picked value in the last.
        if (n->code == 9) {
            const uint32_t words[8] = {PrGetValue(34), PrGetValue(35), PrGetFlag(73), PrGetFlag(74),
                                       PrGetFlag(75),  PrGetFlag(76),  PrGetFlag(77), uint32_t(n->wparam)};
            FrameBroadcast(GM_SKLIST_NOTIFY_SEALED_PICK, reinterpret_cast<uintptr_t>(words), 0);
        }
        return;
    case GM_SKLIST_CHILD_MENU_GROUPING:
        // The list is not regrouped here. It follows the preference broadcast, as do other lists
        // that listen to it, so they stay in step.
        if (n->code == 8) CtlGetServices().prSetValue(PR_VALUE_SKILL_LIST_SORT, uint32_t(n->wparam));
        return;
    case GM_SKLIST_CHILD_MENU_VIEW:
        if (n->code == 9) CtlGetServices().prSetValue(PR_VALUE_SKILL_LIST_VIEW, uint32_t(n->wparam));
        return;
    case GM_SKLIST_CHILD_CARD:
        // The card's codes 6 and 7 are passed up unchanged, so the parent sees them as coming from
        // the list.
        if (n->code == 6 || n->code == 7) FrameNotifyParent(l->frame, n->code, n->wparam, n->lparam);
        return;
    default: return;
    }
}

// Hands out the space from one shrinking rectangle: menu buttons first, then the caption in what
// remains beside them, then the card, and the groups get the rest.
void Layout(SkList* l, float w, float h) {
    if (w <= 0 || h <= 0) return;
    const FrameId frame = l->frame;
    FrameRect r{0, 0, w, h};
    float     m = 0;
    for (uint32_t id : {GM_SKLIST_CHILD_MENU_VIEW, GM_SKLIST_CHILD_MENU_GROUPING, GM_SKLIST_CHILD_MENU_SEALED}) {
        const FrameId b = FrameGetChild(frame, id);
        if (!b) continue;
        FramePlaceRequest req{0, 0, 0, 0, 0, 0, 0};
        FramePlace(b, 0x98, &r, &req);
        // The tallest button sets the height of the strip that is cut off below for the whole
        // width.
        m = std::max(m, req.outHeight);
    }
    FrameRectTrim(0x10, &r, 4);
    if (const FrameId caption = FrameGetChild(frame, GM_SKLIST_CHILD_CAPTION)) FramePlace(caption, 0x14, &r, nullptr);
    // Placing the buttons and trimming have changed the rectangle, so the lower part starts again
    // from the full size.
    r = {0, 0, w, h};
    FrameRectTrim(0x10, &r, m);
    FrameRectTrim(0x10, &r, 2);
    if (const FrameId card = Card(l)) {
        const FrameRect keep = r;
        // Enabled on each pass, because an earlier layout in a smaller frame may have disabled it.
        FrameEnable(card, true);
        FramePlaceRequest req{8, 0, 145, 0, 0, 0, 0};
        FramePlace(card, 0x121, &r, &req);
        FrameRectTrim(1, &r, 3);
        // If less than 60 would be left for the groups, the card gives way: the rectangle from
        // before it was placed is restored and the card is disabled.
        if (r.top - r.bottom < 60) {
            r = keep;
            FrameEnable(card, false);
        }
    }
    if (const FrameId view = FrameGetChild(frame, GM_SKLIST_CHILD_GROUPS)) FramePlace(view, 0x60, &r, nullptr);
}

// The record is attached first, so that messages from the children made below find it. The menus
// are made before SetGrouping and SetView, which send them their mode.
void Create(FrameId frame) {
    auto* l = new SkList{frame};
    FrameSetUserData(frame, reinterpret_cast<uintptr_t>(l));
    static const CtlViewContent kGroups{0x8000, CtlSelFrameListProc, 0};
    const FrameId view = FrameCreate(frame, 0x20000, GM_SKLIST_CHILD_GROUPS, UiCtlViewSkinProc,
                                     reinterpret_cast<uintptr_t>(&kGroups), nullptr);
    CtlViewSetLineStep(view, 64);
    // Gives the list of groups its own comparison; the order of the entries inside a group comes
    // from GmCtlSkListEntryCompare, passed in AddTo.
    CtlSet84(CtlViewGetContent(view), reinterpret_cast<uintptr_t>(&GmCtlSkListGroupCompare));
    FrameAddHandler(view, UiCtlPanelProc, 0);
    // Asked once, at creation, so the button's presence does not change while this list exists.
    if (ConstSealedDeckIsSealedMap(MsCliGetMapId())) {
        const FrameId sealed = FrameCreate(frame, 0, GM_SKLIST_CHILD_MENU_SEALED, GmCtlSkListMenuProc, 0, nullptr);
        FrameSendMessage(sealed, GM_SKLIST_MENU_MSG_SEALED, 0, 0);
    }
    FrameCreate(frame, 0, GM_SKLIST_CHILD_MENU_GROUPING, GmCtlSkListMenuProc, 0, nullptr);
    FrameCreate(frame, 0, GM_SKLIST_CHILD_MENU_VIEW, GmCtlSkListMenuProc, 0, nullptr);
    if (!FrameTestStyle(frame, GM_SKLIST_STYLE_TYPED)) FrameCreate(frame, 0, GM_SKLIST_CHILD_CARD, GmCtlSkCardProc, 0, nullptr);
    FrameCreate(frame, 0x80100, GM_SKLIST_CHILD_CAPTION, UiCtlDropMenuLabelProc, 0, nullptr);
    SetGrouping(l, GmSkListGroupingFromPreference(CtlGetServices().prGetValue(PR_VALUE_SKILL_LIST_SORT)));
    SetView(l, GmSkListViewFromPreference(CtlGetServices().prGetValue(PR_VALUE_SKILL_LIST_VIEW)));
    // Registered last, when children, grouping and view are in place for the broadcasts to act on.
    FrameRegisterBroadcast(frame, GM_SKLIST_NOTIFY_PROFESSIONS);
    FrameRegisterBroadcast(frame, GM_SKLIST_NOTIFY_PREFERENCE);
    FrameRegisterBroadcast(frame, GM_SKLIST_NOTIFY_EXPANSION);
}

}  // namespace

uint32_t GmCtlSkListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    if (rec->msg == FRAME_MSG_CREATE) {
        Create(frame);
        return 0;
    }
    SkList* l = SkListOf(frame);
    if (!l) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_DESTROY:
        FrameSetUserData(frame, 0);
        delete l;
        return 0;
    case FRAME_MSG_NOTIFY: OnNotify(l, reinterpret_cast<const FrameNotifyRecord*>(wparam)); return 0;
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        Layout(l, info->width, info->height);
        return 0;
    }
    case FRAME_MSG_SIZE_QUERY: UiCtlSizeAccept(reinterpret_cast<FrameSizeQuery*>(wparam)); return 0;
    case GM_SKLIST_MSG_CLEAR: CtlCmd70(Groups(l)); return 0;
    case GM_SKLIST_MSG_ADD: {
        const auto* r = reinterpret_cast<const GmSkListEntryRecord*>(wparam);
        // Host windows pass on skill lists from the server: skill 0 and ids
        // beyond the table are refused here.
        if (!r || !r->skill || r->skill > CONST_SKILL_MAX_ID) {
            LogMsgA(LOG_LEVEL_ERROR, "GmCtlSkList: skill %u refused", r ? r->skill : 0u);
            return 0;
        }
        Add(l, *r);
        return 0;
    }
    case GM_SKLIST_MSG_REMOVE: Remove(l, uint32_t(wparam)); return 0;
    case GM_SKLIST_MSG_IS_EMPTY: *reinterpret_cast<uint32_t*>(wparam) = CtlGet77(Groups(l)) ? 1 : 0; return 0;
    case GM_SKLIST_MSG_GET_SELECTED: *reinterpret_cast<GmSkListEntryRecord*>(wparam) = Selected(l); return 0;
    case GM_SKLIST_MSG_COUNT_SKILL: {
        uint32_t count = 0;
        const uint32_t skill = uint32_t(wparam);
        // The id is checked before the key is worked out, since that step reads the skill's
        // definition. An id that fails gives the answer 0 rather than an error.
        if (skill && skill <= CONST_SKILL_MAX_ID && l->grouping < GM_SKLIST_GROUPING_NONE)
            if (const FrameId g = CtlFrameListGetItem(Groups(l), GmSkListGroupKeyOf(l->grouping, skill, l->owner)))
                FrameSendMessage(g, GM_SKLIST_GROUP_MSG_COUNT_SKILL, skill, reinterpret_cast<uintptr_t>(&count));
        *reinterpret_cast<uint32_t*>(lparam) = count;
        return 0;
    }
    case GM_SKLIST_MSG_SELECT_SKILL: SelectSkill(l, uint32_t(wparam)); return 0;
    case GM_SKLIST_MSG_SET_OWNER: {
        const uint32_t owner = uint32_t(wparam);
        if (owner == l->owner) return 0;
        l->owner = owner;
        if (const FrameId card = Card(l)) FrameSendMessage(card, GM_SK_CARD_MSG_SET_AGENT, owner, 0);
        ForEachGroup(l, [&](FrameId g, uint32_t) { FrameSendMessage(g, GM_SKLIST_GROUP_MSG_SET_OWNER, owner, 0); });
        // Of the eight groupings, ByProfession alone looks at the owner, so the others can keep
        // their groups. The open states are applied after a rebuild so that they reach the new
        // groups too.
        if (l->grouping == GM_SKLIST_BY_PROFESSION) Rebuild(l);
        ApplyMemory(l);
        return 0;
    }
    case GM_SKLIST_MSG_SET_FILTER: l->filter = int32_t(wparam); return 0;
    case GM_SKLIST_MSG_SET_LIST_KIND:
        if (uint32_t(wparam) == l->listKind) return 0;
        ASSERT(uint32_t(wparam) <= GM_SKLIST_LIST_KIND_NONE);
        l->listKind = uint32_t(wparam);
        ApplyMemory(l);
        return 0;
    case GM_SKLIST_MSG_SET_CAPTION:
        CtlTextSetText(FrameGetChild(frame, GM_SKLIST_CHILD_CAPTION), reinterpret_cast<const uint16_t*>(wparam));
        return 0;
    case GM_SKLIST_NOTIFY_PROFESSIONS: {
        const auto* words = reinterpret_cast<const uint32_t*>(wparam);
        // The first word names the character whose professions changed; other characters do not
        // affect this list.
        if (words && words[0] == l->owner && l->grouping == GM_SKLIST_BY_PROFESSION) Rebuild(l);
        return 0;
    }
    case GM_SKLIST_NOTIFY_PREFERENCE: {
        const auto* words = reinterpret_cast<const uint32_t*>(wparam);
        if (!words) return 0;
        if (words[0] == PR_VALUE_SKILL_LIST_SORT) SetGrouping(l, GmSkListGroupingFromPreference(words[1]));
        else if (words[0] == PR_VALUE_SKILL_LIST_VIEW) SetView(l, GmSkListViewFromPreference(words[1]));
        return 0;
    }
    case GM_SKLIST_NOTIFY_EXPANSION: {
        const auto* n = reinterpret_cast<const GmSkListExpansionNotice*>(wparam);
        // The broadcast reaches every registered list, so a notice for another owner, list kind or
        // grouping is ignored. The key would mean a different group there.
        if (!n || n->owner != l->owner || n->listKind != l->listKind || n->grouping != l->grouping) return 0;
        if (const FrameId g = CtlFrameListGetItem(Groups(l), n->key))
            FrameSendMessage(g, GM_SKLIST_GROUP_MSG_SET_EXPANDED, n->expanded, 0);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
