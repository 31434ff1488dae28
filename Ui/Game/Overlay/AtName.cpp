/*
 * Shows an agent's name with an optional description below it, as two text children with ids 0 and
 * 1. Records from creation and updates are copied into these lines and into the overlay's flags;
 * measuring, layout and drawing then read the children and flags, not the record. Both lines must
 * exist before an update or a measurement. Alpha is handled apart from this: it follows the
 * distance to the camera on each time message, unless a preference turns the fade off.
 */
#include "Ui/Game/Overlay/AtName.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/AgentView/AvFacade.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Pr.h"
#include "Ui/Game/Camera/GmCam.h"

namespace {
constexpr const char* kSource = "AtName";
constexpr uint32_t    kLayerContent = 0x1;
constexpr uint32_t    kLayerMarker = 0x20;
constexpr uint32_t    kMarkerLayer = 5;
constexpr float       kDescGap = 5.0f;   // between the name line and the description
constexpr uint32_t    kTextFlagsBase = 0x10;
constexpr uint32_t    kStageOp = 7;
constexpr float       kFadeNear = 1000000.0f;   // 1000 units, squared
constexpr float       kFadeSlope = 1.25e-7f;    // 1 / (3000² - 1000²)
// The top bit, which is the sign when the state word is read as a signed number.
constexpr uint32_t    kStateNegative = 0x80000000u;

// An encoded text that is null or begins with a zero word counts as none.
bool HasText(const uint16_t* text) { return text && text[0]; }

FrameId Line(const AtName* o, uint32_t id) { return FrameGetChild(o->frame, id); }

// The texts, colour, flags and style of one line.
void ApplyLine(FrameId line, const uint16_t* text, uint32_t colour, uint32_t flags, bool withFlags, uint32_t style) {
    CtlTextMlSetText(line, text);
    // A colour with a zero alpha byte leaves the line in the colour it already has: 0x00FF0000 is
    // not applied, 0xFFFF0000 is.
    if (colour >> 24) FrameSendMessage(line, CTL_TEXTML_SET_TEXT_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    if (withFlags) FrameSendMessage(line, CTL_TEXTML_SET_TEXT_FLAGS, flags | kTextFlagsBase, 0);
    FrameSetTextStyle(line, style);
}

// The name line from the record; without a name text there is none to
// show until an update brings one.
void ApplyName(AtName* o, const AtNameRecord* rec) {
    // Only a null pointer means that there is no name; unlike the description, the name is not
    // checked for a zero first word. AtName::Place reads this flag to keep the overlay hidden.
    o->named = rec->name != nullptr;
    if (!o->named) {
        LogMsgA(LOG_LEVEL_NOTICE, "AtName: agent %u has no name text yet; its name is not shown until one arrives",
                o->agent);
        AtBaseHide(o);
        return;
    }
    ApplyLine(Line(o, 0), rec->name, uint32_t(rec->colour), uint32_t(rec->textFlags), true, uint32_t(rec->style));
}

void ApplyDesc(AtName* o, const AtNameRecord* rec) {
    const FrameId desc = Line(o, 1);
    const bool has = HasText(rec->desc);
    if (has) ApplyLine(desc, rec->desc, uint32_t(rec->descColour), 0, false, uint32_t(rec->descStyle));
    // The enabled state doubles as the mark that there is a description: measuring, layout and
    // drawing all test it. A disabled line keeps its old text, which is why they must not use it
    // without that test.
    FrameEnable(desc, has);
}

void ApplyFlags(AtName* o, const AtNameRecord* rec) {
    const int32_t layer = int32_t(rec->layer);
    FrameSetLayer(o->frame, layer);
    // Cleared first so that an update can also switch these off. AT_FLAG_KIND is left out on
    // purpose, since it follows the agent's state word and not the record.
    o->flags &= ~(AT_FLAG_DARK_BACKDROP | AT_FLAG_BACKDROP | AT_FLAG_CLICKABLE);
    if (layer > -3) o->flags |= AT_FLAG_DARK_BACKDROP;
    if (rec->backdrop) o->flags |= AT_FLAG_BACKDROP;
    if (rec->clickable) o->flags |= AT_FLAG_CLICKABLE;
}

FrameId MakeLine(FrameId frame, uint32_t id) {
    const FrameId line = FrameCreate(frame, AT_NAME_CHILD_STYLE, id, CtlTextMlProc, 0, nullptr);
    FrameSetMouseMask(line, 0, 0xFFFFFFFFu);
    return line;
}

void Path(uint32_t fileId, char16_t out[4]) { FileNameFromId(fileId, out); }
}  // namespace

bool AtName::Place() {
    // Placement is refused until a name has arrived, so moving the overlay along with its agent
    // cannot bring a nameless one into view.
    if (!named) {
        AtBaseHide(this);
        return false;
    }
    return AtBasePlace(this);
}

void AtNameCreate(AtName* o, const AtNameRecord* rec) {
    // Both lines are made before the record is checked, because updates and measuring assert that
    // they exist. The second stays disabled until a description is applied.
    MakeLine(o->frame, 0);
    FrameEnable(MakeLine(o->frame, 1), false);
    if (!rec) {
        // Nothing to show and no agent to follow: the overlay stays hidden.
        LogMsgA(LOG_LEVEL_ERROR, "AtName: a name overlay came without its record; nothing is shown");
        AtBaseHide(o);
        return;
    }
    o->agent = uint32_t(rec->agent);
    ApplyName(o, rec);
    ApplyDesc(o, rec);
    const int32_t layer = int32_t(rec->layer);
    FrameSetLayer(o->frame, layer);
    if (layer > -3) o->flags |= AT_FLAG_DARK_BACKDROP;
    if (rec->backdrop) o->flags |= AT_FLAG_BACKDROP;
    // The record does not carry the marker, so its first state is read from the agent itself.
    if (AvCharGetStateFlags(o->agent) & kStateNegative) o->flags |= AT_FLAG_KIND;
    AtBaseHide(o);
    if (rec->clickable) o->flags |= AT_FLAG_CLICKABLE;
    // Needs the agent id set above, since the fade looks up the agent's position.
    AtNameUpdateFade(o);
    FrameRegisterBroadcast(o->frame, AT_MSG_NAME_UPDATE);
    FrameRegisterBroadcast(o->frame, AT_MSG_PREF_CHANGED);
}

// The agent id in the record is not read: an update changes how the name looks, not whom it
// follows.
void AtNameUpdate(AtName* o, const AtNameRecord* rec) {
    ASSERT_AT(Line(o, 0), kSource, 308);
    ASSERT_AT(Line(o, 1), kSource, 309);
    if (!rec) {
        LogMsgA(LOG_LEVEL_ERROR, "AtName: a name update for agent %u came without its record; ignored", o->agent);
        return;
    }
    ApplyName(o, rec);
    ApplyDesc(o, rec);
    ApplyFlags(o, rec);
    // The marker is placed against the right edge and height of the client area, so new texts can
    // move it; without the marker that layer holds nothing to redraw.
    FrameInvalidateLayers(o->frame, (o->flags & AT_FLAG_KIND) ? kLayerContent | kLayerMarker : kLayerContent);
}

// Puts the name at the top and gives the description what is left below, counting y from the lower
// edge. The margins have to agree with those in AtNameMeasure.
void AtNameOnRect(AtName* o, FrameSize size) {
    const FrameId name = Line(o, 0), desc = Line(o, 1);
    if (!name) return;
    const FrameSize m = FrameMeasure(name, {std::min(size.width - 2, AT_NAME_MAX_WIDTH), size.height - 1});
    FrameSetRect(name, {1, size.height - m.height - 1}, m);
    // In a height of 40 a name 14 high sits at 25, and the description gets 40 - 14 - 1 - 5 = 20
    // from 1 upwards.
    if (desc && FrameIsEnabled(desc))
        FrameSetRect(desc, {1, 1}, {size.width - 2, size.height - m.height - 1 - kDescGap});
}

FrameSize AtNameMeasure(AtName* o, FrameSize available) {
    available.width = std::min(available.width, AT_NAME_MAX_WIDTH);
    const FrameId name = Line(o, 0), desc = Line(o, 1);
    if (!name || !desc) {
        LogMsgA(LOG_LEVEL_ERROR, "AtName with no name or desc; child codes:");
        // Lists the children that do exist before the assertions below stop on the missing one.
        for (FrameId c = FrameEnumChild(o->frame, FRAME_REL_FIRST, 0); c; c = FrameEnumChild(o->frame, FRAME_REL_NEXT, c))
            LogMsgA(LOG_LEVEL_ERROR, "%u", FrameGetChildId(c));
        ASSERT_AT(name, kSource, 279);
        ASSERT_AT(desc, kSource, 280);
    }
    const FrameSize n = FrameMeasure(name, available);
    const FrameSize d = FrameIsEnabled(desc) ? FrameMeasure(desc, available) : FrameSize{0, 0};
    // The gap counts only when the description has height. A name of 100 by 14 with a description
    // of 120 by 20 gives 122 by 40; the name alone gives 102 by 15.
    return {std::max(n.width, d.width) + 2, n.height + d.height + 1 + (d.height != 0 ? kDescGap : 0)};
}

void AtNameDraw(AtName* o, const FrameContentRecord* content) {
    const float* a = content->client;  // left, lower, right, upper
    // Tested before the backdrop, so a name without a backdrop can still have its marker.
    if ((o->flags & AT_FLAG_KIND) && (content->layers & kLayerMarker)) {
        char16_t path[4];
        Path(AT_NAME_MARKER_FILE, path);
        const uint32_t source[4] = {0, 0, 32, 32};
        // A square just over the right edge, 10 units larger than the client height: a height of
        // 15 gives 25 by 25, starting 2 units inside the edge and 3 below the lower one.
        FrameAddImageFile(o->frame, {a[2] - 2, a[1] - 3, a[2] + (a[3] - a[1]) + 8, a[3] + 7}, path, {32, 32}, source,
                          int32_t(kStageOp), 0, kMarkerLayer, nullptr);
    }
    if (!(o->flags & AT_FLAG_BACKDROP)) return;
    const FrameId desc = Line(o, 1);
    // The base's backdrop serves a single line; with a description, a border image is drawn around
    // both lines instead, 7 units out at the sides and 9 above and below.
    if (!desc || !FrameIsEnabled(desc)) {
        AtBaseDrawBackdrop(o, content);
    } else if (content->layers & kLayerContent) {
        char16_t path[4];
        Path(AT_NAME_BORDER_FILE, path);
        FrameAddBorderImageThirds(o->frame, {a[0] - 7, a[1] - 9, a[2] + 7, a[3] + 9}, path, {32, 32},
                                  int32_t(kStageOp), 0, 0, nullptr);
    }
}

void AtNameSetStateFlag(AtName* o, uint32_t agent, uint32_t stateWord) {
    ASSERT_AT(agent == o->agent, kSource, 293);
    o->flags = (stateWord & kStateNegative) ? (o->flags | AT_FLAG_KIND) : (o->flags & ~AT_FLAG_KIND);
    FrameInvalidateLayers(o->frame, kLayerMarker);
}

float AtNameDistanceFactor(float d2) {
    // Working on the squared distance avoids a square root. At 2000 units, 4000000 gives 3000000 *
    // 1.25e-7 = 0.375, so the factor is 0.625; nearer than 1000 units the value is negative and is
    // raised to 0.
    const float e = (d2 - kFadeNear) * kFadeSlope;
    return e >= 1 ? 0.0f : 1 - std::fmax(e, 0.0f);
}

void AtNameApplyFade(AtName* o) {
    // For an agent that is no longer valid the last alpha simply stays.
    if (!AvIsAgentValid(o->agent)) return;
    Vec3 eye, target, at;
    float fov = 0;
    GmCamGetView(&eye, &target, &fov);
    AvGetAgentPosition(o->agent, &at);
    const float dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
    // The factor is mapped to 0.55 to 1, so distance alone does not make a name vanish; at 2000
    // units the alpha is about 0.83.
    FrameSetAlpha(o->frame, 0.45f * AtNameDistanceFactor(dx * dx + dy * dy + dz * dz) + 0.55f);
}

void AtNameUpdateFade(AtName* o) {
    if (PrGetFlag(AT_NAME_FADE_PREF)) {
        FrameUnregisterBroadcast(o->frame, FRAME_MSG_TIME_ADVANCED);
        // Restores full alpha, as the value of the last fade step would otherwise remain once the
        // time messages stop.
        FrameSetAlpha(o->frame, 1.0f);
        return;
    }
    FrameRegisterBroadcast(o->frame, FRAME_MSG_TIME_ADVANCED);
    // Applied at once so that the alpha is right before the first time message comes.
    AtNameApplyFade(o);
}

uint32_t AtNameFrameProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    auto* o = rec->frame ? static_cast<AtName*>(AtBaseFromFrame(rec->frame)) : nullptr;
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            AtNameCreate(AtBaseMake<AtName>(rec->frame), reinterpret_cast<const AtNameRecord*>(w));
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            AtBaseRelease(rec->frame);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_PAINT:
            if (o && w) AtNameDraw(o, reinterpret_cast<const FrameContentRecord*>(w));
            return 0;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // The lines live as long as the name.
            ASSERT_AT(!n || n->code != FRAME_NOTIFY_DESTROYED || FrameIsDestroying(rec->frame), kSource, 395);
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT:
            if (o && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                AtNameOnRect(o, {info->width, info->height});
            }
            return 0;
        case FRAME_MSG_SIZE_QUERY:
            if (o && w) {
                const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
                AtBaseAnswerSize(w, AtNameMeasure(o, {q->availWidth, q->availHeight}));
            }
            return 0;
        case FRAME_MSG_TIME_ADVANCED:
            if (o) AtNameApplyFade(o);
            return 0;
        case AT_MSG_NAME_UPDATE:
            // A null record is let through here because AtNameUpdate logs and ignores it.
            if (o) AtNameUpdate(o, reinterpret_cast<const AtNameRecord*>(w));
            return 0;
        case AT_MSG_STATE_FLAGS:
            if (o && w) {
                const auto* words = reinterpret_cast<const uint32_t*>(w);
                AtNameSetStateFlag(o, words[0], words[1]);
            }
            return 0;
        case AT_MSG_PREF_CHANGED:
            // The message names the preference that changed; others than the fade's are ignored.
            if (o && w && *reinterpret_cast<const uint32_t*>(w) == AT_NAME_FADE_PREF) AtNameUpdateFade(o);
            return 0;
        default:
            return AtBaseProc(rec, w, l);
    }
}
