/*
 * Turns an agent id or a player number into two text children of one frame and refreshes them when
 * a matching broadcast arrives. The frame procedure answers the layout and size messages itself
 * from the children alone and hands everything else to the Label controller. There a set message
 * first clears the state, then stores the new subject and pulls both texts from the character and
 * item clients. Later broadcasts are compared with the stored agent, and a match pulls the
 * affected text again. The two profession text functions at the end keep no state, so they work
 * without a label.
 */
#include "Ui/Game/Commanders/GmNameProfLabel.h"

#include <algorithm>

#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderChNames.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AgentView.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/AgentView/ItemView.h"
#include "Engine/Controls/CtlInstance.h"

namespace {
// Passed unchanged for both text children.
constexpr uint32_t kChildStyle = 0x2300;
constexpr uint32_t kTextFlags = 16;
// Bit of the label's flags field; while it is set, neither text is pulled from the clients, though
// texts set by message still go through.
constexpr uint32_t kUpdatesOff = 0x1;
constexpr float    kGap = 6.0f;
constexpr uint32_t kPlaceLeftCentred = 0x86;
constexpr uint32_t kTrimLeft = 0x4;
constexpr uint32_t kItemNameFlags = 255;

// View made carries the agent id in the word itself; the other three carry a pointer whose first
// word is the agent.
enum : uint32_t {
    kMsgViewMade = 0x10000007u,  // agent id
    kMsgLevel = 0x10000014u,     // {agent, level}
    kMsgProfessions = 0x1000001Du,  // {agent, primary, secondary}
    kMsgName = 0x1000001Eu,      // {agent, name}
};

// An encoded text that is null or starts with a zero word counts as no text.
bool HasText(const uint16_t* t) { return t && t[0]; }

// Placement and size need only the frame's two lines (the controller
// template answers these two messages with its own layout otherwise).
void Place(FrameId frame, float width, float height) {
    // The rectangle keeps the full height but sits one unit lower, from -1 to height - 1, which
    // shifts both lines alike.
    FrameRect q{0, -1, width, height - 1};
    const FrameId prof = FrameGetChild(frame, GM_NAME_PROF_CHILD_PROF), name = FrameGetChild(frame, GM_NAME_PROF_CHILD_NAME);
    // A missing or disabled line takes no room, so without the profession the name starts at the
    // left edge with no gap. The profession must be placed first, because the name goes into what
    // is left of the same rectangle.
    if (prof && FrameIsEnabled(prof)) {
        FramePlace(prof, kPlaceLeftCentred, &q, nullptr);
        FrameRectTrim(kTrimLeft, &q, kGap);
    }
    if (name && FrameIsEnabled(name)) FramePlace(name, kPlaceLeftCentred, &q, nullptr);
}

// Widths add up and the height is the larger of the two lines. With 100 available, a profession 30
// wide and a name 50 wide, the name is measured against 100 - 36 = 64 and the answer is 30 + 6 +
// 50 = 86 wide.
FrameSize Measure(FrameId frame, FrameSize avail) {
    FrameSize out{0, 0};
    const FrameId prof = FrameGetChild(frame, GM_NAME_PROF_CHILD_PROF), name = FrameGetChild(frame, GM_NAME_PROF_CHILD_NAME);
    if (prof && FrameIsEnabled(prof)) {
        const FrameSize m = FrameMeasure(prof, avail);
        // The gap is counted with the profession line, whether or not a name follows it.
        out.width += m.width + kGap;
        out.height = std::max(out.height, m.height);
    }
    if (name && FrameIsEnabled(name)) {
        // When the profession and the gap already use more than the available width, the name is
        // measured against 0, not a negative width.
        const FrameSize m = FrameMeasure(name, {std::max(avail.width - out.width, 0.0f), avail.height});
        out.width += m.width;
        out.height = std::max(out.height, m.height);
    }
    return out;
}

// One instance serves one label frame. Both set messages go through Clear before they store
// anything, and the Update methods write to the children only from the stored state.
class Label : public CCtlDialog {
public:
    GmNameProfLabel state;

    bool Style(uint32_t bit) const { return FrameTestStyle(frame, bit) != 0; }
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }

    // The children are made first because the name broadcast is registered only if a name child
    // exists. The style bits for the name and the half alpha are read just here, so changing them
    // later has no effect on a living label.
    void Init(uintptr_t) {
        state.frame = frame;
        MakeLine(GM_NAME_PROF_CHILD_PROF);
        if (!Style(GM_NAME_PROF_STYLE_NO_NAME)) MakeLine(GM_NAME_PROF_CHILD_NAME);
        if (Style(GM_NAME_PROF_STYLE_HALF)) FrameSetAlpha(frame, 0.5f);
        FrameRegisterBroadcast(frame, kMsgViewMade);
        FrameRegisterBroadcast(frame, kMsgLevel);
        FrameRegisterBroadcast(frame, kMsgProfessions);
        if (Child(GM_NAME_PROF_CHILD_NAME)) FrameRegisterBroadcast(frame, kMsgName);
        // The label and both its lines get the same mouse mask, so that the three frames treat the
        // mouse alike.
        FrameSetMouseMask(frame, 0, 0xFFFFFFFFu);
    }

    void MakeLine(uint32_t id) {
        const FrameId line = FrameCreate(frame, kChildStyle, id, CtlTextMlProc, 0, nullptr);
        FrameSendMessage(line, CTL_TEXTML_SET_TEXT_FLAGS, kTextFlags, 0);
        FrameSetMouseMask(line, 0, 0xFFFFFFFFu);
    }

    // A player number or the character style settles the question without the agent view. This
    // lets a name be looked up before the view exists, when its type cannot be asked yet.
    bool IsCharacter() const {
        return state.player || Style(GM_NAME_PROF_STYLE_CHARACTER) || AvGetAgentViewType(state.agent) == AV_TYPE_CHAR;
    }

    // Zeroing the flags also turns automatic updates on again, so a caller that wants them off
    // must send the updates message after the agent or player message, not before.
    void Clear() {
        state.agent = state.player = state.flags = 0;
        CtlTextMlSetText(Child(GM_NAME_PROF_CHILD_PROF), TextEncodeId(GM_PROF_TEXT_EMPTY));
        if (const FrameId name = Child(GM_NAME_PROF_CHILD_NAME)) CtlTextMlSetText(name, TextEncodeId(GM_PROF_TEXT_EMPTY));
    }

    // The source depends on the subject: a player number wins over the agent, then come character,
    // gadget and item. An agent whose view has none of these types yields no text, and the line
    // stays as it is until the view made broadcast tries again.
    void UpdateName() {
        const FrameId name = Child(GM_NAME_PROF_CHILD_NAME);
        if ((state.flags & kUpdatesOff) || !name) return;
        const uint16_t* text = nullptr;
        if (state.player) text = CharCliPlayerGetNameText(state.player);
        else if (!state.agent) return;
        else if (IsCharacter()) text = CharCliCharacterGetName(state.agent);
        else if (AvGetAgentViewType(state.agent) == AV_TYPE_GADGET) text = GdCliGetName(state.agent);
        else if (AvGetAgentViewType(state.agent) == AV_TYPE_ITEM)
            text = ItemCliItemGetDescription(AvItemGetItemId(state.agent), kItemNameFlags, 0);
        // An empty answer does not wipe the line; the last name stays until a real one arrives or
        // Clear runs.
        if (HasText(text)) CtlTextMlSetText(name, text);
    }

    // Unlike the name, this line is rewritten on each call: an agent that is no character, or a
    // player without an agent, gets the empty text.
    void UpdateProfession() {
        if (state.flags & kUpdatesOff) return;
        const TextWord* text = (state.agent && IsCharacter())
                                   ? GmAgentProfessionText(state.agent, !Style(GM_NAME_PROF_STYLE_NO_LEVEL))
                                   : TextEncodeId(GM_PROF_TEXT_EMPTY);
        CtlTextMlSetText(Child(GM_NAME_PROF_CHILD_PROF), text);
    }

    void Update() {
        UpdateName();
        UpdateProfession();
    }

    // The name child is absent under the no-name style, so each child is checked before the
    // message is passed on.
    void ToBoth(uint32_t msg, uintptr_t w) {
        for (uint32_t id : {GM_NAME_PROF_CHILD_NAME, GM_NAME_PROF_CHILD_PROF})
            if (const FrameId c = Child(id)) FrameSendMessage(c, msg, w, 0);
    }

    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t* result) {
        *result = 0;
        // Valid as a pointer only for the messages that carry a record. For the others the word is
        // an id or a flag, and this must not be read.
        const auto* words = reinterpret_cast<const uint32_t*>(w);
        switch (rec->msg) {
            case GM_NAME_PROF_SET_AGENT:
                Clear();
                if (w) {
                    state.agent = uint32_t(w);
                    Update();
                }
                return true;
            case GM_NAME_PROF_SET_COLOUR:
                ToBoth(CTL_TEXTML_SET_TEXT_COLOUR, w);
                return true;
            case GM_NAME_PROF_SET_UPDATES:
                // Notifications that come while updates are off are dropped, not queued. Both
                // texts are therefore pulled anew when the bit is cleared; a second "on" in a row
                // does nothing.
                if (!w) {
                    state.flags |= kUpdatesOff;
                } else if (state.flags & kUpdatesOff) {
                    state.flags &= ~kUpdatesOff;
                    Update();
                }
                return true;
            case GM_NAME_PROF_SET_FLAGS:
                ToBoth(CTL_TEXTML_SET_TEXT_FLAGS, w);
                return true;
            case GM_NAME_PROF_SET_PLAYER:
                Clear();
                if (w) {
                    // The agent is looked up once, here, and the later broadcasts are matched
                    // against it.
                    state.agent = CharCliPlayerGetAgent(uint32_t(w));
                    state.player = uint32_t(w);
                    Update();
                }
                return true;
            // This text and the profession text of the next message go straight to the child and
            // are not stored. The next automatic update of that line replaces them unless updates
            // are off.
            case GM_NAME_PROF_SET_NAME:
                if (const FrameId name = Child(GM_NAME_PROF_CHILD_NAME))
                    CtlTextMlSetText(name, reinterpret_cast<const uint16_t*>(w));
                return true;
            case GM_NAME_PROF_SET_PROFS:
                if (words) {
                    const auto* p = reinterpret_cast<const int32_t*>(w);
                    CtlTextMlSetText(Child(GM_NAME_PROF_CHILD_PROF), GmProfessionText(uint32_t(p[0]), uint32_t(p[1]), p[2]));
                }
                return true;
            case kMsgViewMade:
                // The view's type and data may have been out of reach when the agent was set, so
                // both lines are pulled again now.
                if (state.agent && uint32_t(w) == state.agent) Update();
                return true;
            case kMsgLevel:
            case kMsgProfessions:
                if (words && state.agent && words[0] == state.agent) UpdateProfession();
                return true;
            case kMsgName:
                if (words && state.agent && words[0] == state.agent) UpdateName();
                return true;
            default:
                return false;
        }
    }
};
}  // namespace

// Layout and size query are answered before the controller template sees them; both work from the
// frame alone and need no Label instance.
uint32_t GmNameProfLabelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (rec->msg == FRAME_MSG_CLIENT_RECT && w) {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
        Place(rec->frame, info->width, info->height);
        return 0;
    }
    if (rec->msg == FRAME_MSG_SIZE_QUERY && w) {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        const FrameSize s = Measure(rec->frame, {q->availWidth, q->availHeight});
        q->answer[0] = s.width;
        q->answer[1] = s.height;
        return 0;
    }
    return CtlInstance<Label>::Proc(rec, w, l);
}

// Picks the text by which professions are non-zero, and adds the number only for a level of 0 or
// more. Primary 1, secondary 0 and level 20 give text 825 with one name and the number 20; 0, 0
// and -1 give the empty text.
const TextWord* GmProfessionText(uint32_t primary, uint32_t secondary, int32_t level) {
    const TextWord* p = primary ? TextEncodeId(ConstCharGetProfessionShortNameId(primary)) : nullptr;
    if (secondary) {
        const TextWord* first = TextEncodeId(ConstCharGetProfessionShortNameId(primary));
        const TextWord* second = TextEncodeId(ConstCharGetProfessionShortNameId(secondary));
        return level < 0 ? TextEncodeIdArgs(GM_PROF_TEXT_TWO, TEXT_PARAM_SEG1, first, TEXT_PARAM_SEG2, second, TEXT_PARAM_END)
                         : TextEncodeIdArgs(GM_PROF_TEXT_TWO, TEXT_PARAM_SEG1, first, TEXT_PARAM_SEG2, second,
                                            TEXT_PARAM_NUM1, uint32_t(level), TEXT_PARAM_END);
    }
    if (!primary)
        return level < 0 ? TextEncodeId(GM_PROF_TEXT_EMPTY)
                         : TextEncodeIdArgs(GM_PROF_TEXT_LEVEL, TEXT_PARAM_NUM1, uint32_t(level), TEXT_PARAM_END);
    return level < 0 ? TextEncodeIdArgs(GM_PROF_TEXT_ONE, TEXT_PARAM_SEG1, p, TEXT_PARAM_END)
                     : TextEncodeIdArgs(GM_PROF_TEXT_ONE, TEXT_PARAM_SEG1, p, TEXT_PARAM_NUM1, uint32_t(level),
                                        TEXT_PARAM_END);
}

// Level -1 is the "no number" value of GmProfessionText. Both professions start at 0, which that
// function reads as none.
const TextWord* GmAgentProfessionText(uint32_t agent, bool withLevel) {
    const int32_t level = withLevel ? int32_t(AvCharGetLevel(agent)) : -1;
    uint32_t primary = 0, secondary = 0;
    AvCharGetProfessions(agent, &primary, &secondary);
    return GmProfessionText(primary, secondary, level);
}
