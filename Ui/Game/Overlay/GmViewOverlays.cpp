/*
 * Turns the overlay notifications a view receives into child frames over agents.
 * GmViewOverlaySubscribe registers the view for the messages in kNotifications, and
 * GmViewOverlayMessage acts on them: creations make a child, changes go to the child already
 * there, and removals destroy it. No list of overlays is kept here: a child is found again by an
 * id made from an overlay base and the agent id, so creation and removal must use the same base.
 * Party tags come without a record, so GmViewAddPartyTag builds one from the client state.
 */
#include "Ui/Game/Overlay/GmViewOverlays.h"

#include "Ui/Game/GmView.h"
#include "Ui/Game/Overlay/AtFloat.h"
#include "Ui/Game/Overlay/AtMonolog.h"
#include "Ui/Game/Overlay/AtName.h"
#include "Ui/Game/Overlay/AtParty.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Base/rtl/Log.h"

namespace {
constexpr uint32_t kStateNegative = 0x80000000u;

constexpr uint32_t kAgentViewMade = 0x10000007u;  // agent id
constexpr uint32_t kPartyChanged = 0x10000048u;   // player number

// Party tags are shown in outposts of continents other than 1, outside map
// types 13 and 19 and maps flagged 0x80010.
bool PartyTagsShown() {
    if (MsCliGetInstanceType() != 0) return false;
    const uint32_t map = MsCliGetMapId();
    // The bound is checked before the definition is looked up; a map id outside the table shows no
    // tags.
    if (map >= MISSION_MAP_COUNT) return false;
    const MissionDef* m = ConstMissionGet(map);
    return m->region != 1 && m->mapType != 13 && m->mapType != 19 && (m->flags & 0x80010u) == 0;
}

// The floats' removals: every float over the agent goes.
constexpr uint32_t kFloatGone[] = {0x1000000Eu, 0x10000010u, 0x10000012u};

// The same list is walked for subscribing and unsubscribing, which keeps the two matched. A
// broadcast that gets a case in GmViewOverlayMessage must also be listed here.
constexpr uint32_t kNotifications[] = {
    AT_MSG_NAME_CREATE, AT_MSG_NAME_REMOVE, AT_MSG_NAME_CHANGE, AT_MSG_STATE_FLAGS, AT_MSG_FLOAT_TEXT,
    AT_MSG_FLOAT_NUMBER, AT_MSG_FLOAT_MODEL, kFloatGone[0], kFloatGone[1], kFloatGone[2], kAgentViewMade,
    kPartyChanged, AT_MSG_MONOLOG_CREATE, AT_MSG_MONOLOG_REMOVE,
};

// Anything that is not the text or number message falls to the model text procedure, so call it
// only with one of the three float messages.
FrameProc FloatProc(uint32_t msg) {
    return msg == AT_MSG_FLOAT_TEXT ? AtFloatFrameProc : msg == AT_MSG_FLOAT_NUMBER ? AtModelNumberFrameProc
                                                                                     : AtModelTextFrameProc;
}

// Every overlay child of one id (several may share it).
void DestroyAll(FrameId view, uint32_t childId) {
    while (const FrameId child = FrameGetChild(view, childId)) FrameDestroy(child);
}

bool ChildId(uint32_t base, uintptr_t agent, uint32_t* id) {
    // A value wider than 32 bits is refused rather than cut down to some other agent's id. On
    // false, *id must not be used.
    return agent <= 0xFFFFFFFFu && GmViewChildIdFromFeed(base, uint32_t(agent), id);
}
}  // namespace

void GmViewAddPartyTag(FrameId view, uint32_t player) {
    if (!view || !PartyTagsShown()) return;
    const uint32_t agent = CharCliPlayerGetAgent(player);
    uint32_t id = 0;
    if (!agent || !ChildId(GM_VIEW_OVERLAY_PARTY, agent, &id)) return;
    // The old tag goes before the checks that decide on a new one, so a call for a player who no
    // longer qualifies just removes the tag.
    DestroyAll(view, id);
    const CharCliPlayerGroup* linked = CharCliPlayerGetLinkedData(player);
    if (!AvIsAgentValid(agent) || !linked || linked->own != player || player == MsCliGetPlayerNumber()) return;
    // The record is a local, so its address is good only until this function returns. A value of 1
    // gives white; 0 or 5 gives cyan.
    const AtPartyRecord rec{player, linked->value, linked->value == 1 ? AT_PARTY_COLOUR_ONE : AT_PARTY_COLOUR_MANY};
    GmViewCreateChild(view, AT_NAME_STYLE, id, GM_VIEW_OVERLAY_LAYER, AtPartyFrameProc, reinterpret_cast<uintptr_t>(&rec),
                      nullptr);
}

void GmViewOverlaySubscribe(FrameId view, bool on) {
    for (uint32_t msg : kNotifications) {
        if (on) FrameRegisterBroadcast(view, msg);
        else FrameUnregisterBroadcast(view, msg);
    }
}

// What w holds depends on the message: the address of a record for creations and changes, a plain
// agent id for removals and kAgentViewMade, and a player number for kPartyChanged.
bool GmViewOverlayMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
    const FrameId view = rec->frame;
    uint32_t id = 0;
    *result = 0;
    switch (rec->msg) {
        case AT_MSG_NAME_CREATE: {
            const auto* name = reinterpret_cast<const AtNameRecord*>(w);
            if (name && ChildId(GM_VIEW_OVERLAY_NAME, name->agent, &id))
                GmViewCreateChild(view, AT_NAME_STYLE, id, 0, AtNameFrameProc, w, nullptr);
            return true;
        }
        case AT_MSG_NAME_REMOVE:
            if (ChildId(GM_VIEW_OVERLAY_NAME, w, &id)) DestroyAll(view, id);
            return true;
        case AT_MSG_NAME_CHANGE: {
            const auto* name = reinterpret_cast<const AtNameRecord*>(w);
            // An agent without a name frame has nothing to update, and the message still counts as
            // handled.
            if (name && ChildId(GM_VIEW_OVERLAY_NAME, name->agent, &id))
                if (const FrameId child = FrameGetChild(view, id)) FrameSendMessage(child, AT_MSG_NAME_UPDATE, w, 0);
            return true;
        }
        case AT_MSG_STATE_FLAGS: {
            // {agent, state flags, changed mask}: the name hears of its
            // state word's sign when that bit changed.
            const auto* words = reinterpret_cast<const uint32_t*>(w);
            // The third word is the mask of changed bits: 0x80000001 passes the test, 0x00000001
            // does not.
            if (words && (words[2] & kStateNegative) && ChildId(GM_VIEW_OVERLAY_NAME, words[0], &id))
                if (const FrameId child = FrameGetChild(view, id)) FrameSendMessage(child, AT_MSG_STATE_FLAGS, w, 0);
            return true;
        }
        case AT_MSG_FLOAT_TEXT:
        case AT_MSG_FLOAT_NUMBER:
        case AT_MSG_FLOAT_MODEL: {
            // Whichever float it is, the agent id is read from the first pointer-sized word of the
            // record, so each float record must begin with it.
            const auto* agent = reinterpret_cast<const uintptr_t*>(w);
            // Unlike speech bubbles, earlier floats are not destroyed first: they gather under one
            // id until a removal takes them together.
            if (agent && ChildId(GM_VIEW_OVERLAY_FLOAT, *agent, &id))
                GmViewCreateChild(view, 0, id, GM_VIEW_OVERLAY_LAYER, FloatProc(rec->msg), w, nullptr);
            return true;
        }
        case kAgentViewMade:
            // A player number of 0 means no player stands behind the agent, so no tag is tried.
            if (const uint32_t player = AvCharGetPlayerNumber(uint32_t(w))) GmViewAddPartyTag(view, player);
            return false;  // others of the view hear of it too
        case kPartyChanged:
            GmViewAddPartyTag(view, uint32_t(w));
            return true;
        case kFloatGone[0]:
        case kFloatGone[1]:
        case kFloatGone[2]:
            if (ChildId(GM_VIEW_OVERLAY_FLOAT, w, &id)) DestroyAll(view, id);
            return true;
        case AT_MSG_MONOLOG_CREATE: {
            // The speaker's earlier bubble goes first.
            const auto* speech = reinterpret_cast<const AtMonologRecord*>(w);
            if (!speech) {
                LogMsgA(LOG_LEVEL_ERROR, "Game view: a speech notification without its record; ignored");
                return true;
            }
            if (ChildId(GM_VIEW_OVERLAY_SPEECH, speech->agent, &id)) {
                DestroyAll(view, id);
                GmViewCreateChild(view, 0, id, GM_VIEW_OVERLAY_LAYER, AtMonologFrameProc, w, nullptr);
            }
            return true;
        }
        case AT_MSG_MONOLOG_REMOVE:
            if (ChildId(GM_VIEW_OVERLAY_SPEECH, w, &id)) DestroyAll(view, id);
            return true;
        default:
            return false;
    }
}
