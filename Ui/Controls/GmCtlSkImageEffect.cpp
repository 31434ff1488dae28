/*
 * Runs a skill icon's indicators through message procedures that share one shape. Procedures that
 * draw cells open their image lists into globals on first use, share them among their frames and
 * close them when the last frame is gone. Creation hangs a small heap object on the frame's
 * userData slot, later messages look it up there, and destruction frees it. Value messages and
 * time ticks change that object, and painting turns it into image cells or a clock model, while
 * the activation bar passes its values on to a child progress control. Charge, key, loop and state
 * objects also sit in a registry searched by frame.
 */
#include "Ui/Controls/GmCtlSkImageEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Ui/Controls/GmCtlSkImage.h"
#include "Ui/Controls/GmClock.h"
#include "Ui/Controls/PlaceholderUiCtlProgress.h"

namespace {

// An image list's material stage record {format, operation, argument}; the
// lists add 0x180 to the argument they are given, so the record's argument
// is handed over less that.
struct ListDef {
    // Sizes have to agree with the cell count: a 256 by 256 sheet has room for 16 cells of 64 by
    // 64, the count that both animated lists give.
    uint32_t file, cellW, cellH, sheetW, sheetH, cells;
    uint32_t format;
    int32_t  op;
    uint32_t arg;
};

HFrameImageList MakeList(const ListDef& d) {
    char16_t name[4];
    FileNameFromId(d.file, name);
    // The subtraction is unsigned and may wrap. The key list's argument 10 becomes 4294966922
    // here, and adding 0x180 in the list brings it back to 10.
    return FrameImageListCreateNamed(d.format, d.op, d.arg - 0x180u, d.cellW, d.cellH, d.sheetW, d.sheetH, name,
                                     d.cells);
}

// Opening demands an empty slot, so opens and closes of one list have to alternate; a second open
// would lose the first handle.
void OpenList(HFrameImageList* slot, const ListDef& d) {
    ASSERT(*slot == nullptr);
    *slot = MakeList(d);
}
// Clearing the slot after the close lets the next open pass its assertion, and lets the paint
// code's null tests skip drawing.
void CloseList(HFrameImageList* slot) {
    ASSERT(*slot != nullptr);
    HandleClose(*slot);
    *slot = nullptr;
}

// The slot carries no type, so T must be the type the same procedure gave to NewObj. Before
// creation and after FreeObj the slot is 0 and the result is null.
template <class T>
T* Obj(const FrameMsgRecord* rec) {
    return reinterpret_cast<T*>(*rec->userData);
}
// Copies the value to the heap and stores its address in the frame's slot. The slot owns the
// object until FreeObj, hence the check that it is empty.
template <class T>
T* NewObj(FrameMsgRecord* rec, T value) {
    ASSERT(*rec->userData == 0);
    T* o = new T(value);
    *rec->userData = reinterpret_cast<uintptr_t>(o);
    return o;
}
// Every pointer fetched earlier from this slot dangles after the call, so a registry entry has to
// be removed first.
template <class T>
void FreeObj(FrameMsgRecord* rec) {
    T* o = Obj<T>(rec);
    ASSERT(o != nullptr);
    delete o;
    *rec->userData = 0;
}

const FrameContentRecord* Content(uintptr_t w) { return reinterpret_cast<const FrameContentRecord*>(w); }
// The order is left, bottom, right, top, with top the larger vertical value: heights are taken as
// top minus bottom.
FrameRect ContentRect(const FrameContentRecord* c) { return {c->client[0], c->client[1], c->client[2], c->client[3]}; }

float StepSeconds(uintptr_t w) { return reinterpret_cast<const FrameTimeRecord*>(w)->smoothedSeconds; }

// ---------------------------------------------------------------- plain overlays

struct Plain {
    FrameId frame;
};

// The values index kPlainLists, kPlainCell and g_plain, so a new overlay needs an entry at the
// same position in the first two.
enum PlainKind { kOverlay0, kOverlay4, kOverlay5, kOverlay8, kOverlay10, kOverlay11, kOverlay14, kPlainCount };

// Overlays 0 and 10 name the same file but open a list each, so either can close its own without
// touching the other's. The second row's sheet size is 0 because OpenPlainList builds that list
// from the cell size alone.
const ListDef kPlainLists[kPlainCount] = {
    {157942, 32, 32, 64, 64, 4, 0, 7, 410},     {122685, 56, 56, 0, 0, 1, 15, 7, 410},
    {265557, 56, 56, 64, 64, 1, 2, 7, 384},     {144753, 64, 64, 64, 64, 1, 21, 14, 0x100180},
    {157942, 32, 32, 64, 64, 4, 0, 7, 410},     {143776, 64, 64, 64, 64, 1, 21, 14, 0x100180},
    {265562, 56, 56, 64, 64, 1, 2, 7, 410},
};
// Overlays 0 and 10 differ only here: of the four cells in their sheet one draws cell 3, the other
// cell 1.
const uint32_t  kPlainCell[kPlainCount] = {3, 0, 0, 0, 1, 0, 0};
HFrameImageList g_plain[kPlainCount] = {};

void OpenPlainList(PlainKind k) {
    if (k != kOverlay4) return OpenList(&g_plain[k], kPlainLists[k]);
    // Overlay 4's single cell is a copy of its own image file.
    ASSERT(g_plain[k] == nullptr);
    const ListDef& d = kPlainLists[k];
    g_plain[k] = FrameImageListCreate(d.format, d.op, d.arg - 0x180u, d.cellW, d.cellH);
    // Painting later asks for cell 0 of this overlay, so it relies on this first allocation in a
    // new list giving 0.
    const uint32_t cell = FrameImageListAllocCell(g_plain[k]);
    char16_t name[4];
    FileNameFromId(d.file, name);
    HGrTexture tex = GrTextureCreateFromFile(name, 16);
    FrameImageListBlit(g_plain[k], cell, tex, 0, 0, 0, 0);
    // The texture was only the source of the blit, so its handle is released here and the list
    // remains.
    HandleClose(tex);
}

// Shared body of the seven plain procedures; k selects the list, the cell and the two special
// cases, overlay 4's colour and overlay 8's invalidation at creation.
uint32_t PlainProc(PlainKind k, FrameMsgRecord* rec, uintptr_t w) {
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE: OpenPlainList(k); return 0;
    case FRAME_MSG_LAST_FRAME_GONE: CloseList(&g_plain[k]); return 0;
    case FRAME_MSG_CREATE:
        NewObj(rec, Plain{rec->frame});
        if (k == kOverlay8) FrameInvalidate(rec->frame);
        return 0;
    case FRAME_MSG_DESTROY: FreeObj<Plain>(rec); return 0;
    case FRAME_MSG_PAINT: {
        const FrameContentRecord* c = Content(w);
        // Bit 0x01 of the layers goes with layer argument 0 in the add calls, just as 0x20 goes
        // with argument 5 in StatePaint.
        if (!(c->layers & 0x01) || !g_plain[k]) return 0;
        if (k == kOverlay4) {
            // The model is asked for only so that its colour can be set; the handle received is
            // then closed here.
            HandleRecord* model = nullptr;
            FrameAddImageListCell(rec->frame, ContentRect(c), g_plain[k], kPlainCell[k], 0, &model);
            if (model) {
                const uint32_t colour = 0x80FFFFFFu;
                GrModelSetColor(model, &colour);
                HandleClose(model);
            }
        } else {
            FrameAddImageListCell(rec->frame, ContentRect(c), g_plain[k], kPlainCell[k], 0, nullptr);
        }
        return 0;
    }
    default: return 0;
    }
}

// ---------------------------------------------------------------- charge fill

constexpr float kCellSeconds = 0.0625f;

// The cell animation and the countdown run independently: the first moves the picture, the second
// only flips hidden.
struct Charge {
    FrameId  frame;
    float    fraction;
    uint32_t cell;
    // Seconds since the last cell change.
    float    cellTimer;
    // Seconds left. Infinity means no countdown is running, since subtracting a step leaves it
    // infinite.
    float    countdown;
    // Countdown value at or below which hidden flips next; it falls as the countdown does.
    float    nextToggle;
    bool     hidden;
};
HFrameImageList g_chargeList = nullptr;
const ListDef   kChargeList = {143772, 64, 64, 256, 256, 16, 15, 13, 394};

// Called on every time tick. At 0.0625 seconds a cell, the 16 cells take one second or slightly
// more, because the timer restarts from 0 and a long step still moves one cell.
void ChargeStep(Charge* c, float dt) {
    c->cellTimer += dt;
    if (c->cellTimer >= kCellSeconds) {
        c->cell = (c->cell + 1) % 16;
        c->cellTimer = 0;
        FrameInvalidateLayers(c->frame, 1);
    }
    // Stops the blink logic once the countdown has run out, so hidden keeps its last value until a
    // new countdown arrives.
    if (!(c->countdown > 0)) return;
    c->countdown -= dt;
    if (c->countdown > 0) {
        // Nothing changes between toggles. With an infinite countdown this return is always taken,
        // so an icon without a countdown never blinks.
        if (c->countdown > c->nextToggle) return;
        c->hidden = !c->hidden;
        // Blinking speeds up towards the end. At 4 seconds left the step is 0.5 cut to 0.333, so
        // the next flip is near 3.667; at 1 second it is 0.125, and below half a second it stays
        // at 0.0625.
        const float step = std::clamp(c->countdown * 0.125f, 0.0625f, 0.33333334f);
        c->nextToggle = std::max(c->countdown - step, 0.0f);
    } else {
        // Whatever phase the blink was in, a countdown that runs out ends hidden.
        c->hidden = true;
    }
    FrameInvalidateLayers(c->frame, 1);
}

// Draws the current cell as two pieces that meet at height h. The lower piece takes a share of the
// cell's vertical extent equal to the fraction; the upper is given a vertical extent of 0.
void ChargePaint(const Charge* c, const FrameContentRecord* content) {
    if (!(content->layers & 0x01) || !g_chargeList) return;
    FrameCellCoords cc{};
    Handle material = FrameImageListGetCell(g_chargeList, c->cell, &cc);
    if (!material) return;
    const FrameRect r = ContentRect(content);
    // For a rectangle from 0 to 64 and a fraction of 0.25, h is 16: the lower piece covers 0 to 16
    // and the upper 16 to 64. When hidden, h is 0 and the upper piece takes the whole height.
    const float h = c->hidden ? 0.0f : (r.top - r.bottom) * c->fraction;
    FrameAddImage(c->frame, FrameRect{r.left, h, r.right, r.top}, material, FramePoint{cc.extent.x, 0},
                  cc.origin, 0, nullptr);
    FrameAddImage(c->frame, FrameRect{r.left, r.bottom, r.right, h}, material,
                  FramePoint{cc.extent.x, cc.extent.y * c->fraction}, cc.origin, 0, nullptr);
    // Both images use this one material handle, so it is closed only after the second add.
    HandleClose(material);
}

// ---------------------------------------------------------------- activation bar

struct Progress {
    FrameId frame;
    FrameId bar;
};

// Turns remaining and total time into a bar value and a rate of change. The rate is passed by the
// address of a local, so it can be read only while the message is being handled.
void ProgressUpdate(const Progress* p, const GmSkImageTimes* t) {
    ASSERT(t != nullptr);
    const uint32_t current = FrameSendMessage(p->bar, CTL_PROGRESS_MSG_GET_VALUE, 0, 0);
    const uint32_t maximum = FrameSendMessage(p->bar, CTL_PROGRESS_MSG_GET_MAXIMUM, 0, 0);
    uint32_t target;
    float    rate;
    // Tested before the total, so an endless effect shows a full, still bar even when its total is
    // 0.
    if (std::isinf(t->remaining) && t->remaining > 0) {
        target = maximum;
        rate = 0;
    } else if (t->total == 0) {
        // A total of 0 would divide by zero below; the bar is emptied and stopped instead.
        target = 0;
        rate = 0;
        FrameSendMessage(p->bar, CTL_PROGRESS_MSG_SET_VALUE, target, 0);
        FrameSendMessage(p->bar, CTL_PROGRESS_MSG_SET_RATE, reinterpret_cast<uintptr_t>(&rate), 0);
        return;
    } else {
        // With 1.5 of 2 seconds left and a maximum of 1000, the value is 750 and the rate -500.
        // The limits are applied before the cast, since converting a negative or too large double
        // to uint32_t is undefined.
        const double v = std::floor(double(t->remaining) / double(t->total) * double(maximum));
        target = v <= 0 ? 0 : v >= double(maximum) ? maximum : uint32_t(v);
        rate = -(float(maximum) / t->total);
    }
    // Sent only when the bar is about to jump up, as when a new activation starts, and before the
    // new value replaces the old one.
    if (current < target) FrameSendMessage(p->bar, UI_CTL_PROGRESS_MSG_END_A, 0, 0);
    FrameSendMessage(p->bar, CTL_PROGRESS_MSG_SET_VALUE, target, 0);
    FrameSendMessage(p->bar, CTL_PROGRESS_MSG_SET_RATE, reinterpret_cast<uintptr_t>(&rate), 0);
}

// Centres the bar at 85 percent of the width and keeps the height the control measures for itself.
void ProgressPlace(const Progress* p, const FrameClientInfo* size) {
    const float px = FrameGetPixelSize();
    const float barW = size->width * 0.85f;
    const float barH = FrameMeasure(p->bar, FrameSize{0, 0}).height;
    // The offset is 4 percent of the height, rounded down to whole pixels: a height of 56 at pixel
    // size 1 gives 2.24, so 2. A pixel size of 0 would divide by zero and gives 0 instead.
    const float y = px > 0 ? std::floor(size->height * 0.04f / px) * px : 0.0f;
    FrameSetRect(p->bar, FramePoint{size->width * 0.5f - barW * 0.5f, y}, FrameSize{barW, barH});
}

// ---------------------------------------------------------------- key label

struct Key {
    FrameId  frame;
    uint32_t key;
};
HFrameImageList g_keyList = nullptr;
const ListDef   kKeyList = {143032, 24, 24, 128, 128, 22, 17, 7, 10};

// ---------------------------------------------------------------- download placeholder

struct Loading {
    FrameId  frame;
    // File id whose arrival is polled for, or GM_SK_FILE_UNKNOWN for a placeholder that stays
    // without polling.
    uint32_t file;
};
HFrameImageList g_loadingList = nullptr;
const ListDef   kLoadingList = {257172, 56, 56, 64, 64, 1, 19, 7, 410};

// ---------------------------------------------------------------- loop

struct Loop {
    FrameId  frame;
    uint32_t cell;
    float    timer;
};
HFrameImageList g_loopList = nullptr;
const ListDef   kLoopList = {143774, 64, 64, 256, 256, 16, 21, 14, 0x100180};

// ---------------------------------------------------------------- recharge sweep

struct Clock {
    FrameId       frame;
    GmClock*      clock;
    // Kept between paints and owned by this object; it is closed on a size change and at
    // destruction.
    HandleRecord* model;
    // Size the model was built at, compared on each paint to decide whether it can be reused.
    float         modelW, modelH;
};

// ---------------------------------------------------------------- state markers

struct State {
    FrameId        frame;
    GmSkStateCodes codes;
};
// The values index both kStateLists and g_stateLists, so the two orders must match.
enum StateList { kKindBadges, kConditionBadges, kWeaponBadges, kBlockedTint, kStateListCount };
const ListDef kStateLists[kStateListCount] = {
    {164476, 32, 32, 128, 64, 6, 0, 7, 410},
    {164477, 32, 32, 128, 64, 6, 0, 7, 410},
    {158160, 21, 64, 128, 128, 9, 19, 7, 410},
    {158162, 56, 56, 64, 64, 1, 0, 7, 410},
};
HFrameImageList g_stateLists[kStateListCount] = {};
// These three tables map a code to its cell in the sheet. Codes from their length upwards have no
// entry, so StatePaint compares before it indexes.
const uint32_t  kKindCell[6] = {3, 0, 1, 2, 4, 5};
const uint32_t  kWeaponCell[9] = {3, 0, 4, 2, 5, 7, 8, 6, 1};
const uint32_t  kConditionCell[5] = {3, 0, 1, 2, 4};

// Codes the icon derives from skill data; a value no derivation gives is
// refused with a log line rather than drawn from outside a cell table.
bool StateCodesValid(const GmSkStateCodes& c) {
    // The limits admit the "none" codes, which lie past the tables and draw nothing. Condition 5
    // has to be excluded by name: the table ends at 4 and "none" is 6, so the range test alone
    // would let it in.
    return c.kind <= GM_SK_KIND_NONE && c.weapon <= GM_SK_WEAPON_NONE && c.condition <= GM_SK_CONDITION_NONE &&
           c.condition != 5;
}

// The blocked tint goes on the base layer and the badges on layer 5, so a repaint of one layer
// adds only its own images.
void StatePaint(const State* s, const FrameContentRecord* content) {
    const FrameRect r = ContentRect(content);
    if ((content->layers & 0x01) && s->codes.blocked && g_stateLists[kBlockedTint])
        FrameAddImageListCell(s->frame, r, g_stateLists[kBlockedTint], 0, 0, nullptr);
    if (!(content->layers & 0x20)) return;
    ASSERT(r.left <= r.right && r.bottom <= r.top);
    const float w = r.right - r.left, h = r.top - r.bottom;
    // These are 4/7 and 8/7, the badge cells measured against a 56 unit icon: 32/56 and 64/56. At
    // that size the weapon badge is 21 by 64 and reaches 8 units below the icon.
    const float k47 = 0.5714286f, k87 = 1.1428572f;
    if (s->codes.kind < 6 && g_stateLists[kKindBadges])
        FrameAddImageListCell(s->frame, FrameRect{r.right - w * k47, r.top - h * k47, r.right, r.top},
                              g_stateLists[kKindBadges], kKindCell[s->codes.kind], 5, nullptr);
    // Weapon and condition badges share the top left corner, so a weapon code suppresses the
    // condition badge.
    if (s->codes.weapon < 9) {
        if (g_stateLists[kWeaponBadges])
            FrameAddImageListCell(s->frame, FrameRect{0, r.top - h * k87, w * 0.375f, r.top},
                                  g_stateLists[kWeaponBadges], kWeaponCell[s->codes.weapon], 5, nullptr);
    } else if (s->codes.condition < 5 && g_stateLists[kConditionBadges]) {
        FrameAddImageListCell(s->frame, FrameRect{0, r.top - h * k47, w * k47, r.top}, g_stateLists[kConditionBadges],
                              kConditionCell[s->codes.condition], 5, nullptr);
    }
}

}  // namespace

// Each procedure keeps its live objects findable by frame for inspection.
namespace {
// Holds plain pointers without owning them, one list per type T. T needs a frame member for Find
// to compare.
template <class T>
struct Registry {
    static std::vector<T*>& V() {
        static std::vector<T*> v;
        return v;
    }
    static void Add(T* o) { V().push_back(o); }
    // Has to run before the object is freed, because Find reads through every pointer in the list.
    // A pointer that is not listed changes nothing.
    static void Remove(T* o) {
        auto& v = V();
        v.erase(std::remove(v.begin(), v.end(), o), v.end());
    }
    static T* Find(FrameId f) {
        for (T* o : V())
            if (o->frame == f) return o;
        return nullptr;
    }
};
}  // namespace

// Makes the exported procedures, which differ only in the kind they pass on; lparam is not used.
#define VY_PLAIN_PROC(name, kind) \
    uint32_t name(FrameMsgRecord* rec, uintptr_t w, uintptr_t) { return PlainProc(kind, rec, w); }
VY_PLAIN_PROC(GmSkImgOverlay0Proc, kOverlay0)
VY_PLAIN_PROC(GmSkImgOverlay4Proc, kOverlay4)
VY_PLAIN_PROC(GmSkImgOverlay5Proc, kOverlay5)
VY_PLAIN_PROC(GmSkImgOverlay8Proc, kOverlay8)
VY_PLAIN_PROC(GmSkImgOverlay10Proc, kOverlay10)
VY_PLAIN_PROC(GmSkImgOverlay11Proc, kOverlay11)
VY_PLAIN_PROC(GmSkImgOverlay14Proc, kOverlay14)
#undef VY_PLAIN_PROC

float GmSkImgClampFraction(float fraction) { return std::clamp(fraction, 0.0f, 1.0f); }

// The object is looked up only when the message has a frame, because the list messages at first
// use and after the last frame need none.
uint32_t GmSkImgChargeProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    Charge* c = rec->frame ? Obj<Charge>(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE: OpenList(&g_chargeList, kChargeList); return 0;
    case FRAME_MSG_LAST_FRAME_GONE: CloseList(&g_chargeList); return 0;
    case FRAME_MSG_CREATE:
        // A random cell and a random part of a cell's time put icons created together at different
        // points of the animation. It starts full, visible and without a countdown.
        c = NewObj(rec, Charge{rec->frame, 1.0f, RandGet() & 15, RandFloatRange(0.0f, kCellSeconds),
                               std::numeric_limits<float>::infinity(), 0.0f, false});
        Registry<Charge>::Add(c);
        FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
        return 0;
    case FRAME_MSG_DESTROY:
        Registry<Charge>::Remove(c);
        FreeObj<Charge>(rec);
        return 0;
    case FRAME_MSG_PAINT: ASSERT(c); ChargePaint(c, Content(w)); return 0;
    case FRAME_MSG_TIME_ADVANCED: ASSERT(c); ChargeStep(c, StepSeconds(w)); return 0;
    case GM_SK_CHARGE_MSG_FRACTION: {
        ASSERT(c && w);
        const float f = GmSkImgClampFraction(*reinterpret_cast<const float*>(w));
        // The comparison uses the clamped value, so sending 1.2 to a full charge counts as no
        // change and causes no repaint.
        if (f != c->fraction) {
            c->fraction = f;
            FrameInvalidateLayers(rec->frame, 1);
        }
        return 0;
    }
    case GM_SK_CHARGE_MSG_COUNTDOWN:
        ASSERT(c && w);
        // Negative times count as 0, which leaves the charge visible and not blinking. A countdown
        // of 10 sets the first flip at 4 seconds left; one of 3 flips on the next tick.
        c->countdown = std::max(*reinterpret_cast<const float*>(w), 0.0f);
        c->nextToggle = std::min(c->countdown, 4.0f);
        c->hidden = false;
        return 0;
    default: return 0;
    }
}

// Returns false and leaves the output untouched when the frame has no live charge object.
bool GmSkImgChargeGetInfo(FrameId frame, GmSkChargeInfo* out) {
    const Charge* c = Registry<Charge>::Find(frame);
    if (!c) return false;
    *out = GmSkChargeInfo{c->fraction, c->countdown, c->nextToggle, c->cell, c->hidden};
    return true;
}

uint32_t GmSkImgProgressProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    if (!rec->frame) return 0;
    Progress* p = Obj<Progress>(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        p = NewObj(rec, Progress{rec->frame, 0});
        p->bar = FrameCreate(rec->frame, 256, 0, UiCtlProgressProc, 10000, nullptr);
        FrameSendMessage(p->bar, CTL_PROGRESS_MSG_SET_VALUE, 0, 0);
        return 0;
    case FRAME_MSG_DESTROY: FreeObj<Progress>(rec); return 0;
    case FRAME_MSG_CLIENT_RECT:
        ASSERT(p);
        ProgressPlace(p, reinterpret_cast<const FrameClientInfo*>(w));
        return 0;
    // The colour pointer is handed to the bar as it came, without being read here.
    case GM_SK_PROGRESS_MSG_COLOUR: ASSERT(p); FrameSendMessage(p->bar, UI_CTL_PROGRESS_MSG_END_B, w, 0); return 0;
    case GM_SK_PROGRESS_MSG_TIMES: ASSERT(p); ProgressUpdate(p, reinterpret_cast<const GmSkImageTimes*>(w)); return 0;
    default: return 0;
    }
}

// Several key codes can share a label: 50 and 97 both give cell 1. Codes 32 to 43 give cells 10 to
// 21, the last of the 22 cells in kKeyList, and 48 and 95 share cell 9.
uint32_t GmSkImgKeyCell(uint32_t key) {
    if (key >= 49 && key <= 57) return key - 49;
    if (key >= 96 && key <= 104) return key - 96;
    if (key >= 32 && key <= 43) return key - 32 + 10;
    if (key == 48 || key == 95) return 9;
    return 0xFFFFFFFFu;
}

uint32_t GmSkImgKeyProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    Key* k = rec->frame ? Obj<Key>(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE: OpenList(&g_keyList, kKeyList); return 0;
    case FRAME_MSG_LAST_FRAME_GONE: CloseList(&g_keyList); return 0;
    case FRAME_MSG_CREATE: Registry<Key>::Add(NewObj(rec, Key{rec->frame, GM_SK_KEY_NONE})); return 0;
    case FRAME_MSG_DESTROY:
        Registry<Key>::Remove(k);
        FreeObj<Key>(rec);
        return 0;
    case FRAME_MSG_SIZE_QUERY: {
        const auto* q = reinterpret_cast<const FrameSizeQuery*>(w);
        // Asks for the size of one label cell, 24 by 24, or less where less is available.
        q->answer[0] = std::min(q->availWidth, 24.0f);
        q->answer[1] = std::min(q->availHeight, 24.0f);
        return 0;
    }
    case GM_SK_KEY_MSG_CODE:
        ASSERT(k && w <= GM_SK_KEY_NONE);
        if (k->key != uint32_t(w)) {
            k->key = uint32_t(w);
            FrameInvalidate(rec->frame);
        }
        return 0;
    case FRAME_MSG_PAINT: {
        ASSERT(k);
        const FrameContentRecord* c = Content(w);
        // A code without a label gives the sentinel, which is tested before drawing so that it
        // never reaches the list as a cell index.
        const uint32_t cell = GmSkImgKeyCell(k->key);
        if ((c->layers & 0x01) && cell != 0xFFFFFFFFu && g_keyList)
            FrameAddImageListCell(rec->frame, ContentRect(c), g_keyList, cell, 0, nullptr);
        return 0;
    }
    default: return 0;
    }
}

bool GmSkImgKeyGetCode(FrameId frame, uint32_t* key) {
    const Key* k = Registry<Key>::Find(frame);
    if (!k) return false;
    *key = k->key;
    return true;
}

uint32_t GmSkImgLoadingProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    Loading* l = rec->frame ? Obj<Loading>(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE: OpenList(&g_loadingList, kLoadingList); return 0;
    case FRAME_MSG_LAST_FRAME_GONE: CloseList(&g_loadingList); return 0;
    case FRAME_MSG_CREATE:
        ASSERT(w != 0);
        l = NewObj(rec, Loading{rec->frame, uint32_t(w)});
        // This starts a once-a-second check for the file. An unknown id can never arrive, so no
        // timer is set and the placeholder stays.
        if (l->file != GM_SK_FILE_UNKNOWN) FrameSetTimer(rec->frame, 0, 1.0f);
        return 0;
    case FRAME_MSG_DESTROY: FreeObj<Loading>(rec); return 0;
    case FRAME_MSG_TIMER: {
        ASSERT(l);
        if (reinterpret_cast<const FrameTimerInfo*>(w)->timerId != 0) return 0;
        // The timer is set again only while the file is missing; once it is present the
        // placeholder fades from 1 to 0 and asks for no further check.
        if (FileHasStream(nullptr, l->file, 0)) FrameFade(rec->frame, 1.0f, 0.0f, 1.5f, 1);
        else FrameSetTimer(rec->frame, 0, 1.0f);
        return 0;
    }
    case FRAME_MSG_PAINT: {
        const FrameContentRecord* c = Content(w);
        if ((c->layers & 0x01) && g_loadingList)
            FrameAddImageListCell(rec->frame, ContentRect(c), g_loadingList, 0, 0, nullptr);
        return 0;
    }
    default: return 0;
    }
}

uint32_t GmSkImgLoopProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    Loop* l = rec->frame ? Obj<Loop>(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE: OpenList(&g_loopList, kLoopList); return 0;
    case FRAME_MSG_LAST_FRAME_GONE: CloseList(&g_loopList); return 0;
    case FRAME_MSG_CREATE:
        // As with the charge, a random start keeps loops that were created together out of step.
        l = NewObj(rec, Loop{rec->frame, RandGet() & 15, RandFloatRange(0.0f, kCellSeconds)});
        Registry<Loop>::Add(l);
        FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
        return 0;
    case FRAME_MSG_DESTROY:
        Registry<Loop>::Remove(l);
        FreeObj<Loop>(rec);
        return 0;
    case FRAME_MSG_TIME_ADVANCED:
        ASSERT(l);
        l->timer += StepSeconds(w);
        if (l->timer >= kCellSeconds) {
            l->cell = (l->cell + 1) % 16;
            l->timer = 0;
            FrameInvalidateLayers(rec->frame, 1);
        }
        return 0;
    case FRAME_MSG_PAINT: {
        ASSERT(l);
        const FrameContentRecord* c = Content(w);
        if ((c->layers & 0x01) && g_loopList)
            FrameAddImageListCell(rec->frame, ContentRect(c), g_loopList, l->cell, 0, nullptr);
        return 0;
    }
    default: return 0;
    }
}

// Opens no image list, so messages without a frame are left at once, before userData is read.
uint32_t GmSkImgClockProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t) {
    if (!rec->frame) return 0;
    Clock* c = Obj<Clock>(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        c = NewObj(rec, Clock{rec->frame, GmClockCreate(1), nullptr, 0, 0});
        return 0;
    case FRAME_MSG_DESTROY:
        ASSERT(c);
        if (c->model) HandleClose(c->model);
        GmClockDestroy(c->clock);
        FreeObj<Clock>(rec);
        return 0;
    case GM_SK_CLOCK_MSG_TIMES: {
        ASSERT(c && w);
        const auto* t = reinterpret_cast<const GmSkImageTimes*>(w);
        // With a total of 8 and 3 remaining, 5 seconds have elapsed. A remaining time at or above
        // the total gives 0, which also keeps infinite values out of the subtraction.
        const float elapsed = t->total > t->remaining ? t->total - t->remaining : 0.0f;
        GmClockSet(c->clock, elapsed, t->total);
        GmClockAdvance(c->clock, 0);
        // Ticks are asked for only once times are set; the registration ends again when the clock
        // reports that it is done.
        FrameRegisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
        return 0;
    }
    case FRAME_MSG_TIME_ADVANCED:
        ASSERT(c);
        // A false result means the sweep has ended. The broadcast is dropped before the parent is
        // told, so the notice goes out once per run.
        if (!GmClockAdvance(c->clock, StepSeconds(w))) {
            FrameUnregisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
            FrameNotifyParent(rec->frame, 6, 0, 0);
        }
        return 0;
    case FRAME_MSG_PAINT: {
        ASSERT(c);
        const FrameContentRecord* content = Content(w);
        if (!(content->layers & 0x01)) return 0;
        // The frame system places content models by their transform slot 0
        // (the frame's origin): the sweep's model is built at the icon's size.
        if (c->model && (c->modelW != content->width || c->modelH != content->height)) {
            HandleClose(c->model);
            c->model = nullptr;
        }
        if (!c->model) {
            // Built on the first paint and after a size change; other paints add the same model
            // again.
            c->model = GmClockDraw(c->clock, FrameRect{0, 0, content->width, content->height});
            c->modelW = content->width;
            c->modelH = content->height;
        }
        if (c->model) FrameAddModels(rec->frame, 1, &c->model, 0);
        return 0;
    }
    default: return 0;
    }
}

// Four image lists are opened and closed together here, and all state frames share them.
uint32_t GmSkImgStateProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    State* s = rec->frame ? Obj<State>(rec) : nullptr;
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE:
        for (uint32_t i = 0; i < kStateListCount; ++i) OpenList(&g_stateLists[i], kStateLists[i]);
        return 0;
    case FRAME_MSG_LAST_FRAME_GONE:
        for (uint32_t i = 0; i < kStateListCount; ++i) CloseList(&g_stateLists[i]);
        return 0;
    case FRAME_MSG_CREATE:
        // The initial codes are no kind, no condition, no weapon and blocked, so a new marker
        // shows just the tint until its codes are set.
        Registry<State>::Add(NewObj(rec, State{rec->frame, GmSkStateCodes{6, 6, 9, 1}}));
        return 0;
    case FRAME_MSG_DESTROY:
        Registry<State>::Remove(s);
        FreeObj<State>(rec);
        return 0;
    case GM_SK_STATE_MSG_BLOCKED:
        ASSERT(s && w);
        *reinterpret_cast<uint32_t*>(w) = s->codes.blocked;
        return 0;
    case GM_SK_STATE_MSG_SET: {
        ASSERT(s && w);
        const GmSkStateCodes c = *reinterpret_cast<const GmSkStateCodes*>(w);
        uint32_t changed = 0;
        // Refused codes are logged and the old ones stay in force; the caller then gets 0 as the
        // changed flag, the same answer as for equal codes.
        if (!StateCodesValid(c)) {
            LogMsg(LOG_LEVEL_ERROR, u"Skill icon: state codes kind %u, condition %u, weapon %u are refused.", c.kind,
                   c.condition, c.weapon);
        } else {
            changed = c.kind != s->codes.kind || c.condition != s->codes.condition || c.weapon != s->codes.weapon ||
                      c.blocked != s->codes.blocked;
            if (changed) {
                s->codes = c;
                FrameInvalidate(rec->frame);
            }
        }
        // The flag is optional: a caller that passes 0 for lparam gets no answer.
        if (l) *reinterpret_cast<uint32_t*>(l) = changed;
        return 0;
    }
    case FRAME_MSG_PAINT: ASSERT(s); StatePaint(s, Content(w)); return 0;
    default: return 0;
    }
}

bool GmSkImgStateGetCodes(FrameId frame, GmSkStateCodes* out) {
    const State* s = Registry<State>::Find(frame);
    if (!s) return false;
    *out = s->codes;
    return true;
}
