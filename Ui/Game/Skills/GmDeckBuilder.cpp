// The skills window, its skill panel, attribute panel, bar description list
// and view toggle (see GmDeckBuilder.h).
#include "Ui/Game/Skills/GmDeckBuilder.h"

#include <algorithm>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Const/ConstSkill.h"
#include "Client/Const/PlaceholderConstSealedDeck.h"
#include "Client/State/AcctCli.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliAttrib.h"
#include "Client/State/CharCliHero.h"
#include "Client/State/CharCliProfession.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/CommCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Client/State/PlaceholderChNames.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Engine/Controls/CtlBtn.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkList.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlGroupHeader.h"
#include "Ui/Controls/UiCtlTextShy.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Game/Commanders/GmPosseRoster.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/Skills/GmSkBar.h"
#include "Ui/Game/Skills/GmSkHelpers.h"
#include "Ui/Game/Skills/PlaceholderGmDeckParts.h"

namespace {

constexpr const char* kSource = "GmDeckBuilder";

// Texts.
enum : uint32_t {
    kTextNoName = 3,
    kTextHeroFlagged = 10,
    kTextHeroPlain = 11,
    // Puts a string argument into an encoded text as it is; the description list uses it for its
    // colour tags.
    kTextLiteral = 8,
    kTextTitle = 35886,
    kTextTitleChapter5 = 78942,
    kTextTitleNamed = 51772,
    kTextLabel = 44161,
    kTextProfessionPair = 44162,
    kTextListHeader = 44160,
    kTextEmptyList = 43670,
    kTextExplorable = 43669,
    kTextExplorableChapter5 = 78941,
    kTextSlotEmpty = 58888,
    kTextSlotEmptyChapter5 = 78940,
    kTextSlot = 58889,
    kTextPoints = 57737,
    kTextSealedSeed = 82871,
};

// Notifications.
enum : uint32_t {
    // The parameter differs by notification. For the attribute, profession and bar notes the
    // handlers read the first word at w as an agent id; for a skill gained, lost or unlocked it is
    // a skill id; for kNoteSealedSet, w itself is the seed.
    kNoteAttribPoints = 0x1000002Eu,
    kNoteAttribSecond = 0x1000002Fu,
    kNoteAttribute = 0x10000030u,
    kNoteProfession = 0x1000004Du,
    kNoteProfessions = 0x1000004Eu,
    kNoteSkillGained = 0x10000051u,
    kNoteBar = 0x1000005Eu,
    kNoteOwnedReplaced = 0x1000005Fu,
    kNoteSkillLost = 0x10000060u,
    kNoteSealedSet = 0x10000061u,
    kNoteTitleTrack = 0x10000065u,
    kNoteAccountUnlock = 0x100000C0u,
    kNoteAccountReplaced = 0x100000C1u,
};

// Profession numbers run from 0 to 10, and 0 stands for none.
constexpr uint32_t kProfessions = 11;
constexpr uint32_t kMouseMaskDrop = 8;
// Valid skill ids lie below this value, which also marks a skill without a substitute in altSkill.
constexpr uint32_t kSkillCount = CONST_SKILL_NONE;
constexpr uint32_t kNoTitleTrack = 48;
// The first flag keeps a skill of the secondary profession out of a sealed list. Either bit of the
// second keeps a skill out of a hero's list. The third makes the list show the skill itself where
// others show their substitute.
constexpr uint32_t kSkillFlagOnePerBar = 0x4, kSkillFlagBarred = 0x80000 | 0x2000000,
                   kSkillFlagNoSubstitute = 0x400000;
constexpr uint32_t kMapFlagSubstitutes = 0x40000, kMapTypeSubstitutes = 4;

// Child styles.
constexpr uint32_t kStyleNote = 0x300, kStyleAttribList = 0x1300, kStyleAttribHeader = 0x300;
constexpr uint32_t kStyleTexts = 0x20000, kStyleBar = 0x11100, kStyleList = 0x1100, kStyleOverlay = 0x24100;
constexpr uint32_t kStyleSlotIcon = 0x300;
constexpr uint32_t kLabelColour = 0xFFFFEAB8u;  // red 255, green 234, blue 184
constexpr uint32_t kLabelFont = 16, kLabelTextStyle = 8;

bool IsHero(uint32_t agent) { return agent && CharCliHeroFindByAgent(agent) != nullptr; }
// The test for 0 matters: with no controlled character, an unset agent would otherwise compare
// equal and pass for the player.
bool IsPlayer(uint32_t agent) { return agent && agent == CharCliGetControlledAgent(); }
bool InOutpost() { return MsCliGetInstanceType() == 0; }
// A missing child counts as disabled, so the layout code can pass the result of a lookup straight
// in.
bool Enabled(FrameId f) { return f && FrameIsEnabled(f); }
const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

// An agent's name as an encoded text, or text 3.
const uint16_t* NameOf(uint32_t agent) {
    const CharCliText16* name = agent ? CharCliCharacterGetName(agent) : nullptr;
    return name ? name : TextEncodeId(kTextNoName);
}

// The professions of an agent: a primary equal to the secondary comes from
// the server's records and is read as no secondary.
void ProfessionsOf(uint32_t agent, uint32_t* primary, uint32_t* secondary) {
    *primary = CharCliCharacterGetPrimaryProfession(agent);
    *secondary = CharCliCharacterGetSecondaryProfession(agent);
    // The first test keeps a character with neither profession, 0 and 0, from being logged as an
    // error.
    if (*secondary && *secondary == *primary) {
        LogMsgA(LOG_LEVEL_ERROR, "GmDeckBuilder: agent %u has profession %u as both primary and secondary; read as no secondary",
                agent, *primary);
        *secondary = 0;
    }
}

// ------------------------------------------------------------ skill panel

// The sealed-deck parameters of the list: {seed, count, five chapter
// flags, show-all flag}.
struct GmDeckSealed {
    // A seed of 0 means that no sealed deck is in use; Fill looks at nothing else to decide this.
    uint32_t seed = 0, count = 0, chapters[5] = {0, 0, 0, 0, 0}, showAll = 0;
};

// The state of one skill panel, found by its frame through GmLive. The agent stays 0 until the
// window sends GM_DECK_MSG_SET_AGENT.
struct Panel {
    FrameId      frame = 0;
    uint32_t     agent = 0;
    GmDeckSealed sealed;
};

FrameId PanelChild(const Panel* p, uint32_t id) { return FrameGetChild(p->frame, id); }
// The description list sits inside a view control, so messages for it must go to the view's
// content and not to the panel's child.
FrameId PanelTexts(const Panel* p) {
    const FrameId view = PanelChild(p, GM_DECK_PANEL_CHILD_TEXTS);
    return view ? CtlViewGetContent(view) : 0;
}

// Where the list's view state of an agent is kept: the player's word or
// the word of the hero's place among the activated heroes.
uint32_t* ListStateOf(uint32_t agent) {
    if (!agent || !GmContextExists()) return nullptr;
    GmContext* c = GmContextGet();
    if (IsPlayer(agent)) return &c->playerListState;
    uint32_t cursor = 0;
    // The place is counted in the order of the enumeration, so the word belongs to the position
    // and not to a hero id. An agent that is neither the player nor an active hero gets null, and
    // its selection is not kept.
    for (uint32_t i = 0; i < GM_CONTEXT_HEROES; ++i) {
        const CharCliHeroRecord* h = CharCliHeroEnumActive(&cursor);
        if (!h) break;
        if (h->agent == agent) return &c->heroListState[i];
    }
    return nullptr;
}

void SaveListState(const Panel* p) {
    uint32_t* word = ListStateOf(p->agent);
    const FrameId list = PanelChild(p, GM_DECK_PANEL_CHILD_LIST);
    if (!word || !list) return;
    // The record starts as zeros, so the saved word is 0 if the list fills nothing in, and
    // RestoreListState takes 0 as nothing to select.
    GmSkListEntryRecord selected{0, 0};
    FrameSendMessage(list, GM_SKLIST_MSG_GET_SELECTED, reinterpret_cast<uintptr_t>(&selected), 0);
    *word = selected.skill;
}

void RestoreListState(const Panel* p) {
    const uint32_t* word = ListStateOf(p->agent);
    const FrameId list = PanelChild(p, GM_DECK_PANEL_CHILD_LIST);
    if (word && *word && list) FrameSendMessage(list, GM_SKLIST_MSG_SELECT_SKILL, *word, 0);
}

bool SubstituteMode() {
    return (MsCliGetMapFlags() & kMapFlagSubstitutes) || MsCliGetMapType() == kMapTypeSubstitutes;
}

// The skill the list shows for a skill: its substitute in substitute mode.
uint32_t Listed(uint32_t skill, bool substitutes) {
    // Ids outside the skill table come back unchanged without a lookup. Adding and removing must
    // both go through this function, since the list holds the substitute's id and not the
    // original's.
    if (!substitutes || skill >= kSkillCount) return skill;
    const SkillDef* d = ConstSkillGet(skill);
    if (d && d->altSkill != CONST_SKILL_NONE && !(d->flags & kSkillFlagNoSubstitute)) return d->altSkill;
    return skill;
}

void AddSkill(const Panel* p, uint32_t skill, bool substitutes) {
    const FrameId list = PanelChild(p, GM_DECK_PANEL_CHILD_LIST);
    if (!list || !skill) return;
    const GmSkListEntryRecord r{Listed(skill, substitutes), 0};
    FrameSendMessage(list, GM_SKLIST_MSG_ADD, reinterpret_cast<uintptr_t>(&r), 0);
}

// Each word holds 32 skills: skill 70 is bit 6 of word 2. An id beyond the last word counts as not
// set, so the bit list may be shorter than the skill table.
bool BitSet(const std::vector<uint32_t>& bits, uint32_t n) {
    return n / 32 < bits.size() && (bits[n / 32] >> (n % 32) & 1);
}

void FillSealed(const Panel* p, bool substitutes) {
    uint32_t primary = 0, secondary = 0;
    ProfessionsOf(p->agent, &primary, &secondary);
    std::vector<uint32_t> deck;
    // The deck is built anew from the seed, count and chapter flags on each fill; the panel stores
    // only these parameters, not the skills.
    ConstSealedDeckBuild(&deck, p->sealed.seed, p->sealed.count, p->sealed.chapters, kProfessions, nullptr);
    for (uint32_t skill : deck) {
        const SkillDef* d = skill && skill < kSkillCount ? ConstSkillGet(skill) : nullptr;
        if (!d) continue;
        // The show-all flag works only up to 1000 skills; a deck of 1001 is filtered like any
        // other. The filter passes skills without a profession and those of the primary, and those
        // of the secondary unless they carry kSkillFlagOnePerBar.
        const bool shown = (p->sealed.showAll && deck.size() <= 1000) || d->profession == 0 ||
                           d->profession == primary ||
                           (d->profession == secondary && !(d->flags & kSkillFlagOnePerBar));
        if (shown) AddSkill(p, skill, substitutes);
    }
}

// A hero's list comes from the skills unlocked on the account, not from skills of the hero's own.
// That is why the account notifications in PanelNote concern heroes only.
void FillHero(const Panel* p, bool substitutes) {
    uint32_t primary = 0, secondary = 0;
    ProfessionsOf(p->agent, &primary, &secondary);
    const std::vector<uint32_t>& unlocked = AcctCliUnlockGetSkillBits();
    for (uint32_t skill = 0; skill < kSkillCount; ++skill) {
        if (!BitSet(unlocked, skill)) continue;
        const SkillDef* d = ConstSkillGet(skill);
        if (!d) continue;
        const bool profession = d->profession == 0 || d->profession == primary || d->profession == secondary;
        // A skill tied to a title track is left out even when its profession fits, and so is one
        // with either of the barred bits.
        if (profession && d->titleTrack == kNoTitleTrack && !(d->flags & kSkillFlagBarred)) AddSkill(p, skill, substitutes);
    }
}

// Declared ahead because UpdateNotes ends with it.
void UpdateEnables(Panel* p);

// Makes or destroys the two notes so that they match the list and the kind of instance. The
// existence of the empty note is itself state: UpdateEnables reads it to choose between note and
// list.
void UpdateNotes(Panel* p) {
    const FrameId list = PanelChild(p, GM_DECK_PANEL_CHILD_LIST);
    // Stays 0 when there is no list, so a missing list does not bring up the empty note.
    uint32_t empty = 0;
    if (list) FrameSendMessage(list, GM_SKLIST_MSG_IS_EMPTY, reinterpret_cast<uintptr_t>(&empty), 0);
    FrameId note = PanelChild(p, GM_DECK_PANEL_CHILD_EMPTY);
    if (empty && !note) {
        note = FrameCreate(p->frame, kStyleOverlay, GM_DECK_PANEL_CHILD_EMPTY, CtlTextProc, 0, nullptr);
        FrameAddHandler(note, UiCtlTipProc, 0);
        // PanelLayout gives this note the same rectangle as the list, so it is put on a layer of
        // its own.
        FrameSetLayer(note, 1);
        CtlTextSetText(note, TextEncodeId(kTextEmptyList));
    } else if (!empty && note) {
        FrameDestroy(note);
    }
    FrameId explorable = PanelChild(p, GM_DECK_PANEL_CHILD_EXPLORABLE);
    if (!InOutpost() && !explorable) {
        explorable = FrameCreate(p->frame, kStyleOverlay, GM_DECK_PANEL_CHILD_EXPLORABLE, CtlTextMlProc, 0, nullptr);
        FrameAddHandler(explorable, UiCtlTipProc, 0);
        // This note shares the rectangle of the skill bar in the same way.
        FrameSetLayer(explorable, 1);
        FrameSendMessage(explorable, CTL_TEXTML_SET_FILTER, 2, 0);
        CtlTextMlSetText(explorable, TextEncodeId(MsCliIsChapter5Map() ? kTextExplorableChapter5 : kTextExplorable));
    } else if (InOutpost() && explorable) {
        FrameDestroy(explorable);
    }
    // Must come after both notes are settled: a new note has not been enabled yet, and the list's
    // state depends on whether the empty note is there.
    UpdateEnables(p);
}

// Rebuilds the list from nothing. The order of the tests picks the source: on a chapter 5 map it
// is the agent's own bar, for player and hero alike; then for the player the sealed deck, if there
// is a seed, or else the owned skills; then a hero's unlocked skills. For any other agent the list
// stays empty.
void Fill(Panel* p) {
    const FrameId list = PanelChild(p, GM_DECK_PANEL_CHILD_LIST);
    if (!list) return;
    const bool substitutes = SubstituteMode();
    FrameSendMessage(list, GM_SKLIST_MSG_CLEAR, 0, 0);
    if (p->agent) {
        if (MsCliIsChapter5Map()) {
            // The test comes before the decrement, so the body sees slots 7 down to 0 and an
            // unsigned slot does not run below zero inside it.
            for (uint32_t slot = 8; slot-- > 0;) {
                uint32_t skill = 0, copy = 0;
                CharCliSkillbarGet(p->agent, slot, &skill, &copy);
                if (skill) AddSkill(p, skill, substitutes);
            }
        } else if (IsPlayer(p->agent) && p->sealed.seed) {
            FillSealed(p, substitutes);
        } else if (IsPlayer(p->agent)) {
            uint32_t cursor = 0, skill = 0, copies = 0;
            // A skill owned in several copies gets one entry for each: three copies give three
            // entries.
            while (CharCliSkillUnlockEnum(&cursor, &skill, &copies))
                for (uint32_t i = 0; i < copies; ++i) AddSkill(p, skill, substitutes);
        } else if (IsHero(p->agent)) {
            FillHero(p, substitutes);
        }
    }
    UpdateNotes(p);
    // Comes last because the remembered skill can only be selected once it is back in the list.
    RestoreListState(p);
}

void UpdateEnables(Panel* p) {
    // One preference chooses between two views: the bar with the list, or the descriptions alone.
    // The toggle stays enabled in both, or there would be no way back.
    const bool showList = PrGetFlag(GM_DECK_PREF_SHOW_LIST) != 0;
    const FrameId empty = PanelChild(p, GM_DECK_PANEL_CHILD_EMPTY);
    if (const FrameId f = PanelChild(p, GM_DECK_PANEL_CHILD_TEXTS)) FrameEnable(f, !showList);
    if (const FrameId f = PanelChild(p, GM_DECK_PANEL_CHILD_EXPLORABLE)) FrameEnable(f, showList);
    if (const FrameId f = PanelChild(p, GM_DECK_PANEL_CHILD_BAR)) FrameEnable(f, showList);
    if (empty) FrameEnable(empty, showList);
    // While the empty note exists it takes the list's place, so just one of the two is enabled.
    if (const FrameId f = PanelChild(p, GM_DECK_PANEL_CHILD_LIST)) FrameEnable(f, showList && !empty);
    if (const FrameId f = PanelChild(p, GM_DECK_PANEL_CHILD_TOGGLE)) FrameEnable(f, true);
    // A hidden child leaves its place: disabled children are hidden too.
    for (uint32_t id = GM_DECK_PANEL_CHILD_TEXTS; id <= GM_DECK_PANEL_CHILD_EXPLORABLE; ++id)
        if (const FrameId f = PanelChild(p, id)) FrameShow(f, FrameIsEnabled(f));
    FrameInvalidateLayout(p->frame);
}

void PanelSetAgent(Panel* p, uint32_t agent) {
    // Must run before the agent changes: it files the current selection under the agent still
    // stored in the panel. Fill below then restores the selection of the new one.
    SaveListState(p);
    p->agent = agent;
    if (const FrameId t = PanelTexts(p)) FrameSendMessage(t, GM_DECK_MSG_SET_AGENT, agent, 0);
    if (const FrameId b = PanelChild(p, GM_DECK_PANEL_CHILD_BAR)) FrameSendMessage(b, GM_SK_BAR_MSG_SET_AGENT, agent, 0);
    if (const FrameId l = PanelChild(p, GM_DECK_PANEL_CHILD_LIST)) {
        FrameSendMessage(l, GM_SKLIST_MSG_SET_OWNER, agent, 0);
        FrameSendMessage(l, GM_SKLIST_MSG_SET_CAPTION,
                         reinterpret_cast<uintptr_t>(TextEncodeIdArgs(kTextListHeader, TEXT_PARAM_SEG1, NameOf(agent),
                                                                      TEXT_PARAM_END)),
                         0);
    }
    Fill(p);
}

FrameSize Preferred(FrameId f, float width) { return FrameMeasure(f, {width, 0}); }

// Vertical positions grow upwards from 0 at the bottom. In the list view with 300 x 400 of room, a
// bar of 300 x 60 and a toggle of 64 x 12, the bar sits at 0, the toggle at (118, 60), and the
// list starts at 60 + 12 + 2 = 74 and is 326 high.
void PanelLayout(Panel* p, const FrameClientInfo* info) {
    const float w = info->width, h = info->height;
    float top = h;  // the rest: from 0 up to top
    const FrameId bar = PanelChild(p, GM_DECK_PANEL_CHILD_BAR);
    const FrameId toggle = PanelChild(p, GM_DECK_PANEL_CHILD_TOGGLE);
    const FrameSize toggleSize = toggle ? Preferred(toggle, w) : FrameSize{0, 0};
    float barTop = 0;
    if (Enabled(bar)) {
        // The bar is offered half the height at most and its answer is capped again below, so a
        // bar that asks for more cannot squeeze out the list.
        const FrameSize want = FrameMeasure(bar, {w, h / 2});
        const float bw = std::min(want.width, w), bh = std::min(want.height, h / 2);
        const FramePoint at{(w - bw) / 2, 0};
        FrameSetRect(bar, at, {bw, bh});
        if (const FrameId e = PanelChild(p, GM_DECK_PANEL_CHILD_EXPLORABLE)) FrameSetRect(e, at, {bw, bh});
        if (toggle) FrameSetRect(toggle, {(w - toggleSize.width) / 2, bh}, toggleSize);
        barTop = bh;
    }
    const FrameId list = PanelChild(p, GM_DECK_PANEL_CHILD_LIST);
    const FrameId empty = PanelChild(p, GM_DECK_PANEL_CHILD_EMPTY);
    if (Enabled(list) || Enabled(empty)) {
        // Without an enabled bar the toggle is not placed in this part, so no room is left for it
        // and the list starts at 0.
        const float bottom = barTop + (Enabled(bar) ? toggleSize.height + 2 : 0);
        const FrameSize size{w, std::max(0.0f, top - bottom)};
        if (list) FrameSetRect(list, {0, bottom}, size);
        if (empty) FrameSetRect(empty, {0, bottom}, size);
    }
    const FrameId texts = PanelChild(p, GM_DECK_PANEL_CHILD_TEXTS);
    if (Enabled(texts)) {
        // In the description view the toggle goes to the top instead. With a height of 400 and a
        // toggle 12 high, the toggle starts at 402 - 12 = 390 and the descriptions fill 0 to 386.
        // UpdateEnables never enables bar and descriptions together, so the toggle is placed only
        // once.
        top += 2;
        if (toggle) FrameSetRect(toggle, {(w - toggleSize.width) / 2, top - toggleSize.height}, toggleSize);
        const float below = top - toggleSize.height - 4;
        FrameSetRect(texts, {0, 0}, {w, std::max(0.0f, below)});
    }
}

void LoadSealed(Panel* p) {
    // Resetting first leaves a seed of 0 on maps that are not sealed, which sends Fill to the
    // owned skills.
    p->sealed = GmDeckSealed{};
    if (!ConstSealedDeckIsSealedMap(MsCliGetMapId())) return;
    p->sealed.seed = PrGetValue(GM_DECK_PREF_SEALED_SEED);
    p->sealed.count = PrGetValue(GM_DECK_PREF_SEALED_COUNT);
    // The five chapter flags are read as consecutive preferences from GM_DECK_PREF_SEALED_C0. The
    // show-all flag is not a preference here; only GM_DECK_NOTE_SEALED can set it.
    for (uint32_t i = 0; i < 5; ++i) p->sealed.chapters[i] = PrGetFlag(GM_DECK_PREF_SEALED_C0 + i);
}

// Used for subscribing on creation and unsubscribing on destruction. A new broadcast case in
// PanelNote must be added here as well.
const uint32_t kPanelNotes[] = {kNoteProfessions, kNoteSkillGained,   kNoteBar,           kNoteOwnedReplaced,
                                kNoteSkillLost,   kNoteAccountUnlock, kNoteAccountReplaced, PR_MSG_FLAG,
                                kNoteSealedSet,   GM_DECK_NOTE_SEALED};

void PanelCreate(Panel* p) {
    const FrameId f = p->frame;
    const FrameId toggle = FrameCreate(f, 0, GM_DECK_PANEL_CHILD_TOGGLE, GmDeckViewToggleProc, 0, nullptr);
    // The button is checked in the description view, so its state is the opposite of the
    // preference.
    FrameSendMessage(toggle, CTL_BTN_SET_CHECKED, PrGetFlag(GM_DECK_PREF_SHOW_LIST) ? 0 : 1, 0);
    const CtlViewContent texts{0, GmDeckBarTextProc, 0};
    FrameCreate(f, kStyleTexts, GM_DECK_PANEL_CHILD_TEXTS, CtlViewProc, reinterpret_cast<uintptr_t>(&texts), nullptr);
    FrameCreate(f, kStyleBar, GM_DECK_PANEL_CHILD_BAR, GmSkBarProc, 0, u"DeckSkillBar");
    const FrameId list = FrameCreate(f, kStyleList, GM_DECK_PANEL_CHILD_LIST, GmCtlSkListProc, 0, nullptr);
    FrameSendMessage(list, GM_SKLIST_MSG_SET_LIST_KIND, 1, 0);
    // Must precede Fill, which chooses its source by the seed.
    LoadSealed(p);
    if (p->sealed.seed)
        CommCliPostText(10, TextEncodeIdArgs(kTextSealedSeed, TEXT_PARAM_NUM1, p->sealed.seed, TEXT_PARAM_END));
    // No agent is set yet, so this adds no skills; it brings up the notes and sets which children
    // are enabled and shown.
    Fill(p);
    GmSubscribe(f, kPanelNotes, true);
}

void PanelNotify(Panel* p, const FrameNotifyRecord& n) {
    switch (n.childId) {
    case GM_DECK_PANEL_CHILD_TOGGLE:
        // Only the preference is flipped here. The view itself changes when PR_MSG_FLAG comes back
        // to PanelNote, so a change of the flag made elsewhere takes the same path.
        if (n.code == FRAME_NOTIFY_FIRST_USER) PrSetFlag(GM_DECK_PREF_SHOW_LIST, PrGetFlag(GM_DECK_PREF_SHOW_LIST) ? 0 : 1);
        break;
    // For the drag question, wparam is the address of the answer: it is set to 1 in an outpost and
    // left untouched anywhere else.
    case GM_DECK_PANEL_CHILD_LIST:
        if (n.code == 3) SaveListState(p);
        else if (n.code == GM_SKLIST_NOTIFY_ICON_SIZE) {
            // Passes the list's icon size on, so that the slots of the bar follow it.
            if (const FrameId bar = PanelChild(p, GM_DECK_PANEL_CHILD_BAR))
                FrameSendMessage(bar, GM_SK_BAR_MSG_SLOT_SIZE, n.wparam, 0);
        } else if (n.code == GM_SKLIST_NOTIFY_MAY_DRAG && n.wparam && InOutpost()) {
            *reinterpret_cast<uint32_t*>(n.wparam) = 1;
        }
        break;
    default: break;
    }
}

// True means the notification is used up, even when it does not concern the agent shown; the
// panel's procedure then returns 0 instead of calling the next handler.
bool PanelNote(Panel* p, uint32_t msg, uintptr_t w) {
    const bool player = IsPlayer(p->agent), hero = IsHero(p->agent);
    switch (msg) {
    case kNoteProfessions:
        if (hero) Fill(p);
        return true;
    case kNoteSkillGained:
        if (player && w) {
            // A single new skill is added without a rebuild, but the empty note may have to go,
            // hence the call after it.
            AddSkill(p, Words(w)[0], SubstituteMode());
            UpdateNotes(p);
        }
        return true;
    case kNoteBar:
        // The bar matters to the list only on a chapter 5 map, where the list is filled from it.
        if (w && Words(w)[0] == p->agent && MsCliIsChapter5Map()) Fill(p);
        return true;
    case kNoteOwnedReplaced:
        if (player) Fill(p);
        return true;
    case kNoteSkillLost:
        if (player && w) {
            // The id is mapped as it was for adding: in substitute mode the list holds the
            // substitute, and the original id would not match it.
            if (const FrameId l = PanelChild(p, GM_DECK_PANEL_CHILD_LIST))
                FrameSendMessage(l, GM_SKLIST_MSG_REMOVE, Listed(Words(w)[0], SubstituteMode()), 0);
            UpdateNotes(p);
        }
        return true;
    case kNoteSealedSet:
        // Only the seed is sent, so the rest is fixed: a seed of 1234 becomes {1234, 20, {1, 1, 1,
        // 1, 1}, 0}, that is 20 for the count, all five chapters and no show-all.
        p->sealed = GmDeckSealed{uint32_t(w), 20, {1, 1, 1, 1, 1}, 0};
        Fill(p);
        return true;
    case kNoteAccountUnlock:
        if (hero && w) AddSkill(p, Words(w)[0], SubstituteMode());
        return true;
    case kNoteAccountReplaced:
        if (hero) Fill(p);
        return true;
    case GM_DECK_NOTE_SEALED:
        if (w) {
            // Eight words in the order of the GmDeckSealed fields. They replace the panel's
            // parameters but are not written to the preferences, which LoadSealed reads again for
            // the next panel.
            const uint32_t* v = Words(w);
            p->sealed = GmDeckSealed{v[0], v[1], {v[2], v[3], v[4], v[5], v[6]}, v[7]};
            Fill(p);
        }
        return true;
    case PR_MSG_FLAG:
        if (w && Words(w)[0] == GM_DECK_PREF_SHOW_LIST) {
            // The check mark follows the new value, so the button also agrees when the flag was
            // changed by another control, such as the description list.
            if (const FrameId t = PanelChild(p, GM_DECK_PANEL_CHILD_TOGGLE))
                FrameSendMessage(t, CTL_BTN_SET_CHECKED, Words(w)[1] ? 0 : 1, 0);
            UpdateEnables(p);
            FrameInvalidateLayout(p->frame);
        }
        return true;
    default: return false;
    }
}

// ------------------------------------------------------- attribute panel

struct Attrib {
    FrameId  frame = 0;
    uint32_t agent = 0;
};

// Does nothing without the header, and must be called again whenever the agent or its points
// change, since the header keeps only finished text.
void AttribRefresh(const Attrib* a) {
    const FrameId header = FrameGetChild(a->frame, GM_DECK_ATTRIB_CHILD_HEADER);
    if (!header) return;
    // A character whose attributes have not come yet shows no figures.
    const bool known = a->agent && CharCliGet()->attribs && CharCliGet()->attribs->Find(a->agent);
    const uint16_t* text =
        known ? TextEncodeIdArgs(kTextPoints, TEXT_PARAM_NUM1, uint32_t(CharCliAttribGetFreePoints(a->agent)),
                                    TEXT_PARAM_NUM2, uint32_t(CharCliAttribGetTotalPoints(a->agent)), TEXT_PARAM_END)
                 : TextEncodeId(kTextNoName);
    FrameSendMessage(header, UI_GROUP_HEADER_SET_NAME, reinterpret_cast<uintptr_t>(text), 0);
}

void AttribLayout(const Attrib* a, const FrameClientInfo* info) {
    float top = info->height;
    if (const FrameId header = FrameGetChild(a->frame, GM_DECK_ATTRIB_CHILD_HEADER)) {
        const FrameSize s = Preferred(header, info->width);
        FrameSetRect(header, {0, top - s.height}, {info->width, s.height});
        top -= s.height;
    }
    const FrameId list = FrameGetChild(a->frame, GM_DECK_ATTRIB_CHILD_LIST);
    if (Enabled(list)) {
        const FrameSize s = Preferred(list, info->width);
        // The list hangs directly below the header, but its position does not go below 0: with a
        // height of 100, a header of 20 and a list of 90 it is placed at 0 and not at -10.
        FrameSetRect(list, {0, std::max(0.0f, top - s.height)}, {std::min(s.width, info->width), s.height});
    }
}

void AttribSetOpen(const Attrib* a, bool open) {
    if (const FrameId list = FrameGetChild(a->frame, GM_DECK_ATTRIB_CHILD_LIST)) {
        FrameEnable(list, open);
        FrameShow(list, open);
    }
    // The window has to lay itself out as well, because the height this panel asks for counts only
    // enabled children and so changes with the list.
    if (const FrameId window = FrameGetParent(a->frame)) FrameInvalidateLayout(window);
    FrameInvalidateLayout(a->frame);
}

const uint32_t kAttribNotes[] = {kNoteAttribPoints, kNoteAttribSecond, PR_MSG_FLAG};

// ----------------------------------------------------------------- window

struct Deck {
    FrameId  frame = 0;
    uint32_t agent = 0;
};

FrameId DeckChild(const Deck* d, uint32_t id) { return FrameGetChild(d->frame, id); }

// Rebuilds the drop list; each item carries its profession number as its value, which the window
// reads back when the player picks one.
void FillProfessions(const Deck* d) {
    const FrameId list = DeckChild(d, GM_DECK_CHILD_PROFESSION);
    if (!list) return;
    FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, 0, 0);
    uint32_t entries = 0;
    if (d->agent) {
        uint32_t primary = 0, secondary = 0;
        ProfessionsOf(d->agent, &primary, &secondary);
        const CharCliHeroRecord* hero = CharCliHeroFindByAgent(d->agent);
        // 0x7FF has bits 0 to 10 set, so a hero may take any profession; the player is held to the
        // bits of the character.
        const uint32_t allowed = hero ? 0x7FFu : CharCliCharacterGetProfessionBits(d->agent);
        const CharCliHeroPoolRecord* pool = hero ? CharCliHeroFindInPool(hero->hero) : nullptr;
        // Only 1 to 10 may be looked up for a name; any other primary is shown as text 3.
        const bool validPrimary = primary > 0 && primary < kProfessions;
        int32_t selected = -1;
        for (uint32_t i = 0; i < kProfessions; ++i) {
            // Offers the current secondary, even if it is not among the allowed ones, and every
            // other allowed profession except the primary. "None" appears only while there is no
            // secondary. With primary 1, secondary 3 and allowed bits 0x0E the items are 2 and 3.
            if (!(i == secondary || (i != 0 && i != primary && (allowed >> i & 1)))) continue;
            Array<TextWord> text;
            if (i == 0) {
                if (validPrimary) TextEncodeToArray(&text, ConstCharGetProfessionNameId(primary));
                else TextEncodeToArray(&text, kTextNoName);
            } else {
                TextEncodeToArrayArgs(&text, kTextProfessionPair, TEXT_PARAM_SEG1,
                                      validPrimary ? TextEncodeId(ConstCharGetProfessionNameId(primary))
                                                   : TextEncodeId(kTextNoName),
                                      TEXT_PARAM_SEG2, TextEncodeId(ConstCharGetProfessionNameId(i)), TEXT_PARAM_END);
            }
            // A hero that is not found in the pool gets the plain ending.
            if (hero) TextAppendToArray(&text, pool && pool->flags ? kTextHeroFlagged : kTextHeroPlain);
            CtlDropListAddItem(list, text.data, i);
            // This is the position in the list, not the profession: in the example above
            // profession 3 is item 1.
            if (i == secondary) selected = int32_t(entries);
            ++entries;
        }
        if (selected >= 0) FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, uint32_t(selected), 0);
    }
    // Hidden outside outposts, and also when a single entry leaves nothing to choose.
    FrameShow(list, InOutpost() && entries > 1);
}

void SetTitle(const Deck* d) {
    const uint32_t title = MsCliIsChapter5Map() ? kTextTitleChapter5 : kTextTitle;
    // The name is added only with an enabled roster. DeckCreate disables the roster on chapter 5
    // maps and makes none without a controlled character, so the plain title is used there.
    if (d->agent && Enabled(DeckChild(d, GM_DECK_CHILD_SELECTOR)))
        FrameSetTitle(d->frame, TextEncodeIdArgs(kTextTitleNamed, TEXT_PARAM_SEG1, TextEncodeId(title), TEXT_PARAM_SEG2,
                                                 NameOf(d->agent), TEXT_PARAM_END));
    else FrameSetTitle(d->frame, TextEncodeId(title));
}

// The one place where the window's agent changes, whether from the roster, from creation or from
// GmDeckSelectAgent. Showing the same agent again does nothing, which spares the panels a refill
// and the others a broadcast.
void Show(Deck* d, uint32_t agent) {
    if (agent == d->agent) return;
    // Stored first because FillProfessions and SetTitle read the agent from the window's record.
    d->agent = agent;
    for (uint32_t id : {GM_DECK_CHILD_ATTRIB, GM_DECK_CHILD_SKILLS, GM_DECK_CHILD_TEMPLATES})
        if (const FrameId c = DeckChild(d, id)) FrameSendMessage(c, GM_DECK_MSG_SET_AGENT, agent, 0);
    FillProfessions(d);
    SetTitle(d);
    FrameBroadcast(GM_DECK_NOTE_AGENT, agent, 0);
}

void DeckCreate(Deck* d, uintptr_t param) {
    const FrameId f = d->frame;
    FrameSetMouseMask(f, kMouseMaskDrop, 0);
    const FrameId attrib = FrameCreate(f, 0, GM_DECK_CHILD_ATTRIB, GmDeckAttribPanelProc, 0, nullptr);
    FrameAddHandler(attrib, UiCtlTipProc, 0);
    FrameCreate(f, 0, GM_DECK_CHILD_PROFESSION, CtlDropListProc, 0, nullptr);
    FrameCreate(f, kStyleNote, GM_DECK_CHILD_NOTE, UiCtlTextShyProc, 0, nullptr);
    const FrameId label = FrameCreate(f, 0, GM_DECK_CHILD_LABEL, CtlTextProc, 0, nullptr);
    FrameSetTextStyle(label, kLabelTextStyle);
    FrameSendMessage(label, CTL_TEXT_SET_STYLE, kLabelFont, 0);
    FrameSendMessage(label, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kLabelColour), 0);
    CtlTextSetText(label, TextEncodeId(kTextLabel));
    // The roster starts from the controlled character: a window reopened
    // with the view before the map names its player goes without it.
    if (CharCliGetControlledAgent()) FrameCreate(f, 0, GM_DECK_CHILD_SELECTOR, GmPosseRosterProc, 0, nullptr);
    FrameCreate(f, 0, GM_DECK_CHILD_SKILLS, GmDeckSkillPanelProc, 0, nullptr);
    const FrameId templates = FrameCreate(f, 0, GM_DECK_CHILD_TEMPLATES, PlaceholderTemplatesMenuProc, 0, nullptr);
    FrameSendMessage(templates, GM_DECK_PART_MSG_SET_MODE, 0, 0);
    // On a chapter 5 map only the skill panel stays in use. The other children are disabled rather
    // than left out, so lookups still find them while the layout passes them over.
    if (MsCliIsChapter5Map())
        for (uint32_t id : {GM_DECK_CHILD_ATTRIB, GM_DECK_CHILD_PROFESSION, GM_DECK_CHILD_NOTE, GM_DECK_CHILD_LABEL,
                            GM_DECK_CHILD_SELECTOR, GM_DECK_CHILD_TEMPLATES})
            if (const FrameId c = DeckChild(d, id)) FrameEnable(c, false);
    const FrameId selector = DeckChild(d, GM_DECK_CHILD_SELECTOR);
    // The parameter is optional: the address of the agent to show, or null for no wish.
    const uint32_t asked = param ? *reinterpret_cast<const uint32_t*>(param) : 0;
    uint32_t agent = asked;
    if (selector) {
        // The roster is asked to select the agent and then tells which one it holds. Its answer
        // replaces the wish, which stands only if the roster writes nothing.
        if (asked) FrameSendMessage(selector, GM_POSSE_MSG_SELECT, asked, 0);
        FrameSendMessage(selector, GM_POSSE_MSG_GET, reinterpret_cast<uintptr_t>(&agent), 0);
    }
    // Must follow the creation of the panels, which get their agent through messages sent from
    // here.
    Show(d, agent);
    // Touched only when the attribute panel is really on offer, so a chapter 5 map leaves the
    // preference as it was.
    if (Enabled(attrib)) PrSetFlag(GM_DECK_PREF_ATTRIB_SEEN, 0);
}

// Strips are taken from the top of the working rectangle.
void DeckLayout(const Deck* d, const FrameClientInfo* info) {
    const float w = info->width;
    // With a height of 500, a roster of 40 and a note of 20, the roster sits at 460 and the note
    // at 437, after a gap of 3. A row of menu 20, label 16 and drop list 24 takes 24 and starts at
    // 413, with menu and label centred at 415 and 417. Attributes of 100 go to 313, and the skills
    // get 0 to 307 after a gap of 6.
    float top = info->height;
    const FrameId selector = DeckChild(d, GM_DECK_CHILD_SELECTOR), note = DeckChild(d, GM_DECK_CHILD_NOTE);
    if (Enabled(selector) || Enabled(note)) {
        if (selector) {
            const FrameSize s = Preferred(selector, w);
            FrameSetRect(selector, {0, top - s.height}, {w, s.height});
            top -= s.height;
        }
        top -= 3;
        if (note) {
            const FrameSize s = Preferred(note, w);
            FrameSetRect(note, {0, top - s.height}, {w, s.height});
            top -= s.height;
        }
    }
    const FrameId drop = DeckChild(d, GM_DECK_CHILD_PROFESSION), label = DeckChild(d, GM_DECK_CHILD_LABEL),
                  menu = DeckChild(d, GM_DECK_CHILD_TEMPLATES);
    if (Enabled(drop) || Enabled(label) || Enabled(menu)) {
        // A missing child counts as zero size, so the row still works out without it, though its
        // gap stays.
        const FrameSize ms = menu ? Preferred(menu, w) : FrameSize{0, 0};
        const FrameSize ls = label ? Preferred(label, w) : FrameSize{0, 0};
        const FrameSize ds = drop ? Preferred(drop, w) : FrameSize{0, 0};
        const float row = std::max({ms.height, ls.height, ds.height});
        const float base = top - row;
        float x = 1;
        if (menu) FrameSetRect(menu, {x, base + (row - ms.height) / 2}, ms);
        x += ms.width + 10;
        if (label) FrameSetRect(label, {x, base + (row - ls.height) / 2}, ls);
        x += ls.width + 5;
        // The drop list takes the rest of the width: with 300 of room, a menu of 60 and a label of
        // 50 it starts at 126 and is 174 wide. The tiny lower limit keeps the width above zero in
        // a narrow window.
        if (drop) FrameSetRect(drop, {x, base + (row - ds.height) / 2}, {std::max(1e-6f, w - x), ds.height});
        top = base;
    }
    const FrameId attrib = DeckChild(d, GM_DECK_CHILD_ATTRIB);
    if (Enabled(attrib)) {
        const FrameSize s = Preferred(attrib, w);
        FrameSetRect(attrib, {0, top - s.height}, {w, s.height});
        top -= s.height + 6;
    }
    const FrameId skills = DeckChild(d, GM_DECK_CHILD_SKILLS);
    if (Enabled(skills)) FrameSetRect(skills, {0, 0}, {w, std::max(0.0f, top)});
}

// GM_DECK_QUERY_AGENT is subscribed like a notification, so others can ask for the agent by
// broadcast without holding the window's frame.
const uint32_t kDeckNotes[] = {kNoteProfession, kNoteProfessions, GM_DECK_QUERY_AGENT};

// ------------------------------------------------------- description list

struct BarText {
    FrameId  frame = 0;
    uint32_t agent = 0;
};

// Children 0 to 7 are the icons and 8 to 15 the texts of the same slots, so slot 3 uses icon 3 and
// text 11. This numbering is shared with the layout, the height and the creation of the children.
void BarTextRefresh(const BarText* b) {
    const bool chapter5 = MsCliIsChapter5Map();
    for (uint32_t slot = 8; slot-- > 0;) {
        uint32_t skill = 0, copy = 0;
        // Without an agent the skill stays 0, and each slot gets the empty text.
        if (b->agent) CharCliSkillbarGet(b->agent, slot, &skill, &copy);
        if (const FrameId icon = FrameGetChild(b->frame, slot)) {
            FrameSendMessage(icon, GM_SK_IMAGE_MSG_SET_AGENT, b->agent, 0);
            FrameSendMessage(icon, GM_SK_IMAGE_MSG_SET_SKILL, skill, 0);
        }
        const FrameId text = FrameGetChild(b->frame, 8 + slot);
        if (!text) continue;
        Array<TextWord> out;
        // Opens a grey that covers the whole entry. The name sets its own colour inside it and
        // closes it again, so the description falls back to grey; the last tag added below closes
        // the outer one.
        TextEncodeToArrayArgs(&out, kTextLiteral, TEXT_PARAM_STR1, u"<c=#B0B0B0>", TEXT_PARAM_END);
        const SkillDef* def = skill && skill < kSkillCount ? ConstSkillGet(skill) : nullptr;
        if (def) {
            Array<TextWord> name;
            TextEncodeToArrayArgs(&name, kTextLiteral, TEXT_PARAM_STR1, u"<c=@Label>", TEXT_PARAM_END);
            TextAppendToArray(&name, def->nameText);
            TextAppendToArrayArgs(&name, kTextLiteral, TEXT_PARAM_STR1, u"</c>", TEXT_PARAM_END);
            Array<TextWord> description;
            // With an agent the description is written for that agent's attribute rank; without
            // one the general text is used.
            TextAppendStringToArray(&description, b->agent ? GmSkGetDescriptionAtRank(skill, GmSkGetAttributeRank(skill, b->agent))
                                                           : GmSkGetDescription(skill));
            TextAppendToArrayArgs(&out, kTextSlot, TEXT_PARAM_SEG1, name.data, TEXT_PARAM_SEG2, description.data,
                                  TEXT_PARAM_END);
        } else {
            TextAppendToArray(&out, chapter5 ? kTextSlotEmptyChapter5 : kTextSlotEmpty);
        }
        TextAppendToArrayArgs(&out, kTextLiteral, TEXT_PARAM_STR1, u"</c>", TEXT_PARAM_END);
        CtlTextMlSetText(text, out.data);
    }
}

// Places the rows from the top with slot 0 first. A font height of 12 gives icons of 3 * 12 + 4 =
// 40, a gap of 3 beside them and 12 between rows. A text higher than the icon makes its row
// higher.
void BarTextLayout(const BarText* b, const FrameClientInfo* info) {
    const float f = FrameGetFontHeight(b->frame);
    const float side = 3 * f + 4, gap = f / 4;
    float top = info->height;
    for (uint32_t slot = 0; slot < 8; ++slot) {
        const FrameId icon = FrameGetChild(b->frame, slot), text = FrameGetChild(b->frame, 8 + slot);
        const float textWidth = std::max(0.0f, info->width - side - gap);
        const float textHeight = text ? Preferred(text, textWidth).height : 0;
        const float row = std::max(side, textHeight);
        if (icon) FrameSetRect(icon, {0, top - side}, {side, side});
        if (text) FrameSetRect(text, {side + gap, top - textHeight}, {textWidth, textHeight});
        top -= row + f;
    }
}

// Must use the same sizes as BarTextLayout, or the content would be measured differently from how
// it is placed. With a font height of 12 and eight short texts it is 8 * 40 + 7 * 12 = 404.
float BarTextHeight(const BarText* b, float width) {
    const float f = FrameGetFontHeight(b->frame);
    const float side = 3 * f + 4, gap = f / 4;
    float height = 0;
    for (uint32_t slot = 0; slot < 8; ++slot) {
        const FrameId text = FrameGetChild(b->frame, 8 + slot);
        const float th = text ? Preferred(text, std::max(0.0f, width - side - gap)).height : 0;
        // The space is added before each slot but the first, so none is counted below the last
        // row.
        height += std::max(side, th) + (slot ? f : 0);
    }
    return height;
}

const uint32_t kBarTextNotes[] = {kNoteAttribute, kNoteBar, kNoteTitleTrack, PR_MSG_FLAG};

// ---------------------------------------------------------- view toggle

HFrameImageList s_toggleCells = nullptr;
// Counts the first-use messages not yet matched by a last-frame message; the shared image list
// lives while it is above 0.
uint32_t        s_toggleUsers = 0;

}  // namespace

// ------------------------------------------------------------------ procs

uint32_t GmDeckBuilderProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    // Null before creation and after destruction, so each case that needs the record tests it.
    Deck* d = GmLive<Deck>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT_AT(!d, kSource, __LINE__);
        // Registered before the children are made, so that messages coming back to the window
        // during creation can find the record.
        d = GmLive<Deck>::Add(new Deck{rec->frame, 0});
        DeckCreate(d, w);
        GmSubscribe(rec->frame, kDeckNotes, true);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_DESTROY:
        if (d) {
            GmSubscribe(rec->frame, kDeckNotes, false);
            // Removed before the broadcast, so whoever asks for the selected agent in answer to it
            // gets 0. The record must not be used after this.
            GmLive<Deck>::Remove(d);
            FrameBroadcast(GM_DECK_NOTE_AGENT, 0, 0);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (d && w) DeckLayout(d, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        // The window asks for a fixed size whatever room is offered.
        q->answer[0] = GM_DECK_WINDOW_WIDTH;
        q->answer[1] = GM_DECK_WINDOW_HEIGHT;
        return 0;
    }
    case FRAME_MSG_DROP_QUERY: {
        const auto* drag = reinterpret_cast<const FrameDragRecord*>(w);
        // Accepts a skill dragged from one of the eight bar slots and dropped on the window, which
        // takes it off the bar. A drag from elsewhere, or outside an outpost, goes to the next
        // handler.
        if (d && drag && drag->value == GM_SK_DRAG_TYPE && drag->data && drag->result && InOutpost() &&
            static_cast<const GmSkDragBlock*>(drag->data)->sourceSlot < 8) {
            *reinterpret_cast<uint32_t*>(drag->result) = GM_SK_DROP_REMOVE;
            return 0;
        }
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        if (!d || !n) return 0;
        if (n->childId == GM_DECK_CHILD_PROFESSION && n->code == CTL_DROPLIST_CHANGED && d->agent) {
            const FrameId list = DeckChild(d, GM_DECK_CHILD_PROFESSION);
            // This only sends the request. The drop list is built again when a profession
            // notification for the agent arrives.
            CharCliSendSetSecondaryProfession(d->agent, CtlDropListGetItemValue(list, uint32_t(n->wparam)));
        } else if (n->childId == GM_DECK_CHILD_SELECTOR && n->code == GM_POSSE_NOTIFY_SELECTED) {
            Show(d, uint32_t(n->wparam));
        }
        return 0;
    }
    case kNoteProfession:
    case kNoteProfessions:
        // The notifications are broadcast for any agent, so those for others are ignored here.
        if (d && w && Words(w)[0] == d->agent) FillProfessions(d);
        return 0;
    case GM_DECK_QUERY_AGENT:
        ASSERT_AT(!FrameIsDestroying(rec->frame), kSource, __LINE__);
        // The answer goes into the word at w. Senders must not ask while the window is being
        // destroyed; the assertion above enforces it.
        if (d && w) *reinterpret_cast<uint32_t*>(w) = d->agent;
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmDeckSkillPanelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Panel* p = GmLive<Panel>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT_AT(!p, kSource, __LINE__);
        p = GmLive<Panel>::Add(new Panel{rec->frame, 0, {}});
        PanelCreate(p);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_DESTROY:
        if (p) {
            // Unsubscribed before the record goes, so that no notification is handled for a panel
            // without state.
            GmSubscribe(rec->frame, kPanelNotes, false);
            GmLive<Panel>::Remove(p);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (p && w) PanelLayout(p, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    case FRAME_MSG_NOTIFY:
        if (p && w) PanelNotify(p, *reinterpret_cast<const FrameNotifyRecord*>(w));
        return 0;
    case GM_DECK_MSG_SET_AGENT:
        if (p) PanelSetAgent(p, uint32_t(w));
        return 0;
    default:
        // Broadcasts have no cases of their own in this switch; PanelNote takes those it knows and
        // the rest go on.
        if (p && PanelNote(p, rec->msg, w)) return 0;
        return FrameCallNext(rec, w, l);
    }
}

uint32_t GmDeckAttribPanelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Attrib* a = GmLive<Attrib>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT_AT(!a, kSource, __LINE__);
        a = GmLive<Attrib>::Add(new Attrib{rec->frame, 0});
        FrameCreate(rec->frame, kStyleAttribList, GM_DECK_ATTRIB_CHILD_LIST, PlaceholderAttribListProc, 0, nullptr);
        const FrameId header = FrameCreate(rec->frame, kStyleAttribHeader, GM_DECK_ATTRIB_CHILD_HEADER,
                                           UiCtlGroupHeaderProc, 0, nullptr);
        FrameSendMessage(header, UI_GROUP_HEADER_SET_OPEN, PrGetFlag(GM_DECK_PREF_ATTRIB_OPEN) ? 1 : 0, 0);
        // Both children must exist by now: this fills the header's text, and the next call enables
        // or hides the list.
        AttribRefresh(a);
        AttribSetOpen(a, PrGetFlag(GM_DECK_PREF_ATTRIB_OPEN) != 0);
        GmSubscribe(rec->frame, kAttribNotes, true);
        return FrameCallNext(rec, w, l);
    }
    case FRAME_MSG_DESTROY:
        if (a) {
            GmSubscribe(rec->frame, kAttribNotes, false);
            GmLive<Attrib>::Remove(a);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (a && w) AttribLayout(a, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    case FRAME_MSG_SIZE_QUERY:
        if (a && w) {
            auto* q = reinterpret_cast<FrameSizeQuery*>(w);
            float height = 0, width = 0;
            for (uint32_t id : {GM_DECK_ATTRIB_CHILD_HEADER, GM_DECK_ATTRIB_CHILD_LIST}) {
                const FrameId c = FrameGetChild(a->frame, id);
                // Disabled children do not count, so closing the list shrinks the panel: a header
                // of 20 and a list of 120 give 140 open and 20 closed.
                if (!Enabled(c)) continue;
                const FrameSize s = Preferred(c, q->availWidth);
                height += s.height;
                width = std::max(width, s.width);
            }
            q->answer[0] = width;
            q->answer[1] = height;
        }
        return 0;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // A click on the header only stores the preference. The list opens or closes when
        // PR_MSG_FLAG arrives below.
        if (a && n && n->childId == GM_DECK_ATTRIB_CHILD_HEADER && n->code == UI_GROUP_HEADER_TOGGLED)
            PrSetFlag(GM_DECK_PREF_ATTRIB_OPEN, n->wparam ? 1 : 0);
        return 0;
    }
    case GM_DECK_MSG_SET_AGENT:
        if (a) {
            a->agent = uint32_t(w);
            // The list gets the new agent before the header's figures are refreshed; neither
            // learns of it in another way from this panel.
            if (const FrameId list = FrameGetChild(a->frame, GM_DECK_ATTRIB_CHILD_LIST))
                FrameSendMessage(list, GM_DECK_PART_MSG_SET_AGENT, w, 0);
            AttribRefresh(a);
        }
        return 0;
    case kNoteAttribPoints:
    case kNoteAttribSecond:
        if (a && w && Words(w)[0] == a->agent) AttribRefresh(a);
        return 0;
    case PR_MSG_FLAG:
        if (a && w && Words(w)[0] == GM_DECK_PREF_ATTRIB_OPEN) AttribSetOpen(a, Words(w)[1] != 0);
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmDeckBarTextProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    BarText* b = GmLive<BarText>::Find(rec->frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        ASSERT_AT(!b, kSource, __LINE__);
        b = GmLive<BarText>::Add(new BarText{rec->frame, 0});
        for (uint32_t slot = 0; slot < 8; ++slot) FrameCreate(rec->frame, kStyleSlotIcon, slot, GmCtlSkImageProc, 0, nullptr);
        for (uint32_t slot = 0; slot < 8; ++slot) FrameCreate(rec->frame, 0, 8 + slot, CtlTextMlProc, 0, nullptr);
        // The texts are filled once before an agent is known, so the list has a proper height from
        // the start.
        BarTextRefresh(b);
        GmSubscribe(rec->frame, kBarTextNotes, true);
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_DESTROY:
        if (b) {
            GmSubscribe(rec->frame, kBarTextNotes, false);
            GmLive<BarText>::Remove(b);
        }
        return FrameCallNext(rec, w, l);
    case FRAME_MSG_CLIENT_RECT:
        if (b && w) BarTextLayout(b, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    case FRAME_MSG_SIZE_QUERY:
        if (b && w) {
            auto* q = reinterpret_cast<FrameSizeQuery*>(w);
            // Takes the full width offered and works out the height from it, because the texts may
            // wrap differently at another width.
            q->answer[0] = q->availWidth;
            q->answer[1] = BarTextHeight(b, q->availWidth);
        }
        return 0;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        // Only the text children 8 to 15 count, not the icons. Setting the preference switches the
        // skill panel to the list view by the same path as the toggle.
        if (b && n && n->childId >= 8 && n->childId < 16 && n->code == 7 && n->wparam == 1)
            PrSetFlag(GM_DECK_PREF_SHOW_LIST, 1);
        return 0;
    }
    case GM_DECK_MSG_SET_AGENT:
        if (b) {
            b->agent = uint32_t(w);
            BarTextRefresh(b);
        }
        return 0;
    case kNoteAttribute:
    case kNoteBar:
        if (b && w && Words(w)[0] == b->agent) BarTextRefresh(b);
        return 0;
    case kNoteTitleTrack:
        // No agent is compared here: the texts are rebuilt for whichever one is shown.
        if (b) BarTextRefresh(b);
        return 0;
    case PR_MSG_FLAG:
        // Of the preferences only this one changes the wording, so others do not cause a rebuild.
        if (b && w && Words(w)[0] == GM_DECK_PREF_CONCISE) BarTextRefresh(b);
        return 0;
    default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmDeckViewToggleProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // This procedure keeps no record per frame and does not turn away messages without a frame at
    // the top; hover and paint test for one themselves.
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(w);
        CtlBtnSetChrome(info);
        *info->style |= CTL_BTN_CHECKBOX | CTL_BTN_PRESS;
        return 0;
    }
    case FRAME_MSG_PROC_FIRST_USE:
        // Only the first use loads the images, and later ones just raise the count.
        if (s_toggleUsers++ == 0) {
            char16_t name[4];
            FileNameFromId(GM_DECK_TOGGLE_ART, name);
            s_toggleCells = FrameImageListCreateNamed(19, 7, 18, 64, 16, 64, 64, name, 4);
        }
        break;
    case FRAME_MSG_LAST_FRAME_GONE:
        // The count is tested before it is lowered, so an unmatched message cannot wrap it round
        // to a huge number. Clearing the handle makes painting skip the cell until the images are
        // loaded again.
        if (s_toggleUsers && --s_toggleUsers == 0 && s_toggleCells) {
            HandleClose(s_toggleCells);
            s_toggleCells = nullptr;
        }
        break;
    case FRAME_MSG_INSETS_QUERY: return 0;
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(w);
        q->answer[0] = 64;
        q->answer[1] = 12;
        return 0;
    }
    case FRAME_MSG_HOVER:
        // The cell drawn depends on the mouse being over the button, so entering or leaving must
        // repaint it.
        if (rec->frame) FrameInvalidate(rec->frame);
        break;
    case FRAME_MSG_PAINT_LAYER: {
        auto* p = reinterpret_cast<FramePaintRecord*>(w);
        // Only the face is drawn. The other layers are answered with 0 and do not reach the next
        // handler, so the button's usual look is not painted.
        if (!rec->frame || !p || p->layer != CTL_BTN_ELEMENT_FACE) return 0;
        uintptr_t checked = 0;
        FrameSendMessage(rec->frame, CTL_BTN_GET_CHECKED, 0, reinterpret_cast<uintptr_t>(&checked));
        // Cells 0 and 1 are for the list view, plain and under the mouse; 2 and 3 are the same for
        // the description view, where the button is checked.
        const uint32_t cell = (checked ? 2 : 0) + (FrameIsMouseOver(rec->frame) ? 1 : 0);
        // Both vertical edges are lowered by 5, which shifts the picture down without changing its
        // size.
        if (s_toggleCells)
            FrameAddImageListCell(rec->frame, {p->left, p->bottom - 5, p->right, p->top - 5}, s_toggleCells, cell,
                                  0, nullptr);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, w, l);
}

uint32_t GmDeckSelectedAgent(FrameId window) {
    // A frame that is no open skills window gives 0, the same answer as a window without an agent.
    const Deck* d = GmLive<Deck>::Find(window);
    return d ? d->agent : 0;
}

void GmDeckSelectAgent(FrameId window, uint32_t agent) {
    // Takes the same path as a pick in the roster, so the panels, the title and the broadcast all
    // follow.
    if (Deck* d = GmLive<Deck>::Find(window)) Show(d, agent);
}
