// The window registry of the game view (see GmWindow.h).
#include "Ui/Game/GmWindow.h"

#include <cstddef>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Client/Const/Const.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Game/GmDye.h"
#include "Ui/Game/GmNpc.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmTrade.h"
#include "Ui/Game/GmStartMenuBase.h"
#include "Ui/Game/Inventory/InvAggregate.h"
#include "Ui/Game/Inventory/InvEquipSet.h"
#include "Ui/Game/Inventory/InvSalvage.h"
#include "Ui/Game/Inventory/InvStorage.h"
#include "Ui/Game/Inventory/InvUpgrade.h"
#include "Ui/Game/Inventory/Inventory.h"
#include "Ui/Game/PlaceholderGmWindows.h"
#include "Ui/Game/Skills/GmDeckBuilder.h"
#include "Ui/Game/Hud/GmAnnouncement.h"
#include "Ui/Game/Skills/GmSkCapture.h"
#include "Ui/Game/Skills/GmSkPlace.h"
#include "Ui/Game/Skills/GmSkTome.h"
#include "Ui/Game/Vendor/VnFrame.h"
#include "Ui/Game/Commanders/GmAgentCommander.h"
#include "Ui/Game/Commanders/GmPetCommander.h"

namespace {

constexpr const char* kSource = "GmView";
constexpr uint32_t N = GM_WINDOW_NO_TITLE, H = GM_WINDOW_NO_HOTKEY, S = GM_WINDOW_NO_SLOT,
                   P = GM_WINDOW_NO_PLACEMENT;

// proc, name, chrome, style, flags, title, hotkey action, slot, placement.
// Not const: a library above the view binds the procedure of a window it
// builds at start-up (GmWindowBindProc), over the row's placeholder.
GmWindowDef kRegistry[GM_WINDOW_COUNT] = {
    {GmAgentCommanderProc, u"AgentCommander0", 0x63, 0x20, 1, N, 220, S, 51},
    {GmAgentCommanderProc, u"AgentCommander1", 0x63, 0x20, 1, N, 221, S, 52},
    {GmAgentCommanderProc, u"AgentCommander2", 0x63, 0x20, 1, N, 222, S, 53},
    {GmAgentCommanderProc, u"AgentCommander3", 0x63, 0x20, 1, N, 294, S, 94},
    {GmAgentCommanderProc, u"AgentCommander4", 0x63, 0x20, 1, N, 295, S, 95},
    {GmAgentCommanderProc, u"AgentCommander5", 0x63, 0x20, 1, N, 296, S, 96},
    {GmAgentCommanderProc, u"AgentCommander6", 0x63, 0x20, 1, N, 297, S, 97},
    {GmAnnouncementProc, u"Announcement", 0x59, 0x20, 0, 823, H, S, P},
    {AttribFrameProc, u"Attributes", 0x59, 0x20, 1, 706, 138, 1, 54},
    {AtnWindowProc, u"AutoTourn", 0x59, 0x20, 0, N, H, S, 55},
    {GmDeckBuilderProc, u"DeckBuilder", 0x59, 0x20, 1, N, 143, 2, 56},
    {GmDyeProc, u"Dye", 0x59, 0x20, 0, 56399, H, S, 57},
    {FeatBoardProc, u"FeatBoard", 0x59, 0x20, 0, N, H, S, P},
    {GmFriendsListProc, u"Friends", 0x59, 0x20, 1, 1343, 185, 4, 58},
    {GmPlaceholderUnboundProc, u"Guild", 0x59, 0x20, 1, 1344, 186, 5, 59},
    {GmHairStyleProc, u"HairStyle", 0x41, 0x20, 0, 84433, H, S, 60},
    {GmHelpGuideProc, u"HelpGuide", 0x59, 0x20, 1, 69097, 228, 6, 61},
    {InventoryProc, u"Inventory", 0x41, 0x20, 1, N, 139, 7, 62},
    {InvAccountProc, u"InvAccount", 0x41, 0x20, 0, 795, H, S, 63},
    {InvAggregateProc, u"InvAggregate", 0x59, 0x20, 1, 843, 184, 0, 64},
    {InvAuxiliaryProc, u"InvAuxiliary", 0x41, 0x0, 32, 802, H, S, 65},
    {InvEquipSetProc, u"InvEquipSet", 0x41, 0x20, 0, 1161, H, S, P},
    {InvUpgradeProc, u"InvUpgrade", 0x41, 0x30, 0, 39909, H, S, 91},
    {GmPlaceholderUnboundProc, u"MapWindow", 0x59, 0x20, 1, N, 182, 9, 66},
    {GmMercenaryRosterProc, u"MercenaryRoster", 0x41, 0x20, 0, 93655, H, S, P},
    {GmNpcProc, u"NPCInteract", 0x1, 0x20, 0, N, H, S, P},
    {ObGameSelectProc, u"ObserveSelect", 0x59, 0x20, 1, 827, 194, 10, 68},
    {PtBattleGuideProc, u"PartyBattle", 0x59, 0x20, 0, N, H, S, 71},
    {PtMinionRosterProc, u"PartyMinions", 0x59, 0x20, 3, 88052, 253, S, 93},
    {PtSearchProc, u"PartySearch", 0x59, 0x20, 1, 52266, 191, 14, 73},
    {GmPetCommanderProc, u"PetCommanderPlayer", 0x63, 0x20, 0, N, 223, S, 74},
    {GmPetCommanderProc, u"PetCommanderHero0", 0x63, 0x20, 0, N, 224, S, 75},
    {GmPetCommanderProc, u"PetCommanderHero1", 0x63, 0x20, 0, N, 225, S, 76},
    {GmPetCommanderProc, u"PetCommanderHero2", 0x63, 0x20, 0, N, 226, S, 77},
    {GmPetCommanderProc, u"PetCommanderHero3", 0x63, 0x20, 0, N, 254, S, 98},
    {GmPetCommanderProc, u"PetCommanderHero4", 0x63, 0x20, 0, N, 255, S, 99},
    {GmPetCommanderProc, u"PetCommanderHero5", 0x63, 0x20, 0, N, 256, S, 100},
    {GmPetCommanderProc, u"PetCommanderHero6", 0x63, 0x20, 0, N, 257, S, 101},
    {PvpItemListProc, u"PvpItemCreate", 0x59, 0x20, 0, 50515, 218, S, 78},
    {GmPlaceholderUnboundProc, u"Quest", 0x59, 0x20, 1, 1116, 142, 15, 79},
    {InvSalvageProc, u"Salvage", 0x41, 0x30, 0, 38526, H, S, 80},
    {ScoreChartProc, u"ScoreChart", 0x59, 0x20, 1, 1151, 189, 16, 81},
    {GmSelectMissionProc, u"SelectMission", 0x59, 0x20, 0, 836, H, S, 83},
    {GmSkCaptureProc, u"DlgSkillCapture", 0x59, 0x20, 0, 860, H, S, P},
    {GmSkPlaceProc, u"DlgSkillPlace", 0x1, 0x20, 0, N, H, S, P},
    {GmSkTomeProc, u"SkillTome", 0x59, 0x20, 0, N, H, S, 84},
    {TemplatesCodeProc, u"TempltCodeEquip", 0x41, 0x20, 0, 50525, 209, S, P},
    {TemplatesCodeProc, u"TempltCodeSkill", 0x41, 0x20, 0, 50526, 210, S, P},
    {TemplatesLoadProc, u"TempltLoadEquip", 0x59, 0x20, 0, 50525, 209, S, 85},
    {TemplatesLoadProc, u"TempltLoadSkill", 0x59, 0x20, 0, 50526, 210, S, 85},
    {TemplatesManageProc, u"TempltManage", 0x59, 0x20, 0, 54203, 211, S, 87},
    {TemplatesSaveProc, u"TempltSaveEquip", 0x59, 0x20, 0, 50530, 212, S, 88},
    {TemplatesSaveProc, u"TempltSaveSkill", 0x59, 0x20, 0, 50531, 213, S, 89},
    {GmTradeProc, u"DlgTrade", 0x41, 0x20, 0, N, H, S, 90},
    {VnFrameProc, u"Vendor", 0x59, 0x20, 0, N, H, S, P},
    {VnFrameProc, u"NPCInteract", 0x41, 0x20, 0, N, H, S, P},
    {GmVoteProc, u"Vote", 0x0, 0x30, 0, N, H, S, P},
};

// The windows GmViewCloseTransient closes.
constexpr uint32_t kTransient[] = {GM_WINDOW_NPC_INTERACT, GM_WINDOW_VENDOR_NPC_INTERACT};
constexpr uint32_t kChatChild = 12;
constexpr uint32_t kChatMsgCloseAll = 70;

const GmWindowDef& Row(uint32_t kind, int line) {
    ASSERT_AT(kind < GM_WINDOW_COUNT, kSource, line);
    return kRegistry[kind];
}

FrameId Window(FrameId view, uint32_t kind) { return FrameIsValid(view) ? FrameGetChild(view, GmWindowChildId(kind)) : 0; }

void SetTitle(FrameId window, const GmWindowDef& row) {
    if (row.titleTextId < GM_WINDOW_NO_TITLE) FrameSetTitle(window, TextEncodeId(row.titleTextId));
}

// The name of the first key bound to the row's hotkey action, when any.
void SetHotkey(FrameId window, const GmWindowDef& row) {
    if (row.hotkeyAction == GM_WINDOW_NO_HOTKEY) return;
    uint32_t iterator = 0, slot = 0;
    if (!FrameFindKeyTableEntry(row.hotkeyAction, &iterator, &slot)) return;
    FrameSetTitleHotkey(window, ConstKeyGetName(slot));
}

// The registry's own handler on each window (its flags word the kind): a
// window the user closes (its chrome's close button, Escape, close-all:
// FrameClose tells it before its parent) is no longer remembered as open,
// so that the next view does not reopen it.
uint32_t RegistryWindowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_NOTIFY_LEAVING) {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
        const GmWindowDef& row = kRegistry[(rec->flags & ~FRAME_HANDLER_ACTIVE) % GM_WINDOW_COUNT];
        if (n->frame == rec->frame && n->code == FRAME_NOTIFY_CLOSE && (row.flags & GM_WINDOW_REMEMBER))
            PrSetWindowVisible(row.placementPref, 0);
    }
    return FrameCallNext(rec, w, l);
}

// The size a window opens at. A placement that carries a size (one the user
// gave the window and the store kept) stands. Otherwise the layout would
// take the size of the window's row in the view's dialog form before asking
// the window, so a window whose content asks for a size of its own (its
// size query, its own form's design size or its layout) gets that size,
// with its chrome, centred where the row centres it; one that asks for none
// keeps the row's. A row without a size already leaves the size to the
// content at every layout pass, and so is left alone.
void FitToContent(FrameId view, FrameId window) {
    FramePlacement p{};
    FrameGetPlacement(window, &p);
    if (p.left != 0 || p.bottom != 0 || p.right != 0 || p.top != 0) return;
    const FrameRect client = FrameGetClientRect(view);
    const FrameSize parent{client.right - client.left, client.top - client.bottom};
    const FrameSize rowSize = FrameFormGetSize(window, parent);
    if (rowSize.width == 0 || rowSize.height == 0) return;
    const FrameSize asked = FrameMeasure(window, parent);
    if (!FrameIsValid(window)) return;
    const FrameRect in = FrameGetInsets(window);
    if (asked.width <= in.left + in.right || asked.height <= in.bottom + in.top) return;
    // Half the size on each side of the anchor point: the row's position
    // (or the view's centre without one) is where the window's centre goes.
    const float halfW = asked.width / 2, halfH = asked.height / 2;
    FrameSetPlacement(window, FramePlacement{p.anchors & FRAME_ANCHOR_FORM, halfW, halfH, halfW, halfH});
}

FrameId Build(FrameId view, uint32_t kind, uintptr_t parameter) {
    const GmWindowDef& row = kRegistry[kind];
    // Created disabled while its child id is unavailable.
    const FrameId window = GmViewCreateChild(view, row.createFlags, GmWindowChildId(kind), 0, row.proc, parameter,
                                             row.name);
    if (!FrameIsValid(window)) return 0;
    FrameAddHandler(window, UiCtlDlgProc, row.chromeFlags);
    if (!FrameIsValid(window)) return 0;
    FrameAddHandler(window, RegistryWindowProc, kind);
    if (!FrameIsValid(window)) return 0;
    SetTitle(window, row);
    SetHotkey(window, row);
    FrameApplyForm(view, u"GmView-Dialog");
    if (row.placementPref < GM_WINDOW_NO_PLACEMENT && FrameIsValid(window))
        GmViewApplyWindowPlacement(window, row.chromeFlags & GM_WINDOW_CHROME_RESIZE_X,
                                   row.chromeFlags & GM_WINDOW_CHROME_RESIZE_Y, row.placementPref);
    if (FrameIsValid(window)) FitToContent(view, window);
    return FrameIsValid(window) ? window : 0;
}

// The stored placement of a direct child of the view, GM_WINDOW_NO_PLACEMENT
// when it has none.
uint32_t PlacementOfChild(uint32_t childId) {
    if (childId >= GmWindowChildId(0) && childId <= GmWindowChildId(GM_WINDOW_COUNT - 1)) {
        const uint32_t pref = kRegistry[childId - GM_WINDOW_CHILD_BASE].placementPref;
        if (pref < GM_WINDOW_NO_PLACEMENT) return pref;
        if (childId == GM_WINDOW_VENDOR_CHILD) return GM_WINDOW_VENDOR_PLACEMENT;
        return GM_WINDOW_NO_PLACEMENT;
    }
    if (childId == GM_WINDOW_PARTY_CHILD) return GM_WINDOW_PARTY_PLACEMENT;
    return GM_WINDOW_NO_PLACEMENT;
}

}  // namespace

const GmWindowDef& GmWindowGetDef(uint32_t kind) { return Row(kind, 1930); }

void GmWindowBindProc(uint32_t kind, FrameProc proc) {
    ASSERT_AT(kind < GM_WINDOW_COUNT && proc != nullptr, kSource, 1931);
    kRegistry[kind].proc = proc;
}

FrameId GmViewToggleWindow(FrameId view, uint32_t kind, bool open, uintptr_t parameter) {
    const GmWindowDef& row = Row(kind, 1930);
    if (row.flags & GM_WINDOW_REMEMBER) PrSetWindowVisible(row.placementPref, open ? 1 : 0);
    const FrameId existing = Window(view, kind);
    if (!open) {
        if (existing) FrameDestroy(existing);
        return 0;
    }
    if (existing) {
        if (parameter == 0) {
            FrameBringToFront(existing);
            return existing;
        }
        FrameDestroy(existing);
    }
    return FrameIsValid(view) ? Build(view, kind, parameter) : 0;
}

FrameId GmViewToggleWindowKind(FrameId view, uint32_t kind) {
    Row(kind, 1930);
    return GmViewToggleWindow(view, kind, Window(view, kind) == 0, 0);
}

bool GmViewIsRemembered(uint32_t kind) { return Row(kind, 1898).flags & GM_WINDOW_REMEMBER; }

bool GmViewMayReopenWithoutSlot(uint32_t kind) { return Row(kind, 1908).flags & GM_WINDOW_REOPEN_NO_SLOT; }

void GmViewReopenWindows(FrameId view) {
    // From now on the view answers the customisation page's question about
    // its windows (GmViewInputMessage).
    if (FrameIsValid(view)) FrameRegisterBroadcast(view, GM_VIEW_MSG_DESCRIBE_WINDOWS);
    for (uint32_t kind = 0; kind < GM_WINDOW_COUNT && FrameIsValid(view); ++kind) {
        const GmWindowDef& row = kRegistry[kind];
        if (!(row.flags & GM_WINDOW_REMEMBER)) continue;
        const bool slot = row.startMenuSlot != GM_WINDOW_NO_SLOT;
        if (!slot && !(row.flags & GM_WINDOW_REOPEN_NO_SLOT)) continue;
        if (!PrGetWindowVisible(row.placementPref)) continue;
        if (slot && !GmStartMenuIsSlotUsable(row.startMenuSlot)) continue;
        GmViewToggleWindow(view, kind, true, 0);
    }
}

void GmViewRefreshWindowTitles(FrameId view) {
    for (uint32_t kind = 0; kind < GM_WINDOW_COUNT; ++kind) {
        const FrameId window = Window(view, kind);
        if (!window) continue;
        SetTitle(window, kRegistry[kind]);
        SetHotkey(window, kRegistry[kind]);
    }
}

void GmViewApplyWindowPlacement(FrameId frame, bool resizableX, bool resizableY, uint32_t placementPref) {
    // Which axes the user may resize follows from the chrome's grips (its
    // flags bits 3 and 4), which the window got with the same row.
    (void)resizableX;
    (void)resizableY;
    PrWindowRecord record;
    PrGetWindow(placementPref, &record);
    PrFramePlacement placement;
    PrWindowToPlacement(&record, &placement);
    FrameSetPlacement(frame, FramePlacement{placement.flags, placement.number[0], placement.number[1],
                                            placement.number[2], placement.number[3]});
}

void GmViewWindowMoved(FrameId view, FrameId frame) {
    if (!FrameIsValid(view) || !FrameIsValid(frame) || FrameGetParent(frame) != view) return;
    const uint32_t pref = PlacementOfChild(FrameGetChildId(frame));
    if (pref == GM_WINDOW_NO_PLACEMENT) return;
    FramePlacement p;
    FrameGetPlacement(frame, &p);
    const PrFramePlacement from{p.anchors, {p.left, p.bottom, p.right, p.top}};
    PrWindowRecord record;
    PrWindowFromPlacement(pref, &from, &record);
    PrSetWindow(pref, &record);
}

void GmViewCloseTransient(FrameId view) {
    for (uint32_t kind : kTransient) GmViewToggleWindow(view, kind, false, 0);
}

void GmViewCloseAllWindows(FrameId view) {
    for (uint32_t kind = 0; kind < GM_WINDOW_COUNT; ++kind) {
        if (kind == GM_WINDOW_DLG_TRADE) continue;
        if (const FrameId window = Window(view, kind)) FrameClose(window);
    }
    if (const FrameId chat = FrameIsValid(view) ? FrameGetChild(view, kChatChild) : 0)
        FrameSendMessage(chat, kChatMsgCloseAll, 0, 0);
}

uint32_t GmViewDescribeWindows(uint32_t* childIds, uint32_t* flags, uint32_t* placements, uint32_t capacity) {
    uint32_t n = 0;
    for (uint32_t kind = 0; kind < GM_WINDOW_COUNT; ++kind) {
        const uint32_t pref = kRegistry[kind].placementPref;
        if (pref >= GM_WINDOW_NO_PLACEMENT) continue;
        if (n < capacity) {
            childIds[n] = GmWindowChildId(kind);
            flags[n] = 0;
            placements[n] = pref;
        }
        ++n;
    }
    return n;
}

// The record the customisation page fills in: a frame id, a count, three
// arrays and the first overlay's id, in this order.
static_assert(offsetof(GmViewWindowList, count) == 4 && offsetof(GmViewWindowList, childIds) == 8 &&
                  offsetof(GmViewWindowList, flags) == 8 + sizeof(void*) &&
                  offsetof(GmViewWindowList, windowIndices) == 8 + 2 * sizeof(void*) &&
                  offsetof(GmViewWindowList, firstOverlayId) == 8 + 3 * sizeof(void*),
              "the customisation page's record");

void GmViewDescribeWindowList(FrameId view, uint32_t paneCount, const uint32_t* paneChildIds, const uint32_t* paneFlags,
                              const uint32_t* panePlacements, GmViewWindowList* out) {
    static std::vector<uint32_t> childIds, flags, placements;
    const uint32_t windows = GmViewDescribeWindows(nullptr, nullptr, nullptr, 0);
    childIds.assign(paneChildIds, paneChildIds + paneCount);
    flags.assign(paneFlags, paneFlags + paneCount);
    placements.assign(panePlacements, panePlacements + paneCount);
    childIds.resize(paneCount + windows);
    flags.resize(paneCount + windows);
    placements.resize(paneCount + windows);
    GmViewDescribeWindows(childIds.data() + paneCount, flags.data() + paneCount, placements.data() + paneCount, windows);
    *out = GmViewWindowList{view, paneCount + windows, childIds.data(), flags.data(), placements.data(),
                            GM_VIEW_CUSTOMIZE_OVERLAY_FIRST};
}
