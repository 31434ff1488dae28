// The game view's mouse input over the world. The right button turns the
// camera and the middle button zooms it while held (both raise the camera's
// mouse-look request and hold the pointer); the left button alone clicks:
// the agent under the pointer is announced as an agent-click request, which
// the view turns into target selection and the default interaction, and a
// click on the ground walks there. The left button together with another
// one walks forward (walking reads the held mask). Walking is told every
// press, release and move while the player is not observing.
#include "Ui/Game/GmViewMouse.h"

#include <cmath>

#include "Base/rtl/Log.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/CiCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/AvPick.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/AgentView/GadgetView.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/GmApi.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewInput.h"
#include "Ui/Game/GmWalk.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/GmViewPopups.h"

namespace {

// Wheel travel of one notch; GmViewMouseWheel divides the reported travel by it.
constexpr uint32_t kWheelNotch = 120;
// Click wants all three of these bits at once; modifiers 0x3 give an ordinary click.
constexpr uint32_t kDevClickModifiers = 0x7;
// The radar child and its drop message; the world-view flags the pointer
// and drags set.
constexpr uint32_t kRadarChild = 13, kRadarDropMsg = 70;
constexpr uint32_t kPointerFlags = GM_VIEW_FLAG_POINTER_MOVED | GM_VIEW_FLAG_POINTER_INSIDE | GM_VIEW_FLAG_DRAG_HELD;
// Item flag of items that may not be dropped; the gadget flag of gadgets
// that take a dragged value.
constexpr uint32_t kItemNoDrop = 0x100, kGadgetTakesDrop = 0x10, kGadgetView = 512;
// Kind bits of an agent-click request: bit 1 a click (the camera notes an
// interaction), bit 2 no interaction.
constexpr uint32_t kClickInteracted = 0x2, kClickNoInteract = 0x4;

bool Observing() { return MsCliIsObserving() != 0; }
// Asked by presses and the wheel only. Moves and releases skip it, so a button let go after the
// map or a cinematic came up still ends mouse-look and walking.
bool Blocked() { return (GmViewGetFlags() & GM_VIEW_FLAG_WORLD_MAP_SHOWN) || CiCliIsCinematicRunning(); }
// Gates the drops of gold, items and bags in GmViewDropQuery: instance type 1 and no cinematic
// running.
bool Explorable() { return MsCliGetInstanceType() == 1 && !CiCliIsCinematicRunning(); }

// The request raised here stays up until GmViewMouseUp clears it on the release of the right or
// middle button.
void MouseLook(uint32_t button) {
    GmCamSetRequest(GM_CAM_REQUEST_MOUSE_TURN, 1);
    FrameCaptureMouseButton(button);
}

// The left button alone on the world.
void Click(FrameId view, const FrameMouseRecord& m) {
    // Tested before anything else, so a click without a usable point closes no popup and leaves
    // the focus alone.
    if (!std::isfinite(m.x) || !std::isfinite(m.y)) return;
    GmViewCloseTransient(view);
    FrameSetFocus(0);
    const Vec2 screen{m.x, m.y};
    const bool observing = Observing();
    // The developer click ends here even when the pick finds nobody, so it never selects,
    // interacts or walks.
    if ((m.modifiers & kDevClickModifiers) == kDevClickModifiers && MsCliTestInstanceFlag4()) {
        const uint32_t agent = AvPickAgent(GM_VIEW_PICK_CHARACTER, screen);
        if (AvIsAgentValid(agent)) GmCamSetAgent(agent);
        return;
    }
    // The query depends on whether the player observes, but both cases go on to the same
    // agent-click request.
    const uint32_t agent = AvPickAgent(observing ? GM_VIEW_PICK_OBSERVING : GM_VIEW_PICK_PLAYING, screen);
    if (agent && AvIsAgentValid(agent)) {
        // The kinds have the same bits as the flags of GmViewInteract: 2 is a click, 3 is click
        // plus repeat. That lets GmViewAgentClickRequest hand the kind on unchanged.
        const GmViewAgentClick request{(m.doubleClick & 1) ? GM_VIEW_CLICK_KIND_REPEAT : GM_VIEW_CLICK_KIND, agent};
        // The record is a local, so its address is good only until Click returns; a receiver that
        // needs it later must copy it.
        FrameBroadcast(GM_VIEW_MSG_AGENT_CLICK, reinterpret_cast<uintptr_t>(&request), 0);
        return;
    }
    // Reached only when no valid agent was hit. Observers, free look, GM_VIEW_FLAG_PREF23_OFF and
    // the no-walk map each stop the click from walking.
    if (observing || (GmViewGetFlags() & (GM_VIEW_FLAG_FREE_LOOK | GM_VIEW_FLAG_PREF23_OFF)) ||
        MsCliGetMapId() == GM_VIEW_NO_WALK_MAP)
        return;
    GmCamMarkClicked();
    GmWalkClickGround(screen);
}

// Does not test the pointer; callers check d.data first.
const uint32_t* DragWords(const FrameDragRecord& d) { return static_cast<const uint32_t*>(d.data); }
uint32_t DraggedValue(const FrameDragRecord& d) { return d.data ? DragWords(d)[0] : 0; }

// The result word is optional. The answer stored here by the query is what GmViewDrop reads back
// through Answered.
void Answer(const FrameDragRecord& d, uint32_t answer) {
    if (d.result) *reinterpret_cast<int32_t*>(d.result) = int32_t(answer);
}
// A missing result word reads as 0, the same as GM_VIEW_DROP_REFUSE, so gold, items and drops on
// agents then do nothing.
uint32_t Answered(const FrameDragRecord& d) {
    return d.result ? uint32_t(*reinterpret_cast<const int32_t*>(d.result)) : 0;
}

// The item must exist before its info is fetched; an unknown item or one without info counts as
// not droppable.
bool ItemDroppable(uint32_t item) {
    const ItemClient::ItemInfo* info = ItemCliItemExists(item) ? ItemCliItemGetInfo(item) : nullptr;
    return info && !(info->itemFlags & kItemNoDrop);
}

// Exactly the first bag value may be set: (5, 0) is a bag, while (5, 6) and (0, 0) are not.
bool ItemIsBag(uint32_t item) {
    if (!ItemCliItemExists(item)) return false;
    uint32_t first = 0, second = 0;
    ItemCliItemGetProvidedBag(item, &first, &second);
    return first != 0 && second == 0;
}

}  // namespace

void GmViewMouseDown(FrameId view, const FrameMouseRecord& m) {
    if (Blocked()) return;
    const bool observing = Observing();
    switch (m.button) {
    case FRAME_BUTTON_MIDDLE:
        // With the right button already down, mouse-look was started by that press, so it is not
        // requested again.
        if (!(m.held & FRAME_MOUSE_RIGHT)) MouseLook(FRAME_BUTTON_MIDDLE);
        break;
    case FRAME_BUTTON_RIGHT:
        if (!(m.held & FRAME_MOUSE_MIDDLE)) MouseLook(FRAME_BUTTON_RIGHT);
        break;
    case FRAME_BUTTON_LEFT:
        // The held mask already includes the button just pressed. Left alone is 0x1 and clicks;
        // left pressed while right is down is 0x5 and goes to walking instead.
        if (m.held == FRAME_MOUSE_LEFT) {
            Click(view, m);
        } else if (!observing) {
            GmViewCloseTransient(view);
            GmWalkMouseDown();
        }
        break;
    default: break;
    }
    // Comes after the switch, so walking hears of the click or left press before the new mask. It
    // runs for every button, which is how walking learns that right joined a held left.
    if (!observing) GmWalkMouseButtons(m.held, true);
}

void GmViewMouseMove(FrameId, const FrameMouseRecord& m) {
    // A move reported at the same point does not raise the moved flag again.
    if (GmViewState* s = GmViewGetState(); s && (s->pointer[0] != m.x || s->pointer[1] != m.y)) {
        s->pointer[0] = m.x;
        s->pointer[1] = m.y;
        GmViewSetFlags(GM_VIEW_FLAG_POINTER_MOVED, 0);
    }
    const uint32_t inside = GM_VIEW_FLAG_POINTER_INSIDE;
    // The first argument sets flags and the second clears them. Over the view, INSIDE is set and
    // DRAG_HELD cleared; off the view, nothing is set and both are cleared.
    GmViewSetFlags(m.over ? inside : 0u, GM_VIEW_FLAG_DRAG_HELD | (m.over ? 0u : inside));
    if (!Observing()) GmWalkMouseMove(Vec2{m.x, m.y});
}

// Here x and y carry captured motion, not a point. Observing is not asked, so observers can turn
// the camera too.
void GmViewMouseDelta(FrameId, const FrameMouseRecord& m) { GmCamDrag(m.held, m.x, m.y); }

void GmViewMouseUp(FrameId, const FrameMouseRecord& m) {
    const bool observing = Observing();
    if (m.button == FRAME_BUTTON_LEFT) {
        if (!observing) GmWalkMouseUp();
    } else if (m.button == FRAME_BUTTON_RIGHT || m.button == FRAME_BUTTON_MIDDLE) {
        GmCamSetRequest(GM_CAM_REQUEST_MOUSE_TURN, 0);
    }
    if (!observing) GmWalkMouseButtons(m.held, false);
}

void GmViewMouseWheel(FrameId, const FrameMouseRecord& m) {
    if (Blocked()) return;
    // For this message the button field holds the signed wheel travel. The division truncates
    // toward zero: 240 gives 2, -120 gives -1 and 60 gives 0.
    GmCamWheel(int32_t(m.button) / int32_t(kWheelNotch));
}

// Runs before the drop and writes its verdict into the drag record, where GmViewDrop finds it.
// Where no Answer is called, the result word keeps the value it came with.
void GmViewDropQuery(FrameId, const FrameDragRecord& d) {
    switch (d.value) {
    case GM_VIEW_DRAG_RADAR: Answer(d, GM_VIEW_DROP_RADAR); break;
    case GM_VIEW_DRAG_GOLD: Answer(d, Explorable() ? GM_VIEW_DROP_ACCEPT : GM_VIEW_DROP_REFUSE); break;
    case GM_VIEW_DRAG_ITEM:
        Answer(d, Explorable() && ItemDroppable(DraggedValue(d)) ? GM_VIEW_DROP_ACCEPT : GM_VIEW_DROP_REFUSE);
        break;
    case GM_VIEW_DRAG_BAG_ITEM:
        Answer(d, Explorable() && ItemIsBag(DraggedValue(d)) ? GM_VIEW_DROP_ACCEPT : GM_VIEW_DROP_REFUSE);
        break;
    case GM_VIEW_DRAG_KIND7: Answer(d, GM_VIEW_DROP_ACCEPT); break;
    case GM_VIEW_DRAG_SKILL:
        // Reads the third word, so a skill drag with data must bring at least three words. When
        // that word is 8 the query leaves the result untouched.
        if (d.data && DragWords(d)[2] == GM_VIEW_DRAG_SKILL) break;
        if (MsCliGetInstanceType() == 0) Answer(d, GM_VIEW_DROP_ACCEPT);
        break;
    case GM_VIEW_DRAG_KIND9: Answer(d, GM_VIEW_DRAG_KIND9); break;
    case GM_VIEW_DRAG_KIND10: Answer(d, GM_VIEW_DRAG_KIND10); break;
    case GM_VIEW_DRAG_ON_AGENT: {
        // The drag point takes the place of the stored pointer, as a move would. The DRAG_HELD
        // flag set below lasts until the next GmViewMouseMove clears it.
        if (GmViewState* s = GmViewGetState()) {
            s->pointer[0] = d.x;
            s->pointer[1] = d.y;
        }
        GmViewSetFlags(kPointerFlags, 0);
        const uint32_t hover = AvSelectGetHover();
        if (!AvIsAgentValid(hover)) break;
        // Only a gadget whose kind flags contain 0x10 answers 15; another valid agent is refused
        // with 0.
        const bool takes = AvGetAgentViewType(hover) == kGadgetView &&
                           (AvGadgetGetKindFlags(hover) & kGadgetTakesDrop);
        Answer(d, takes ? GM_VIEW_DROP_AGENT : GM_VIEW_DROP_REFUSE);
        break;
    }
    default: break;
    }
}

void GmViewDrop(FrameId view, const FrameDragRecord& d) {
    const uint32_t answer = Answered(d);
    switch (d.value) {
    case GM_VIEW_DRAG_RADAR:
        // The radar gets the whole drag record whatever the query answered, and its reply is not
        // used.
        if (const FrameId radar = FrameGetChild(view, kRadarChild)) {
            uint32_t reply = 0;
            FrameSendMessage(radar, kRadarDropMsg, reinterpret_cast<uintptr_t>(&d), reinterpret_cast<uintptr_t>(&reply));
        }
        break;
    case GM_VIEW_DRAG_GOLD:
        if (answer != GM_VIEW_DROP_ACCEPT) break;
        // With 250 gold the player has an amount to choose, so the split window opens; a single
        // coin drops at once.
        if (ItemCliHasInventory() && ItemCliGetGold() <= 1) CharCliDropGold(1);
        else GmViewOpenGoldSplit(view);
        break;
    case GM_VIEW_DRAG_ITEM:
    case GM_VIEW_DRAG_BAG_ITEM:
        if (answer == GM_VIEW_DROP_ACCEPT) GmViewDropItem(DraggedValue(d));
        break;
    case GM_VIEW_DRAG_ON_AGENT:
        // The hover agent is asked for again because it may have changed or left since the query.
        // The gadget test is not repeated; the stored answer stands for it.
        if (answer == GM_VIEW_DROP_AGENT && AvIsAgentValid(AvSelectGetHover()))
            CharCliDropOnAgent(AvSelectGetHover(), DraggedValue(d));
        break;
    default: break;
    }
}

// Both messages share one record: its agent field holds an agent id or a player number depending
// on msg. Each path ends with agent and player filled in, so the steps below treat them alike.
void GmViewAgentClickRequest(uint32_t msg, const GmViewAgentClick& request) {
    uint32_t agent = request.agent, player = 0;
    if (msg == GM_VIEW_MSG_PLAYER_CLICK) {
        // Player numbers reach the HUD from the server's party records.
        if (request.agent > CHARCLI_MAX_PLAYER) {
            LogMsgA(LOG_LEVEL_ERROR, "Game view: a click on player %u, past the player numbers, ignored", request.agent);
            return;
        }
        player = request.agent;
        agent = CharCliPlayerGetAgent(player);
    } else {
        player = AvCharGetPlayerNumber(agent);
    }
    // Covers both paths, including a player whose agent is not valid here. Nothing is targeted,
    // reported or interacted with in that case.
    if (!AvIsAgentValid(agent)) return;
    AvSetTargetAgent(agent);
    if (!(GmViewGetFlags() & GM_VIEW_FLAG_FREE_LOOK)) {
        // A party player is reported by player number; any other party agent is reported by agent
        // id.
        if (player && GmApiIsPartyPlayer(player)) CharCliSendPartyPlayerPick(player);
        else if (GmApiIsPartyAgent(agent)) CharCliSendMsg72(agent);
    }
    // Kind 2 or 3 marks the camera and interacts. Kind 4, sent by GmViewSelectPartyMember, only
    // selects, and so never reaches GmViewInteract, which does not accept 4.
    if (request.kind & kClickInteracted) GmCamMarkInteracted();
    if (!(request.kind & kClickNoInteract)) GmViewInteract(agent, 0, request.kind);
}

// The message code alone decides which record type wparam is read as, so a new case must match its
// sender's record. Drop answers travel in the drag record; *result stays 0.
bool GmViewMouseMessage(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t, uint32_t* result) {
    const FrameId view = rec->frame;
    *result = 0;
    switch (rec->msg) {
    case FRAME_MSG_MOUSE_DOWN: GmViewMouseDown(view, *reinterpret_cast<const FrameMouseRecord*>(wparam)); return true;
    case FRAME_MSG_MOUSE_MOVE: GmViewMouseMove(view, *reinterpret_cast<const FrameMouseRecord*>(wparam)); return true;
    case FRAME_MSG_MOUSE_DELTA: GmViewMouseDelta(view, *reinterpret_cast<const FrameMouseRecord*>(wparam)); return true;
    case FRAME_MSG_MOUSE_UP: GmViewMouseUp(view, *reinterpret_cast<const FrameMouseRecord*>(wparam)); return true;
    case FRAME_MSG_MOUSE_WHEEL: GmViewMouseWheel(view, *reinterpret_cast<const FrameMouseRecord*>(wparam)); return true;
    case FRAME_MSG_DROP_QUERY: GmViewDropQuery(view, *reinterpret_cast<const FrameDragRecord*>(wparam)); return true;
    case FRAME_MSG_DROPPED: GmViewDrop(view, *reinterpret_cast<const FrameDragRecord*>(wparam)); return true;
    case GM_VIEW_MSG_AGENT_CLICK:
    case GM_VIEW_MSG_PLAYER_CLICK:
        GmViewAgentClickRequest(rec->msg, *reinterpret_cast<const GmViewAgentClick*>(wparam));
        return true;
    default: return false;
    }
}
