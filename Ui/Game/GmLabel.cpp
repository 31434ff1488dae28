/*
 * Builds, times and removes the title labels of the game view. GmLabelRefresh derives the texts
 * from the current map and GmLabelShow takes them from its caller; both end in Make, which fades
 * out the standing labels and then creates a new frame run by GmLabelProc. On creation that frame
 * makes its two hidden lines and starts the first of three timers, which bring in the lines and at
 * last fade the whole label away. The shared list behind Labels holds the labels not yet dismissed
 * by GmLabelFadeAll, and a label leaves it at the latest when its frame is destroyed.
 */
#include "Ui/Game/GmLabel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/GuCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Game/GmApi.h"

namespace {
constexpr const char* kSource = "GmLabel";
constexpr uint32_t    kStyleQuery = 0x80;
// Passed as the last argument of the fades that end a label; the fades that bring in a line pass
// 0.
constexpr uint32_t    kFadeDestroy = 1;
constexpr float       kKindLag = 1.0f;       // the kind line fades in this long after the title
constexpr float       kFadeAllSeconds = 1.0f;

std::vector<FrameId>& Labels() {
    static std::vector<FrameId> list;
    return list;
}

bool HasText(const uint16_t* t) { return t && t[0]; }

// The timers are 0 for the title, 1 for the kind line and 2 for the label's fade-out.
void StopTimers(FrameId label) {
    for (uint32_t t = 0; t < 3; ++t) FrameKillTimer(label, t);
}

FrameId MakeLine(FrameId label, uint32_t id, const uint16_t* text, uint32_t style, uint32_t colour) {
    const FrameId line = FrameCreate(label, GM_LABEL_TEXT_BITS, id, CtlTextProc, 0, nullptr);
    FrameSetTextStyle(line, style);
    // The line starts fully transparent, so it stays hidden until its timer fades it in.
    FrameSetAlpha(line, 0.0f);
    if (colour) FrameSendMessage(line, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    if (text) CtlTextSetText(line, text);
    return line;
}

void Create(FrameId label, const GmLabelParams& p) {
    FrameSetMouseMask(label, 0, 0xFFFFFFFFu);
    std::vector<FrameId>& list = Labels();
    // Inserting at the upper bound keeps the list sorted by frame id, the order GmLabelList hands
    // out.
    list.insert(std::upper_bound(list.begin(), list.end(), label), label);
    MakeLine(label, 0, p.title, GM_LABEL_TITLE_STYLE, p.colour);
    MakeLine(label, 1, p.kind, p.kindStyle, p.colour);
    // The creation parameters are not kept, so the two times the timers need later are packed into
    // the user data as whole seconds, with shown above bit 16 and fade below it. The defaults 6
    // and 2 give 0x60002; 2.5 seconds would round to 3. The fade must fit 16 bits or it would
    // spill into shown.
    const uint32_t shown = uint32_t(std::lround(p.shown)), fade = uint32_t(std::lround(p.fade));
    FrameSetUserData(label, (uintptr_t(shown) << 16) | fade);
    FrameSetTimer(label, 0, p.delay);
}

// With the default times the title starts at 3 seconds, the kind line at 4 and the fade-out at 9,
// which ends at 11.
void Timer(FrameId label, uint32_t timer) {
    const uintptr_t packed = FrameGetUserData(label);
    const float shown = float(packed >> 16), fade = float(packed & 0xFFFF);
    // Killing the timer first makes each step run once.
    FrameKillTimer(label, timer);
    switch (timer) {
        case 0:
            if (const FrameId title = FrameGetChild(label, 0)) FrameFade(title, 0.0f, 1.0f, fade, 0);
            FrameSetTimer(label, 1, kKindLag);
            // Counted from the start of the title's fade-in, so the shown time includes that fade.
            FrameSetTimer(label, 2, shown);
            break;
        case 1:
            if (const FrameId kind = FrameGetChild(label, 1)) FrameFade(kind, 0.0f, 1.0f, fade, 0);
            break;
        case 2:
            FrameFade(label, 1.0f, 0.0f, fade, kFadeDestroy);
            break;
        default:
            break;
    }
}

// Heights count from the bottom, so the kind line gets the lower position. In a height of 600,
// with a title of 40 and a kind line of 20, the block is 72 high: the kind line starts at 264 and
// the title at 296.
void Layout(FrameId label, float w, float h) {
    const FrameId title = FrameGetChild(label, 0), kind = FrameGetChild(label, 1);
    // Both lines must exist even when they have no text, which is why Create makes them without
    // looking at the texts.
    ASSERT_AT(title && kind, kSource, 310);
    const FrameSize t = FrameMeasure(title, FrameSize{w, h}), k = FrameMeasure(kind, FrameSize{w, h});
    const float ky = h / 2 - (t.height + k.height + GM_LABEL_GAP) / 2;
    FrameSetRect(kind, FramePoint{w / 2 - k.width / 2, ky}, k);
    FrameSetRect(title, FramePoint{w / 2 - t.width / 2, ky + k.height + GM_LABEL_GAP}, t);
}

void Make(FrameId parent, uint32_t childId, const GmLabelParams& p) {
    // This has to come before the creation, or the new label would be in the list and fade away
    // with the old ones.
    GmLabelFadeAll();
    // The label spans its parent; its lines are centred in it.
    if (const FrameId label = FrameCreate(parent, 0, childId, GmLabelProc, reinterpret_cast<uintptr_t>(&p), nullptr))
        FrameSetPlacement(label, FramePlacement{FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM | FRAME_ANCHOR_RIGHT |
                                                    FRAME_ANCHOR_TOP,
                                                0, 0, 0, 0});
}
}  // namespace

// Types that are not listed, such as 3, get no kind line. The text for type 4 needs a guild's name
// and tag as arguments, so GmLabelRefresh builds it itself.
uint32_t GmLabelKindTextId(uint32_t type) {
    switch (type) {
        case 0: return 819;
        case 1: case 12: case 15: return 23682;
        case 2: case 14: return 23681;
        case 4: return GM_LABEL_GUILD_HALL_TEXT;
        case 5: case 6: return 31435;
        case 7: return 818;
        case 8: return 1213;
        case 9: return 820;
        case 10: return 32240;
        case 11: return 31434;
        case 13: return 32241;
        case 18: return 71287;
        case 19: return 77605;
        default: return 0;
    }
}

bool GmLabelShouldShow(uint32_t mapId, uint32_t instanceType) {
    // The range check comes before the map id is used for the location type lookup.
    if (mapId >= MISSION_MAP_COUNT || mapId == GM_LABEL_MAP_NEVER) return false;
    const uint32_t type = GmApiGetLocationType(mapId);
    // Types 2, 14 and 18 show their title in every instance type, the others only in instance type
    // 0.
    return type == 2 || type == 14 || type == 18 || instanceType == 0;
}

void GmLabelRefresh(FrameId parent) {
    const uint32_t map = MsCliGetMapId();
    if (!GmLabelShouldShow(map, MsCliGetInstanceType())) return;
    const MissionDef* rec = ConstMissionGet(map);
    // A map whose record names no text has no title to show (text id 0 is
    // no text at all).
    if (!rec || !rec->nameTextId) return;
    const uint32_t type = GmApiGetLocationType(map);
    GmLabelParams p{TextEncodeId(rec->nameTextId), nullptr, GM_LABEL_KIND_STYLE, 0,
                    GM_LABEL_DELAY, GM_LABEL_SHOWN, GM_LABEL_FADE};
    if (type == 4) {
        // A guild hall: its host guild comes with the map from the server.
        const uint32_t host = GuCliGetHostGuildId();
        if (host) {
            const char16_t* name = GuCliGetGuildName(host);
            const char16_t* tag = GuCliGetGuildTag(host);
            p.kind = TextEncodeIdArgs(GM_LABEL_GUILD_HALL_TEXT, TEXT_PARAM_STR1, name ? name : u"", TEXT_PARAM_STR2,
                                      tag ? tag : u"", TEXT_PARAM_END);
            p.kindStyle = GM_LABEL_GUILD_STYLE;
        } else {
            LogMsgA(LOG_LEVEL_ERROR, "Map title: guild hall %u without a host guild; the title shows no kind line", map);
        }
    } else if (const uint32_t id = GmLabelKindTextId(type)) {
        p.kind = TextEncodeId(id);
    }
    // The owning guild is added to a kind line already found, or stands alone as the kind line
    // when there is none. Type 1, for example, gives text 23682, which then becomes the first
    // segment of GM_LABEL_GUILD_MAP_TEXT with the guild as the second.
    if (rec->word10) {
        if (const uint32_t guild = GuCliFindGuildForMap(map)) {
            const char16_t* name = GuCliGetGuildName(guild);
            const char16_t* tag = GuCliGetGuildTag(guild);
            const uint16_t* owner = TextEncodeIdArgs(GM_LABEL_GUILD_HALL_TEXT, TEXT_PARAM_STR1, name ? name : u"",
                                                     TEXT_PARAM_STR2, tag ? tag : u"", TEXT_PARAM_END);
            p.kind = p.kind ? TextEncodeIdArgs(GM_LABEL_GUILD_MAP_TEXT, TEXT_PARAM_SEG1, p.kind, TEXT_PARAM_SEG2, owner,
                                               TEXT_PARAM_END)
                            : owner;
            p.kindStyle = GM_LABEL_GUILD_STYLE;
        }
    }
    Make(parent, 0, p);
}

void GmLabelShow(FrameId parent, uint32_t childId, const GmLabelShowParams& s) {
    // The flag counts only with a non-empty kind text.
    const bool guild = HasText(s.kind) && s.kindFlag;
    const GmLabelParams p{s.title, s.kind, guild ? GM_LABEL_GUILD_STYLE : GM_LABEL_KIND_STYLE, s.colour, 0.0f,
                          s.shown > 0 ? s.shown : GM_LABEL_SHOW_DEFAULT, GM_LABEL_FADE};
    Make(parent, childId, p);
}

void GmLabelFadeAll() {
    std::vector<FrameId> list;
    // The list is emptied before the loop, so a label destroyed meanwhile cannot disturb the
    // iteration, and a second call does not fade the same labels again.
    list.swap(Labels());
    for (FrameId label : list) {
        if (!FrameIsValid(label)) continue;
        // A timer still pending would otherwise start another fade on a label that is already
        // leaving.
        StopTimers(label);
        FrameFade(label, 1.0f, 0.0f, kFadeAllSeconds, kFadeDestroy);
    }
}

uint32_t       GmLabelCount() { return uint32_t(Labels().size()); }
// The pointer holds only until a label is created, destroyed or dismissed, since each of these
// changes the vector.
const FrameId* GmLabelList() { return Labels().data(); }

uint32_t GmLabelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            *reinterpret_cast<FrameClassInfo*>(w)->style |= kStyleQuery;
            break;
        case FRAME_MSG_CREATE:
            if (w) Create(rec->frame, *reinterpret_cast<const GmLabelParams*>(w));
            break;
        case FRAME_MSG_DESTROY: {
            std::vector<FrameId>& list = Labels();
            // Erasing nothing is fine here: GmLabelFadeAll has already taken the labels it
            // dismissed out of the list.
            list.erase(std::remove(list.begin(), list.end(), rec->frame), list.end());
            break;
        }
        case FRAME_MSG_CLIENT_RECT:
            if (w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                Layout(rec->frame, info->width, info->height);
            }
            break;
        case FRAME_MSG_TIMER:
            if (w) Timer(rec->frame, reinterpret_cast<const FrameTimerInfo*>(w)->timerId);
            break;
        default:
            break;
    }
    return FrameCallNext(rec, w, l);
}
