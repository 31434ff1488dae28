/*
 * Turns the damage broadcast into a short list of rows, each a frame with its own procedure and
 * its own clock. The monitor passes a hit to Damage, which looks in turn for the row already
 * showing the skill, a faded row, room for a new row, and last the row whose latest hit is longest
 * ago. Monitor and rows talk through the GM_DMG_ROW_MSG messages, so Damage and Trim work on frame
 * ids and do not reach into a Row. The state of both sits in GmLive, is added on create, removed
 * on destroy and looked up by frame for each message. A skill of 0 in a row means that the row may
 * be taken again.
 */
#include "Ui/Game/Hud/GmDmgMonitor.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Handle.h"
#include "Client/Const/ConstSkill.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvChar.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrNonclient.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmCtlSkServices.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"
#include "Ui/Game/Hud/GmEffectFloater.h"
#include "Ui/Game/PlaceholderGmHelpGuideNoteSkill.h"
#include "Ui/Game/Skills/GmTipSkill.h"

namespace {
constexpr const char* kSource = "GmDmgMonitor";
constexpr uint32_t    kNoteDamage = 0x1000000Bu;  // amount, skill (by value)
// Bit of the agent's state flags that Paused tests.
constexpr uint32_t    kDead = 0x10;
constexpr uint32_t    kTextColour = 0xFFFF8080u;
constexpr uint32_t    kTextStyle = 7;

// Half a line of text above the icon's square: with a font height of 16 a row is 8 + 32 = 40 high.
// RowLayout takes the same half line off again, so the two must change together.
float RowHeight(FrameId frame) { return FrameGetFontHeight(frame) * 0.5f + GM_DMG_ROW_ICON; }

// ---------------------------------------------------------------- row
struct Row {
    // The state behind one row frame; the frame's children are found by child id and not stored
    // here.
    FrameId  frame = 0;
    // Seconds since the last SetHit. It runs on while the row is paused, and Damage compares it to
    // find the row to replace.
    float    age = 0;
    // Counts the hits since the last RESET; SetHit leaves it alone.
    uint32_t hits = 1;
    uint32_t amount = 0;
    uint32_t skill = 0;  // 0 once faded out (free)
    // Set once the fade has been started, so that Step does not start it anew on each render.
    bool     fading = false;
    // Stays false for a single hit; the number appears with the second one.
    bool     countShown = false;
};

// A row is on the right side of the screen when its parent's place plus
// its own width passes three quarters of the screen's width.
bool RightSide(const Row* r) {
    // Example: on a screen 1600 wide the limit is 1200, so with the parent at 1000 a row 250 wide
    // is on the right and one 150 wide is not. Without a parent the place counts as 0.
    const FrameId   parent = FrameGetParent(r->frame);
    const FrameRect p = parent ? FrameGetOuterRect(parent) : FrameRect{};
    const FrameRect own = FrameGetOuterRect(r->frame);
    return p.left + (own.right - own.left) > FrameGetScreenSize().width * 0.75f;
}

// Writes the text even while the count is hidden, so hits and countShown must both be set before
// the call.
void SetCount(const Row* r) {
    if (const FrameId count = FrameGetChild(r->frame, GM_DMG_ROW_CHILD_COUNT)) {
        CtlTextSetText(count, TextEncodeIdArgs(GM_DMG_HIT_TEXT, TEXT_PARAM_NUM1, r->hits, TEXT_PARAM_END));
        FrameShow(count, r->countShown);
    }
}

// Makes a label that takes no mouse input, in the colour and style shared by the name and the
// count.
FrameId Text(FrameId row, uint32_t childId, uint32_t style) {
    const FrameId t = FrameCreate(row, style, childId, CtlTextProc, 0, nullptr);
    FrameSendMessage(t, CTL_TEXT_SET_STYLE, kTextStyle, 0);
    FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kTextColour), 0);
    FrameSetMouseMask(t, 0, 0xFFFFFFFFu);
    return t;
}

// The icon pops to 48 units and settles at 32, centred on its square.
void MakeIcon(Row* r) {
    // The new icon takes the same child id, so the old one has to go first.
    if (const FrameId old = FrameGetChild(r->frame, GM_DMG_ROW_CHILD_ICON)) FrameDestroy(old);
    // The hidden image turns the skill into a model: it is told the skill, then asked for the
    // model and its extent.
    const FrameId image = FrameGetChild(r->frame, GM_DMG_ROW_CHILD_IMAGE);
    FrameSendMessage(image, GM_SK_IMAGE_MSG_SET_SKILL, r->skill, 0);
    GmSkImageModelOut out{};
    FrameSendMessage(image, GM_SK_IMAGE_MSG_GET_MODEL, reinterpret_cast<uintptr_t>(&out), 0);
    // Without a model the row stays without an icon, as the old one is already gone; name and
    // count still work.
    if (!out.model) return;
    static const GmFloatKey kOpacity[] = {{0, 0, 1}};
    GmFloatKey2 position[10];
    // Ten keys at the same point, 16, 16, hold the icon in the middle of its 32 unit square from
    // time 0 to 0.45 while the scale keys play.
    for (uint32_t i = 0; i < 10; ++i) position[i] = {0.05f * float(i), GM_FLOAT_CURVE_EASE_IN, 16, 16};
    static const GmFloatKey kScale[] = {{0, 0, 8}, {0.05f, GM_FLOAT_CURVE_EASE_IN, 48}, {0.1f, GM_FLOAT_CURVE_EASE_IN, 32}};
    const GmEffectFloaterParam p{out.model, {out.x0, out.y0, out.x1, out.y1}, {1, 1}, kOpacity, 1, position, 10, kScale, 3};
    const FrameId icon = FrameCreate(r->frame, 0x100, GM_DMG_ROW_CHILD_ICON, GmEffectFloaterProc,
                                     reinterpret_cast<uintptr_t>(&p), nullptr);
    // Ends the reference that GET_MODEL gave out. It comes after the create call because that call
    // is still given the model.
    HandleClose(out.model);
    // The icon takes the hover only, for its skill tooltip.
    FrameSetMouseMask(icon, FRAME_MOUSE_HOVER, 0xFFFFFFFFu & ~uint32_t(FRAME_MOUSE_HOVER));
    const GmTipSkillData tip{r->skill, 0, GM_TIP_SKILL_MODE_RANGE, 0, 0};
    FrameSetTooltip(icon, 0, GmTipSkillProc, &tip, sizeof tip);
    if (RightSide(r)) FrameSetTooltipPlacement(icon, 12, 10, {0, 0});
    else FrameSetTooltipPlacement(icon, 10, 12, {0, 0});
    // The new icon has no place yet; RowLayout gives it one.
    FrameInvalidateLayout(r->frame);
}

// Puts a skill and its amount into the row and restarts its clock. Used for a new row, a repeated
// hit and a reused row alike; whether the hit count restarts is left to RESET and MORE.
void SetHit(Row* r, uint32_t amount, uint32_t skill) {
    // Fully shown at once; a fade under way stops (setting the opacity
    // alone would let it run on from there).
    FrameFade(r->frame, 1.0f, 1.0f, 0.0f, 4);
    r->fading = false;
    r->age = 0;
    r->amount = amount;
    // Must be stored before MakeIcon, which reads the skill from the row.
    r->skill = skill;
    MakeIcon(r);
    if (const FrameId name = FrameGetChild(r->frame, GM_DMG_ROW_CHILD_NAME))
        CtlTextSetText(name, TextEncodeId(ConstSkillGet(skill)->nameText));
    SetCount(r);
}

// Holds back the fade while the controlled character is dead, so that the rows stay readable, or
// while the mouse is over the row's icon. When observing, the death test is left out. A fade that
// is already running is not stopped by this.
bool Paused(const Row* r) {
    if (!MsCliIsObserving()) {
        const uint32_t own = CharCliGetControlledAgent();
        if (own && (AvCharGetStateFlags(own) & kDead)) return true;
    }
    const FrameId icon = FrameGetChild(r->frame, GM_DMG_ROW_CHILD_ICON);
    return icon && FrameIsMouseOver(icon);
}

// Runs once per render. The age grows during a pause too, so a row hovered from second 3 to second
// 6 starts to fade on the first step after the mouse leaves.
void Step(Row* r, float seconds) {
    r->age += seconds;
    if (r->skill && !Paused(r)) {
        if (r->age > GM_DMG_FADE_AFTER && !r->fading) {
            FrameFade(r->frame, 1.0f, 0.0f, GM_DMG_FADE_SECONDS, 0);
            r->fading = true;
        }
        // Frees the row just before it is fully invisible. Until then a new hit of the same skill
        // still finds it, and SetHit brings it back to full opacity.
        if (r->fading && FrameGetAlpha(r->frame) < 0.05f) r->skill = 0;
    }
    FrameInvalidate(r->frame);
}

// Lays out icon, count and name from the side of the screen the row is on. With a font height of
// 16 and a row of 200 x 40, x is 8 and top is 32: the icon takes 0 to 32, a count 20 wide starts
// at 40, and the name starts at 40 + 20 + 16 = 76 with 124 left.
void RowLayout(Row* r, float w, float h) {
    // Written this way round, the test also turns away sizes that are not numbers.
    if (!(w > 0 && h > 0)) return;
    const bool right = RightSide(r);
    if (right) FrameSetTooltipPlacement(r->frame, 12, 12, {-32, 0});
    else FrameSetTooltipPlacement(r->frame, 10, 10, {32, 0});
    const float x = FrameGetFontHeight(r->frame) * 0.5f;
    const float top = h - x;  // the row below its top cut
    float       near = 0, far = w;  // the free span, from the side the row grows from
    // Mirrors the place for the right side: in a row 200 wide the icon starts at 0 on the left and
    // at 200 - 0 - 32 = 168 on the right. A missing child is skipped.
    const auto  Put = [&](FrameId c, float width, float y, float height) {
        if (!c) return;
        const float left = right ? w - near - width : near;
        FrameSetRect(c, {left, y}, {width, height});
    };
    Put(FrameGetChild(r->frame, GM_DMG_ROW_CHILD_ICON), GM_DMG_ROW_ICON, 0, GM_DMG_ROW_ICON);
    near += x + GM_DMG_ROW_ICON;
    const FrameId count = FrameGetChild(r->frame, GM_DMG_ROW_CHILD_COUNT);
    const float   countW = count ? FrameMeasure(count, {far - near, 25}).width : 0;
    Put(count, countW, std::max(top - 25, 0.0f), std::min(25.0f, top));
    near += countW + 2 * x;
    const FrameId name = FrameGetChild(r->frame, GM_DMG_ROW_CHILD_NAME);
    if (!name) return;
    // A name with less than 100 units is switched off instead of squeezed, and comes back when a
    // later layout has room.
    const bool room = far - near >= 100;
    FrameEnable(name, room);
    if (!room) return;
    const FrameSize n = FrameMeasure(name, {far - near, top});
    Put(name, std::min(n.width, far - near), std::max((top - n.height) / 2, 0.0f), n.height);
}

// ---------------------------------------------------------------- monitor
struct Monitor {
    // The state behind the monitor frame. The size is that of the last client rectangle; before
    // the first one the height is 0 and no row fits.
    FrameId  frame = 0;
    float    width = 0, height = 0;
    // Goes up by one with each added row and is not set back when Trim removes rows, so a new row
    // does not meet an id still in use.
    uint32_t next = 0;  // the next row's child id
};

FrameId List(const Monitor* m) { return FrameGetChild(m->frame, GM_DMG_MONITOR_CHILD_LIST); }

// Takes a snapshot of the rows in list order, which lets Trim remove rows while it walks the
// result.
std::vector<FrameId> RowsOf(const Monitor* m) {
    std::vector<FrameId> rows;
    const FrameId list = List(m);
    FrameId  f = 0;
    uint32_t id = 0;
    CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_FIRST, 0, &f, &id);
    while (f) {
        rows.push_back(f);
        // Cleared before the call, so the loop also ends when the call finds no further item and
        // leaves the variable as it was.
        f = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_NEXT, id, &f, &id);
    }
    return rows;
}

// Finds a row for one hit. A skill of 0 is dropped, since 0 is the mark of a free row.
void Damage(Monitor* m, uint32_t amount, uint32_t skill) {
    if (!skill) return;
    GmHelpGuideNoteSkill(skill);
    const std::vector<FrameId> rows = RowsOf(m);
    FrameId free = 0;
    for (FrameId f : rows) {
        uint32_t q[2] = {0, 0};
        FrameSendMessage(f, GM_DMG_ROW_MSG_QUERY, reinterpret_cast<uintptr_t>(q), 0);
        // The amounts add up: 40 and then 25 of one skill give 65, with the count shown as 2. SET
        // refreshes the row and keeps its hits; MORE then raises them.
        if (q[1] == skill) {
            const uint32_t set[2] = {q[0] + amount, skill};
            FrameSendMessage(f, GM_DMG_ROW_MSG_SET, reinterpret_cast<uintptr_t>(set), 0);
            FrameSendMessage(f, GM_DMG_ROW_MSG_MORE, 0, 0);
            return;
        }
        // Remembers the first free row but goes on looking, because a later row may already hold
        // the skill.
        if (!q[1] && !free) free = f;
    }
    const uint32_t set[2] = {amount, skill};
    // With rows 40 high and a monitor 130 high, a third row needs 120 and fits; a fourth needs
    // 160, so a row is reused instead.
    if (!free && m->height >= RowHeight(m->frame) * float(rows.size() + 1)) {
        CtlFrameListAddItem(List(m), 0, m->next++, GmDmgMonitorRowProc, reinterpret_cast<uintptr_t>(set));
        return;
    }
    if (!free) {
        // Starts below every possible age, so a row hit in this very frame can still be chosen. Of
        // equal ages the first in the list wins.
        float oldest = -1;
        for (FrameId f : rows) {
            float age = 0;
            FrameSendMessage(f, GM_DMG_ROW_MSG_AGE, reinterpret_cast<uintptr_t>(&age), 0);
            if (age > oldest) {
                oldest = age;
                free = f;
            }
        }
    }
    // Reached when there is no row at all and no room for one; the hit is then not shown.
    if (!free) return;
    // RESET drops the hit count of the skill that had the row before, which SET alone would keep.
    FrameSendMessage(free, GM_DMG_ROW_MSG_RESET, 0, 0);
    FrameSendMessage(free, GM_DMG_ROW_MSG_SET, reinterpret_cast<uintptr_t>(set), 0);
}

// Keeps the rows that fit and one more; the rest go from the end.
void Trim(const Monitor* m) {
    // Example: a height of 130 with rows of 40 gives 3 whole rows, so 4 are kept and the fifth and
    // later ones are removed.
    const float    rowH = RowHeight(m->frame);
    const uint32_t keep = uint32_t(std::floor(m->height / rowH)) + 1;
    const std::vector<FrameId> rows = RowsOf(m);
    for (size_t i = rows.size(); i-- > keep;) CtlFrameListRemoveItem(List(m), FrameGetChildId(rows[i]));
}
}  // namespace

// Procedure of one row. The monitor reaches it through the five row messages; age and fade are
// driven by the render broadcast.
uint32_t GmDmgMonitorRowProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Row* r = GmLive<Row>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE: {
            // Points to {amount, skill}, the pair that Damage hands over when it adds the row.
            const auto* p = reinterpret_cast<const uint32_t*>(w);
            ASSERT_AT(!r && p && p[1], kSource, __LINE__);
            r = GmLive<Row>::Add(new Row);
            r->frame = rec->frame;
            // The image and both labels have to exist before SetHit, which asks the image for the
            // model and fills the labels.
            const FrameId image = FrameCreate(rec->frame, 0, GM_DMG_ROW_CHILD_IMAGE, GmCtlSkImageProc, 0, nullptr);
            FrameShow(image, false);
            Text(rec->frame, GM_DMG_ROW_CHILD_NAME, 0x100);
            Text(rec->frame, GM_DMG_ROW_CHILD_COUNT, 0x8101);
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            SetHit(r, p[0], p[1]);
            FrameRegisterBroadcast(rec->frame, FRAME_MSG_BEFORE_RENDER);
            return FrameCallNext(rec, w, l);
        }
        case FRAME_MSG_DESTROY:
            if (r) {
                FrameUnregisterBroadcast(rec->frame, FRAME_MSG_BEFORE_RENDER);
                GmLive<Row>::Remove(r);
            }
            return FrameCallNext(rec, w, l);
        case GM_DMG_ROW_MSG_RESET:
            if (r) {
                r->hits = 1;
                r->countShown = false;
                SetCount(r);
            }
            return 0;
        case GM_DMG_ROW_MSG_AGE:
            if (r && w) *reinterpret_cast<float*>(w) = r->age;
            return 0;
        case GM_DMG_ROW_MSG_QUERY:
            if (r && w) {
                reinterpret_cast<uint32_t*>(w)[0] = r->amount;
                reinterpret_cast<uint32_t*>(w)[1] = r->skill;
            }
            return 0;
        case GM_DMG_ROW_MSG_MORE:
            if (r) {
                ++r->hits;
                r->countShown = true;
                SetCount(r);
                FrameInvalidateLayout(rec->frame);
            }
            return 0;
        case GM_DMG_ROW_MSG_SET:
            if (r && w) SetHit(r, reinterpret_cast<const uint32_t*>(w)[0], reinterpret_cast<const uint32_t*>(w)[1]);
            return 0;
        case FRAME_MSG_BEFORE_RENDER:
            if (r && w) Step(r, reinterpret_cast<const FrameRenderRecord*>(w)->frameTime);
            return 0;
        case FRAME_MSG_CLIENT_RECT:
            if (r && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                RowLayout(r, info->width, info->height);
            }
            return 0;
        // Takes all the width on offer and a fixed height, so a long name cannot widen the list.
        case FRAME_MSG_SIZE_QUERY:
            if (w) {
                auto* q = reinterpret_cast<FrameSizeQuery*>(w);
                q->answer[0] = q->availWidth;
                q->answer[1] = RowHeight(rec->frame);
            }
            return 0;
        case FRAME_MSG_NOTIFY:
            return 0;  // the icon's end of animation: it stays as it is
        default: return FrameCallNext(rec, w, l);
    }
}

// Procedure of the monitor: keeps its size, feeds hits to Damage and trims the rows when the size
// changes.
uint32_t GmDmgMonitorProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Monitor* m = GmLive<Monitor>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            ASSERT_AT(!m, kSource, __LINE__);
            m = GmLive<Monitor>::Add(new Monitor{rec->frame, 0, 0, 0});
            CtlFrameList(rec->frame, 0, GM_DMG_MONITOR_CHILD_LIST);
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            FrameRegisterBroadcast(rec->frame, kNoteDamage);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (m) {
                FrameUnregisterBroadcast(rec->frame, kNoteDamage);
                GmLive<Monitor>::Remove(m);
            }
            return FrameCallNext(rec, w, l);
        case kNoteDamage:
            // Both values travel in the parameters themselves, unlike the row messages, which
            // carry pointers.
            if (m) Damage(m, uint32_t(w), uint32_t(l));
            return 0;
        case FRAME_MSG_CLIENT_RECT:
            if (m && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                m->width = info->width;
                // Stored before Trim, which works out the number of rows from it.
                m->height = info->height;
                if (const FrameId list = List(m)) FrameSetRect(list, {0, 0}, {info->width, info->height});
                Trim(m);
            }
            return 0;
        case FRAME_MSG_SIZE_QUERY:
            if (m && w) {
                auto*           q = reinterpret_cast<FrameSizeQuery*>(w);
                const FrameSize s = FrameMeasure(List(m), {q->availWidth, q->availHeight});
                // An empty list measures 0 x 0; the answer is then left as it came in.
                if (s.width != 0 || s.height != 0) {
                    q->answer[0] = s.width;
                    q->answer[1] = s.height;
                }
            }
            return 0;
        default: return FrameCallNext(rec, w, l);
    }
}

// Returns false and leaves the output untouched when the frame is not a live row.
bool GmDmgRowGet(FrameId row, GmDmgRowState* out) {
    const Row* r = GmLive<Row>::Find(row);
    if (!r) return false;
    *out = GmDmgRowState{r->skill, r->amount, r->hits, r->age, r->countShown};
    return true;
}

std::vector<FrameId> GmDmgMonitorRows(FrameId monitor) {
    const Monitor* m = GmLive<Monitor>::Find(monitor);
    return m ? RowsOf(m) : std::vector<FrameId>{};
}

void GmViewCreateDamageMonitor(FrameId view) {
    if (const FrameId m = GmViewCreateChild(view, 0, GM_DMG_MONITOR_CHILD_ID, 1, GmDmgMonitorProc, 0, u"DamageMonitor"))
        FrameSetTitle(m, TextEncodeId(GM_DMG_MONITOR_TITLE));
}
