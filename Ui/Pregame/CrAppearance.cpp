/*
 * Maps appearance options to stored field values and shows them as four grids of doll portraits.
 * The chosen values live in the shared context: a click or arrow key writes a field there, and the
 * grids bring highlights and portraits up to date when the change broadcasts arrive. The group
 * opens the grid under the pointer, a grid fades its cells and can fill them one per timer tick,
 * and a cell animates its own size and alpha. Grid and cell state hangs on the frame's user data
 * from create to destroy.
 */
#include "Ui/Pregame/CrAppearance.h"

#include "Base/rtl/Assert.h"
#include "Ui/Pregame/PlaceholderCrTables.h"

// The face and hair style lists are chosen by sex, while the colour lists take the sex as an
// argument. A field without a case has 0 options, so loops over its options do nothing.
uint32_t CrOptionCount(uint32_t field, uint32_t slot, uint32_t sex, uint32_t profession) {
    uint32_t n = 0;
    switch (field) {
    case CR_FIELD_FACE: return CpsDataGetListLength(sex ? 10 : 11, slot, profession);
    case CR_FIELD_HAIR_STYLE: return CpsDataGetListLength(sex ? 12 : 13, slot, profession);
    case CR_FIELD_HAIR_COLOR: ConstColorHairGetList(slot, sex, profession, &n); return n;
    case CR_FIELD_SKIN_COLOR: ConstColorSkinGetList(slot, sex, profession, &n); return n;
    default: return 0;
    }
}

// Options count from 0 within one slot, sex and profession; values are the numbers the appearance
// field holds. In slot 0 the two are the same.
uint32_t CrOptionToValue(uint32_t field, uint32_t option, uint32_t slot, uint32_t sex, uint32_t profession) {
    if (slot == 0) return option;
    switch (field) {
    case CR_FIELD_FACE:
        // Face values of the later slots follow on from earlier ones. If the two counts were 10
        // and 5, option 3 would become 13 in slot 1 and 18 in slot 2.
        return option + ConstCharGetAppearanceCount(0, 0) + (slot == 2 ? ConstCharGetAppearanceCount(0, 1) : 0);
    case CR_FIELD_HAIR_STYLE: return ConstCharGetHairStyleId(option, slot, profession, sex);
    case CR_FIELD_HAIR_COLOR: return ConstCharGetHairColorId(option, slot, profession);
    case CR_FIELD_SKIN_COLOR: return ConstCharGetSkinColorId(option, slot, profession);
    default: return option;
    }
}

// The inverse of CrOptionToValue, found by trying each option in turn; the first match wins.
uint32_t CrValueToOption(uint32_t field, uint32_t value, uint32_t slot, uint32_t sex, uint32_t profession) {
    if (slot == 0) return value;
    const uint32_t n = CrOptionCount(field, slot, sex, profession);
    for (uint32_t o = 0; o < n; ++o)
        if (CrOptionToValue(field, o, slot, sex, profession) == value) return o;
    // Without a match the value itself comes back and may lie past the option count, so callers
    // check the range before using it as an index.
    return value;
}

// Moves through a grid four cells wide. Left and Right run through the whole list across row ends
// and wrap at its ends; Up and Down stay in their column. Any other key leaves the option where it
// is.
uint32_t CrAppearanceKeyMove(uint32_t key, uint32_t option, uint32_t count) {
    ASSERT(count > 0 && option < count);
    const int32_t n = int32_t(count), o = int32_t(option);
    int32_t       r = o;
    switch (key) {
    case CR_KEY_DOWN:
        r = o + 4;
        // The low two bits are the column, so running off the bottom lands in the top row: with 10
        // options, 7 goes to 11, which is past the end, and then to 3.
        if (r >= n) r = o & 3;
        break;
    case CR_KEY_LEFT: r = o > 0 ? o - 1 : n - 1; break;
    case CR_KEY_RIGHT: r = o + 1 < n ? o + 1 : 0; break;
    case CR_KEY_UP:
        r = o - 4;
        if (r < 0) {
            // The count is rounded up to whole rows to reach the last one, and a gap there moves
            // up a row. With 10 options, 1 goes to -3 and then 9; 2 goes to -2, then 10, which
            // does not exist, and so to 6.
            r += (n + 3) / 4 * 4;
            if (r >= n) r -= 4;
        }
        break;
    default: break;
    }
    ASSERT(r >= 0 && r < n);
    return uint32_t(r);
}

CrPlace CrAppearanceCellPlace(uint32_t option, float gridHeight) {
    // Option 5 is column 1 in row 2. Rows count from 1 because y is the cell's lower edge,
    // measured upward from the bottom of the grid.
    const float column = float(option & 3), row = float(option / 4 + 1);
    return {column * CR_CELL_PITCH + 8, gridHeight - row * CR_CELL_PITCH - 23, 68, 68};
}

// The selection picture is larger than its cell and not centred on it: it overhangs by 8.1 on the
// left, 7.1 below, 9 on the right and 10 above.
CrPlace CrAppearanceSelectionPlace(uint32_t option, float gridHeight) {
    const CrPlace c = CrAppearanceCellPlace(option, gridHeight);
    return {c.x - 8.1f, c.y - 7.1f, 85.1f, 85.1f};
}

// Rounds up to whole rows, so 9 options take three. The extra 27 covers the 23 that
// CrAppearanceCellPlace leaves above the cells and puts the bottom row at y 4; changing one number
// means changing the other.
CrPlace CrAppearanceGridSize(uint32_t count) {
    return {0, 0, 308, float((count + 3) / 4) * CR_CELL_PITCH + 27};
}

// ================================================================ frames

#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "Base/rtl/File.h"
#include "Base/rtl/Rand.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlAnimSelection.h"
#include "Ui/Pregame/CrContext.h"
#include "Ui/Game/GmDoll.h"
#include "Ui/Pregame/UiServices.h"

namespace {

// The raised size is the resting size plus twice the depth (68 + 2 * 5.1 = 78.2), which lets a
// raised cell grow evenly about its centre.
constexpr float    kCellSize = 68, kRaisedSize = 78.2f, kRaisedDepth = 5.1f, kSpringTime = 0.075f;
constexpr uint32_t kCellStyle = 0x18200, kGridStyle = 0x100;

// One grid of the group: its child id and frame name, the appearance field it edits, the doll
// preset its cells use and the text id of its label.
struct GridSpec {
    uint32_t        child;
    const char16_t* name;
    uint32_t        field, preset, text;
};
// In creation order.
constexpr GridSpec kGrids[4] = {
    {CR_GRID_SKIN_COLOR, u"SkinColor", CR_FIELD_SKIN_COLOR, GM_DOLL_PRESET_BODY, 417},
    {CR_GRID_HAIR_STYLE, u"HairStyle", CR_FIELD_HAIR_STYLE, GM_DOLL_PRESET_HEAD, 415},
    {CR_GRID_HAIR_COLOR, u"HairColor", CR_FIELD_HAIR_COLOR, GM_DOLL_PRESET_HEAD, 416},
    {CR_GRID_FACE, u"FaceType", CR_FIELD_FACE, GM_DOLL_PRESET_FACE, 419},
};

uint32_t LabelText(uint32_t field) {
    for (const GridSpec& g : kGrids)
        if (g.field == field) return g.text;
    return 0;
}

// The handle is closed at once because nothing here needs to control the sound later; a null
// handle is skipped.
void PlayChooseSound() {
    char16_t name[4];
    FileNameFromId(CR_CHOOSE_SOUND, name);
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

uint32_t FieldOf(uint32_t field, uint32_t value) { return CharCliAppearanceMakeField(field, value); }

uint32_t Options(const CrContext& c, uint32_t field) {
    return CrOptionCount(field, c.GetChapterSlot(), c.GetSex(), c.GetProfession());
}

// Can be past the last option when the stored value belongs to no option, as CrValueToOption then
// returns the value unchanged.
uint32_t CurrentOption(const CrContext& c, uint32_t field) {
    return CrValueToOption(field, c.GetAppearanceField(field), c.GetChapterSlot(), c.GetSex(), c.GetProfession());
}

// A critically damped spring toward its target.
struct Spring {
    float current, target, velocity;
    // Advances by t seconds. k approximates exp(-x) and stays between 0 and 1 for any t from 0 up,
    // so a long frame cannot make the spring fly off. From rest at 0 toward 5.1, a step of 0.0375
    // gives x 1, k 0.375 and a new position of 1.275.
    void  Step(float t) {
        const float x = 2 * t / kSpringTime;
        const float k = 1 / (1 + x + x * x / 2 + x * x * x / 6);
        const float d = current - target;
        const float w = t * (velocity + d * 2 / kSpringTime);
        current       = k * (w + d) + target;
        velocity      = k * (velocity - w * 2 / kSpringTime);
    }
};

// The state of one portrait cell, allocated when its frame is created and deleted when it is
// destroyed. depth is how far the lower left corner moves outward and size is the edge length;
// both springs must get the same steps to keep the cell centred.
struct Cell {
    CrContext* context;
    uint32_t   field, option;
    FrameId    frame;
    Spring     depth{0, 0, 0}, size{kCellSize, kCellSize, 0};
    uint32_t   raised = 0, selected = 0;
    float      fadeStart = 0, fadeEnd = 0, fadeDuration = 0, fadeElapsed = 0;
};

// The state of one grid, with the same lifetime as its frame. open is remembered even outside the
// appearance state. needsRefresh asks for every portrait at once, needsReload for one per timer
// tick, and fillCount is the next cell to fill. Both requests start set, so the first opening
// carries them out.
struct Pick {
    CrContext* context;
    uint32_t   field, preset;
    FrameId    frame;
    uint32_t   open = 0, needsRefresh = 1, needsReload = 1, stateSeen = 0, fillCount = 0;
};

template <class T>
T* Of(const FrameMsgRecord* rec) {
    // The user data is zeroed at destroy, so handlers test the pointer before using it.
    return reinterpret_cast<T*>(*rec->userData);
}

// Live grids and cells by frame, for the views tests read.
template <class T>
std::unordered_map<FrameId, T*>& Registry() {
    static std::unordered_map<FrameId, T*> m;
    return m;
}
template <class T>
const T* Find(FrameId f) {
    const auto it = Registry<T>().find(f);
    return it == Registry<T>().end() ? nullptr : it->second;
}

// The parent's rectangle is divided by the pixel size to get the units that the placement
// functions work in.
void CellPlace(Cell* c) {
    const FrameRect g = FrameGetClientRect(FrameGetParent(c->frame));
    const CrPlace   p = CrAppearanceCellPlace(c->option, (g.top - g.bottom) / FrameGetPixelSize());
    FrameSetRect(c->frame, {p.x - c->depth.current, p.y - c->depth.current}, {c->size.current, c->size.current});
}

// Only the targets are set here; the cell's time handler moves the springs toward them. Layer 2
// lifts the raised cell over its neighbours in layer 1 and still leaves it under the selection
// picture in layer 4.
void CellRaise(Cell* c, bool up) {
    c->raised          = up;
    c->depth.target    = up ? kRaisedDepth : 0;
    c->size.target     = up ? kRaisedSize : kCellSize;
    FrameSetLayer(c->frame, up ? 2 : 1);
}

// Elapsed time is held at the duration, so the last tick lands exactly on the end alpha. A fade of
// zero length goes straight there without dividing by zero.
void CellFadeTick(Cell* c, float seconds) {
    c->fadeElapsed += seconds;
    if (c->fadeElapsed > c->fadeDuration) c->fadeElapsed = c->fadeDuration;
    const float alpha =
        c->fadeDuration > 0 ? c->fadeStart + (c->fadeEnd - c->fadeStart) * c->fadeElapsed / c->fadeDuration : c->fadeEnd;
    FrameSendMessage(c->frame, GM_DOLL_MSG_OPACITY, GmDollFloat(alpha), 0);
    FrameSetAlpha(c->frame, alpha);
    // The timer is set only while the fade has time left, so a finished fade asks for no more
    // ticks.
    if (c->fadeElapsed < c->fadeDuration) FrameSetTimer(c->frame, CR_FADE_TIMER, CR_FADE_PERIOD);
}

void CellFade(Cell* c, const CrCellFadeRecord& f) {
    c->fadeStart    = f.start;
    c->fadeEnd      = f.end;
    c->fadeDuration = f.seconds;
    // Taken up where the current alpha stands on the new fade's way, so a
    // reversed fade does not jump.
    const float alpha = FrameGetAlpha(c->frame);
    // Solves the fade for the time at which it has the current alpha. A fade in caught at 0.3 and
    // reversed to run from 1 to 0 starts at 0.7 of its length. Equal ends would divide by zero, so
    // such a fade counts as finished.
    float       e     = f.end != f.start ? (alpha - f.start) / (f.end - f.start) * f.seconds : f.seconds;
    // Written as a negation so that a NaN, for which every comparison is false, becomes 0 as well.
    if (!(e >= 0)) e = 0;
    if (e > f.seconds) e = f.seconds;
    c->fadeElapsed = e;
    // A tick of no time applies the starting alpha now and sets the timer if any of the fade
    // remains.
    CellFadeTick(c, 0);
}

FrameId GridCell(FrameId grid, uint32_t option) { return FrameGetChild(grid, CR_PICK_FIRST_CELL + option); }

void PlaceSelection(Pick* p) {
    const FrameRect g = FrameGetClientRect(p->frame);
    const float     h = (g.top - g.bottom) / FrameGetPixelSize();
    uint32_t        o = CurrentOption(*p->context, p->field);
    // An option beyond the cells has no place of its own, so the selection picture goes to the
    // first cell.
    if (o >= CR_GRID_CELLS) o = 0;
    const CrPlace s = CrAppearanceSelectionPlace(o, h);
    if (const FrameId sel = FrameGetChild(p->frame, CR_PICK_SELECTION)) FrameSetRect(sel, {s.x, s.y}, {s.w, s.h});
}

// Each cell in use is told its flag, but a cell whose flag does not change starts no animation, so
// in practice the old and the new choice move.
void UpdateSelected(Pick* p) {
    const uint32_t n = Options(*p->context, p->field), o = CurrentOption(*p->context, p->field);
    for (uint32_t i = 0; i < n && i < CR_GRID_CELLS; ++i)
        FrameSendMessage(GridCell(p->frame, i), CR_CELL_MSG_SELECTED, i == o ? 1 : 0, 0);
    PlaceSelection(p);
}

// Sends every portrait in one go, unlike the timed filling. Cells past the option count are
// disabled, not destroyed, because another sex or profession may need them again.
void Refresh(Pick* p) {
    p->needsRefresh  = 0;
    const uint32_t n = Options(*p->context, p->field);
    for (uint32_t i = 0; i < CR_GRID_CELLS; ++i) {
        const FrameId cell = GridCell(p->frame, i);
        if (i < n) {
            FrameSendMessage(cell, GM_DOLL_MSG_APPEARANCE, CrAppearancePortraitWord(*p->context, p->field, i), 0);
        } else {
            FrameEnable(cell, false);
        }
    }
    UpdateSelected(p);
}

// Fills one cell and sets the timer for the next, which spreads the portraits over several ticks.
// Does nothing once the options or the cells run out, so a late tick does no harm.
void FillOne(Pick* p) {
    const uint32_t n = Options(*p->context, p->field);
    if (p->fillCount >= n || p->fillCount >= CR_GRID_CELLS) return;
    FrameSendMessage(GridCell(p->frame, p->fillCount), GM_DOLL_MSG_APPEARANCE,
                     CrAppearancePortraitWord(*p->context, p->field, p->fillCount), 0);
    ++p->fillCount;
    if (p->fillCount < n && p->fillCount < CR_GRID_CELLS) FrameSetTimer(p->frame, CR_FILL_TIMER, CR_FILL_PERIOD);
}

void RestartFilling(Pick* p) {
    p->needsReload = 0;
    // The pending tick has to go before the count returns to 0, or the old run would carry on
    // beside the new one. The first cell is then filled without waiting.
    FrameKillTimer(p->frame, CR_FILL_TIMER);
    p->fillCount = 0;
    FillOne(p);
}

bool InAppearanceState(const Pick* p) { return p->context->GetState() == CR_APPEARANCE_STATE; }

// Opens or closes the grid with a fade. A repeated request is dropped unless forced; coming back
// to the appearance state needs the force, because the flag has not changed by then.
void Open(Pick* p, uint32_t v, bool force) {
    if (!force && p->open == v) return;
    // Stored before the state test, so a request made in another state takes effect when the
    // appearance state is entered.
    p->open = v;
    if (!InAppearanceState(p)) return;
    const uint32_t n = Options(*p->context, p->field);
    for (uint32_t i = 0; i < CR_GRID_CELLS; ++i) {
        const FrameId cell = GridCell(p->frame, i);
        if (i >= n) {
            FrameEnable(cell, false);
            continue;
        }
        // The record is a local of this loop: the cell copies its three numbers while it handles
        // the message and keeps no pointer to it.
        const CrCellFadeRecord f = v ? CrCellFadeRecord{0, 1.0f, CR_GRID_FADE_SECONDS}
                                     : CrCellFadeRecord{1.0f, 0, CR_GRID_FADE_SECONDS};
        FrameSendMessage(cell, CR_CELL_MSG_FADE, reinterpret_cast<uintptr_t>(&f), 0);
        if (v) {
            FrameEnable(cell, true);
            // A separate random number for each cell keeps the cells from all getting the same
            // pause; a remainder of 16384 gives 1.0.
            FrameSendMessage(cell, GM_DOLL_MSG_PAUSE, GmDollFloat(float(RandGet() % 32768) / 32768.0f * 2.0f), 0);
        }
    }
    const FrameId bg = FrameGetChild(p->frame, CR_PICK_BACKGROUND), sel = FrameGetChild(p->frame, CR_PICK_SELECTION);
    if (!v) {
        // Stops the ticks but keeps fillCount, which the next opening needs in order to resume.
        FrameKillTimer(p->frame, CR_FILL_TIMER);
        if (bg) FrameFade(bg, 1.0f, 0.1f, CR_GRID_FADE_SECONDS, 0);
        if (sel) FrameFade(sel, 1.0f, 0, CR_GRID_FADE_SECONDS, 0);
        return;
    }
    if (p->needsRefresh) Refresh(p);
    if (p->needsReload) {
        RestartFilling(p);
    } else if (p->fillCount < n && p->fillCount < CR_GRID_CELLS) {
        // Closed before it was full: the filling goes on where it stopped.
        FrameKillTimer(p->frame, CR_FILL_TIMER);
        FrameSetTimer(p->frame, CR_FILL_TIMER, CR_FILL_PERIOD);
    }
    if (bg) FrameFade(bg, 0.1f, 1.0f, CR_GRID_FADE_SECONDS, 0);
    if (sel) FrameFade(sel, 0, 1.0f, CR_GRID_FADE_SECONDS, 0);
    // The arrow keys are bound on the grid's own frame, so the open grid takes the focus.
    FrameSetFocus(p->frame);
}

// Builds the label, a fixed number of cells whatever the option count, the background and the
// selection picture. Layers, not creation order, put the background (0) under the cells (1 or 2)
// and the selection (4) on top.
void CreateGridChildren(Pick* p) {
    const FrameId grid = p->frame;
    CrLabelCreate(grid, CR_PICK_LABEL, LabelText(p->field), u"Label");
    for (uint32_t i = 0; i < CR_GRID_CELLS; ++i) {
        char16_t name[16];
        char     ascii[16];
        // Names count from 1 while options count from 0: option 0 is Face1. Every grid uses these
        // names, whichever field it edits.
        std::snprintf(ascii, sizeof ascii, "Face%u", i + 1);
        uint32_t k = 0;
        for (; ascii[k]; ++k) name[k] = char16_t(ascii[k]);
        name[k] = 0;
        const CrCellParams cp{p->context, p->field, i};
        const FrameId      cell =
            FrameCreate(grid, kCellStyle, CR_PICK_FIRST_CELL + i, CrAppearanceCellProc, reinterpret_cast<uintptr_t>(&cp), name);
        FrameSetLayer(cell, 1);
        const GmDollPresetRecord cam{p->preset, 1};
        FrameSendMessage(cell, GM_DOLL_MSG_PRESET, reinterpret_cast<uintptr_t>(&cam), 0);
        // As 32 bits, -16 is 0xFFFFFFF0, with only the low four bits clear. The cast through
        // uint32_t keeps the sign from spreading into the upper half of a 64-bit parameter.
        FrameSendMessage(cell, GM_DOLL_MSG_HIDE_PARTS, uintptr_t(uint32_t(-16)), 0);
        const GmDollInteractRecord pr{0, 0, p->preset};
        FrameSendMessage(cell, GM_DOLL_MSG_INTERACT, reinterpret_cast<uintptr_t>(&pr), 0);
        // Cells start disabled; Open enables those that have an option.
        FrameEnable(cell, false);
        FrameInvalidateLayout(cell);
    }
    const FrameId bg = FrameCreate(grid, 0, CR_PICK_BACKGROUND, CrPickBackgroundProc, 0, u"Background");
    FrameSetLayer(bg, 0);
    // The starting alphas, 0.1 here and 0 for the selection, are those a closed grid fades to, so
    // the first opening starts without a jump.
    FrameSetAlpha(bg, 0.1f);
    const FrameId sel = FrameCreate(grid, 0, CR_PICK_SELECTION, UiCtlAnimSelectionProc, 0, u"Selection");
    FrameSetLayer(sel, 4);
    FrameSetAlpha(sel, 0);
}

}  // namespace

// Builds the appearance a cell shows: the current one with this field replaced by the cell's
// option. Filling the field with ones gives the mask that clears its old bits; for a field in bits
// 4 to 7, word 0x1234 and value 9 would give 0x1294.
uint32_t CrAppearancePortraitWord(const CrContext& c, uint32_t field, uint32_t option) {
    const uint32_t value = CrOptionToValue(field, option, c.GetChapterSlot(), c.GetSex(), c.GetProfession());
    uint32_t       word  = c.GetAppearance();
    word                 = (word & ~FieldOf(field, 0xFFFFFFFFu)) | FieldOf(field, value);
    // Setting every height bit makes portraits independent of the chosen height, which is why the
    // grids can ignore height changes.
    return word | FieldOf(CR_FIELD_HEIGHT, 0xFFFFFFFFu);
}

// ---------------------------------------------------------------- label and background

uint32_t CrLabelBackdropProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->frame && rec->msg == FRAME_MSG_PAINT) {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (c->layers & 1u) {
            char16_t name[4];
            FileNameFromId(CR_LABEL_BACKDROP, name);
            const uint32_t source[4] = {0, 0, 256, 64};
            // The picture reaches 5 units past the label on the left and 8 units below and above
            // it, but ends level with its right edge.
            FrameAddImageFile(rec->frame, {-5, -8, c->width, c->height + 8}, name, {256, 64}, source, 0, 0, 0, nullptr);
        }
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t CrPickBackgroundProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->frame && rec->msg == FRAME_MSG_PAINT) {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (c->layers & 1u) {
            char16_t name[4];
            FileNameFromId(CR_PICK_BORDER_IMAGE, name);
            // Insets left 13, bottom 10, right 11, top 13.
            FrameAddBorderImageThirds(rec->frame, {13, 10, c->width - 11, c->height - 13}, name, {128, 128}, 0, 0, 0,
                                      nullptr);
        }
    }
    return FrameCallNext(rec, wparam, lparam);
}

FrameId CrLabelCreate(FrameId parent, uint32_t childId, uint32_t textId, const char16_t* name) {
    const FrameId t =
        FrameCreate(parent, 0, childId, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(textId)), name);
    FrameAddHandler(t, CrLabelBackdropProc, 0);
    FrameSendMessage(t, CTL_TEXT_SET_STYLE, 8, 0);
    // The colour is passed by address, so it needs a variable that lives through the call.
    const uint32_t colour = CR_LABEL_COLOUR;
    FrameSendMessage(t, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&colour), 0);
    return t;
}

// ---------------------------------------------------------------- cell

uint32_t CrAppearanceCellProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    // Puts the doll beneath the cell; messages the cell passes on, and those it has no case for,
    // go to it.
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        *reinterpret_cast<FrameClassInfo*>(wparam)->baseProc = GmDollProc;
        return FrameCallNext(rec, wparam, lparam);
    }
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    Cell* c = Of<Cell>(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        // The doll beneath handles the create first, since the appearance message sent further
        // down is meant for it.
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        const auto*    p = reinterpret_cast<const CrCellParams*>(wparam);
        ASSERT(p && p->context);
        c              = new Cell{p->context, p->field, p->option, frame};
        *rec->userData = reinterpret_cast<uintptr_t>(c);
        Registry<Cell>()[frame] = c;
        FrameRegisterBroadcast(frame, FRAME_MSG_TIME_ADVANCED);
        FrameSendMessage(frame, GM_DOLL_MSG_APPEARANCE, CrAppearancePortraitWord(*c->context, c->field, c->option), 0);
        return r;
    }
    case FRAME_MSG_DESTROY: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        // Removed from the registry before the delete, so a lookup by frame cannot find a dead
        // pointer.
        Registry<Cell>().erase(frame);
        delete c;
        *rec->userData = 0;
        return r;
    }
    default: break;
    }
    if (!c || FrameIsDestroying(frame)) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_TIME_ADVANCED: {
        const float t = reinterpret_cast<const FrameTimeRecord*>(wparam)->smoothedSeconds;
        // Both springs advance before the cell is placed, so its position and size belong to the
        // same moment.
        c->depth.Step(t);
        c->size.Step(t);
        CellPlace(c);
        break;
    }
    case FRAME_MSG_HOVER:
        // A selected cell stays raised whether the pointer enters or leaves; it drops when it
        // loses the selection.
        if (!c->selected) CellRaise(c, wparam != 0);
        break;
    case CR_CELL_MSG_SELECTED:
        if ((wparam != 0) != (c->selected != 0)) {
            c->selected = wparam != 0;
            CellRaise(c, c->selected);
        }
        break;  // the portrait keeps the flag too
    case FRAME_MSG_MOUSE_DOWN:
        c->context->SetAppearanceField(c->field, c->option);
        // Setting the field can run other frames' handlers, and one of them may destroy this cell,
        // so neither the frame nor c is touched again before this test.
        if (!FrameIsValid(frame)) return 0;
        PlayChooseSound();
        return 0;
    // Consumed, so the doll beneath does not react to the wheel.
    case FRAME_MSG_MOUSE_WHEEL: return 0;
    case FRAME_MSG_PAINT: {
        const auto* r = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (r->layers & 1u) {
            char16_t name[4];
            FileNameFromId(CR_CELL_FRAME_IMAGE, name);
            const uint32_t source[4] = {0, 0, 64, 64};
            FrameAddImageFile(frame, {-2.5f, -2.5f, r->width + 2.5f, r->height + 2.5f}, name, {64, 64}, source, 0, 0,
                              0, nullptr);
        }
        break;
    }
    case CR_CELL_MSG_FADE:
        if (wparam) CellFade(c, *reinterpret_cast<const CrCellFadeRecord*>(wparam));
        return 0;
    case FRAME_MSG_TIMER:
        if (reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId == CR_FADE_TIMER) {
            CellFadeTick(c, reinterpret_cast<const FrameTimerInfo*>(wparam)->seconds);
            return 0;
        }
        // Timers other than the fade's go on to the doll.
        break;
    default: break;
    }
    if (!FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

// Copies the cell's animation state; false, with out left alone, for a frame that is not a live
// cell. The grid's layout uses it as well.
bool CrAppearanceCellGetView(FrameId cell, CrCellView* out) {
    const Cell* c = Find<Cell>(cell);
    if (!c) return false;
    *out = {c->depth.current, c->depth.target, c->size.current, c->size.target, c->raised, c->selected,
            c->fadeStart,     c->fadeEnd,      c->fadeDuration, c->fadeElapsed};
    return true;
}

// ---------------------------------------------------------------- grid

uint32_t CrAppearancePickProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    Pick* p = Of<Pick>(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        const auto*    q = reinterpret_cast<const CrPickParams*>(wparam);
        ASSERT(q && q->context);
        p              = new Pick{q->context, q->field, q->preset, frame};
        // Starting from the current state means that only a later change into the appearance state
        // counts as entering it.
        p->stateSeen   = p->context->GetState();
        *rec->userData = reinterpret_cast<uintptr_t>(p);
        Registry<Pick>()[frame] = p;
        // The children have to exist before the form is applied and before the first cell is
        // marked as selected below.
        CreateGridChildren(p);
        for (uint32_t code : {uint32_t(CR_MSG_FIELD_CHANGED), uint32_t(CR_MSG_SEX_CHANGED), uint32_t(CR_MSG_PROFESSION_CHANGED), uint32_t(CR_MSG_STATE_CHANGED)})
            FrameRegisterBroadcast(frame, code);
        FrameApplyForm(frame, u"CharCreate-AppearancePick");
        FrameSendMessage(GridCell(frame, 0), CR_CELL_MSG_SELECTED, 1, 0);
        for (uint32_t key : {CR_KEY_DOWN, CR_KEY_LEFT, CR_KEY_RIGHT, CR_KEY_UP})
            FrameBindKey(frame, key, FRAME_BIND_ANY_MODIFIERS);
        return r;
    }
    case FRAME_MSG_DESTROY: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        Registry<Pick>().erase(frame);
        delete p;
        *rec->userData = 0;
        return r;
    }
    default: break;
    }
    // A grid on its way out (its cells may be gone already) does nothing more.
    if (!p || FrameIsDestroying(frame)) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    // Reduced to 0 or 1 because Open compares it with the stored flag.
    case CR_PICK_MSG_OPEN: Open(p, wparam ? 1 : 0, false); return 0;
    case FRAME_MSG_TIMER:
        if (reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId == CR_FILL_TIMER) {
            // A tick that arrives after the grid closed or the step changed is swallowed without
            // filling anything.
            if (p->open && InAppearanceState(p)) FillOne(p);
            return 0;
        }
        break;
    case FRAME_MSG_KEY_DOWN: {
        const uint32_t key = reinterpret_cast<const FrameKeyRecord*>(wparam)->code;
        // One range test covers all four keys, which relies on their codes being consecutive, with
        // Down the lowest and Up the highest.
        if (key < CR_KEY_DOWN || key > CR_KEY_UP) break;
        // A closed grid consumes the arrow keys without moving the choice.
        if (!p->open) return 0;
        const uint32_t n = Options(*p->context, p->field);
        if (!n) return 0;
        uint32_t o = CurrentOption(*p->context, p->field);
        if (o >= n) o = 0;  // a value no option has: moves start from the first
        p->context->SetAppearanceField(p->field, CrAppearanceKeyMove(key, o, n));
        return 0;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (!FrameIsValid(frame)) return r;
        const auto* ci = reinterpret_cast<const FrameClientInfo*>(wparam);
        for (uint32_t i = 0; i < CR_GRID_CELLS; ++i) {
            const CrPlace cp = CrAppearanceCellPlace(i, ci->height);
            CrCellView    v{};
            // The springs' current values are used, so a layout in the middle of an animation does
            // not snap a cell back to its resting place. A cell without state gets the resting
            // values.
            const float   d = CrAppearanceCellGetView(GridCell(frame, i), &v) ? v.depth : 0;
            const float   s = CrAppearanceCellGetView(GridCell(frame, i), &v) ? v.size : kCellSize;
            FrameSetRect(GridCell(frame, i), {cp.x - d, cp.y - d}, {s, s});
        }
        if (const FrameId bg = FrameGetChild(frame, CR_PICK_BACKGROUND))
            FrameSetRect(bg, {0, 0}, {ci->width, ci->height});
        PlaceSelection(p);
        return r;
    }
    // The height follows the option count, so whatever changes that count must also invalidate the
    // layout.
    case FRAME_MSG_SIZE_QUERY: {
        const auto*   q = reinterpret_cast<const FrameSizeQuery*>(wparam);
        const CrPlace s = CrAppearanceGridSize(Options(*p->context, p->field));
        if (q && q->answer) {
            q->answer[0] = s.w;
            q->answer[1] = s.h;
        }
        return 1;
    }
    case CR_MSG_FIELD_CHANGED:
        // In the grid's own field only the highlight moves, as each portrait puts its own option
        // there. Other fields show in every portrait, so they are filled again, at once if the
        // grid is open and otherwise at the next opening. Profession has its own message below,
        // and height never shows.
        if (wparam == p->field) {
            UpdateSelected(p);
        } else if (wparam != CR_FIELD_PROFESSION && wparam != CR_FIELD_HEIGHT) {
            p->needsReload = 1;
            if (p->open && InAppearanceState(p)) RestartFilling(p);
        }
        break;
    case CR_MSG_SEX_CHANGED:
    case CR_MSG_PROFESSION_CHANGED:
        // Sex and profession select the option lists, so the portraits and the number of rows may
        // both change.
        p->needsRefresh = 1;
        FrameInvalidateLayout(frame);
        if (p->open && InAppearanceState(p)) Refresh(p);
        break;
    case CR_MSG_STATE_CHANGED: {
        const uint32_t was = p->stateSeen;
        p->stateSeen       = p->context->GetState();
        // Only a change into the appearance state replays the opening or closing; in any other
        // state the filling stops.
        if (p->stateSeen == CR_APPEARANCE_STATE && was != CR_APPEARANCE_STATE) {
            Open(p, p->open, true);
        } else if (p->stateSeen != CR_APPEARANCE_STATE) {
            FrameKillTimer(frame, CR_FILL_TIMER);
        }
        break;
    }
    default: break;
    }
    if (!FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

bool CrAppearancePickGetView(FrameId grid, CrPickView* out) {
    const Pick* p = Find<Pick>(grid);
    if (!p) return false;
    *out = {p->open, p->needsRefresh, p->needsReload, p->stateSeen, p->fillCount};
    return true;
}

// ---------------------------------------------------------------- group

uint32_t CrAppearanceProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (!frame || (rec->msg != FRAME_MSG_CREATE && FrameIsDestroying(frame))) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r       = FrameCallNext(rec, wparam, lparam);
        auto*          context = reinterpret_cast<CrContext*>(wparam);
        ASSERT(context != nullptr);
        *rec->userData = wparam;
        // The parameters are a local record; the grid copies them while it is being created.
        for (const GridSpec& g : kGrids) {
            const CrPickParams pp{context, g.field, g.preset};
            FrameCreate(frame, kGridStyle, g.child, CrAppearancePickProc, reinterpret_cast<uintptr_t>(&pp), g.name);
        }
        FrameApplyForm(frame, u"CharCreate-AppearanceGroup");
        for (uint32_t code : {uint32_t(CR_MSG_SEX_CHANGED), uint32_t(CR_MSG_PROFESSION_CHANGED), uint32_t(FRAME_MSG_HOVER_CHANGED)})
            FrameRegisterBroadcast(frame, code);
        // This loop and those below count child ids from 0 to 3, so the four grid ids must fill
        // exactly that range.
        for (uint32_t g = 0; g < 4; ++g) FrameInvalidateLayout(FrameGetChild(frame, g));
        FrameSendMessage(FrameGetChild(frame, CR_GRID_HAIR_STYLE), CR_PICK_MSG_OPEN, 1, 0);
        return r;
    }
    case FRAME_MSG_HOVER_CHANGED: {
        const FrameId now  = reinterpret_cast<const FrameHoverRecord*>(wparam)->current;
        bool          open = false;
        for (uint32_t g = 0; g < 4; ++g) {
            const FrameId grid = FrameGetChild(frame, g);
            if (!grid || FrameIsDestroying(grid)) continue;
            // At most one grid is told to open, the one that is or contains the hovered frame; the
            // rest are told to close, and all four when the pointer is elsewhere. Moving within
            // one grid changes nothing, as Open drops repeated requests.
            const bool here = !open && now && (grid == now || FrameIsAncestorOf(grid, now));
            open |= here;
            FrameSendMessage(grid, CR_PICK_MSG_OPEN, here ? 1 : 0, 0);
        }
        break;
    }
    case CR_MSG_SEX_CHANGED:
    case CR_MSG_PROFESSION_CHANGED:
        for (uint32_t g = 0; g < 4; ++g)
            if (const FrameId grid = FrameGetChild(frame, g)) FrameInvalidateLayout(grid);
        FrameInvalidateLayout(frame);
        break;
    case FRAME_MSG_CLIENT_RECT: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (!FrameIsValid(frame)) return r;
        const auto* ci = reinterpret_cast<const FrameClientInfo*>(wparam);
        const float w = ci->width, h = ci->height;
        const FrameId style = FrameGetChild(frame, CR_GRID_HAIR_STYLE), colour = FrameGetChild(frame, CR_GRID_HAIR_COLOR);
        const FrameId face = FrameGetChild(frame, CR_GRID_FACE), skin = FrameGetChild(frame, CR_GRID_SKIN_COLOR);
        // Measured at each layout because the grids' heights vary with their option counts.
        const FrameSize ss = FrameMeasure(style, {w, h}), cs = FrameMeasure(colour, {w, h});
        const FrameSize fs = FrameMeasure(face, {w, h}), ks = FrameMeasure(skin, {w, h});
        // Hair style sits at the top left with hair colour below it, face at the top right with
        // skin colour below. In a height of 700, a style grid 400 high starts at 700 - 400 - 36 =
        // 264, and a colour grid 200 high at 264 - 200 - 40 = 24. Skin shares the left edge of
        // face, whatever its own width.
        const float     sy = h - ss.height - 36, fy = h - fs.height - 36, fx = w - fs.width - 20;
        FrameSetRect(style, {20, sy}, ss);
        FrameSetRect(colour, {20, sy - cs.height - 40}, cs);
        FrameSetRect(face, {fx, fy}, fs);
        FrameSetRect(skin, {fx, fy - ks.height - 40}, ks);
        return r;
    }
    default: break;
    }
    if (!FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

// The context must not be null and must outlive the group, as its grids and cells keep plain
// pointers to it.
FrameId CrAppearanceCreate(FrameId parent, uint32_t childId, CrContext* context) {
    return FrameCreate(parent, 0, childId, CrAppearanceProc, reinterpret_cast<uintptr_t>(context), u"Appearance");
}
