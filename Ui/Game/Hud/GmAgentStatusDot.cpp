/*
 * Shows an agent's status icon and up to four condition icons as a right-aligned row of image-list
 * cells. Dots makes its five icons once, disabled, and afterwards only enables or disables them
 * and swaps the status cell; layout and size count just the enabled ones. Binding an agent reads
 * its current flags and status code, and two broadcasts then bring later changes. The cells come
 * from two image lists shared by the frames of the class, opened at its first use and closed when
 * its last frame is gone.
 */
#include "Ui/Game/Hud/GmAgentStatusDot.h"

#include <algorithm>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrImgList.h"

namespace {
constexpr const char* kSource = "GmAgentStatusDot";
constexpr uint32_t    kMsgState = 0x10000009u;   // {agent, state flags, changed mask}
constexpr uint32_t    kMsgStatus = 0x1000000Au;  // {agent, status code}
// The union of the four flags in GM_STATUS_DOT_CONDITIONS (0x8000, 0x800, 0x80, 0x2). A new
// condition icon needs its flag here too, or changes of that flag alone are ignored.
constexpr uint32_t    kStateMask = 0x8882u;
constexpr uint32_t    kStatusCodes = 4;           // 0 none, 1..3 an icon each
constexpr float       kIcon = 16.0f;

Handle s_conditions = nullptr, s_statuses = nullptr;

Handle NamedList(uint32_t fileId, uint32_t format, uint32_t cells) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    return FrameImageListCreateNamed(format, 7, 18, 16, 16, 32, 32, name, cells);
}

// Layout and size need only the frame's icons (the controller template
// answers these two messages with its own layout otherwise).
void Layout(FrameId frame, const FrameClientInfo* info) {
    // Icons fill from the right edge in child order, so the status icon is rightmost when shown. A
    // disabled icon leaves no gap. With width 100 and height 20, the first enabled icon goes to x
    // 84, y 2, and the next to x 68.
    const float s = std::min(info->height, kIcon);
    float right = info->width;
    for (uint32_t i = 0; i < GM_STATUS_DOT_CHILDREN; ++i) {
        const FrameId c = FrameGetChild(frame, i);
        if (!c || !FrameIsEnabled(c)) continue;
        right -= s;
        FrameSetRect(c, {right, (info->height - s) / 2}, {s, s});
    }
}

void Size(FrameId frame, const FrameSizeQuery* q) {
    // A height of 0 or less counts as no limit and gives full-size icons. Three enabled icons in a
    // height of 12 ask for 36 x 12; with none enabled the width is 0.
    const float s = q->availHeight > 0 ? std::min(q->availHeight, kIcon) : kIcon;
    uint32_t shown = 0;
    for (uint32_t i = 0; i < GM_STATUS_DOT_CHILDREN; ++i)
        if (const FrameId c = FrameGetChild(frame, i)) shown += FrameIsEnabled(c) ? 1 : 0;
    q->answer[0] = s * float(shown);
    q->answer[1] = s;
}

class Dots : public CCtlDialog {
public:
    uint32_t agent = 0;

    void Init(uintptr_t) {
        for (uint32_t i = 0; i < GM_STATUS_DOT_CHILDREN; ++i) {
            const FrameId icon = FrameCreate(frame, 0, i, CtlImageListProc, 0, nullptr);
            // Child 0 starts on the first status cell, and children 1 to 4 take condition cells 0
            // to 3. ApplyStatus changes only child 0's cell later; the condition cells stay fixed.
            const CtlImageListCell cell{i == 0 ? s_statuses : s_conditions, i == 0 ? 0 : i - 1};
            if (cell.list) FrameSendMessage(icon, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
            FrameEnable(icon, false);
        }
        FrameRegisterBroadcast(frame, kMsgState);
        FrameRegisterBroadcast(frame, kMsgStatus);
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
    }

    void ApplyFlags(uint32_t flags) {
        for (uint32_t i = 0; i < 4; ++i)
            if (const FrameId c = FrameGetChild(frame, i + 1)) FrameEnable(c, (flags & GM_STATUS_DOT_CONDITIONS[i]) != 0);
        FrameUpdateLayout(frame);
        FrameInvalidateLayout(frame);
    }

    // The status code comes from the server: a code without an icon shows
    // none.
    void ApplyStatus(uint32_t code) {
        const FrameId icon = FrameGetChild(frame, GM_STATUS_DOT_CHILD_STATUS);
        if (!icon) return;
        if (code >= kStatusCodes) {
            LogMsgA(LOG_LEVEL_ERROR, "GmAgentStatusDot: agent %u has status code %u, which has no icon (0..3); none shown",
                    agent, code);
            code = 0;
        }
        if (code && s_statuses) {
            // Codes start at 1 but cells at 0, so code 3 shows cell 2.
            const CtlImageListCell cell{s_statuses, code - 1};
            FrameSendMessage(icon, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
        }
        FrameEnable(icon, code != 0);
        FrameUpdateLayout(frame);
        FrameInvalidateLayout(frame);
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        *result = 0;
        const auto* words = reinterpret_cast<const uint32_t*>(w);
        switch (rec->msg) {
            case GM_STATUS_DOT_SET_AGENT:
                agent = uint32_t(w);
                if (AvIsAgentValid(agent) && AvGetAgentViewType(agent) == AV_TYPE_CHAR) {
                    ApplyFlags(AvCharGetStateFlags(agent));
                    ApplyStatus(AvCharGetStatusCode(agent));
                } else {
                    ApplyFlags(0);
                    ApplyStatus(0);
                }
                return true;
            case kMsgState:
                // The changed mask filters out broadcasts that touch none of the shown flags,
                // which spares a new layout.
                if (words && agent && words[0] == agent && (words[2] & kStateMask)) ApplyFlags(words[1]);
                return true;
            case kMsgStatus:
                if (words) ApplyStatus(agent && words[0] == agent ? words[1] : 0);
                return true;
            default:
                return false;
        }
    }
};
}  // namespace

uint32_t GmAgentStatusDotProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    // The class's image lists live from its first frame to its last.
    if (rec->msg == FRAME_MSG_PROC_FIRST_USE) {
        ASSERT_AT(!s_conditions && !s_statuses, kSource, 60);
        s_conditions = NamedList(GM_STATUS_DOT_CONDITION_FILE, 2, 4);
        s_statuses = NamedList(GM_STATUS_DOT_STATUS_FILE, 15, 3);
    } else if (rec->msg == FRAME_MSG_LAST_FRAME_GONE) {
        for (Handle* h : {&s_conditions, &s_statuses}) {
            if (*h) HandleClose(*h);
            *h = nullptr;
        }
    }
    // Both messages return here, before the controller template can answer them.
    if (rec->msg == FRAME_MSG_CLIENT_RECT && w) {
        Layout(rec->frame, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    }
    if (rec->msg == FRAME_MSG_SIZE_QUERY && w) {
        Size(rec->frame, reinterpret_cast<const FrameSizeQuery*>(w));
        return 0;
    }
    return CtlInstance<Dots>::Proc(rec, w, l);
}
