// Frame cursors (see the header). A cursor record holds a 32 x 32 editable
// texture and its hot spot; the system cursors are six records, a frame's
// own cursor is a record hung on its cursor aspect. The selected record is
// handed to the device once per frame when it changed (hardware cursor) or
// put on the software quad at once.
#include "Engine/Frame/FrCursor.h"

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/FrInternal.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrRender.h"
#include "Engine/Img/ImgMem.h"

using namespace IFrame;

namespace {

// A record owns its texture handle, which FreeRecord closes. `dirty` means the image or hot spot
// has changed since the device or the software quad last took it; changes only set the flag, and
// whoever passes the record on clears it.
struct Record {
    int32_t    hot[2] = {0, 0};
    HGrTexture texture = nullptr;
    bool       dirty = false;
};

// `hash` ignores case and is only a quick filter; the name comparison decides, because two names
// can share a hash. The cache owns `texture` and keeps it open until ReleaseAll, so users of a
// cached image must not close it.
struct CachedImage {
    uint32_t        hash;
    std::u16string  name;
    HGrTexture      texture;
};

// The one state shared by every function here. `selected` points either into `system` or at a
// record owned by a frame, so it must be cleared before a frame's record is deleted.
struct State {
    Record   system[FRAME_SYSTEM_CURSOR_COUNT];
    // The cursor shows while this is 0 or more. Hides and shows nest: after two hides and one show
    // it is -1, still hidden.
    int32_t  counter = 0;
    Record*  selected = nullptr;
    FrameId  selectedFrame = 0;
    uint32_t systemIndex = 0;
    float    x = 0, y = 0;           // pointer, window fractions
    bool     hardware = false;
    HGrModel model = nullptr;        // software cursor quad
    float    offset[2] = {0, 0};     // hot spot of the quad, UI units
    float    modelAt[2] = {0, 0};
    FrameId  attached = 0;
    float    attachedHot[2] = {0, 0};
    float    attachedSize[2] = {0, 0};
    // Number of frames alive. The system records have textures only while this is above 0, which
    // is why several entry points test it first.
    uint32_t live = 0;
    std::vector<CachedImage> cache;
    // A hide made while a scene was open: the device gets no texture at the
    // next update.
    bool     hidePending = false;
};
State& G() {
    static State s;
    return s;
}

// False both without a device and inside a scene; a caller that must tell the two apart tests
// g_sys.device itself.
bool DeviceOutsideScene() { return g_sys.device && !GrDeviceInScene(g_sys.device); }

// The built-in arrow: 8 x 8 DXT1 blocks, colour words 0x0000 and 0xFFFF
// (index 0 black, 1 white, 2 grey, 3 transparent), one index word each.
constexpr uint32_t kArrowRows[6][8] = {
    {0x14C4F0FC, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    {0x54545454, 0x15C5F1FC, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    {0x54545454, 0x15555555, 0x00C5F1FC, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    {0xF0C41454, 0x53531414, 0xFCFCFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    {0xFFFFFFFC, 0x3F3F4F4F, 0xC5C5F1F1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
    {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFF0, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
};

HGrTexture BuiltInArrow() {
    const ImgSize size{32, 32};
    ImgLevels*    bits = ImgMemAlloc(IMG_FMT_DXT1, size, 1, nullptr);
    uint8_t*      out = bits[0];
    for (uint32_t row = 0; row < 8; ++row) {
        for (uint32_t col = 0; col < 8; ++col) {
            // DXT1 has a transparent index only when the first colour word is not greater than the
            // second, so the order of c0 and c1 matters.
            const uint16_t c0 = 0x0000, c1 = 0xFFFF;
            // The table covers six of the eight block rows. The last two are filled with index 3
            // throughout, leaving the lower 8 texel rows transparent.
            const uint32_t index = row < 6 ? kArrowRows[row][col] : 0xFFFFFFFFu;
            memcpy(out, &c0, 2);
            memcpy(out + 2, &c1, 2);
            memcpy(out + 4, &index, 4);
            out += 8;
        }
    }
    return GrTextureCreate(bits, IMG_FMT_DXT1, size, 1, GR_TEXTURE_ADOPT | FRAME_CURSOR_TEXTURE_FLAGS);
}

// The cached image of a file, loaded now. A file that is missing, damaged
// or not 32 x 32 gives null (the engine has logged why).
HGrTexture LoadImage(const char16_t* file) {
    // The handle returned belongs to the cache. A failed load is not remembered, so the next call
    // for the same name tries the file again.
    State&         s = G();
    const uint32_t hash = StrHashI(file);
    for (const CachedImage& c : s.cache)
        if (c.hash == hash && StrCompareNI(c.name.c_str(), file, 0xFFFFFFFFu) == 0) return c.texture;
    HGrTexture t = GrTextureCreateFromFile(file, FRAME_CURSOR_TEXTURE_FLAGS);
    GrTexturePrepareForced(GrTextureIdObject(t));
    if (!GrTextureRefIsReady(GrTextureRefFromHandle(t))) {
        HandleClose(t);
        return nullptr;
    }
    s.cache.push_back({hash, file, t});
    return t;
}

HGrTexture LoadOrLog(const char16_t* file, const char16_t* what) {
    ASSERT(file != nullptr);
    HGrTexture t = LoadImage(file);
    if (!t) LogMsg(LOG_LEVEL_ERROR, u"Frame: %s image '%s' cannot be loaded; the cursor keeps its image.", what, file);
    return t;
}

// The first image gives the record a handle of its own; later ones are drawn into the texture it
// already has, so its handle stays the same. Nothing reaches the screen from here: the caller
// refreshes the quad, or the dirty flag waits for FrameCursorFrameUpdate.
void CopyInto(Record* r, HGrTexture source, const int32_t hot[2]) {
    ASSERT(source != nullptr);
    if (r->texture)
        GrTextureBlt(r->texture, ImgPoint{0, 0}, source, 0);
    else
        r->texture = GrTextureDuplicateHandle(source);
    r->hot[0] = hot[0];
    r->hot[1] = hot[1];
    r->dirty = true;
}

// Draws on top of the image the record has and leaves the hot spot alone. A new record has no
// texture, so it must go through CopyInto first.
void Overlay(Record* r, HGrTexture overlay) {
    ASSERT(overlay != nullptr);
    ASSERT(r->texture != nullptr);
    GrTextureBlt(r->texture, ImgPoint{0, 0}, overlay, 1);
    r->dirty = true;
}

// Closes the texture only. The system records are part of State, so deleting the record itself is
// left to those who made it with new.
void FreeRecord(Record* r) {
    if (r->texture) HandleClose(r->texture);
    r->texture = nullptr;
}

Record* OwnRecord(const CFrame* f) { return static_cast<Record*>(f->cursor.cursor); }

// --- software cursor

void PlaceModel() {
    State& s = G();
    if (!s.model) return;
    // The pointer fraction is scaled to UI units and the hot spot offset taken off, which gives
    // the quad's lower left corner. With W = 1000, x = 0.5 and an offset of 0.5 the left edge is
    // at 499.5.
    s.modelAt[0] = s.x * g_sys.W - s.offset[0];
    s.modelAt[1] = s.y * g_sys.H - s.offset[1];
    // The placement must not depend on whatever transforms are current, so all three stacks are
    // pushed and reset, then popped again to leave the caller's transforms as they were.
    for (uint32_t st : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) {
        GrTransPush(st);
        GrTransIdentity(st);
    }
    GrTransOrtho(GR_STACK_PROJECTION, GrRect{0, 0, g_sys.W, g_sys.H}, 1.0f);
    GrTransTranslate(GR_STACK_MODEL, Vec3{s.modelAt[0], s.modelAt[1], 0.0f});
    GrModelSetView(s.model);
    GrModelSetTransform(s.model, 0);
    for (uint32_t st : {GR_STACK_PROJECTION, GR_STACK_VIEW, GR_STACK_MODEL}) GrTransPop(st, 1);
}

// The pointer image blended over the UI by its own alpha (stage op 7), with
// the material flags of every UI material.
HGrMaterial CursorMaterial(HGrTexture t) {
    const int32_t op = 7;
    HGrMaterial   m = GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, FRAME_MODEL_MATERIAL_FLAGS, 0);
    ASSERT(m != nullptr);
    return m;
}

// The quad takes the record's texture and hot spot.
// Frames made without a started frame system (no device) get no quad.
void ModelTakes(const Record* r) {
    State&      s = G();
    if (!g_sys.device) return;
    const float p = g_sys.P;
    // The half aims at the middle of the hot texel. Hot spots count rows from the top while UI
    // units count up from the bottom, hence the subtraction from 32: with p = 1, hot spot (4, 10)
    // gives the offset (4.5, 21.5).
    s.offset[0] = p * (float(r->hot[0]) + 0.5f);
    s.offset[1] = p * (32.0f - float(r->hot[1]) - 0.5f);
    HGrMaterial m = CursorMaterial(r->texture);
    // An existing quad only changes its material. Its size was fixed from P when it was made, so a
    // change of P needs BuildModel instead.
    if (s.model) {
        GrModelSetMaterialAll(s.model, m);
    } else {
        s.model = FrameModelQuad(FrameModelRect{0, 0, 32 * p, 32 * p}, 0, 0, 1, 1, m);
        ASSERT(s.model != nullptr);
    }
    HandleClose(m);
    PlaceModel();
}

// Drops the quad and makes a new one at the current UI scale. With nothing selected, no quad is
// left.
void BuildModel() {
    State& s = G();
    if (s.model) HandleClose(s.model);
    s.model = nullptr;
    if (s.selected && s.selected->texture) ModelTakes(s.selected);
}

// --- selection

void SelectRecord(Record* r) {
    State& s = G();
    // Selecting the same record again does nothing, so a caller that has changed the record's
    // image must clear `selected` first or refresh the quad itself.
    if (r == s.selected) return;
    s.selected = r;
    if (!r) return;
    // A hardware cursor is only marked here and goes to the device in FrameCursorFrameUpdate,
    // because this may run while a scene is open.
    if (s.hardware)
        r->dirty = true;
    else
        ModelTakes(r);
}

// Falls back in two ways. With systemIndex 3, a live frame without a record of its own gets system
// cursor 0, while frame 0, or an id that no longer exists, gets system cursor 3.
void Select(FrameId frame) {
    State&  s = G();
    CFrame* f = frame ? FrameFromIdOrNull(frame) : nullptr;
    if (frame && !f) frame = 0;
    Record* r;
    if (f) {
        r = OwnRecord(f) ? OwnRecord(f) : &s.system[0];
    } else {
        r = &s.system[s.systemIndex];
    }
    SelectRecord(r);
    s.selectedFrame = frame;
}

// The frame's own record, made when `make`; `fresh` tells whether it was.
Record* FrameRecord(FrameId frame, bool* fresh) {
    CFrame* f = FrameFromId(frame);
    Record* r = OwnRecord(f);
    *fresh = r == nullptr;
    if (!r) {
        // The new record has no texture yet, so the caller must fill it before it can be selected.
        r = new Record;
        f->cursor.cursor = r;
    }
    return r;
}

// A new record on the selected frame has to be selected, since a system cursor was showing in its
// place. A record changed in place is already selected and only needs the quad refreshed; in
// hardware mode the dirty flag is enough.
void AfterOwnChange(FrameId frame, bool fresh) {
    State& s = G();
    if (s.selectedFrame == frame && fresh) {
        s.selected = nullptr;  // the frame's record replaces system cursor 0
        Select(frame);
    } else if (!s.hardware && s.selected && s.selected->dirty) {
        ModelTakes(s.selected);
        s.selected->dirty = false;
    }
}

void PlaceAttached() {
    State& s = G();
    // The attached frame can be destroyed by others, so its id is looked up on each placement.
    if (!s.attached || !FrameFromIdOrNull(s.attached)) return;
    const FramePoint at{s.x * g_sys.W - s.attachedHot[0], s.y * g_sys.H - s.attachedHot[1]};
    FrameSetRectAnchored(s.attached, at, FrameSize{s.attachedSize[0], s.attachedSize[1]},
                         FRAME_ANCHOR_LEFT | FRAME_ANCHOR_BOTTOM);
}

void StartUp() {
    State&     s = G();
    HGrTexture arrow = BuiltInArrow();
    const int32_t origin[2] = {0, 0};
    for (Record& r : s.system) CopyInto(&r, arrow, origin);
    HandleClose(arrow);
    // Without a device caps stays 0, which selects the software cursor.
    uint32_t caps = 0;
    if (g_sys.device) GrAdapterGetInfo(uint32_t(GrDeviceGetBackend(g_sys.device)), 0, 0, nullptr, &caps, nullptr);
    s.hardware = (caps & FRAME_CURSOR_HARDWARE_CAP) != 0;
    s.selected = nullptr;
    s.selectedFrame = 0;
    // systemIndex may have been set before the first frame existed, and it is honoured here.
    // `selected` was cleared above so that SelectRecord does not return early.
    SelectRecord(&s.system[s.systemIndex]);
    if (!s.hardware) BuildModel();
}

// Handles are closed before the state is overwritten, as the assignment would lose them. The reset
// also returns the show counter, the system index and the pointer position to their defaults.
// Frames' own records are freed in FrCursorOnDestroy, not here.
void ReleaseAll() {
    State& s = G();
    if (s.model) HandleClose(s.model);
    for (Record& r : s.system) FreeRecord(&r);
    for (CachedImage& c : s.cache) HandleClose(c.texture);
    s = State{};
}

}  // namespace

// --- aspect hooks

void IFrame::FrCursorOnCreate(CFrame*) {
    // Only the first frame, taking the count from 0 to 1, sets up the system cursors.
    if (G().live++ == 0) StartUp();
}

void IFrame::FrCursorOnDestroy(CFrame* f) {
    State&        s = G();
    const FrameId id = f->messages.id;
    if (s.attached == id) s.attached = 0;
    if (Record* r = OwnRecord(f)) {
        // Cleared before the delete so that `selected` never points at freed memory; the tests
        // below then choose a replacement.
        if (s.selected == r) s.selected = nullptr;
        FreeRecord(r);
        delete r;
        f->cursor.cursor = nullptr;
    }
    if (s.selectedFrame == id) {
        s.selectedFrame = 0;
        // Goes to system cursor 0 whatever systemIndex is; the next Select(0) applies the index
        // again.
        SelectRecord(&s.system[0]);
    } else if (!s.selected) {
        SelectRecord(&s.system[0]);
    }
    ASSERT(s.live != 0);
    // Must stay last: ReleaseAll wipes the state that the steps above use.
    if (--s.live == 0) ReleaseAll();
}

bool IFrame::FrCursorIsAttachedFrame(const CFrame* f) { return G().attached != 0 && f->messages.id == G().attached; }

// --- operations

void FrameSetSystemCursorFile(uint32_t index, const char16_t* file, int32_t hotX, int32_t hotY) {
    ASSERT(index < FRAME_SYSTEM_CURSOR_COUNT);
    ASSERT(file != nullptr);
    State& s = G();
    // With no frame alive the call is ignored; StartUp would put the built-in arrow over the image
    // anyway.
    if (!s.live) return;
    HGrTexture t = LoadOrLog(file, u"cursor");
    if (!t) return;
    const int32_t hot[2] = {hotX, hotY};
    CopyInto(&s.system[index], t, hot);
    // Only the record on show needs its quad refreshed. In hardware mode the dirty flag set by
    // CopyInto is picked up by the next update.
    if (!s.hardware && s.selected == &s.system[index]) {
        ModelTakes(s.selected);
        s.selected->dirty = false;
    }
}

void FrameSetCursor(FrameId frame, uint32_t index) {
    ASSERT(index < FRAME_SYSTEM_CURSOR_COUNT);
    const Record& source = G().system[index];
    ASSERT(source.texture != nullptr);
    bool    fresh;
    Record* r = FrameRecord(frame, &fresh);
    CopyInto(r, source.texture, source.hot);
    AfterOwnChange(frame, fresh);
}

void FrameSetCursorFile(FrameId frame, const char16_t* file, int32_t hotX, int32_t hotY) {
    ASSERT(file != nullptr);
    // Looked up only to check the id before any file work; the result is not needed.
    FrameFromId(frame);
    HGrTexture t = LoadOrLog(file, u"cursor");
    if (!t) return;
    bool          fresh;
    Record*       r = FrameRecord(frame, &fresh);
    const int32_t hot[2] = {hotX, hotY};
    CopyInto(r, t, hot);
    State& s = G();
    // Unlike FrameSetCursor, this makes the frame the selected one even if another was. Clearing
    // `selected` gets past SelectRecord's early return when the frame's existing record was
    // reused.
    s.selected = nullptr;
    Select(frame);
    if (!s.hardware && s.selected && s.selected->dirty) {
        ModelTakes(s.selected);
        s.selected->dirty = false;
    }
}

void FrameAddCursorOverlayTexture(FrameId frame, HGrTexture texture) {
    ASSERT(texture != nullptr);
    bool    fresh;
    Record* r = FrameRecord(frame, &fresh);
    // The overlay needs an image beneath it, so a frame without its own cursor starts from system
    // cursor 0, the one Select gives it. Later overlays add to the result.
    if (fresh) CopyInto(r, G().system[0].texture, G().system[0].hot);
    Overlay(r, texture);
    AfterOwnChange(frame, fresh);
}

void FrameAddCursorOverlay(FrameId frame, const char16_t* file) {
    ASSERT(file != nullptr);
    FrameFromId(frame);
    // The handle belongs to the image cache, so it is not closed here.
    HGrTexture t = LoadOrLog(file, u"cursor overlay");
    if (!t) return;
    FrameAddCursorOverlayTexture(frame, t);
}

void FrameResetCursor(FrameId frame) {
    State&  s = G();
    CFrame* f = FrameFromId(frame);
    Record* r = OwnRecord(f);
    if (!r) return;
    if (s.selected == r) s.selected = nullptr;
    FreeRecord(r);
    delete r;
    f->cursor.cursor = nullptr;
    // With its record gone, the frame now resolves to system cursor 0.
    if (s.selectedFrame == frame) Select(frame);
}

void FrameShowCursor(bool show) {
    State&        s = G();
    const int32_t before = s.counter;
    s.counter += show ? 1 : -1;
    // The software cursor needs no more than the counter, which FrameCursorDraw tests.
    if (!s.hardware) return;
    // Only the step from 0 to -1 hides. After two shows the counter is 2, and it takes three hides
    // to get there.
    if (before == 0 && s.counter == -1) {
        if (DeviceOutsideScene()) GrDeviceSetCursor(g_sys.device, nullptr, nullptr);
        else s.hidePending = g_sys.device != nullptr;
    }
    // A hide still waiting is cancelled. The device may already have been given no texture, so the
    // record is marked dirty to be sent again.
    if (before == -1 && s.counter == 0) {
        s.hidePending = false;
        if (s.selected) s.selected->dirty = true;
    }
}

FrameId FrameAttachCursorFrame(uint32_t style, FrameProc proc, uintptr_t param, float width, float height,
                               float hotX, float hotY) {
    State& s = G();
    // Only one frame can be attached at a time; detach the old one first.
    ASSERT(s.attached == 0);
    const FrameId f = FrameCreate(FrameGetRoot(), style | 0x20, FRAME_CURSOR_FRAME_CHILD_ID, proc, param, nullptr);
    FrameSetMouseMask(f, 0, 0xFFFFFFFFu);
    s.attached = f;
    s.attachedSize[0] = width;
    s.attachedSize[1] = height;
    s.attachedHot[0] = hotX;
    s.attachedHot[1] = hotY;
    // Placed at once, so the frame does not wait for the next pointer move to appear in the right
    // spot.
    PlaceAttached();
    return f;
}

void FrameDetachCursorFrame() {
    State&        s = G();
    const FrameId f = s.attached;
    // Cleared before the destroy, so that nothing running during it still treats the frame as
    // attached. The frame may also be gone already.
    s.attached = 0;
    if (f && FrameFromIdOrNull(f)) FrameDestroy(f);
}

// --- the frame system's calls

void FrameCursorShow(uint32_t value) { FrameShowCursor(value != 0); }
void FrameCursorHide() { FrameShowCursor(false); }

void FrameCursorSetPosition(float x, float y) {
    State& s = G();
    s.x = x;
    s.y = y;
    PlaceModel();
    PlaceAttached();
}

void FrameCursorSelect(FrameId frame) {
    // Before StartUp the system records have no texture to show.
    if (!G().live) return;
    Select(frame);
}

void FrameCursorSetSystemIndex(uint32_t index) {
    ASSERT(index < FRAME_SYSTEM_CURSOR_COUNT);
    State& s = G();
    s.systemIndex = index;
    // The index matters only while no frame is selected. With no frame alive it is just stored for
    // StartUp.
    if (s.live && s.selectedFrame == 0) Select(0);
}

void FrameCursorFrameUpdate() {
    State& s = G();
    // The device takes a hardware cursor only outside a scene; a change made
    // inside one (the world draws during message 67 and keeps its scene open)
    // waits for the next update.
    if (s.hardware && s.hidePending && s.counter < 0 && DeviceOutsideScene()) {
        GrDeviceSetCursor(g_sys.device, nullptr, nullptr);
        s.hidePending = false;
    }
    // A hidden cursor keeps its dirty flag, so a change made while hidden is applied on the first
    // update after it is shown.
    if (!s.selected || !s.selected->dirty || s.counter < 0) return;
    if (s.hardware) {
        // Returning here leaves the record dirty, so the next update tries again.
        if (!DeviceOutsideScene()) return;
        const uint32_t hot[2] = {uint32_t(s.selected->hot[0]), uint32_t(s.selected->hot[1])};
        GrDeviceSetCursor(g_sys.device, s.selected->texture, hot);
    } else {
        ModelTakes(s.selected);
    }
    s.selected->dirty = false;
}

void FrameCursorDraw() {
    State& s = G();
    // In hardware mode no quad is ever made, so nothing is drawn here.
    if (s.model && s.counter >= 0 && g_sys.device) GrDeviceRender(g_sys.device, 1, &s.model, 0);
}

void FrameCursorAdaptToScreen() {
    State& s = G();
    // The quad's size comes from the UI scale at the time it was made, so it is rebuilt rather
    // than moved.
    if (s.live && !s.hardware) BuildModel();
    PlaceAttached();
}

FrameCursorInfo FrameCursorGetInfo() {
    const State&    s = G();
    FrameCursorInfo i{};
    i.counter = s.counter;
    i.systemIndex = s.systemIndex;
    i.selectedFrame = s.selectedFrame;
    // Stays -1 when a frame's own record, or nothing, is selected.
    i.selectedSystem = -1;
    for (uint32_t k = 0; k < FRAME_SYSTEM_CURSOR_COUNT; ++k)
        if (s.selected == &s.system[k]) i.selectedSystem = int32_t(k);
    // The handle is still owned by the record; the caller must not close it.
    i.texture = s.selected ? s.selected->texture : nullptr;
    i.hotX = s.selected ? s.selected->hot[0] : 0;
    i.hotY = s.selected ? s.selected->hot[1] : 0;
    i.hardware = s.hardware;
    i.model = s.model;
    i.modelX = s.modelAt[0];
    i.modelY = s.modelAt[1];
    i.attached = s.attached;
    i.liveAspects = s.live;
    i.cachedImages = uint32_t(s.cache.size());
    return i;
}

HGrTexture FrameSystemCursorTexture(uint32_t index) {
    ASSERT(index < FRAME_SYSTEM_CURSOR_COUNT);
    // Null while no frame is alive. The record keeps ownership of the handle.
    return G().system[index].texture;
}

HGrTexture FrameOwnCursorTexture(FrameId frame) {
    const Record* r = OwnRecord(FrameFromId(frame));
    return r ? r->texture : nullptr;
}
