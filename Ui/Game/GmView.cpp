/*
 * Runs the frame that shows the game world and holds the HUD. GmViewProc splits a frame's work by
 * message: the update moves the camera, the time step advances walking and the agent views, the
 * step before rendering updates the map, and the viewport message draws it if that same map frame
 * was updated. The state sits in one heap ViewRun kept in the frame's user data, and s_view points
 * into it for the free functions. Which children may show is kept apart, as reason bits by child
 * id, so a lock also reaches children made later. Messages the procedure does not settle itself
 * are offered to the other game modules in a fixed order.
 */
#include "Ui/Game/GmView.h"

#include <cmath>
#include <iterator>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Time.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/GcApi.h"
#include "Client/State/MsCli.h"
#include "Client/State/CiCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvPick.h"
#include "Engine/AgentView/AvSelect.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/PostProc.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapViewApi.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Shell/Evt.h"
#include "Shell/Options.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Agent/Agent.h"
#include "Engine/Map/MapMission.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/Commanders/GmHeroCommander.h"
#include "Ui/Game/GmContext.h"
#include "Ui/Game/GmViewDev.h"
#include "Ui/Game/GmLabel.h"
#include "Ui/Game/GmViewInput.h"
#include "Ui/Game/GmViewMouse.h"
#include "Ui/Game/GmViewParty.h"
#include "Ui/Game/GmViewPopups.h"
#include "Ui/Game/GmStartMenu.h"
#include "Ui/Game/GmStartMenuBase.h"
#include "Ui/Game/GmViewNotifyAgents.h"
#include "Ui/Game/GmViewNotify.h"
#include "Ui/Game/GmViewNotifyWindows.h"
#include "Ui/Game/Hud/GmQuestComplete.h"
#include "Ui/Game/GmItemDrops.h"
#include "Ui/Game/GmWalk.h"
#include "Ui/Game/GmWindow.h"
#include "Ui/Game/GmViewWorldMap.h"
#include "Ui/Game/Hud/GmAgentStatus.h"
#include "Ui/Game/Hud/GmBundle.h"
#include "Ui/Game/Hud/GmCine.h"
#include "Ui/Game/Hud/GmDmgMonitor.h"
#include "Ui/Game/Hud/GmEffect.h"
#include "Ui/Game/Hud/GmWeaponBar.h"
#include "Ui/Game/Overlay/AtBase.h"
#include "Ui/Game/Overlay/GmViewOverlays.h"
#include "Ui/Game/GmNpc.h"
#include "Ui/Game/Vendor/VnFrame.h"
#include "Ui/Game/Compass/Compass.h"
#include "Ui/Game/Hud/DnStat.h"
#include "Ui/Game/Hud/GmPerf.h"
#include "Ui/Game/Hud/GmBlurb.h"
#include "Ui/Game/Hud/GmLevelProgress.h"
#include "Ui/Game/Hud/GmMatch.h"
#include "Ui/Game/Hud/GmMissionProgress.h"
#include "Ui/Game/Hud/GmMissionStatus.h"
#include "Ui/Game/Skills/GmSkBar.h"
#include "Ui/Game/Skills/GmSkMonitor.h"
#include "Ui/Game/Inventory/InvAggregate.h"

namespace {

constexpr const char* kSource = "GmView";
// World up is negative z: of two points the higher one has the smaller z.
const Vec3            kUp{0, 0, -1};
constexpr float       kLongestFrameSeconds = 1.0f;  // a stalled frame does not jump the map's clocks
constexpr uint32_t    kClearColourAndDepth = 3;
constexpr uint32_t    kClearBlack = 0xFF000000u;
constexpr uint32_t    kInstanceExplorable = 1;
constexpr uint32_t    kMapFlagShadowList = 0x20000;
constexpr uint32_t    kMapFlagHighlights = 0x40000;

// Notifications the view handles.
constexpr uint32_t kNotifyCinematicStart = FRAME_MSG_UI_NOTIFY + 0x75;
constexpr uint32_t kNotifyCinematicEnd = FRAME_MSG_UI_NOTIFY + 0x79;
constexpr uint32_t kNotifyViewGone = FRAME_MSG_UI_NOTIFY + 0x9a;
constexpr uint32_t kNotifyWalkSuspend = FRAME_MSG_UI_NOTIFY + 0x4f;
// The character client names the player's number once the server has made
// one of its characters the controlled one (often after the view is up).
constexpr uint32_t kNotifyPlayerNumber = FRAME_MSG_UI_NOTIFY + 0x21;
// Create registers and Destroy unregisters by walking this one table, so an entry added here is
// balanced on both sides.
constexpr uint32_t kBroadcasts[] = {FRAME_MSG_FRAME_UPDATE, FRAME_MSG_TIME_ADVANCED, FRAME_MSG_BEFORE_RENDER,
                                    FRAME_MSG_KEY_TABLE,    kNotifyCinematicStart,   kNotifyCinematicEnd,
                                    AV_MSG_FOCUS_AGENT,     UI_DLG_NOTIFY_MOVED,     GM_VIEW_MSG_AGENT_CLICK,
                                    GM_VIEW_MSG_PLAYER_CLICK, kNotifyWalkSuspend,    kNotifyPlayerNumber};

// Points at the state inside the ViewRun that Create allocates, and is null without a view.
// Whoever keeps the pointer past Destroy holds freed memory.
GmViewState*     s_view = nullptr;
// One byte per child id, each set bit a reason to keep that child disabled; 0 means enabled. It
// lies outside ViewRun, so it can be asked and changed even while the child, or the view, does not
// exist.
GmViewChildAvail s_avail{};
// Copy of the last size SizeChanged received; 0 by 0 before the first one and again after Destroy.
GmViewSize       s_size{0, 0};

// The view's per-frame bookkeeping that is not the view state of the Part.
struct ViewRun {
    // s_view holds the address of this member, so a live ViewRun must not be copied elsewhere or
    // moved.
    GmViewState      state;
    // Render only compares this pointer with the installed map and reads the frame number through
    // the installed one, so a map that has gone since the update is not touched through it.
    const MapObject* updated = nullptr;  // the map of the last update, and which of its frames
    uint32_t         updatedFrame = 0;
    Vec3             direction{0, 1, 0};  // the listener direction of the last map update
};

bool Explorable() { return MsCliGetInstanceType() == kInstanceExplorable; }

// A map id at or past MISSION_MAP_COUNT has no table entry and reads as no flags, so each flag
// test on it fails.
uint32_t MapFlags() {
    const uint32_t map = MsCliGetMapId();
    return map < MISSION_MAP_COUNT ? ConstMissionGet(map)->flags : 0;
}

// Limits a step to 0 to 1 second: -0.2 gives 0, 0.016 stays, 5 gives 1. fmax returns its other
// argument for a NaN, so a NaN becomes 0 as well.
float Clamp01(float seconds) { return std::fmin(std::fmax(seconds, 0.0f), kLongestFrameSeconds); }

bool HaveDevice() { return GrDeviceGetDefaultId() != GR_ID_INVALID; }
bool CanDraw() { return MapIsLoaded() && HaveDevice(); }

// With no view or no such child nothing is applied, but the bits stay in s_avail and
// GmViewCreateChild applies them when the child is made.
void ApplyToChild(FrameId view, uint32_t childId) {
    if (!view) return;
    if (const FrameId child = FrameGetChild(view, childId)) FrameEnable(child, s_avail.reasons[childId] == 0);
}

// Every observer party frame follows the party window's availability.
void ApplyObserverFrames(FrameId view) {
    if (!view || !MsCliIsObserving()) return;
    const bool on = s_avail.reasons[GM_VIEW_CHILD_PARTY] == 0;
    // These frames share one child id, so a lookup by id cannot reach them all; the view's
    // children are walked and matched one by one.
    for (FrameId c = FrameEnumChild(view, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(view, FRAME_REL_NEXT, c))
        if (FrameGetChildId(c) == GM_VIEW_CHILD_OBSERVER_PARTY) FrameEnable(c, on);
}

// The agent the camera follows: the agent views' focus, else the
// controlled character's agent once it is in the world.
uint32_t FocusAgent() {
    if (const uint32_t focus = AvGetFocusAgent()) return focus;
    // Without the character client's slot there is no controlled character to ask for. The answer
    // 0 means no agent yet, and Update asks again each frame while the camera has none.
    if (!PropGetSlot(CHARCLI_SLOT)) return 0;
    const AgentId own = CharCliGetControlledAgent();
    return own && AgIsAgentValid(own) ? own : 0;
}

// ---------------------------------------------------------------- creation
void Reset(GmViewState& st) {
    st.flags = 0;
    st.rememberedAgent = 0;
    st.observerFrames = 0;
    // Dates the last destroy one minute back, so a fresh view does not look as if something had
    // just been destroyed.
    st.lastDestroyTick = TimeGetMs() - 60000u;
    st.interaction = 0;
    st.renderPass = 0;
    GmViewApplyHighlights();
    // Create calls this before it makes any child, so a reason set before the view existed does
    // not carry over into it.
    for (uint8_t& r : s_avail.reasons) r = 0;
}

// The match-up display, once per view.
void ShowMatchOnce(GmViewState& st) {
    // Both Create and CinematicEnds come here. The flag makes the second and later calls do
    // nothing, so a later cinematic does not bring the display back.
    if (st.flags & GM_VIEW_FLAG_MATCH_SHOWN) return;
    st.flags |= GM_VIEW_FLAG_MATCH_SHOWN;
    GmMatchShow(st.frame);
}

// Builds the view in a fixed order: the state first, then camera and walking, the HUD children,
// their layout, and last the subscriptions. The create parameter carries the GM_VIEW_CREATE bits;
// with a cinematic pending, the title and the match-up display are left for CinematicEnds.
void Create(FrameMsgRecord* rec, uintptr_t param) {
    ASSERT_AT(!s_view, kSource, 230);  // one game view at a time
    auto* run = new ViewRun;
    GmViewState& st = run->state;
    st.frame = rec->frame;
    st.createFlags = uint32_t(param);
    // Set before any child is made, because the state functions such as GmViewGetFlags and
    // GmViewSetFlags go through s_view and would find no view otherwise.
    s_view = &st;
    FrameSetUserData(rec->frame, reinterpret_cast<uintptr_t>(run));
    FrameSetInputExempt(rec->frame, false);
    Reset(st);
    GmViewDevReset();
    AtInit();
    if (!PrGetFlag(23)) st.flags |= GM_VIEW_FLAG_PREF23_OFF;
    if (!PrGetFlag(21)) st.flags |= GM_VIEW_FLAG_PREF21_OFF;
    if (Explorable() && (MapFlags() & kMapFlagShadowList)) st.flags |= GM_VIEW_FLAG_SHADOW_LIST;
    // The camera follows the focus agent (the controlled character's until
    // something else takes the focus); the reset comes first so that it
    // does not clear the agent again.
    GmCamReset();
    // The agent may still be 0 here, when the character is not in the world yet; Update then
    // supplies it later.
    GmCamSetAgent(FocusAgent());
    const bool observing = MsCliIsObserving() != 0;
    if (!observing && PropGetSlot(CHARCLI_SLOT)) GmWalkSetPlayer(MsCliGetPlayerNumber());
    GmCamSetRequest(GM_CAM_REQUEST_OBSERVE, observing ? 1 : 0);
    GmCamSetRequest(GM_CAM_REQUEST_OBSERVE_GROUP, observing && PrGetFlag(24) ? 1 : 0);
    GmCamSetRequest(GM_CAM_REQUEST_OUTPOST, MsCliGetInstanceType() == 0 ? 1 : 0);
    GmCamSetInvertY(PrGetFlag(22) != 0);
    GmWalkClear();
    GmWalkSetDoubleTap(PrGetFlag(66) != 0);
    // The HUD children made at creation.
    GmViewCreateBlurbQueue(rec->frame);
    GmViewCreateChild(rec->frame, 0, GM_VIEW_CHILD_CHAT, 0, GmChatFrameProc, 0, u"Chat");
    GmViewReopenWindows(rec->frame);
    InvAuxOpenOnViewCreated(rec->frame);
    GmViewCreateSkillBar(rec->frame);
    // An observer gets none of the next six children, so code that looks one up by id has to
    // accept that it is missing.
    if (!observing) GmViewCreateStatusBars(rec->frame);
    if (!observing) GmViewCreateBundle(rec->frame);
    if (!observing) GmViewCreateEffects(rec->frame);
    if (!observing) GmViewCreateWeaponBar(rec->frame);
    if (!observing) GmViewCreateLevelProgress(rec->frame);
    if (!observing) GmViewCreateMissionProgress(rec->frame);
    GmViewCreateDamageMonitor(rec->frame);
    GmViewCreateSkillMonitor(rec->frame);
    GmViewCreateRadar(rec->frame);
    GmViewCreateStatusWidgets(rec->frame);
    GmViewCreateMissionStatus(rec->frame);
    GmViewCreatePerf(rec->frame);
    GmViewCreatePopupAreas(rec->frame, observing);
    GmViewCreateStartMenu(rec->frame);
    GmViewRestoreStartMenuIcons(rec->frame);
    // The form comes after the children it lays out, and GmViewRestorePanes comes after the form,
    // so a stored placement is set last and replaces the form's.
    FrameApplyForm(rec->frame, u"GmView");
    GmViewRestorePanes(rec->frame);
    GmViewBindActions(rec->frame);
    for (uint32_t msg : kBroadcasts) FrameRegisterBroadcast(rec->frame, msg);
    // Each of these subscriptions has its counterpart with false in Destroy; one added here needs
    // its partner there, or the module goes on serving a frame that is gone.
    GmViewOverlaySubscribe(rec->frame, true);
    GmViewDevSubscribe(rec->frame, true);
    GmHeroCommanderSubscribe(rec->frame, true);
    GmViewPopupsSubscribe(rec->frame, true);
    GmViewNotifySubscribe(rec->frame, true);
    GmViewNotifyWindowsSubscribe(rec->frame, true);
    GmViewCompletionSubscribe(rec->frame, true);
    GmItemDropsSubscribe(rec->frame, true);
    GmViewPartySubscribe(rec->frame, true);
    GmViewVendorSubscribe(rec->frame, true);
    GmViewNpcSubscribe(rec->frame, true);
    GmViewHeroReminders();
    FrameSetMouseMask(rec->frame, 47, 0);
    // The HUD is locked and the title held back from the start, and Render keeps the screen black
    // while the pending flag is set. CinematicStarts clears that flag; CinematicEnds lifts the
    // lock and shows what was held back.
    if (st.createFlags & GM_VIEW_CREATE_CINEMATIC_PENDING) {
        st.flags |= GM_VIEW_FLAG_LABELS_DEFERRED | GM_VIEW_FLAG_CINEMATIC_PENDING;
        GmViewSetHudLock(rec->frame, GM_VIEW_LOCK_CINEMATIC, true);
    } else {
        ShowMatchOnce(st);
    }
    // Missions of type 4 show no world labels.
    const uint32_t map = MsCliGetMapId();
    // Has to be set before the title test at the end of this function, which reads it;
    // CinematicEnds reads it too before it shows a held back title.
    if (map < MISSION_MAP_COUNT && ConstMissionGet(map)->mapType == 4) st.flags |= GM_VIEW_FLAG_LABELS_OFF;
    if (PrGetFlag(89)) st.flags |= GM_VIEW_FLAG_MARK_A;
    if (PrGetFlag(90)) st.flags |= GM_VIEW_FLAG_MARK_B;
    // The query is computed from the view's flags, so it is applied only after the two mark flags
    // have been set from the preferences.
    GmViewApplyMarks();
    // The cinematic overlay; made under a pending cinematic it starts black.
    const uint32_t cineStyle = uint32_t(GM_CINE_STYLE) |
                               ((st.createFlags & GM_VIEW_CREATE_CINEMATIC_PENDING) ? uint32_t(GM_CINE_STYLE_BLACK) : 0u);
    GmViewCreateChild(rec->frame, cineStyle, GM_VIEW_CHILD_CINEMATIC, GM_CINE_LAYER, GmCineFrameProc, 0, nullptr);
    // The map's title, unless a cinematic comes first or the map has none.
    if (!(st.flags & (GM_VIEW_FLAG_LABELS_DEFERRED | GM_VIEW_FLAG_LABELS_OFF))) GmLabelRefresh(rec->frame);
}

// Takes the view down in the order that keeps late calls harmless: first no more broadcasts or
// module messages, then the shared camera, walking and scene state, and only then the ViewRun
// itself.
void Destroy(FrameMsgRecord* rec, ViewRun* run) {
    for (uint32_t msg : kBroadcasts) FrameUnregisterBroadcast(rec->frame, msg);
    GmViewOverlaySubscribe(rec->frame, false);
    GmViewDevSubscribe(rec->frame, false);
    GmHeroCommanderSubscribe(rec->frame, false);
    GmViewDevReset();
    GmViewPopupsSubscribe(rec->frame, false);
    GmViewNotifySubscribe(rec->frame, false);
    GmViewNotifyWindowsSubscribe(rec->frame, false);
    GmViewCompletionSubscribe(rec->frame, false);
    GmItemDropsSubscribe(rec->frame, false);
    GmViewPartySubscribe(rec->frame, false);
    GmViewVendorSubscribe(rec->frame, false);
    GmViewNpcSubscribe(rec->frame, false);
    GmWalkClear();
    GmCamReset();
    AtShutdown();
    // The scene lists are shared and outlive the view, so they are emptied here and keep no model
    // gathered for it.
    GmSceneLists* lists = GmGetSceneLists();
    ArrayTruncate(&lists->world, 0);
    ArrayTruncate(&lists->overlay, 0);
    // Sent while s_view and the run still exist, so a receiver that asks for the view's state
    // during the broadcast gets a valid pointer.
    FrameBroadcast(kNotifyViewGone, 0, 0);
    s_size = {0, 0};
    // Nothing of this view's locks outlives it.
    for (uint8_t& r : s_avail.reasons) r = 0;
    // Cleared before the delete, so the state functions answer as without a view and never reach
    // into freed memory.
    if (s_view == &run->state) s_view = nullptr;
    delete run;
    // The procedure takes its run from the user data; with 0 there, messages that still arrive
    // skip the handlers that need one.
    FrameSetUserData(rec->frame, 0);
}

// ---------------------------------------------------------------- per frame
// The view and projection of the frame over pushed transform stacks
// (PopCamera puts them back).
void PushCamera(const GmViewState& st) {
    // GmViewRefreshProjection overwrites the top of the view stack and sets the projection, so all
    // three stacks are pushed first. Every path after this call has to reach PopCamera, or the
    // stacks grow by one level each frame.
    for (uint32_t s : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) GrTransPush(s);
    GrTransIdentity(GR_STACK_MODEL);
    GmViewRefreshProjection(st.frame, st.eye, st.target, st.fov);
}
void PopCamera() {
    for (uint32_t s : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) GrTransPop(s, 1);
}

// True once there is a usable camera: a field of view above 0 and an eye apart from its target.
// With both at the same point a look-at has no direction, and GmViewRefreshProjection asserts on a
// field of view of 0, so its callers in this file test this first.
bool HasCamera(const GmViewState& st) {
    return st.fov > 0 && (st.eye.x != st.target.x || st.eye.y != st.target.y || st.eye.z != st.target.z);
}

// The camera step: its view becomes the view's eye, target and field of
// view. Until the camera has produced one (no agent yet), the view looks
// from the map's loading camera.
void Update(ViewRun& run, const FrameTimeRecord& t) {
    // The root stops its per-frame steps while the view runs: the view
    // takes them over, or no string file, download or queued send would
    // move again in the world (a text asked for there would never show).
    DnUpdate();
    // TextUpdate is given whole milliseconds: 0.0167 seconds becomes 16.7 and is rounded to 17,
    // where a plain cast would drop the fraction every frame.
    TextUpdate(uint32_t(std::lround(double(t.smoothedSeconds) * 1000.0)));
    TextFreeTempBuffers();
    GcFlushSends();
    GmViewState& st = run.state;
    // Only a camera without an agent is given one here; a change of focus arrives as
    // AV_MSG_FOCUS_AGENT instead.
    if (!GmCamGetAgent())
        if (const uint32_t agent = FocusAgent()) GmCamSetAgent(agent);
    Vec3 eye, target;
    float fov = 0;
    // Eye, target and field of view are replaced together and only when the camera delivers a
    // usable view; otherwise the last good one stays in place and the picture holds still.
    if (GmCamUpdate(t.smoothedSeconds, &eye, &target, &fov) && fov > 0) {
        st.eye = eye;
        st.target = target;
        st.fov = fov;
    } else if (!HasCamera(st) && MapIsLoaded()) {
        float e[3], g[3];
        MapGetLoadingCamera(e, g);
        // One test covers six numbers: a NaN or an infinity in any of them makes the sum
        // non-finite. The state is then left without a camera and the next update tries again.
        if (std::isfinite(e[0] + e[1] + e[2] + g[0] + g[1] + g[2])) {
            st.eye = Vec3{e[0], e[1], e[2]};
            st.target = Vec3{g[0], g[1], g[2]};
            // Only the field of view is wanted from this call; the eye and target it writes are
            // not stored. If it gives none, the camera's own setting is turned from degrees into
            // radians, so 60 becomes about 1.047.
            GmCamGetView(&eye, &target, &fov);
            st.fov = fov > 0 ? fov : GmCamGetFieldOfView() * float(M_PI / 180.0);
        }
    }
    // Asked again because both branches above may have passed without giving a camera, as with no
    // agent and no map loaded.
    if (HasCamera(st)) {
        GmViewRefreshProjection(st.frame, st.eye, st.target, st.fov);
        AvSetCamera(st.eye, st.target);
    }
    AtUpdate(t.smoothedSeconds);
}

// A cinematic starts: the world shows again, the cinematic camera takes
// over, the HUD locks and the agent views hide their interface; its end
// undoes that.
void CinematicStarts(GmViewState& st) {
    // With the pending flag gone Render draws the world again. The flag for the deferred title
    // stays set until the cinematic ends.
    st.flags &= ~GM_VIEW_FLAG_CINEMATIC_PENDING;
    GmCamSetRequest(GM_CAM_REQUEST_CINEMATIC, 1);
    GmWalkStopAutorun();
    GmLabelFadeAll();
    // The lock is a reason bit and not a count, so setting it again after Create has already set
    // it changes nothing, and one release at the end is enough.
    GmViewSetHudLock(st.frame, GM_VIEW_LOCK_CINEMATIC, true);
    // Unlike the HUD lock this is a push, matched by the pop in CinematicEnds, so each start needs
    // exactly one end.
    AvHideViewsPush();
}
void CinematicEnds(GmViewState& st) {
    GmCamSetRequest(GM_CAM_REQUEST_CINEMATIC, 0);
    GmViewSetHudLock(st.frame, GM_VIEW_LOCK_CINEMATIC, false);
    AvHideViewsPop();
    // Set only when the view was created under a pending cinematic. It is cleared here, so the end
    // of a later cinematic does not show the map's title again.
    if (st.flags & GM_VIEW_FLAG_LABELS_DEFERRED) {
        st.flags &= ~GM_VIEW_FLAG_LABELS_DEFERRED;
        if (!(st.flags & GM_VIEW_FLAG_LABELS_OFF)) GmLabelRefresh(st.frame);
    }
    ShowMatchOnce(st);
}

void Tick(ViewRun& run, const FrameTimeRecord& t) {
    if (!MsCliIsObserving()) GmWalkUpdate(t.smoothedSeconds);
    // The agent views are stepped only while their manager has a partition; Render makes the same
    // test before it draws them.
    if (AvGetManager()->partition) AvUpdate(t.smoothedSeconds);
    // Counts down and stops at 0: with 0.05 left, a step of 0.1 gives 0 and not -0.05.
    run.state.interaction = std::fmax(run.state.interaction - t.smoothedSeconds, 0.0f);
}

// Before the frame's scene opens (the map's layers make their materials
// on the way, which the device takes only outside a scene): the map's
// camera update, the scene lists emptied and the agent views' models
// gathered into the world list; every fourth pass the hover step.
void PreRender(ViewRun& run, float seconds) {
    GmViewState& st = run.state;
    GmSceneLists* lists = GmGetSceneLists();
    // Emptied before the early return below, so a pass that cannot draw does not keep the models
    // of the previous one.
    ArrayTruncate(&lists->world, 0);
    ArrayTruncate(&lists->overlay, 0);
    // The counter is tested before it is raised, so the step runs on passes 0, 4, 8 and so on. It
    // stands first in the condition and therefore advances even while the pointer is outside.
    if ((st.renderPass++ & 3) == 0 && (st.flags & GM_VIEW_FLAG_POINTER_INSIDE)) {
        // While a drag is held the base mask is empty. The second mask is left out for an
        // observer, so a player without a drag picks with 0x60026DB and an observer with
        // 0x40026DB.
        const uint32_t base = (st.flags & GM_VIEW_FLAG_DRAG_HELD) ? 0 : 0x40026DBu;
        const uint32_t query = base | (MsCliIsObserving() ? 0 : 0x2000000u);
        const uint32_t agent = AvPickAgent(query, Vec2{st.pointer[0], st.pointer[1]});
        // The pick replaces the hover only after the pointer has moved, with no forced hover and
        // with all three mouse buttons up; otherwise the hover stays as it was.
        if ((st.flags & GM_VIEW_FLAG_POINTER_MOVED) && !(st.flags & GM_VIEW_FLAG_HOVER_FORCED) &&
            !EvtIsMouseButtonDown(0) && !EvtIsMouseButtonDown(1) && !EvtIsMouseButtonDown(2))
            AvSelectSetHover(agent);
    }
    if (!CanDraw() || !HasCamera(st)) return;
    const float dt = Clamp01(seconds);
    // Pushed only after the early return, so each push here meets its pop; the map's update needs
    // the frame's own view and projection in place.
    PushCamera(st);
    // Put back to the default before each update, so a direction from an earlier frame cannot
    // linger if the map leaves the value alone.
    run.direction = Vec3{0, 1, 0};
    MapUpdate(st.eye, st.target, dt, kUp, &run.direction);
    PopCamera();
    // Taken after MapUpdate, so the number is the one the map carries when Render compares it.
    run.updated = MapGetInstalled();
    run.updatedFrame = run.updated->frame;
}

// In the frame's viewport: the world, over a black clear; while a
// cinematic is pending, only the clear. The map draws
// into the two lists only in the frame that updated it; the lists go to the
// graphics engine through post-processing, which clears the colour too (to
// the fog colour over water, else black) so that no earlier screen shows
// through where the world leaves sky.
void Render(ViewRun& run, float seconds) {
    GmViewState& st = run.state;
    // The flag is set when the world map's fade-in ends, so the world is still drawn behind it
    // during the fade. If the world map child is disabled for some reason, the world is drawn in
    // spite of the flag.
    if ((st.flags & GM_VIEW_FLAG_WORLD_MAP_SHOWN) && !GmViewIsChildEnabled(GM_VIEW_CHILD_WORLD_MAP)) return;
    if (!HaveDevice()) return;
    const MapObject* map = MapIsLoaded() ? MapGetInstalled() : nullptr;
    // While a cinematic is pending the world is not shown: the screen stays
    // black, as it does without a map.
    if ((st.flags & GM_VIEW_FLAG_CINEMATIC_PENDING) || !map || map != run.updated ||
        map->frame != run.updatedFrame || !HasCamera(st)) {
        GrDeviceClear(nullptr, kClearColourAndDepth, kClearBlack);
        return;
    }
    GmSceneLists* lists = GmGetSceneLists();
    const float dt = Clamp01(seconds);
    PushCamera(st);
    ModelViewChanged(st.eye, run.direction);
    if (AvGetManager()->partition) {  // the agent views run over a loaded map
        // The agent views add their models while the map's light-zone
        // gathering is on; the models then take the global light zone,
        // whose sun and map lights light them as they light the map.
        MapSetLightZoneGathering(true);
        // The count before AvDraw marks where the agent models begin: with 3 entries before and 10
        // after, the 7 from index 3 on take the global light zone. The data pointer is read only
        // after the call, since adding to an array can move it.
        uint32_t first = 0, count = 0;
        const uint32_t before = lists->world.count;
        AvDraw(&lists->world, &first, dt, &count);
        if (lists->world.count > before)
            GrModelClearLightZone(lists->world.count - before, lists->world.data + before);
        // Switched off before MapDraw, so the gathering spans only the agent views' models.
        MapSetLightZoneGathering(false);
    }
    uint32_t water = 0, fog = kClearBlack;
    MapDraw(&lists->world, &lists->overlay, dt, &water, &fog);
    // Written both ways on each drawn frame, so the flag drops again as soon as the map reports no
    // water.
    st.flags = water ? (st.flags | GM_VIEW_FLAG_EXTRA_PASS) : (st.flags & ~GM_VIEW_FLAG_EXTRA_PASS);
    PostProcManagerRender(lists->world.count, lists->world.data, lists->overlay.count, lists->overlay.data, 1,
                          water ? fog : kClearBlack);
    PopCamera();
}

void SizeChanged(GmViewState& st, const float* size) {
    if (FrameId score = FrameGetChild(st.frame, GM_VIEW_CHILD_SCORE)) {
        // The score takes 40 percent of the width, centred: at a width of 1000 it is 400 wide and
        // starts at 300. Its height is measured at that width, because it can depend on it.
        const float w = size[0] * 0.4f;
        const float bottom = (st.flags & GM_VIEW_FLAG_CINEMATIC_PENDING) ? 195.0f : 95.0f;
        const FrameSize extent = FrameMeasure(score, FrameSize{w, size[1]});
        FrameSetRect(score, FramePoint{(size[0] - w) * 0.5f, bottom}, FrameSize{w, extent.height});
    }
    // Without a device the windowed form is used; the full-screen form needs a device whose active
    // property set is 0.
    FrameApplyForm(st.frame, HaveDevice() && GrDeviceGetActivePropSet(nullptr) == 0 ? u"GmView-FullScreen"
                                                                                     : u"GmView-Windowed");
    if (const FrameId cine = FrameGetChild(st.frame, GM_VIEW_CHILD_CINEMATIC))
        FrameSetRect(cine, FramePoint{0, 0}, FrameSize{size[0], size[1]});
    st.size = {size[0], size[1]};
    s_size = st.size;
}

void Timer(GmViewState& st, uint32_t timer) {
    if (timer == 0) {
        if (FrameId error = FrameGetChild(st.frame, GM_VIEW_CHILD_ERROR)) FrameFade(error, 1.0f, 0.0f, 1.5f, 0);
    } else if (timer == 1) {
        // Killed first, which makes it a one-shot. GmViewToggleWorldMap starts it with the length
        // of the fade.
        FrameKillTimer(st.frame, 1);
        const FrameId map = FrameGetChild(st.frame, GM_VIEW_CHILD_WORLD_MAP);
        // If the map was closed during its fade-in its state is no longer fading in, and neither
        // the shown flag nor the HUD lock may be set.
        if (!map || FrameGetUserData(map) != GM_VIEW_MAP_FADING_IN) return;
        FrameSetUserData(map, GM_VIEW_MAP_SHOWN);
        st.flags |= GM_VIEW_FLAG_WORLD_MAP_SHOWN;
        GmViewSetHudLock(st.frame, GM_VIEW_LOCK_WORLD_MAP, true);
    }
}
}  // namespace

// ---------------------------------------------------------------- state
FrameId      GmViewGetFrame() { return s_view ? s_view->frame : 0; }
GmViewState* GmViewGetState() { return s_view; }
GmViewSize   GmViewGetSize() { return s_size; }
GmViewFlags  GmViewGetFlags() { return s_view ? s_view->flags : 0; }
// Bits are cleared first and then set, so a bit named in both ends up set: flags 1 with set 2 and
// clear 3 become 2. Without a view the call is ignored.
void         GmViewSetFlags(GmViewFlags set, GmViewFlags clear) {
    if (s_view) s_view->flags = (s_view->flags & ~clear) | set;
}

// ---------------------------------------------------------------- child ids
uint32_t GmViewChildIdAdd(uint32_t base, uint32_t value) {
    const uint32_t sum = base + value;
    // The first half catches a sum that wrapped past 32 bits, the second an id that would run into
    // the range of the next overlay kind.
    ASSERT_AT(sum >= base && sum - base < GM_VIEW_OVERLAY_SPAN, kSource, 2240);
    return sum;
}

// Range check for ids that come from outside: a bad one is logged and refused where
// GmViewChildIdAdd would assert. On false the output is left as it was, so the caller must not use
// it.
bool GmViewChildIdFromFeed(uint32_t base, uint32_t agent, uint32_t* childId) {
    const uint32_t sum = base + agent;
    // A wrapped sum is smaller than its base: 0xFFFFFFF0 plus 0x20 gives 0x10. That test comes
    // first, because the difference in the next one would hide the wrap.
    if (sum < base || sum - base >= GM_VIEW_OVERLAY_SPAN || agent > AG_MAX_AGENT_ID) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: agent id %u from a feed is out of range for overlays of 0x%x; refused",
                agent, base);
        return false;
    }
    *childId = sum;
    return true;
}

// ---------------------------------------------------------------- availability
bool GmViewIsChildEnabled(uint32_t childId) {
    ASSERT_AT(childId <= GM_VIEW_CHILD_MAX, kSource, 1302);
    // Answers whether the child may show, not whether it exists.
    return s_avail.reasons[childId] == 0;
}

// Looks at one reason alone: with bits 0 and 2 set, reason 1 still answers true although
// GmViewIsChildEnabled answers false.
bool GmViewIsChildAllowed(uint32_t childId, uint32_t reason) {
    ASSERT_AT(childId <= GM_VIEW_CHILD_MAX, kSource, 1316);
    ASSERT_AT(reason <= GM_VIEW_REASON_MAX, kSource, 1317);
    return (s_avail.reasons[childId] & (1u << reason)) == 0;
}

// Sets or clears one reason and leaves the others, so a child locked by both a cinematic and the
// world map stays off until both are released. Repeating a call changes nothing. The reasons are
// stored in a byte, so reason numbers have to stay below 8.
void GmViewSetChildEnabled(FrameId view, uint32_t childId, bool enable, uint32_t reason) {
    ASSERT_AT(childId <= GM_VIEW_CHILD_MAX, kSource, 1330);
    ASSERT_AT(reason <= GM_VIEW_REASON_MAX, kSource, 1331);
    const uint8_t bit = uint8_t(1u << reason);
    s_avail.reasons[childId] = enable ? uint8_t(s_avail.reasons[childId] & ~bit) : uint8_t(s_avail.reasons[childId] | bit);
    ApplyToChild(view, childId);
}

void GmViewSetHudLock(FrameId view, uint32_t kind, bool enable) {
    ASSERT_AT(kind == GM_VIEW_LOCK_CINEMATIC || kind == GM_VIEW_LOCK_WORLD_MAP, kSource, 1360);
    // Both ranges include their ends. The cinematic lock covers ids 10 to 133; the world map lock
    // covers 11 to 131 and so leaves 10, 132 and 133 as they are. A new HUD child follows the
    // locks only if its id falls inside.
    const uint32_t first = kind == GM_VIEW_LOCK_CINEMATIC ? 10 : 11;
    const uint32_t last = kind == GM_VIEW_LOCK_CINEMATIC ? 133 : 131;
    const uint32_t reason = kind == GM_VIEW_LOCK_CINEMATIC ? GM_VIEW_REASON_CINEMATIC : GM_VIEW_REASON_WORLD_MAP;
    // Here enable means that the lock is on, hence the negation: locking disables the children.
    for (uint32_t id = first; id <= last; ++id) GmViewSetChildEnabled(view, id, !enable, reason);
    ApplyObserverFrames(view);
}

const GmViewChildAvail& GmViewGetChildAvail() { return s_avail; }

FrameId GmViewCreateChild(FrameId view, uint32_t style, uint32_t childId, int32_t layer, FrameProc proc,
                          uintptr_t param, const char16_t* name) {
    const FrameId child = FrameCreate(view, style, childId, proc, param, name);
    if (!child) return 0;
    if (layer) FrameSetLayer(child, layer);
    // A child made while a lock is on starts disabled and appears when the last reason goes. Ids
    // above GM_VIEW_CHILD_MAX, such as those of overlays, have no entry, and the range test keeps
    // them from reading past the table.
    if (childId <= GM_VIEW_CHILD_MAX && s_avail.reasons[childId]) FrameEnable(child, false);
    // Observer party frames follow the party window's reasons, as in ApplyObserverFrames, and so
    // need this second test when they are made.
    if (childId == GM_VIEW_CHILD_OBSERVER_PARTY && MsCliIsObserving() && s_avail.reasons[GM_VIEW_CHILD_PARTY])
        FrameEnable(child, false);
    return child;
}

// ---------------------------------------------------------------- agent queries
uint32_t GmViewMarkQuery(uint32_t markBits, bool exclude) {
    // Builds the agent query from the mark bits. In an explorable area a player's mark A gives
    // 0xA000693, and with exclude 0xA000093; elsewhere it gives 0x6A0, or 0xA0 with exclude. The
    // 0x2000 step comes last and adds 0x600 again even when exclude has removed it.
    const bool explorable = Explorable();
    uint32_t q = 0;
    if (markBits & GM_VIEW_FLAG_MARK_B) q |= explorable ? 0x2008u : 0x2000001u;
    if (markBits & GM_VIEW_FLAG_MARK_A) {
        uint32_t a = explorable ? (0x8000693u | (MsCliIsObserving() ? 0 : 0x2000000u)) : 0x6a0u;
        if (exclude) a &= ~0x600u;
        q |= a;
    }
    if (markBits & 0x2000) q |= 0x1000600u;
    return q;
}

void GmViewApplyMarks() {
    // Without a view the flags read as 0, which gives an empty query.
    AvSetShowQuery(GmViewMarkQuery(GmViewGetFlags() & (GM_VIEW_FLAG_MARK_A | GM_VIEW_FLAG_MARK_B), false));
}

// The wide query needs the preference, an explorable area and the map's flag together; otherwise
// 0x404 is the answer. The last mask takes bit 0x40 out, so 0xA0024DF becomes 0xA00249F, while
// 0x404 does not contain it.
uint32_t GmViewHighlightQuery() {
    uint32_t q = 0x404;
    if (PrGetFlag(59) && Explorable() && (MapFlags() & kMapFlagHighlights))
        q = MsCliIsObserving() ? 0x80024dfu : 0xa0024dfu;
    return q & ~0x40u;
}

void GmViewApplyHighlights() { AvSetNearShowQuery(GmViewHighlightQuery()); }

// ---------------------------------------------------------------- projection
void GmViewRefreshProjection(FrameId view, const Vec3& eye, const Vec3& target, float fov) {
    // Overwrites the top of the view stack, so a caller that needs the old transforms pushes them
    // first, as PushCamera does.
    GrTransIdentity(GR_STACK_VIEW);
    GrTransLookAt(GR_STACK_VIEW, eye, target, kUp);
    ASSERT_AT(fov != 0, kSource, 3365);
    const uint32_t kind = (CiCliIsCinematicRunning() || ParamGetFlag(PARAM_OLDFOV)) ? GR_FOV_DIAGONAL : GR_FOV_VERTICAL;
    FrameSetPerspective(view, kind, fov, GM_VIEW_FAR);
    Vec3 corners[8];
    // The bits of the index choose the corner: index 5, binary 101, passes true, 1 and -1, and the
    // eight values give each combination once.
    for (uint32_t i = 0; i < 8; ++i)
        GrTransUnprojectPoint(&corners[i], (i & 4) != 0, (i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f);
    bool bad = false;
    // The range test is written as a negation so that a NaN, for which both comparisons are false,
    // counts as bad too.
    for (const Vec3& c : corners)
        for (float v : {c.x, c.y, c.z})
            if (!(v >= -GM_VIEW_FRUSTUM_LIMIT && v <= GM_VIEW_FRUSTUM_LIMIT)) bad = true;
    // A bad frustum is only reported; the projection set above stays in force.
    if (!bad) return;
    LogMsgA(LOG_LEVEL_ERROR, "Invalid frustum:");
    LogMsgA(LOG_LEVEL_ERROR, "Fov = %f", double(fov));
    LogMsgA(LOG_LEVEL_ERROR, "Position = %f, %f, %f", double(eye.x), double(eye.y), double(eye.z));
    LogMsgA(LOG_LEVEL_ERROR, "Target = %f, %f, %f", double(target.x), double(target.y), double(target.z));
    LogMsgA(LOG_LEVEL_ERROR, "Fov = %f", double(fov));
    for (uint32_t i = 0; i < 8; ++i)
        LogMsgA(LOG_LEVEL_ERROR, "Point %u: %f, %f, %f", i, double(corners[i].x), double(corners[i].y),
                double(corners[i].z));
}

// ---------------------------------------------------------------- pane placements
namespace {
// Each row gives a child id, whether the pane shows regardless of its stored flag, and the number
// of its stored placement. The two tables use the placement numbers 0 to 34 once each, so a
// player's and an observer's layout do not overwrite each other: child 12 is stored under 4 for a
// player and 5 for an observer.
constexpr GmViewPane kPlayerPanes[] = {
    {11, true, 3},    {12, false, 4},   {13, false, 7},   {14, false, 8},   {15, false, 6},   {76, false, 10},
    {77, false, 11},  {75, false, 12},  {79, false, 29},  {84, false, 14},  {85, true, 15},   {92, false, 0},
    {93, false, 1},   {94, false, 2},   {95, false, 13},  {96, false, 17},  {101, false, 20}, {102, false, 21},
    {103, false, 23}, {104, false, 24}, {110, true, 26},  {108, false, 28}, {109, false, 30}, {111, false, 31},
    {112, false, 33}, {113, false, 34},
};
constexpr GmViewPane kObserverPanes[] = {
    {12, false, 5}, {14, false, 9}, {85, false, 16}, {86, false, 18}, {88, false, 19},
    {102, false, 22}, {104, false, 25}, {110, true, 27}, {111, false, 32},
};
// Adding or removing a row needs the count changed here as well.
static_assert(std::size(kPlayerPanes) == 26 && std::size(kObserverPanes) == 9);
constexpr uint32_t kPaneVisible = 0x1;  // bit 0 of a stored window record's flags

// Searches the list of the current mode only, so child 11 is found for a player but gives null for
// an observer.
const GmViewPane* FindPane(uint32_t childId) {
    uint32_t n = 0;
    const GmViewPane* list = GmViewPaneList(MsCliIsObserving() != 0, &n);
    for (uint32_t i = 0; i < n; ++i)
        if (list[i].childId == childId) return &list[i];
    return nullptr;
}
}  // namespace

const GmViewPane* GmViewPaneList(bool observer, uint32_t* count) {
    *count = observer ? uint32_t(std::size(kObserverPanes)) : uint32_t(std::size(kPlayerPanes));
    return observer ? kObserverPanes : kPlayerPanes;
}

void GmViewRestorePanes(FrameId view) {
    uint32_t n = 0;
    const GmViewPane* list = GmViewPaneList(MsCliIsObserving() != 0, &n);
    for (uint32_t i = 0; i < n; ++i) {
        const FrameId pane = FrameGetChild(view, list[i].childId);
        // Not every listed child has to exist when the panes are restored; a missing one is passed
        // over and keeps its stored record.
        if (!pane) continue;
        PrWindowRecord record;
        PrGetWindow(list[i].placementPref, &record);
        PrFramePlacement placement;
        PrWindowToPlacement(&record, &placement);
        FrameSetPlacement(pane, FramePlacement{placement.flags, placement.number[0], placement.number[1],
                                               placement.number[2], placement.number[3]});
        // A pane stored as hidden gets a reason of its own, so the end of a cinematic or of the
        // world map does not bring it back.
        const bool shown = list[i].alwaysShown || (record.flags & kPaneVisible);
        GmViewSetChildEnabled(view, list[i].childId, shown, GM_VIEW_REASON_PANE_PREF);
    }
}

// Stores the place of a moved pane under the current mode's placement number. It answers false for
// a frame that is not a direct child of the view or not in the list, and GmViewProc then hands the
// message on to the modules.
bool GmViewSavePane(FrameId view, FrameId pane) {
    if (!FrameIsValid(view) || !FrameIsValid(pane) || FrameGetParent(pane) != view) return false;
    const GmViewPane* p = FindPane(FrameGetChildId(pane));
    if (!p) return false;
    FramePlacement at;
    FrameGetPlacement(pane, &at);
    const PrFramePlacement from{at.anchors, {at.left, at.bottom, at.right, at.top}};
    PrWindowRecord record;
    PrWindowFromPlacement(p->placementPref, &from, &record);
    PrSetWindow(p->placementPref, &record);
    return true;
}

// Closes a map that is fading in or shown, and opens one that is missing or on its way out. A
// closing map is reused with its state set back to fading in, not created a second time.
void GmViewToggleWorldMap(FrameId view) {
    GmViewState* st = GmViewGetState();
    if (!st || st->frame != view) return;
    FrameId map = FrameGetChild(view, GM_VIEW_CHILD_WORLD_MAP);
    const bool open = !map || FrameGetUserData(map) == GM_VIEW_MAP_CLOSING;
    if (open) {
        if (!map) map = GmViewCreateChild(view, 160, GM_VIEW_CHILD_WORLD_MAP, 0, GmViewWorldMapProc(), 0, nullptr);
        if (!map) return;
        // The state, the fade and timer 1 belong together: when the timer runs out, Timer finds
        // this state and turns it into shown.
        FrameSetUserData(map, GM_VIEW_MAP_FADING_IN);
        FrameFade(map, 0.0f, 1.0f, GM_VIEW_MAP_FADE_SECONDS, 0);
        FrameSetTimer(view, 1, GM_VIEW_MAP_FADE_SECONDS);
        FrameSendMessage(map, FRAME_MSG_FIRST_USER, 1, 0);
        return;
    }
    // Read before the state is overwritten below, because only a map that was fully shown has set
    // the flag and the HUD lock that must be undone.
    const bool shown = FrameGetUserData(map) == GM_VIEW_MAP_SHOWN;
    FrameSendMessage(map, FRAME_MSG_FIRST_USER, 0, 0);
    FrameSetUserData(map, GM_VIEW_MAP_CLOSING);
    FrameFade(map, 1.0f, 0.0f, GM_VIEW_MAP_FADE_SECONDS, 0);
    if (shown) {
        st->flags &= ~GM_VIEW_FLAG_WORLD_MAP_SHOWN;
        GmViewSetHudLock(view, GM_VIEW_LOCK_WORLD_MAP, false);
    } else {
        // Closed during the fade-in, the map has not locked the HUD yet; it is enough to stop the
        // timer that would have done so.
        FrameKillTimer(view, 1);
    }
}

void GmViewFrameUpdate(FrameId view, const FrameTimeRecord& time) {
    // The user data is taken as a ViewRun without a check, so the frame must be a game view;
    // without a run the call does nothing.
    if (auto* run = reinterpret_cast<ViewRun*>(FrameGetUserData(view))) Update(*run, time);
}

// Takes a world point to the view's rectangle through the current view and projection stacks, so
// they must hold the camera that is meant. On false the output is not written.
bool GmViewProjectPoint(FrameId view, const Vec3& world, FramePoint* out) {
    Vec3 p = world;
    GrTransTransformPoints(GR_STACK_VIEW, false, 1, &p);
    GrTransTransformPoints(GR_STACK_PROJECTION, false, 1, &p);
    // The division below needs a depth above 0. A point at or behind the eye fails here, and so
    // does a NaN.
    if (!(p.z > 0)) return false;
    const FrameRect r = FrameGetClipRect(view);
    // Maps -1 to 1 onto the rectangle: with left 0 and right 800, a ratio of 0.5 gives 600. The y
    // line works the same way from bottom to top, so y grows upwards.
    out->x = r.left + (p.x / p.z + 1.0f) * 0.5f * (r.right - r.left);
    out->y = r.bottom + (p.y / p.z + 1.0f) * 0.5f * (r.top - r.bottom);
    return true;
}

// ---------------------------------------------------------------- procedure
uint32_t GmViewProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    auto* run = rec->frame ? reinterpret_cast<ViewRun*>(FrameGetUserData(rec->frame)) : nullptr;
    // Left out before Create has made a run, while there is no camera, and for the destroy
    // message.
    if (run && FrameIsValid(run->state.frame) && HasCamera(run->state) && rec->msg != FRAME_MSG_DESTROY) {
        // Every message sees the current projection (picking and overlays
        // read it).
        GmViewRefreshProjection(run->state.frame, run->state.eye, run->state.target, run->state.fov);
    }
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            *reinterpret_cast<FrameClassInfo*>(w)->style |= FRAME_STYLE_CLIP_CHILDREN;
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_CREATE:
            Create(rec, w);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (run) Destroy(rec, run);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_FRAME_UPDATE:
            if (run && w) Update(*run, *reinterpret_cast<const FrameTimeRecord*>(w));
            return 0;
        case FRAME_MSG_TIME_ADVANCED:
            if (run && w) Tick(*run, *reinterpret_cast<const FrameTimeRecord*>(w));
            return 0;
        case FRAME_MSG_BEFORE_RENDER:
            if (run && w) PreRender(*run, reinterpret_cast<const FrameRenderRecord*>(w)->frameTime);
            return 0;
        case FRAME_MSG_VIEWPORT:
            if (run && w) Render(*run, reinterpret_cast<const FrameViewportRecord*>(w)->frameTime);
            return 0;
        case FRAME_MSG_CLIENT_RECT:
            if (run && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                const float size[2] = {info->width, info->height};
                SizeChanged(run->state, size);
            }
            return 0;
        case FRAME_MSG_TIMER:
            if (run && w) Timer(run->state, reinterpret_cast<const FrameTimerInfo*>(w)->timerId);
            return 0;
        case AV_MSG_FOCUS_AGENT:
            GmCamSetAgent(uint32_t(w));
            return 0;
        case kNotifyPlayerNumber:
            // The map names its player after the view is up: walking, the
            // skill bar and the status bars follow that player's agent.
            if (!MsCliIsObserving()) {
                GmWalkSetPlayer(uint32_t(w));
                const uint32_t agent = CharCliPlayerGetAgent(uint32_t(w));
                // An absent bar is passed over.
                if (const FrameId bar = FrameGetChild(rec->frame, GM_SK_BAR_CHILD_ID))
                    FrameSendMessage(bar, GM_SK_BAR_MSG_SET_AGENT, agent, 0);
                GmViewBindStatusBars(rec->frame, agent);
            }
            return 0;
        case kNotifyWalkSuspend:
            GmWalkSuspend();
            return 0;
        case kNotifyCinematicStart:
            if (run) CinematicStarts(run->state);
            return 0;
        case kNotifyCinematicEnd:
            if (run) CinematicEnds(run->state);
            return 0;
        default: {
            if (rec->msg == FRAME_MSG_NOTIFY) {
                // The level-up button of the experience bar opens its window;
                // the other children's notices go to the modules below.
                const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
                if (n && n->childId == GM_LEVEL_PROGRESS_CHILD_ID && n->code == GM_LEVEL_PROGRESS_NOTIFY_LEVEL_UP) {
                    GmViewToggleWindow(rec->frame, GM_LEVEL_PROGRESS_WINDOW, true, 0);
                    return 0;
                }
                // The world map screen's close button.
                if (n && n->childId == GM_VIEW_CHILD_WORLD_MAP && n->code == FRAME_NOTIFY_FIRST_USER) {
                    // A second click while the map is already closing must be dropped, since the
                    // toggle would take the closing state as a request to open it again.
                    if (FrameGetUserData(n->frame) != GM_VIEW_MAP_CLOSING) GmViewToggleWorldMap(rec->frame);
                    return 0;
                }
            }
            // A pane of the view's own list keeps its place here; the
            // windows' places are the registry's.
            if (rec->msg == UI_DLG_NOTIFY_MOVED && GmViewSavePane(rec->frame, FrameId(w))) return 0;
            uint32_t result = 0;
            // The first module that answers true ends the chain and its result is returned, so the
            // order decides who gets a message that two of them would take. A module put further
            // up can withhold messages from all those below it.
            if (GmViewDevMessage(rec, w, l, &result)) return result;
            if (GmStartMenuViewMessage(rec, w, l, &result)) return result;
            if (GmViewNotifyMessage(rec, w, l, &result)) return result;
            if (GmViewNotifyWindowsMessage(rec, w, l, &result)) return result;
            if (GmViewCompletionMessage(rec, w, l, &result)) return result;
            if (GmHeroCommanderViewMessage(rec, w, l, &result)) return result;
            if (GmViewInputMessage(rec, w, l, &result)) return result;
            if (GmViewMouseMessage(rec, w, l, &result)) return result;
            if (GmViewOverlayMessage(rec, w, l, &result)) return result;
            if (GmViewPopupMessage(rec, w, l, &result)) return result;
            if (GmItemDropsMessage(rec, w, l, &result)) return result;
            if (GmViewPartyMessage(rec, w, l, &result)) return result;
            if (GmViewVendorMessage(rec, w, l, &result)) return result;
            if (GmViewNpcMessage(rec, w, l, &result)) return result;
            if (InvViewMessage(rec, w, l, &result)) return result;
            // The frame system's own messages keep their base handling (the
            // layout and the tree need it); the view ignores every other.
            if (rec->msg < FRAME_MSG_FIRST_USER) return FrameCallNext(rec, w, l);
            return 0;
        }
    }
}
