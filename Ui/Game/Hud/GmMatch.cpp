/*
 * Presents the teams of a match as panels on a circle that appear, stay and fade by themselves.
 * GmMatchShow checks the instance, map type and team count, then creates the display, which
 * creates one panel per sorted team. Each panel runs its own chain of timers and destroys itself
 * at the end of its fade-out. The display watches its children's destruction notes and leaves with
 * the last of them. A frame that finds nothing to show during creation goes through a zero-delay
 * timer instead of being destroyed inside its own create message.
 */
#include "Ui/Game/Hud/GmMatch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Log.h"
#include "Client/State/MsCli.h"
#include "Client/State/MsCliTeam.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlText.h"
#include "Shell/Text.h"
#include "Ui/Game/GmDoll.h"
#include "Ui/Controls/UiCtlPanel.h"
#include "Ui/Controls/UiCtlTip.h"
#include "Ui/Controls/UiTerritory.h"
#include "Ui/Game/GmLive.h"

namespace {
constexpr const char* kSource = "GmMatch";
constexpr uint32_t    kPanelStyle = 0x100;
constexpr uint32_t    kDollStyle = 0xF100;
constexpr int32_t     kDollOffset = -129;
// Last argument of the fades that end a frame; the fade-in passes 0 so that the panel stays.
constexpr uint32_t    kFadeDestroys = 1;
// Must differ from 0 and 1, which a panel uses for its appearing and its fading out.
constexpr uint32_t    kTimerGo = 2;  // a display or panel with nothing to show goes
constexpr float       kTextX = 100, kTextGap = 4;

// A map id outside the table yields 0, which matches none of the types tested in this code.
uint32_t MapType() {
    const uint32_t map = MsCliGetMapId();
    return map < MISSION_MAP_COUNT ? ConstMissionGet(map)->mapType : 0;
}

// The teams in panel order: by rank as unsigned numbers, unranked last.
// A key met twice, or one whose team is gone, is left out.
std::vector<uint32_t> SortedTeams() {
    Array<uint32_t> keys;
    MsCliEnumTeams(&keys);
    struct Entry {
        uint32_t key, rank;
    };
    std::vector<Entry> entries;
    for (uint32_t i = 0; i < keys.count; ++i) {
        const uint32_t key = keys.data[i];
        void*          team = MsCliFindTeam(key, 0);
        // Each key becomes a panel's child id, so a repeated one would give two panels the same
        // id.
        if (!team || std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.key == key; })) continue;
        const uint32_t rank = MsCliTeamGetRating(team);
        // A rank of 0 means unranked and is turned into the largest number: ranks 0, 7, 2 come out
        // as 2, 7, unranked.
        entries.push_back({key, rank ? rank : 0xFFFFFFFFu});
    }
    // The stable sort leaves teams of equal rank, and all the unranked ones, in the order they
    // were enumerated.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.rank < b.rank; });
    std::vector<uint32_t> out;
    for (const Entry& e : entries) out.push_back(e.key);
    return out;
}

// The step is the angle in radians between neighbouring panels. Both values are set once at
// creation and read on each layout.
struct Display {
    FrameId frame = 0;
    float   step = 0, radius = 0;
};

// The delay is in seconds, copied from the create parameter and used for the panel's first timer.
struct Panel {
    FrameId frame = 0;
    float   delay = 0;
};

// Null or empty text still makes the child, only without content, so the panel's other lines can
// be laid out round it.
FrameId MakeText(FrameId panel, uint32_t child, uint32_t style, uint32_t textStyle, const uint16_t* text) {
    const FrameId t = FrameCreate(panel, style, child, CtlTextProc, 0, nullptr);
    if (!t) return 0;
    FrameSendMessage(t, CTL_TEXT_SET_STYLE, textStyle, 0);
    FrameSetMouseMask(t, 0, 0xFFFFFFFFu);
    if (text && text[0]) CtlTextSetText(t, text);
    return t;
}

// The rank text is encoded first and nested as a segment of the whole line. A rating of 0 is shown
// as the default 1000, and a rank of 0 as the unranked text.
const uint16_t* RatingLine(void* team) {
    const uint32_t  rank = MsCliTeamGetRating(team);
    const uint32_t  value = MsCliTeamGetRatingValue(team);
    const uint16_t* rankText = rank ? TextEncodeIdArgs(GM_MATCH_RANK, TEXT_PARAM_NUM1, rank, TEXT_PARAM_END)
                                    : TextEncodeId(GM_MATCH_UNRANKED);
    return TextEncodeIdArgs(MapType() == 16 ? uint32_t(GM_MATCH_RATING_LINE_16) : uint32_t(GM_MATCH_RATING_LINE),
                            TEXT_PARAM_SEG1, rankText, TEXT_PARAM_NUM1, value ? value : uint32_t(GM_MATCH_DEFAULT_RATING),
                            TEXT_PARAM_END);
}

// The panel's parts; false when its team is not there to show.
bool Build(Panel* p, uint32_t key) {
    void* team = MsCliFindTeam(key, 0);
    if (!team) {
        LogMsgA(LOG_LEVEL_ERROR, "GmMatch: team %u of the match is gone; its panel is not shown", key);
        return false;
    }
    MakeText(p->frame, GM_MATCH_PANEL_NAME, 0x100, 8, MsCliTeamGetName(team));
    MakeText(p->frame, GM_MATCH_PANEL_TERRITORY, 0x80100, 7,
             TextEncodeId(UiTerritoryTextId(MsCliTeamGetTerritory(team))));
    MakeText(p->frame, GM_MATCH_PANEL_RATING, 0x100, 0, RatingLine(team));
    const FrameId doll = FrameCreate(p->frame, kDollStyle, GM_MATCH_PANEL_DOLL, GmDollProc, 0, nullptr);
    // The doll is optional: without it the panel keeps its texts and still counts as built.
    if (doll) {
        FrameSetMouseMask(doll, 0, 0xFFFFFFFFu);
        FrameAddHandler(doll, UiCtlPanelProc, UI_PANEL_OVERLAY);
        FrameSetRect(doll, {0, 0}, {GM_MATCH_DOLL_SIZE, GM_MATCH_DOLL_SIZE});
        // The cast keeps the negative offset a 32-bit word (0xFFFFFF7F), where a direct conversion
        // to a 64-bit message word would extend its sign.
        FrameSendMessage(doll, GM_DOLL_MSG_HIDE_PARTS, uint32_t(kDollOffset), 0);
        const uint32_t           colourIndex = MsCliTeamGetColor(team);
        // The glow, emblem and camera records are locals passed by address, so they are good only
        // during each call.
        const GmDollGlowRecord colour{ConstColorGetPartyColor(colourIndex), 1};
        FrameSendMessage(doll, GM_DOLL_MSG_GLOW, reinterpret_cast<uintptr_t>(&colour), 0);
        // The team's cape words lead the doll's emblem record; the rest is 0.
        if (const MsCliTeamCape* cape = MsCliTeamGetCape(team)) {
            GmDollEmblem emblem{};
            // Copies as many bytes as the cape holds, so the emblem's word array must be at least
            // that large.
            std::memcpy(emblem.words, cape->words, sizeof cape->words);
            FrameSendMessage(doll, GM_DOLL_MSG_EMBLEM, reinterpret_cast<uintptr_t>(&emblem), 0);
        } else {
            FrameSendMessage(doll, GM_DOLL_MSG_EMBLEM, 0, 0);
        }
        FrameSendMessage(doll, GM_DOLL_MSG_TEAM_EMBLEM, colourIndex, 0);
        const GmDollPresetRecord camera{1, 1};
        FrameSendMessage(doll, GM_DOLL_MSG_PRESET, reinterpret_cast<uintptr_t>(&camera), 0);
        // The doll starts invisible like its panel; the time broadcast then carries the panel's
        // alpha over to it.
        FrameSendMessage(doll, GM_DOLL_MSG_OPACITY, GmDollFloat(0), 0);
    }
    return true;
}

// Stacks the texts from the top down, right of the doll, with y growing upwards. In a panel 96
// high a name 20 high sits at y 76, and the next text has its top at 72. A missing child takes no
// space.
void ArrangePanel(const Panel* p, float w, float h) {
    float y = h;
    const float width = std::max(w - kTextX, 0.0f);
    for (uint32_t child : {GM_MATCH_PANEL_NAME, GM_MATCH_PANEL_TERRITORY, GM_MATCH_PANEL_RATING}) {
        const FrameId t = FrameGetChild(p->frame, child);
        if (!t) continue;
        FrameSize s = FrameMeasure(t, {width, h});
        FrameSetRect(t, {kTextX, y - s.height}, {width, s.height});
        y -= s.height + kTextGap;
    }
}
}  // namespace

// The circle widens with the number of panels: 100 for two teams, 200 for three or four, 240
// beyond that.
float GmMatchRadius(uint32_t teams) { return teams <= 2 ? 100.0f : teams <= 4 ? 200.0f : 240.0f; }
// Two teams appear together after 2 seconds. With more, each index waits 0.2 longer, so index 3
// appears at 2.6 seconds.
float GmMatchDelay(uint32_t teams, uint32_t index) { return teams > 2 ? 2.0f + 0.2f * float(index) : 2.0f; }

void GmMatchShow(FrameId parent) {
    if (MsCliGetInstanceType() != 1) return;
    const uint32_t type = MapType();
    if (type != 3 && type != 12 && type != 16) return;
    // Counts the filtered list, so duplicate keys and teams that are gone do not make up the
    // required two.
    if (SortedTeams().size() < 2) return;
    FrameCreate(parent, GM_MATCH_STYLE, GM_MATCH_CHILD_ID, GmMatchDisplayProc, 0, nullptr);
}

uint32_t GmMatchDisplayProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Display* d = GmLive<Display>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            ASSERT_AT(!d, kSource, __LINE__);
            d = GmLive<Display>::Add(new Display{rec->frame});
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            const std::vector<uint32_t> teams = SortedTeams();
            const uint32_t              n = uint32_t(teams.size());
            // The team list is the server's: with none the display shows
            // nothing and goes.
            if (!n) {
                LogMsgA(LOG_LEVEL_ERROR, "GmMatch: the match has no teams; nothing is shown");
                // With no teams the step stays 0 and no panel exists whose end could close the
                // display, so this timer does it.
                FrameSetTimer(rec->frame, kTimerGo, 0);
                return FrameCallNext(rec, w, l);
            }
            // The return above keeps n from being 0 here. Four teams give a quarter turn each.
            d->step = float(2.0 * M_PI / double(n));
            d->radius = GmMatchRadius(n);
            for (uint32_t i = 0; i < n; ++i) {
                const float delay = GmMatchDelay(n, i);
                // The child id carries the team key, which the panel reads back to find its team.
                // The delay is passed by address and copied by the panel's create handler, so it
                // need not outlive the call.
                FrameCreate(rec->frame, kPanelStyle, teams[i], GmMatchPanelProc, reinterpret_cast<uintptr_t>(&delay),
                            nullptr);
            }
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_DESTROY:
            if (d) GmLive<Display>::Remove(d);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_TIMER: {
            const auto* t = reinterpret_cast<const FrameTimerInfo*>(w);
            if (t && t->timerId == kTimerGo) FrameDestroy(rec->frame);
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (!d || !info) return 0;
            const float cx = info->width / 2, cy = info->height / 2;
            uint32_t    i = 0;
            for (FrameId p = FrameEnumChild(rec->frame, FRAME_REL_FIRST, 0); p;
                 p = FrameEnumChild(rec->frame, FRAME_REL_NEXT, p), ++i) {
                const FrameSize s = FrameMeasure(p, {info->width, info->height});
                const float     a = float(i) * d->step;
                // Angle 0 is straight up and angles run clockwise. With two teams the first panel
                // is centred 100 above the middle and the second 100 below it. Half the measured
                // size is taken off because the rectangle is set by its corner.
                FrameSetRect(p, {cx + d->radius * std::sin(a) - s.width / 2, cy + d->radius * std::cos(a) - s.height / 2},
                             s);
            }
            return 0;
        }
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (d && n && n->code == FRAME_NOTIFY_DESTROYED) {
                // The panel being destroyed is still enumerated at this point, so the last one is
                // recognised as the first child with no next sibling.
                FrameId only = FrameEnumChild(rec->frame, FRAME_REL_FIRST, 0);
                if (only == n->frame && !FrameEnumChild(rec->frame, FRAME_REL_NEXT, only))
                    FrameFade(rec->frame, FrameGetAlpha(rec->frame), 0, 0, kFadeDestroys);
            }
            return FrameCallNext(rec, w, l);
        }
        default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmMatchPanelProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Panel* p = GmLive<Panel>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            UiCtlTipSetChrome(reinterpret_cast<FrameClassInfo*>(w));
            return 0;
        case FRAME_MSG_CREATE: {
            // The create parameter must point to the delay; it is read in the next line.
            ASSERT_AT(!p && w, kSource, __LINE__);
            p = GmLive<Panel>::Add(new Panel{rec->frame, *reinterpret_cast<const float*>(w)});
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            // Hidden from the start, since the first timer may be seconds away.
            FrameSetAlpha(rec->frame, 0);
            // The next handler runs before the parts are built, and its result is kept because
            // both ways out return it.
            const uint32_t r = FrameCallNext(rec, w, l);
            if (!Build(p, FrameGetChildId(rec->frame))) {
                FrameSetTimer(rec->frame, kTimerGo, 0);
                return r;
            }
            FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
            FrameSetTimer(rec->frame, 0, p->delay);
            return r;
        }
        case FRAME_MSG_DESTROY:
            if (p) {
                FrameUnregisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
                GmLive<Panel>::Remove(p);
            }
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_TIMER: {
            const auto* t = reinterpret_cast<const FrameTimerInfo*>(w);
            if (!p || !t) return 0;
            // Killed as it fires, so each step of the chain runs once.
            FrameKillTimer(rec->frame, t->timerId);
            if (t->timerId == 0) {
                FrameFade(rec->frame, 0, 1, GM_MATCH_FADE_IN, 0);
                // Starts together with the fade-in, so the ten seconds include it. In a match of
                // two, a panel appears at 2 seconds, begins to fade at 12 and is gone at 12.5.
                FrameSetTimer(rec->frame, 1, GM_MATCH_SHOW_SECONDS);
            } else if (t->timerId == 1) {
                FrameFade(rec->frame, 1, 0, GM_MATCH_FADE_OUT, kFadeDestroys);
            } else if (t->timerId == kTimerGo) {
                FrameDestroy(rec->frame);
            }
            return 0;
        }
        case FRAME_MSG_TIME_ADVANCED:
            // The doll is sent the panel's alpha at each time step, so it fades in and out along
            // with the texts.
            if (const FrameId doll = p ? FrameGetChild(rec->frame, GM_MATCH_PANEL_DOLL) : 0)
                FrameSendMessage(doll, GM_DOLL_MSG_OPACITY, GmDollFloat(FrameGetAlpha(rec->frame)), 0);
            return 0;
        case FRAME_MSG_CLIENT_RECT: {
            const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
            if (p && info) ArrangePanel(p, info->width, info->height);
            return 0;
        }
        case FRAME_MSG_SIZE_QUERY: {
            const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
            if (q) {
                // The size is fixed whatever room is offered, which keeps the circle's spacing
                // independent of the text.
                q->answer[0] = GM_MATCH_PANEL_WIDTH;
                q->answer[1] = GM_MATCH_PANEL_HEIGHT;
            }
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}
