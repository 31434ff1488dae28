/*
 * Runs a control that shows a skill in use: GmCtlSkProgressProc turns frame and user messages into
 * orders for an icon, a bar and up to three glow children. A CSkillProgress kept in the frame's
 * userData holds the skill id and the half of the root the control lies in. Children are looked up
 * by id on each use, so a bar-only control simply finds no icon. Moved picks the side for the bar
 * and requests a new layout, and Place sets the rectangles. Once created, a glow runs by itself in
 * GmCtlSkProgressGlowProc: fade in, timer, fade out.
 */
#include "Ui/Controls/GmCtlSkProgress.h"

#include <algorithm>
#include <cmath>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/RtlMath.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrSystem.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkServices.h"
#include "Ui/Controls/PlaceholderUiCtlProgress.h"
#include "Client/Const/ConstSkill.h"

namespace {

constexpr uint32_t kChildStyle = 0x100;
// From this width to height ratio on, the bar goes beside the icon; below it, the bar goes above
// or below the icon, outside the control's own height.
constexpr float    kWideRatio  = 1.2f;
constexpr float    kBarRate    = 1000.0f;  // bar units (milliseconds) per second
// The longest duration the bar can count in milliseconds (MathCeilToUnsigned's range).
constexpr float kMaxSeconds = 4194.0f;

struct GlowSpec {
    uint32_t file;
    float    fadeIn, opacity, fadeOut;
    int32_t  layer;
};
// Indexed by child id minus GM_SK_PROGRESS_CHILD_GLOW_A, so the rows must keep the order of the
// glow ids. The layers 4, 3 and 2 stay clear of the icon's 1 and the bar's 0.
constexpr GlowSpec kGlows[3] = {
    {155927, 0.2f, 0.8f, 1.1f, 4},
    {155929, 0.2f, 1.0f, 0.7f, 3},
    {155931, 1.3f, 0.7f, 2.5f, 2},
};

CSkillProgress* Of(const FrameMsgRecord* rec) { return reinterpret_cast<CSkillProgress*>(*rec->userData); }
FrameId Bar(const CSkillProgress* p) { return FrameGetChild(p->frame, GM_SK_PROGRESS_CHILD_BAR); }
FrameId Icon(const CSkillProgress* p) { return FrameGetChild(p->frame, GM_SK_PROGRESS_CHILD_ICON); }
// Answers 0 without sending when the bar child does not exist. Values passed by address need to
// live only as long as this call's sender, as SetDuration and the stop case do with their local
// floats.
uint32_t SendBar(const CSkillProgress* p, uint32_t msg, uintptr_t wparam = 0) {
    const FrameId bar = Bar(p);
    return bar ? FrameSendMessage(bar, msg, wparam, 0) : 0;
}

// Starts a glow; a glow still fading from an earlier end makes way for it.
void Glow(const CSkillProgress* p, uint32_t childId) {
    if (FrameTestStyle(p->frame, GM_SK_PROGRESS_STYLE_BAR_ONLY)) return;
    // The id is reused, so the old child has to go before the new one is created; otherwise a
    // lookup by id could find the wrong glow.
    if (const FrameId old = FrameGetChild(p->frame, childId)) FrameDestroy(old);
    const FrameId g = FrameCreate(p->frame, 0, childId, GmCtlSkProgressGlowProc,
                                  reinterpret_cast<uintptr_t>(&GmCtlSkProgressGlowData(childId)), nullptr);
    FrameSetLayer(g, kGlows[childId - GM_SK_PROGRESS_CHILD_GLOW_A].layer);
    // The new glow has no rectangle yet; Place gives it one on the next layout.
    FrameInvalidateLayout(p->frame);
}

// Stores the object before any child is created, so a message that reaches this frame meanwhile
// already finds it. The bar exists in both styles, the icon only without the bar-only style.
void Create(FrameMsgRecord* rec) {
    ASSERT(*rec->userData == 0);
    auto* p = new CSkillProgress{rec->frame, 0, 0};
    *rec->userData = reinterpret_cast<uintptr_t>(p);
    FrameSetMouseMask(p->frame, 0, 0xFFFFFFFFu);
    if (!(rec->style & GM_SK_PROGRESS_STYLE_BAR_ONLY)) {
        const FrameId icon = FrameCreate(p->frame, kChildStyle, GM_SK_PROGRESS_CHILD_ICON, GmCtlSkImageProc, 0, nullptr);
        FrameSetLayer(icon, 1);
    }
    const FrameId bar = FrameCreate(p->frame, kChildStyle, GM_SK_PROGRESS_CHILD_BAR, UiCtlProgressProc, 0, nullptr);
    FrameSetMouseMask(bar, 0, 0xFFFFFFFFu);
    FrameSetLayer(bar, 0);
    SendBar(p, UI_CTL_PROGRESS_MSG_SET_KIND, 3);
}

// Does nothing when the id is unchanged; as a new control starts at 0, setting 0 on it has no
// effect either.
void SetSkill(CSkillProgress* p, uint32_t skill) {
    if (skill == p->skill) return;
    // Skill ids come from the game server: one beyond the skill table shows
    // the icon's unknown skill and no name.
    const bool known = skill <= CONST_SKILL_MAX_ID;
    if (!known) LogMsgA(LOG_LEVEL_ERROR, "GmCtlSkProgress: unknown skill %u", skill);
    if (const FrameId icon = Icon(p)) {
        FrameSendMessage(icon, GM_SK_IMAGE_MSG_SET_SKILL, skill, 0);
        // The tooltip procedure is null while no services are bound, and then, as for an unknown
        // id, a tooltip left from the previous skill is cleared.
        if (const FrameProc proc = GmCtlSkGetServices().tipSkill; known && proc) {
            const GmTipSkillData tip{skill, 0, 1, 0, 0};
            FrameSetTooltip(icon, 0, proc, &tip, sizeof tip);
        } else {
            FrameClearTooltip(icon);
        }
    }
    const uint16_t none = 0;
    // ConstSkillGet is reached only for ids inside the table; an unknown id passes a text holding
    // nothing but its terminator.
    SendBar(p, UI_CTL_PROGRESS_MSG_SET_LABEL,
            reinterpret_cast<uintptr_t>(known ? TextEncodeId(ConstSkillGet(skill)->nameText) : &none));
    // An unknown id is stored too, so sending it again returns early and is not logged a second
    // time.
    p->skill = skill;
}

// Restarts the bar for a run of the given length. The maximum is in milliseconds and the rate is
// 1000 units a second, so 2.5 s gives a maximum of 2500 that is reached after 2.5 s.
void SetDuration(const CSkillProgress* p, float seconds) {
    // The duration comes with the skill's use from the game server: a value
    // the bar cannot count is logged and held to its range.
    if (!(seconds >= 0 && seconds <= kMaxSeconds)) {
        LogMsgA(LOG_LEVEL_ERROR, "GmCtlSkProgress: skill %u: duration %g s out of range, held to 0..%g s", p->skill,
                 double(seconds), double(kMaxSeconds));
        seconds = seconds > 0 ? kMaxSeconds : 0.0f;
    }
    const float rate = kBarRate;
    SendBar(p, UI_CTL_PROGRESS_MSG_SET_MAX, MathCeilToUnsigned(seconds * 1000.0f));
    SendBar(p, UI_CTL_PROGRESS_MSG_SET_VALUE, 0);
    SendBar(p, UI_CTL_PROGRESS_MSG_SET_RATE, reinterpret_cast<uintptr_t>(&rate));
    SendBar(p, UI_CTL_PROGRESS_MSG_SET_KIND, 3);
}

// Keeps lowCentre up to date. With a root 600 high, a centre at y 200 gives 1 and one at y 300 or
// more gives 0; y grows upwards here. A layout is requested only when the half changes, not on
// every move.
void Moved(CSkillProgress* p, const FrameMoveInfo* m) {
    // The rectangle is in the parent's coordinates; on the root it already
    // is in the root's.
    const FrameId    root = FrameGetRoot();
    const FrameId    parent = FrameGetParent(p->frame);
    const FramePoint local{m->x + m->width / 2, m->y + m->height / 2};
    const FramePoint centre = parent && parent != root ? FrameMapPoint(parent, local, root) : local;
    FrameSize rootSize{0, 0};
    FrameGetGeometry(root, nullptr, &rootSize, nullptr, nullptr);
    const uint32_t low = centre.y < rootSize.height / 2 ? 1 : 0;
    if (low == p->lowCentre) return;
    p->lowCentre = low;
    FrameInvalidateLayout(p->frame);
}

// Wide example: 240 x 40 has ratio 6, so the icon is 40 x 40 and the bar starts at x 40, is 200
// wide and is centred in the height. Narrow example: 30 x 40 has ratio 0.75, so the icon is 30 x
// 30 at y 10; a bar 12 high goes to y 40 when lowCentre is 1 and to y -2 otherwise, towards the
// middle of the root.
void Place(const CSkillProgress* p, const FrameClientInfo* info) {
    const float   w = info->width, h = info->height;
    // Testing the height first avoids a division by zero; a control without height counts as
    // narrow.
    const bool    wide = h > 0 && w / h >= kWideRatio;
    const FrameId icon = Icon(p), bar = Bar(p);
    float         g = 0;
    FramePoint    iconPos{0, 0};
    if (icon) {
        g = std::min(w, h);
        iconPos = {0, h - g};
        FrameSetRect(icon, iconPos, {g, g});
    }
    const FrameSize bs = FrameMeasure(bar, {0, 0});
    FramePoint      barPos;
    FrameSize       barSize;
    if (wide) {
        const float bh = std::min(bs.height, h);
        barSize = {w - g, bh};
        barPos = {g, h / 2 - bh / 2};
    } else {
        barSize = {g, bs.height};
        barPos = p->lowCentre ? FramePoint{0, h} : FramePoint{0, h - g - bs.height};
    }
    FrameSetRect(bar, barPos, barSize);
    // Glows A and B cover the icon and C covers the bar. Each exists only after its message, hence
    // the lookups.
    for (uint32_t id : {GM_SK_PROGRESS_CHILD_GLOW_A, GM_SK_PROGRESS_CHILD_GLOW_B})
        if (const FrameId glow = FrameGetChild(p->frame, id)) FrameSetRect(glow, iconPos, {g, g});
    if (const FrameId glow = FrameGetChild(p->frame, GM_SK_PROGRESS_CHILD_GLOW_C)) FrameSetRect(glow, barPos, barSize);
    if (icon) {
        // The tooltip's offset is relative to the icon and takes the bar into account. In the
        // narrow example it is 30 + 12 = 42 for a low control, the bar's far edge, and -12 for a
        // high one.
        FramePoint offset{barPos.x - iconPos.x, barPos.y - iconPos.y};
        uint32_t   align = 10;
        if (p->lowCentre) {
            offset.y += barSize.height;
            align = 3;
        }
        FrameSetTooltipPlacement(icon, 3, align, offset);
    }
}

// Passes mouse notifications from any child on to the parent as code 7, and code 6 only when it
// comes from the bar; everything else stops here.
void OnNotify(const CSkillProgress* p, const FrameNotifyRecord* n) {
    if (n->code == FRAME_NOTIFY_MOUSE) FrameNotifyParent(p->frame, 7, n->wparam, n->lparam);
    else if (n->code == 6 && n->childId == GM_SK_PROGRESS_CHILD_BAR) FrameNotifyParent(p->frame, 6, n->wparam, n->lparam);
}

// ------------------------------------------------------------------ glows

SkillProgressGlow* GlowOf(const FrameMsgRecord* rec) { return reinterpret_cast<SkillProgressGlow*>(*rec->userData); }

}  // namespace

// The table is built once, on the first call, and lives until the program ends, so the reference
// stays valid. The range check matters because a smaller id would wrap in the unsigned
// subtraction.
const SkillProgressGlow& GmCtlSkProgressGlowData(uint32_t childId) {
    ASSERT(childId >= GM_SK_PROGRESS_CHILD_GLOW_A && childId <= GM_SK_PROGRESS_CHILD_GLOW_C);
    static const auto table = [] {
        struct Table {
            SkillProgressGlow glows[3];
        } t{};
        for (uint32_t i = 0; i < 3; ++i) {
            SkillProgressGlow& g = t.glows[i];
            FileNameFromId(kGlows[i].file, g.image);
            g.size = {16, 16};
            g.borders[0] = 8, g.borders[1] = 4, g.borders[2] = 8, g.borders[3] = 4;
            g.fadeInSeconds = kGlows[i].fadeIn;
            g.fadeInOpacity = kGlows[i].opacity;
            g.fadeOutSeconds = kGlows[i].fadeOut;
        }
        return t;
    }();
    return table.glows[childId - GM_SK_PROGRESS_CHILD_GLOW_A];
}

uint32_t GmCtlSkProgressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Messages without a frame are passed on before userData is read.
    if (!rec->frame) return FrameCallNext(rec, wparam, lparam);
    // Still null during FRAME_MSG_CREATE, which is why Create works from the record instead.
    CSkillProgress* p = Of(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: Create(rec); break;
    case FRAME_MSG_DESTROY:
        delete p;
        *rec->userData = 0;
        // The cleared userData makes the null checks in the other cases hold for any message that
        // comes after the object is gone.
        break;
    case FRAME_MSG_NOTIFY:
        if (p) OnNotify(p, reinterpret_cast<const FrameNotifyRecord*>(wparam));
        break;
    case FRAME_MSG_MOVED:
        if (p) Moved(p, reinterpret_cast<const FrameMoveInfo*>(wparam));
        break;
    case FRAME_MSG_CLIENT_RECT:
        if (p) Place(p, reinterpret_cast<const FrameClientInfo*>(wparam));
        break;
    case GM_SK_PROGRESS_MSG_DONE:
    case GM_SK_PROGRESS_MSG_INSTANT:
        ASSERT(p != nullptr);
        Glow(p, GM_SK_PROGRESS_CHILD_GLOW_A);
        SendBar(p, UI_CTL_PROGRESS_MSG_SET_KIND, 2);
        SendBar(p, UI_CTL_PROGRESS_MSG_END_B);
        // An instant use may never have had a duration, so the bar is set to 1 of 1, which is full
        // whatever it counted before.
        if (rec->msg == GM_SK_PROGRESS_MSG_INSTANT) {
            SendBar(p, UI_CTL_PROGRESS_MSG_SET_MAX, 1);
            SendBar(p, UI_CTL_PROGRESS_MSG_SET_VALUE, 1);
        }
        return 0;
    case GM_SK_PROGRESS_MSG_STOPPED: {
        ASSERT(p != nullptr);
        Glow(p, GM_SK_PROGRESS_CHILD_GLOW_B);
        Glow(p, GM_SK_PROGRESS_CHILD_GLOW_C);
        const float still = 0.0f;
        // The rate goes to zero first, so the bar stops counting where it stands before its kind
        // changes and the end message arrives.
        SendBar(p, UI_CTL_PROGRESS_MSG_SET_RATE, reinterpret_cast<uintptr_t>(&still));
        SendBar(p, UI_CTL_PROGRESS_MSG_SET_KIND, 0);
        SendBar(p, UI_CTL_PROGRESS_MSG_END_A);
        return 0;
    }
    case GM_SK_PROGRESS_MSG_GET:
        ASSERT(p != nullptr);
        ASSERT(wparam != 0);
        *reinterpret_cast<uint32_t*>(wparam) = p->skill;
        // The id is both written through the pointer and returned.
        return p->skill;
    case GM_SK_PROGRESS_MSG_SET:
        ASSERT(p != nullptr);
        SetSkill(p, uint32_t(wparam));
        return 0;
    case GM_SK_PROGRESS_MSG_DURATION:
        ASSERT(p != nullptr);
        ASSERT(wparam != 0);
        SetDuration(p, *reinterpret_cast<const float*>(wparam));
        return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t GmCtlSkProgressGlowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (!rec->frame) return FrameCallNext(rec, wparam, lparam);
    SkillProgressGlow* g = GlowOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const auto* data = reinterpret_cast<const SkillProgressGlow*>(wparam);
        ASSERT(data != nullptr && data->image[0] != 0);
        ASSERT(g == nullptr);
        // Each glow owns a copy of its data and frees it on destroy, so nothing here depends on
        // the creation block afterwards.
        g = new SkillProgressGlow(*data);
        *rec->userData = reinterpret_cast<uintptr_t>(g);
        FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
        FrameFade(rec->frame, 0.0f, data->fadeInOpacity, data->fadeInSeconds, 4);
        // The timer fires when the fade-in ends and starts the fade-out. Glow A rises to 0.8
        // within 0.2 s and then takes 1.1 s to vanish, 1.3 s in all. A fade-out time of 0 sets no
        // timer and leaves the glow lit.
        if (data->fadeOutSeconds != 0) FrameSetTimer(rec->frame, 0, data->fadeInSeconds);
        break;
    }
    case FRAME_MSG_DESTROY:
        delete g;
        *rec->userData = 0;
        break;
    case FRAME_MSG_PAINT: {
        const auto* content = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (g && content && (content->layers & 0x20)) {
            const FrameRect r{content->client[0], content->client[1], content->client[2], content->client[3]};
            FrameAddBorderImage(rec->frame, r, g->borders, g->image, g->size, 4, 0, 5, nullptr);
        }
        break;
    }
    case FRAME_MSG_TIMER:
        // Fading from the current alpha avoids a jump if the fade-in has not quite reached its
        // opacity.
        if (g && reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId == 0)
            FrameFade(rec->frame, FrameGetAlpha(rec->frame), 0.0f, g->fadeOutSeconds, 1);
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
