// The game view's text, template-window and camera notifications (see
// GmViewNotify.h).
#include "Ui/Game/GmViewNotify.h"

#include <cmath>

#include "Base/rtl/Log.h"
#include "Client/State/MsCli.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/AvSelect.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Chat/GmChatLog.h"
#include "Ui/Game/GmLabel.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/GmViewDev.h"
#include "Ui/Game/GmViewNotifyAgents.h"
#include "Ui/Game/GmWindow.h"

namespace {
// Each code here has a case in GmViewNotifyMessage. A code added to the switch alone is not
// subscribed here, and one added here alone falls through to the agents' handler.
constexpr uint32_t kMsgs[] = {
    GM_VIEW_MSG_LABEL_TEXT,        GM_VIEW_NOTE_CAM_AGENT_GONE,  GM_VIEW_NOTE_CAM_GET_VIEW,
    GM_VIEW_NOTE_CAM_MARKER,       GM_VIEW_NOTE_CAM_SHAKE,       GM_VIEW_NOTE_CAM_SHAKE_NOISE,
    GM_VIEW_NOTE_CAM_SHAKE_AGENT,  GM_VIEW_NOTE_CAM_SHAKE_POINT, GM_VIEW_NOTE_RETIRED_A1,
    GM_VIEW_NOTE_FREE_LOOK_QUERY,  GM_VIEW_NOTE_TEMPLATE_CLOSE,  GM_VIEW_NOTE_TEMPLATE_QUERY,
    GM_VIEW_NOTE_TEMPLATE_LOAD,    GM_VIEW_NOTE_TEMPLATE_MANAGE, GM_VIEW_NOTE_TEMPLATE_SAVE,
    GM_VIEW_NOTE_TEMPLATE_CODE,    GM_VIEW_NOTE_LABELS_ON_A,     GM_VIEW_NOTE_LABELS_ON_B,
    GM_VIEW_NOTE_HOVER_FORCED,     GM_VIEW_NOTE_SCREEN_EFFECT,
};
// Exclusive bound: presets 0..8 pass. The refusal text in GmViewNotifyMessage names 8 and must
// change along with it.
constexpr uint32_t kScreenPresets = 9;
// The view's labels share child id 0 with the map's title.
constexpr uint32_t kLabelChild = 0;
constexpr uint32_t kInstanceExplorable = 1;

// Returns void so that handlers can log and leave in one statement. A refusal only logs: a reply
// word keeps the sender's value.
void Refuse(uint32_t msg, const char* why) {
    LogMsgA(LOG_LEVEL_ERROR, "Game view: notification 0x%08x %s; refused", unsigned(msg), why);
}

// A window counts as open while the view has a child under that kind's id.
bool IsOpen(FrameId view, uint32_t kind) { return FrameGetChild(view, GmWindowChildId(kind)) != 0; }

// {equipment flag, agent} records of the load and save requests.
struct TemplateRequest {
    uint32_t flag;
    // Template checks only the flag; the agent travels on inside the record whose address is given
    // to GmViewToggleWindow.
    uint32_t agent;
};

void Label(FrameId view, uintptr_t w) {
    const auto* p = reinterpret_cast<const GmLabelShowParams*>(w);
    // An empty title is refused like a missing one.
    if (!p || !p->title || !p->title[0]) {
        LogMsgA(LOG_LEVEL_ERROR, "Game view: a label text without a title; refused");
        return;
    }
    GmLabelShow(view, kLabelChild, *p);
}

// For query and close, w is the template index itself; for the other codes it is the address of a
// record.
void Template(FrameId view, uint32_t msg, uintptr_t w, uintptr_t l) {
    switch (msg) {
    case GM_VIEW_NOTE_TEMPLATE_QUERY: {
        auto* reply = reinterpret_cast<uint32_t*>(l);
        if (!reply) return Refuse(msg, "has no reply word");
        if (w >= GM_VIEW_TEMPLATE_COUNT) return Refuse(msg, "names a template index above 6");
        *reply = IsOpen(view, GM_WINDOW_TEMPLT_CODE_EQUIP + uint32_t(w)) ? 1 : 0;
        return;
    }
    case GM_VIEW_NOTE_TEMPLATE_CLOSE: {
        // Tested at full width before the cast to 32 bits below, so a large value cannot wrap
        // round to a valid index.
        if (w >= GM_VIEW_TEMPLATE_COUNT) return Refuse(msg, "names a template index above 6");
        // The template kinds follow one another from 46, so index 3 is kind 49. Reordering them
        // would make query and close act on the wrong window.
        const uint32_t kind = GM_WINDOW_TEMPLT_CODE_EQUIP + uint32_t(w);
        if (!IsOpen(view, kind)) return Refuse(msg, "closes a template window that is not open");
        GmViewToggleWindow(view, kind, false, 0);
        return;
    }
    case GM_VIEW_NOTE_TEMPLATE_MANAGE: {
        if (!w) return Refuse(msg, "has no record");
        if (IsOpen(view, GM_WINDOW_TEMPLT_MANAGE)) return Refuse(msg, "opens the template manager a second time");
        GmViewToggleWindow(view, GM_WINDOW_TEMPLT_MANAGE, true, w);
        return;
    }
    case GM_VIEW_NOTE_TEMPLATE_CODE: {
        const auto* click = reinterpret_cast<const GmChatTemplateClick*>(w);
        if (!click) return Refuse(msg, "has no record");
        if (click->kind > 1) return Refuse(msg, "has an equipment flag other than 0 or 1");
        // Flag 1 shows an equipment code and 0 a skill code. They are separate windows, so a new
        // skill code leaves an open equipment code alone.
        const uint32_t kind = click->kind ? GM_WINDOW_TEMPLT_CODE_EQUIP : GM_WINDOW_TEMPLT_CODE_SKILL;
        // A new code replaces the one shown.
        if (IsOpen(view, kind)) GmViewToggleWindow(view, kind, false, 0);
        GmViewToggleWindow(view, kind, true, w);
        return;
    }
    // GmViewNotifyMessage routes just the six template codes here, so only load and save are left
    // for this branch.
    default: {  // load and save
        const auto* r = reinterpret_cast<const TemplateRequest*>(w);
        if (!r) return Refuse(msg, "has no record");
        if (r->flag > 1) return Refuse(msg, "has an equipment flag other than 0 or 1");
        const bool load = msg == GM_VIEW_NOTE_TEMPLATE_LOAD;
        // Stands after the record checks: a bad load record is logged even in an explorable area,
        // while a good one is dropped there without a log.
        if (load && MsCliGetInstanceType() == kInstanceExplorable) return;
        const uint32_t kind = load ? (r->flag ? GM_WINDOW_TEMPLT_LOAD_EQUIP : GM_WINDOW_TEMPLT_LOAD_SKILL)
                                   : (r->flag ? GM_WINDOW_TEMPLT_SAVE_EQUIP : GM_WINDOW_TEMPLT_SAVE_SKILL);
        // If the window is already open it stays as it is and the new request is ignored, unlike
        // the code window, which is closed and opened afresh.
        if (!IsOpen(view, kind)) GmViewToggleWindow(view, kind, true, w);
        return;
    }
    }
}

// The size of the caller's array sets how many words are read, so it must match the record of that
// message. Only a null address is caught; on failure out is not written.
template <size_t N>
bool Words(uint32_t msg, uintptr_t w, uint32_t (&out)[N]) {
    if (!w) {
        Refuse(msg, "has no record");
        return false;
    }
    const auto* p = reinterpret_cast<const uint32_t*>(w);
    for (size_t i = 0; i < N; ++i) out[i] = p[i];
    return true;
}

// Reinterprets the bits instead of converting the number: 0x3F800000 becomes 1.0, where a plain
// cast would give 1065353216.
float F(uint32_t word) {
    float f;
    static_assert(sizeof f == sizeof word);
    __builtin_memcpy(&f, &word, sizeof f);
    return f;
}

// The shakes check their figures themselves (a figure that is not finite or
// a negative time is logged and refused there).
void Camera(uint32_t msg, uintptr_t w) {
    switch (msg) {
    // Here w is the agent id itself, not the address of a record.
    case GM_VIEW_NOTE_CAM_AGENT_GONE: GmCamAgentRemoved(uint32_t(w)); return;
    case GM_VIEW_NOTE_CAM_MARKER: {
        const auto* m = reinterpret_cast<const AvFocusMarkerRecord*>(w);
        if (!m) return Refuse(msg, "has no record");
        GmCamSetMarker(m->marker);
        return;
    }
    case GM_VIEW_NOTE_CAM_GET_VIEW: {
        struct Out {
            Vec3*  eye;
            Vec3*  target;
            float* fov;
        };
        const auto* o = reinterpret_cast<const Out*>(w);
        // All three places are checked before the camera is asked, so the sender gets the whole
        // view or nothing.
        if (!o || !o->eye || !o->target || !o->fov) return Refuse(msg, "lacks a place for the view");
        GmCamGetView(o->eye, o->target, o->fov);
        return;
    }
    case GM_VIEW_NOTE_CAM_SHAKE: {
        uint32_t v[2];
        if (Words(msg, w, v)) GmCamShake(F(v[0]), F(v[1]));
        return;
    }
    case GM_VIEW_NOTE_CAM_SHAKE_NOISE: {
        uint32_t v[3];
        if (Words(msg, w, v)) GmCamShakeNoise(F(v[0]), F(v[1]), F(v[2]));
        return;
    }
    case GM_VIEW_NOTE_CAM_SHAKE_AGENT: {
        uint32_t v[3];
        // The third word is an agent id and stays an integer; passing it through F would turn it
        // into a meaningless float.
        if (Words(msg, w, v)) GmCamShakeFromAgent(F(v[0]), F(v[1]), v[2]);
        return;
    }
    // Only GM_VIEW_NOTE_CAM_SHAKE_POINT gets here, as the caller's case list lets no other code
    // through. A camera code added there needs its own case above.
    default: {
        uint32_t v[4];
        if (Words(msg, w, v)) GmCamShakeFromPoint(F(v[0]), F(v[1]), F(v[2]), F(v[3]));
        return;
    }
    }
}
}  // namespace

// Both lists follow the same switch, because GmViewNotifyMessage also serves as the entry for the
// agents' notifications.
void GmViewNotifySubscribe(FrameId view, bool on) {
    GmSubscribe(view, kMsgs, on);
    GmViewNotifyAgentsSubscribe(view, on);
}

// A refused notification still returns true, so it counts as handled. Replies go through the
// sender's own words, not through *result.
bool GmViewNotifyMessage(FrameMsgRecord* rec, uintptr_t w, uintptr_t l, uint32_t* result) {
    *result = 0;
    switch (rec->msg) {
    case GM_VIEW_MSG_LABEL_TEXT: Label(rec->frame, w); return true;
    case GM_VIEW_NOTE_TEMPLATE_CLOSE:
    case GM_VIEW_NOTE_TEMPLATE_QUERY:
    case GM_VIEW_NOTE_TEMPLATE_LOAD:
    case GM_VIEW_NOTE_TEMPLATE_MANAGE:
    case GM_VIEW_NOTE_TEMPLATE_SAVE:
    case GM_VIEW_NOTE_TEMPLATE_CODE: Template(rec->frame, rec->msg, w, l); return true;
    case GM_VIEW_NOTE_CAM_AGENT_GONE:
    case GM_VIEW_NOTE_CAM_GET_VIEW:
    case GM_VIEW_NOTE_CAM_MARKER:
    case GM_VIEW_NOTE_CAM_SHAKE:
    case GM_VIEW_NOTE_CAM_SHAKE_NOISE:
    case GM_VIEW_NOTE_CAM_SHAKE_AGENT:
    case GM_VIEW_NOTE_CAM_SHAKE_POINT: Camera(rec->msg, w); return true;
    case GM_VIEW_NOTE_RETIRED_A1:
        // No sender has a use for it; it ended the old client.
        Refuse(rec->msg, "is retired");
        return true;
    case GM_VIEW_NOTE_FREE_LOOK_QUERY: {
        // The reply word comes in wparam here, while the template query takes it in lparam.
        auto* reply = reinterpret_cast<uint32_t*>(w);
        if (!reply) {
            Refuse(rec->msg, "has no reply word");
            return true;
        }
        // Without a view state the answer is 0, the same as free look being off.
        const GmViewState* st = GmViewGetState();
        *reply = st && (st->flags & GM_VIEW_FLAG_FREE_LOOK) ? 1 : 0;
        return true;
    }
    case GM_VIEW_NOTE_SCREEN_EFFECT: {
        uint32_t v[2];
        if (!Words(rec->msg, w, v)) return true;
        const float intensity = F(v[1]);
        // The preset is tested first, so a record that is wrong in both words logs one refusal.
        if (v[0] >= kScreenPresets) {
            Refuse(rec->msg, "names a screen effect above 8");
        } else if (!std::isfinite(intensity)) {
            Refuse(rec->msg, "has an intensity that is not a number");
        } else {
            GmViewScreenEffect(v[0], intensity);
        }
        return true;
    }
    case GM_VIEW_NOTE_HOVER_FORCED: {
        GmViewState* st = GmViewGetState();
        if (!st) return true;
        // Ending the forced hover only clears the flag; the current hover agent is left in place.
        if (w) {
            st->flags |= GM_VIEW_FLAG_HOVER_FORCED;
            AvSelectSetHover(uint32_t(w));
        } else {
            st->flags &= ~GM_VIEW_FLAG_HOVER_FORCED;
        }
        return true;
    }
    case GM_VIEW_NOTE_LABELS_ON_A:
    case GM_VIEW_NOTE_LABELS_ON_B: {
        GmViewState* st = GmViewGetState();
        // A second notification finds the flag already cleared and does not refresh the labels
        // again.
        if (!st || !(st->flags & GM_VIEW_FLAG_LABELS_OFF)) return true;
        st->flags &= ~GM_VIEW_FLAG_LABELS_OFF;
        // The off flag is cleared even while labels are deferred; only the refresh is held back.
        if (!(st->flags & GM_VIEW_FLAG_LABELS_DEFERRED)) GmLabelRefresh(rec->frame);
        return true;
    }
    // Codes unknown here go to the agents' handler, whose return value tells the caller whether
    // the message was taken.
    default: return GmViewNotifyAgentsMessage(rec, w, l, result);
    }
}
