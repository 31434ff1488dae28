/*
 * Paints an item slot as a stack of textured quads: background, icon, border, overlays, key label
 * and count digits. Messages change the fields of CItemImage and mostly just invalidate the frame;
 * Content then builds missing models on paint, points their texture windows at the right cells and
 * adds those whose layer is being painted. Materials are shared by all the controls between the
 * class's first use and its last frame, except the icon's, which is made anew on each pass. While
 * an item's data file is absent, a child frame polls for it and its notification makes the slot
 * repaint.
 */
#include "Ui/Controls/GmCtlItemImage.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/ItemCli.h"
#include "Client/State/PlaceholderItemSvc.h"
#include "Engine/Controls/CtlServices.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"
#include "Engine/Model/PlaceholderCps.h"

namespace {

constexpr uint32_t kFvf = 0x101;  // position and one texture coordinate pair
// Two triangles with the same winding over the vertex order MakeQuad writes: 0 and 1 along y0, 2
// and 3 along y1.
constexpr uint16_t kIndices[6] = {0, 2, 1, 1, 2, 3};
constexpr int32_t  kStageOp = 7;
constexpr uint32_t kStageArg = 0x19A, kStageArgBlended = 0x99A, kMaterialFlags = 0x3E2;
constexpr uint32_t kRenderLayer = 6;
// Turns the frame's width into the unit the quad table is written in. A width of 90 gives a unit
// of 100, so the background covers x 0 to 73.4 and y 0 to 100.
constexpr float    kScale = 1.1111112f;  // 10 / 9
constexpr uint32_t kWhite = 0xFFFFFFFFu;

// Both rectangles are stored as x0, y0, x1, y1. Positions are in units of the scale; the texture
// window is that of the sheet's first cell, which MoveTexture later shifts to the wanted one.
struct Quad {
    float pos[4], tex[4];
    uint32_t material;  // index into the shared materials; -1 the item's icon
    uint32_t layer;     // content layer
};

// Shared materials.
enum : uint32_t { M_BACKGROUND, M_KEYS, M_BORDER, M_OVERLAY_A, M_OVERLAY_B, M_DIGITS, M_FIXED, M_COUNT, M_ICON = ~0u };
struct MaterialSpec {
    uint32_t file;
    bool     blended;
};
// Indexed by the M_ values, so the rows must keep the order of the enum. The glyph sheet appears
// twice because overlay A uses it unblended and the digits blended.
constexpr MaterialSpec kMaterials[M_COUNT] = {
    {GM_ITEM_FILE_BACKGROUND, true}, {GM_ITEM_FILE_KEYS, true},       {GM_ITEM_FILE_BORDER, true},
    {GM_ITEM_FILE_GLYPHS, false},    {GM_ITEM_FILE_OVERLAY_B, false}, {GM_ITEM_FILE_GLYPHS, true},
    {GM_ITEM_FILE_FIXED_ICON, false},
};

// One texel less than the 52 x 64 cell. With the half texel MoveToSlotCell adds, the window runs
// from 0.5 to 51.5 across and 0.5 to 63.5 down, so filtering does not pull in the neighbouring
// cell.
constexpr float kCell52u = 51.0f / 128, kCell52v = 63.0f / 128;
// Indexed by slot number, so a new row or a changed order must match the GM_ITEM_SLOT values. The
// last four rows are the digit places: each 20/64 wide but only 12/64 apart, so neighbouring digit
// quads overlap by 8/64.
const Quad kQuads[GM_ITEM_SLOTS] = {
    {{0, 0, 0.734375f, 1}, {0, 0, kCell52u, kCell52v}, M_BACKGROUND, 1},
    {{0.34375f, -0.03125f, 0.84375f, 0.46875f}, {0, 0, 24.0f / 128, 24.0f / 128}, M_KEYS, 5},
    {{0, 0, 0.8125f, 1}, {0, 0, 0.8125f, 1}, M_ICON, 2},
    {{0, 0, 0.734375f, 1}, {0, 0, kCell52u, kCell52v}, M_BORDER, 4},
    {{0.4375f, 0.0625f, 0.75f, 0.375f}, {100.0f / 128, 20.0f / 64, 120.0f / 128, 40.0f / 64}, M_OVERLAY_A, 5},
    {{0.3125f, 0, 0.8125f, 0.5f}, {0, 0, 1, 1}, M_OVERLAY_B, 5},
    {{0.0f / 64, 0.625f, 0.0f / 64 + 0.3125f, 0.9375f}, {0, 0, 20.0f / 128, 20.0f / 64}, M_DIGITS, 6},
    {{12.0f / 64, 0.625f, 12.0f / 64 + 0.3125f, 0.9375f}, {0, 0, 20.0f / 128, 20.0f / 64}, M_DIGITS, 6},
    {{24.0f / 64, 0.625f, 24.0f / 64 + 0.3125f, 0.9375f}, {0, 0, 20.0f / 128, 20.0f / 64}, M_DIGITS, 6},
    {{36.0f / 64, 0.625f, 36.0f / 64 + 0.3125f, 0.9375f}, {0, 0, 20.0f / 128, 20.0f / 64}, M_DIGITS, 6},
};

// Resources every control shares, between the class's first use and its
// last frame.
struct Shared {
    HandleRecord* materials[M_COUNT] = {};
    // Guards the pairing of CreateShared and CloseShared, and lets Content assert that the
    // materials exist.
    bool          live = false;
};
Shared& S() {
    static Shared s;
    return s;
}
// Image list of the waiting child, made and closed by that child's own class messages,
// independently of Shared.
HFrameImageList g_pending = nullptr;
// Borrowed, not copied: the caller's struct must stay valid for as long as slots may paint. Null
// means slots show no icon, and no error is logged for it.
const GmCtlItemIconSource* g_source = nullptr;
// Borrowed in the same way and read whenever a tooltip is set; null leaves slots without a
// tooltip.
const GmCtlItemTipSource*  g_tips = nullptr;

// Callers close their own texture handle straight after this call and rely on the material to keep
// the texture alive. The new material is theirs to close.
HandleRecord* MakeMaterial(HandleRecord* texture, bool blended) {
    const uint32_t arg = blended ? kStageArgBlended : kStageArg;
    return GrMaterialCreate(1, &texture, &kStageOp, &arg, nullptr, nullptr, kMaterialFlags, 0);
}

void CreateShared() {
    Shared& s = S();
    ASSERT(!s.live);
    for (uint32_t m = 0; m < M_COUNT; ++m) {
        char16_t name[4];
        FileNameFromId(kMaterials[m].file, name);
        HandleRecord* texture = GrTextureCreateFromFile(name, 0x30);
        s.materials[m] = MakeMaterial(texture, kMaterials[m].blended);
        ASSERT(s.materials[m] != nullptr);
        HandleClose(texture);
    }
    s.live = true;
}

void CloseShared() {
    Shared& s = S();
    ASSERT(s.live);
    for (HandleRecord*& m : s.materials) HandleClose(m), m = nullptr;
    s.live = false;
}

// One quad of the layer table at a scale. The frame system writes each
// content model's first transform with the frame's placement after the
// content pass, so the scale lives in the vertices.
HandleRecord* MakeQuad(uint32_t slot, float scale) {
    const Quad& q = kQuads[slot];
    // The background at scale 100 becomes x1 = 0.734375 * 100 = 73.4375 and y1 = 100.
    const float x0 = q.pos[0] * scale, y0 = q.pos[1] * scale, x1 = q.pos[2] * scale, y1 = q.pos[3] * scale;
    // (x0, y0) takes (u0, v1), (x1, y0) (u1, v1), (x0, y1) (u0, v0), (x1, y1) (u1, v0).
    const float v[4][5] = {
        {x0, y0, 0, q.tex[0], q.tex[3]},
        {x1, y0, 0, q.tex[2], q.tex[3]},
        {x0, y1, 0, q.tex[0], q.tex[1]},
        {x1, y1, 0, q.tex[2], q.tex[1]},
    };
    HandleRecord* geoset = GrGeosetCreate(4, kFvf, v, 6, kIndices, 0);
    ASSERT(geoset != nullptr);
    return geoset;
}

// Moves a quad's texture window onto a cell of its sheet.
void MoveTexture(HandleRecord* model, float u, float v) {
    // Starting from identity makes the move absolute, so repeated paints do not add up, and the
    // pop leaves the texture stack as it was found.
    GrTransPush(GR_STACK_TEXTURE);
    GrTransIdentity(GR_STACK_TEXTURE);
    GrTransTranslate(GR_STACK_TEXTURE, Vec3{u, v, 0});
    GrModelSetTexTransform(model, 0);
    GrTransPop(GR_STACK_TEXTURE, 1);
}
// A background or border cell (52 x 64 on 128 x 128), by its inset origin.
void MoveToSlotCell(HandleRecord* model, uint32_t cell) {
    // Cells are numbered two to a row: cell 3 has x = 52 and y = 64, which moves the window to
    // (52.5 / 128, 64.5 / 128).
    const float x = float(cell % 2 * 52), y = float(cell / 2 * 64);
    MoveTexture(model, x / 128 + 0.5f / 128, y / 128 + 0.5f / 128);
}
// A glyph cell by its plain origin.
void MoveToGlyph(HandleRecord* model, uint32_t cell, uint32_t cellSize, float sheetW, float sheetH) {
    // The columns are what fits whole in the sheet's width. Digits have 128 / 20 = 6 columns, so
    // digit 7 lies in column 1 of row 1, at (20 / 128, 20 / 64). Key glyphs have 128 / 24 = 5, so
    // glyph 10 starts row 2.
    const uint32_t columns = uint32_t(sheetW) / cellSize;
    MoveTexture(model, float(cell % columns * cellSize) / sheetW, float(cell / columns * cellSize) / sheetH);
}

void SetColour(HandleRecord* model, uint32_t argb) { GrModelSetColor(model, &argb); }

// The flag word that chooses an item's tint and data file.
uint32_t ItemFlags(uint32_t item, uint32_t source) {
    // An item that no longer exists, an index out of range and an upgrade all give 0, which
    // GmCtlItemImageTint turns into white.
    switch (source) {
    case GM_ITEM_SOURCE_ITEM: return ItemCliItemExists(item) ? ItemCliItemGetInfo(item)->itemFlags : 0;
    case GM_ITEM_SOURCE_PVP_ITEM: return item < ITEMCLI_PVP_ITEM_COUNT ? ConstItemPvpGetItem(item).flags : 0;
    default: return 0;
    }
}

bool DataFilePresent(uint32_t item, uint32_t source) {
    const uint32_t file = GmCtlItemImageDataFile(item, source);
    // File 0 counts as present: an item that is gone or has no file must not leave a waiting child
    // polling for it.
    return file == 0 || FileHasStream(nullptr, file, 0) != 0;
}

// Only the two PvP sources have a fixed table to check against. Ordinary items pass here, and the
// places that read their data test for existence themselves.
bool ValidItem(uint32_t item, uint32_t source) {
    switch (source) {
    case GM_ITEM_SOURCE_PVP_ITEM: return item < ITEMCLI_PVP_ITEM_COUNT;
    case GM_ITEM_SOURCE_PVP_UPGRADE: return item < ITEMCLI_PVP_UPGRADE_COUNT;
    default: return true;
    }
}

// Hands the caller a texture handle to close, or null when there is no source, no callback for
// this kind of item, or no texture.
HandleRecord* IconTexture(uint32_t item, uint32_t variant, uint32_t source) {
    if (!g_source) return nullptr;
    switch (source) {
    case GM_ITEM_SOURCE_ITEM: return g_source->item ? g_source->item(item) : nullptr;
    case GM_ITEM_SOURCE_PVP_ITEM: return g_source->pvpItem ? g_source->pvpItem(item, variant) : nullptr;
    case GM_ITEM_SOURCE_PVP_UPGRADE: return g_source->pvpUpgrade ? g_source->pvpUpgrade(item) : nullptr;
    default: return nullptr;
    }
}

}  // namespace

// ------------------------------------------------------------------ helpers

void GmCtlItemImageSetIconSource(const GmCtlItemIconSource* source) { g_source = source; }
void GmCtlItemImageSetTipSource(const GmCtlItemTipSource* source) { g_tips = source; }
HandleRecord* GmCtlItemImageIconTexture(uint32_t item) { return IconTexture(item, 0, GM_ITEM_SOURCE_ITEM); }

// Gives the cell in the key sheet: 0 to 8 for the digits 1 to 9, 9 for zero, 10 to 21 for the
// function keys. Key 53 gives 4 and key 43 gives 21. Any other key gives -1, and Content then
// draws no label.
int32_t GmCtlItemImageKeyGlyph(uint32_t key) {
    if (key >= 49 && key <= 57) return int32_t(key - 49);   // keys 1 to 9
    if (key == 48) return 9;                                 // key 0
    if (key >= 96 && key <= 104) return int32_t(key - 96);  // keypad 1 to 9
    if (key == 95) return 9;                                 // keypad 0
    if (key >= 32 && key <= 43) return int32_t(key - 32 + 10);  // F1 to F12
    return -1;
}

// The first match wins, so the order is part of the result: the pair of bits has to be tested
// before 0x10 alone, which would match it too.
uint32_t GmCtlItemImageTint(uint32_t f) {
    if ((f & 0x10) && (f & 0x10000000)) return 0xFFED1C24u;
    if (f & 0x10) return 0xFF00FF00u;
    if (f & 0x400000) return 0xFFAF78FFu;
    if (f & 0x20000) return 0xFFFFD232u;
    return kWhite;
}

// Returns 0 when there is no file to wait for. The bounds and existence tests must precede the
// table reads, since slots can hold stale or server-supplied numbers.
uint32_t GmCtlItemImageDataFile(uint32_t item, uint32_t source) {
    uint32_t file = 0, flags = 0;
    switch (source) {
    case GM_ITEM_SOURCE_ITEM: {
        // A slot may still name an item the server has just removed.
        if (!ItemCliItemExists(item)) return 0;
        const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
        file = info->fileId, flags = info->itemFlags;
        break;
    }
    case GM_ITEM_SOURCE_PVP_ITEM:
        if (item >= ITEMCLI_PVP_ITEM_COUNT) return 0;
        file = ConstItemPvpGetItem(item).file, flags = ConstItemPvpGetItem(item).flags;
        break;
    case GM_ITEM_SOURCE_PVP_UPGRADE:
        if (item >= ITEMCLI_PVP_UPGRADE_COUNT) return 0;
        file = ConstItemPvpGetUpgrade(item).first, flags = ConstItemPvpGetUpgrade(item).flags;
        break;
    default: return 0;
    }
    // A composite item's icon is made from its geometry for the player's composite.
    if (flags & 0x4) file = CpsGetCurrentItemGeometry(file);
    return file;
}

// ------------------------------------------------------------------ control

CItemImage::~CItemImage() {
    for (HandleRecord*& m : models)
        if (m) HandleClose(m), m = nullptr;
    if (iconMaterial) HandleClose(iconMaterial);
}

// Without creation data the members keep their defaults. Item 0 means an empty slot and skips the
// range check.
void CItemImage::Init(uintptr_t creation) {
    const auto* p = reinterpret_cast<const GmCtlItemImageParams*>(creation);
    if (!p) return;
    flags = p->flags, variant = p->variant, item = p->item, source = p->source;
    // The bad number is logged before it is zeroed; after this, PvP tables can be indexed with the
    // item.
    if (item && !ValidItem(item, source)) {
        LogMsgA(LOG_LEVEL_ERROR, "GmCtlItemImage: item %u of source %u is out of range; the slot stays empty", item,
                source);
        item = 0;
    }
}

// -1 means that no quantity was set and the item's own count applies. Any other value overrides
// it, 0 included.
int32_t CItemImage::Quantity() const {
    if (quantity != -1) return quantity;
    return item && ItemCliItemExists(item) ? int32_t(ItemCliItemGetQuantity(item)) : 0;
}

// Replaces what the slot shows but leaves flags, key and a set quantity as they were.
void CItemImage::Show(const GmCtlItemImageShow& show) {
    variant = show.variant, item = show.item, source = show.source;
    if (item && !ValidItem(item, source)) {
        LogMsgA(LOG_LEVEL_ERROR, "GmCtlItemImage: item %u of source %u is out of range; the slot stays empty", item,
                source);
        item = 0;
    }
    // A PvP entry without a file is shown as an empty slot. The range check above must come first,
    // as this reads the table.
    if (source == GM_ITEM_SOURCE_PVP_ITEM && item && ConstItemPvpGetItem(item).file == 0) item = 0;
    FrameInvalidate(frame);
    // The waiting child polls for the previous item's file. It is removed here, and the next paint
    // makes a new one if the new item needs it.
    if (const FrameId pending = FrameGetChild(frame, GM_ITEM_IMAGE_CHILD_PENDING)) FrameDestroy(pending);
    SetTooltip();
}

// Faded slots and those with their own tip keep whatever tooltip they have. The data is the item
// followed by 255, sent as 8 bytes. With a set quantity it is item, quantity, 255 in 12 bytes:
// item 40 with quantity 5 sends 40, 5, 255.
void CItemImage::SetTooltip() {
    if (flags & (GM_ITEM_IMAGE_FADED | GM_ITEM_IMAGE_OWN_TIP)) return;
    FrameProc proc = nullptr;
    uint32_t  data[3] = {item, 255, 0};
    uint32_t  size = 8;
    if (item && g_tips) {
        switch (source) {
        case GM_ITEM_SOURCE_ITEM:
            if (quantity != -1) data[1] = uint32_t(quantity), data[2] = 255, size = 12, proc = g_tips->itemQuantity;
            else proc = g_tips->item;
            break;
        case GM_ITEM_SOURCE_PVP_ITEM: proc = g_tips->pvpItem; break;
        case GM_ITEM_SOURCE_PVP_UPGRADE: proc = g_tips->upgrade; break;
        default: break;
        }
    }
    // Covers the empty slot, a missing tip source and a missing callback alike, so the previous
    // item's tooltip cannot linger.
    if (!proc) {
        FrameClearTooltip(frame);
        return;
    }
    FrameSetTooltip(frame, 0x1000, proc, data, size);
    if (flags & GM_ITEM_IMAGE_TIP_LEFT) FrameSetTooltipPlacement(frame, 10, 5, {0, 0});
    else FrameSetTooltipPlacement(frame, 12, 3, {0, 0});
}

// Rebuilds what is stale, then adds the quads wanted by the flags. Models are kept between passes,
// so cell, colour and digit are set again each time before a quad is added.
void CItemImage::Content(const FrameContentRecord* content) {
    const Shared& s = S();
    ASSERT(s.live);
    // The icon is fetched again on every pass.
    if (iconMaterial) HandleClose(iconMaterial), iconMaterial = nullptr;
    // The icon's model has to go with its material: create skips a slot that already has a model
    // and would keep showing the old icon.
    if (models[GM_ITEM_SLOT_ICON]) HandleClose(models[GM_ITEM_SLOT_ICON]), models[GM_ITEM_SLOT_ICON] = nullptr;

    // The quads follow the frame's width: s = w x 10/9.
    const float scale = content->width * kScale;
    // The scale is baked into the vertices, so any change of width drops the models, and create
    // builds them again at the new size.
    if (scale != builtScale) {
        for (HandleRecord*& m : models)
            if (m) HandleClose(m), m = nullptr;
        builtScale = scale;
    }
    // Does nothing for a slot that already has a model or has no material, which makes it cheap to
    // call on every pass. The geoset handle is closed once the model has been made from it.
    const auto create = [&](uint32_t slot, HandleRecord* material) {
        if (models[slot] || !material) return;
        HandleRecord* geoset = MakeQuad(slot, scale);
        models[slot] = GrModelCreate(1, &geoset, &material, nullptr, nullptr);
        HandleClose(geoset);
        ASSERT(models[slot] != nullptr);
        GrModelSetLayer(models[slot], kRenderLayer);
    };
    // Reads iconMaterial at the moment of the call, so for the icon slot it must run after that
    // material has been made below.
    const auto material = [&](uint32_t slot) {
        return kQuads[slot].material == M_ICON ? iconMaterial : s.materials[kQuads[slot].material];
    };
    create(GM_ITEM_SLOT_BACKGROUND, material(GM_ITEM_SLOT_BACKGROUND));
    // An empty slot needs just background and border; the other models are made on the first pass
    // that has an item.
    if (!item) {
        create(GM_ITEM_SLOT_BORDER, material(GM_ITEM_SLOT_BORDER));
    } else {
        if (flags & GM_ITEM_IMAGE_FIXED_ICON) {
            // A duplicate handle, so iconMaterial can be closed on the next pass or in the
            // destructor without closing the shared material.
            iconMaterial = HandleDuplicate(s.materials[M_FIXED]);
        } else if (HandleRecord* texture = IconTexture(item, variant, source)) {
            iconMaterial = MakeMaterial(texture, false);
            HandleClose(texture);
        } else if (g_source) {
            LogMsgA(LOG_LEVEL_ERROR, "GmCtlItemImage: no icon for item %u of source %u", item, source);
        }
        for (uint32_t slot = 0; slot < GM_ITEM_SLOTS; ++slot) create(slot, material(slot));
    }

    const uint32_t mask = content->layers;
    // A quad is added when the pass covers its content layer: the icon, on layer 2, needs bit 1 <<
    // 2 = 4 in the mask.
    const auto add = [&](uint32_t slot) {
        const uint32_t layer = kQuads[slot].layer;
        if (models[slot] && (mask & (1u << layer))) FrameAddModels(frame, 1, &models[slot], layer);
    };

    if (!(flags & (GM_ITEM_IMAGE_NO_BACKGROUND | GM_ITEM_IMAGE_NO_BACKGROUND2))) {
        // The second background takes precedence over the marked one. The tint below applies to
        // cell 0 alone, so these two keep their own colours.
        const uint32_t cell = (flags & GM_ITEM_IMAGE_BACKGROUND_2) ? 2 : (flags & GM_ITEM_IMAGE_MARKED) ? 3 : 0;
        uint32_t       colour = kWhite;
        const auto&    services = CtlGetServices();
        if (item && cell == 0 && services.prGetFlag && services.prGetFlag(GM_ITEM_IMAGE_PREF_TINT))
            colour = GmCtlItemImageTint(ItemFlags(item, source));
        MoveToSlotCell(models[GM_ITEM_SLOT_BACKGROUND], cell);
        SetColour(models[GM_ITEM_SLOT_BACKGROUND], colour);
        add(GM_ITEM_SLOT_BACKGROUND);
    }
    {
        // Here marked beats faded, and faded beats border 1; cell 0 is the plain border.
        const uint32_t cell = (flags & GM_ITEM_IMAGE_MARKED)     ? 3
                              : (flags & GM_ITEM_IMAGE_FADED)    ? 2
                              : (flags & GM_ITEM_IMAGE_BORDER_1) ? 1
                                                                 : 0;
        MoveToSlotCell(models[GM_ITEM_SLOT_BORDER], cell);
        add(GM_ITEM_SLOT_BORDER);
    }
    if (!item) return;

    if (HandleRecord* icon = models[GM_ITEM_SLOT_ICON]) {
        // Fading lowers the alpha to 0xC0, 192 of 255 or about three quarters.
        SetColour(icon, (flags & GM_ITEM_IMAGE_FADED) ? 0xC0FFFFFFu : kWhite);
        add(GM_ITEM_SLOT_ICON);
    }
    // Overlay B wins when both flags are set.
    if (flags & GM_ITEM_IMAGE_OVERLAY_B) add(GM_ITEM_SLOT_OVERLAY_B);
    else if (flags & GM_ITEM_IMAGE_OVERLAY_A) add(GM_ITEM_SLOT_OVERLAY_A);

    if (key) {
        const int32_t glyph = GmCtlItemImageKeyGlyph(key);
        if (glyph >= 0) {
            MoveToGlyph(models[GM_ITEM_SLOT_KEY], uint32_t(glyph), 24, 128, 128);
            add(GM_ITEM_SLOT_KEY);
        }
    }

    if (flags & GM_ITEM_IMAGE_COUNT) {
        int32_t q = Quantity();
        if (q > int32_t(GM_ITEM_IMAGE_MAX_COUNT)) {
            // Stack counts come with the server's item data: one beyond the
            // four digits shows as the largest they hold.
            if (loggedCount != uint32_t(q))
                LogMsgA(LOG_LEVEL_ERROR, "GmCtlItemImage: item %u: count %d beyond %u, shown as %u", item, q,
                        uint32_t(GM_ITEM_IMAGE_MAX_COUNT), uint32_t(GM_ITEM_IMAGE_MAX_COUNT));
            // Remembered so that repaints do not log the same count again; a different excessive
            // count is logged once more.
            loggedCount = uint32_t(q);
            q = int32_t(GM_ITEM_IMAGE_MAX_COUNT);
        }
        // Digits fill the places from the left, and the place advances with each digit drawn. A
        // count of 305 skips the thousands, then draws 3, 305 / 10 % 10 = 0 and 5 in the first
        // three places. Counts of 1 and below draw nothing.
        uint32_t       slot = GM_ITEM_SLOT_DIGIT;
        const auto     digit = [&](uint32_t d) {
            MoveToGlyph(models[slot], d, 20, 128, 64);
            add(slot++);
        };
        if (q >= 1000) digit(uint32_t(q) / 1000 % 10);
        if (q >= 100) digit(uint32_t(q) / 100 % 10);
        if (q > 9) digit(uint32_t(q) / 10 % 10);
        if (q > 1) digit(uint32_t(q) % 10);
    }

    if (DataFilePresent(item, source)) return;
    // One waiting child at a time, since this runs on every paint. Without an icon material none
    // is made, because the child asserts that it gets one.
    if (FrameGetChild(frame, GM_ITEM_IMAGE_CHILD_PENDING) || !iconMaterial) return;
    // Lives on this stack: the child copies the fields and duplicates the material handle during
    // its creation.
    const GmCtlItemImagePendingParams data{item, iconMaterial, source};
    const FrameId pending = FrameCreate(frame, 0x80, GM_ITEM_IMAGE_CHILD_PENDING, GmCtlItemImagePendingProc,
                                        reinterpret_cast<uintptr_t>(&data), nullptr);
    FrameSetLayer(pending, 1);
    FrameSetMouseMask(pending, 0, 0xFFFFFFFFu);
}

// True means the message is fully answered; false lets it go on to the remaining handlers. An
// answer goes both to the result and, if lparam is set, to the word it points at.
bool CItemImage::Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result) {
    const auto answer = [&](uint32_t value) {
        if (lparam) *reinterpret_cast<uint32_t*>(lparam) = value;
        *result = value;
        return true;
    };
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* content = reinterpret_cast<const FrameContentRecord*>(wparam);
        // Content runs only on passes that include bit 5; it then checks each quad's own layer
        // against the same mask.
        if (content && (content->layers & 0x20)) Content(content);
        return false;
    }
    case FRAME_MSG_NOTIFY:
        // The waiting child sends code 6 once the data file is there. The repaint then fetches the
        // icon again.
        if (reinterpret_cast<const FrameNotifyRecord*>(wparam)->code == 6) FrameInvalidate(frame);
        return false;
    case GM_ITEM_IMAGE_MSG_GET_ITEM: return answer(item);
    case GM_ITEM_IMAGE_MSG_GET_QUANTITY: return answer(uint32_t(Quantity()));
    // A value of -1 goes back to the item's own count, and a refused value is turned into it. A
    // quantity above the limit is logged but stored unchanged; Content caps what the digits show.
    case GM_ITEM_IMAGE_MSG_SET_QUANTITY: {
        int32_t q = int32_t(wparam);
        // Quantities come with the server's item data: a negative one other
        // than -1 is refused; a stack beyond the game's largest is shown.
        if (q < -1) {
            LogMsgA(LOG_LEVEL_ERROR, "GmCtlItemImage: item %u: quantity %d refused", item, q);
            q = -1;
        } else if (q > int32_t(GM_ITEM_IMAGE_MAX_QUANTITY)) {
            LogMsgA(LOG_LEVEL_NOTICE, "GmCtlItemImage: item %u: quantity %d above %u", item, q,
                    uint32_t(GM_ITEM_IMAGE_MAX_QUANTITY));
        }
        quantity = q;
        // The tooltip data carries the quantity, so it is sent again.
        SetTooltip();
        return answer(0);
    }
    case GM_ITEM_IMAGE_MSG_SET_FLAGS:
        flags = uint32_t(wparam);
        FrameInvalidate(frame);
        return answer(0);
    case GM_ITEM_IMAGE_MSG_SET_KEY:
        key = uint32_t(wparam);
        FrameInvalidate(frame);
        return answer(0);
    case GM_ITEM_IMAGE_MSG_SHOW:
        ASSERT(wparam != 0);
        Show(*reinterpret_cast<const GmCtlItemImageShow*>(wparam));
        return answer(0);
    case GM_ITEM_IMAGE_MSG_SET_SIZE: {
        ASSERT(wparam != 0);
        const auto* size = reinterpret_cast<const float*>(wparam);
        // Stored for the size query, which the layout update makes the frame system ask again.
        preferred[0] = size[0], preferred[1] = size[1];
        FrameUpdateLayout(frame);
        return answer(0);
    }
    default: return false;
    }
}

// First-use and last-frame messages without a frame bracket the life of the shared materials;
// everything else goes to the CItemImage instance.
uint32_t GmCtlItemImageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_PROC_FIRST_USE:
        if (!rec->frame) CreateShared();
        break;
    case FRAME_MSG_LAST_FRAME_GONE:
        if (!rec->frame) CloseShared();
        break;
    case FRAME_MSG_SIZE_QUERY: {
        // The instance handles the query first and the preferred size then overwrites its answer.
        // Handling may have ended the frame or the instance, so both are checked before the object
        // is read.
        const uint32_t result = CtlInstance<CItemImage>::Proc(rec, wparam, lparam);
        if (FrameIsValid(rec->frame) && rec->userData && *rec->userData) {
            const auto* object = CtlInstance<CItemImage>::Get(rec);
            auto*       query = reinterpret_cast<const FrameSizeQuery*>(wparam);
            query->answer[0] = object->preferred[0], query->answer[1] = object->preferred[1];
        }
        return result;
    }
    default: break;
    }
    return CtlInstance<CItemImage>::Proc(rec, wparam, lparam);
}

// ------------------------------------------------------------------ waiting child

namespace {
// Null before creation and after destruction. It reads through the record, so it must not be
// called for class messages, which have no frame.
CItemImagePending* PendingOf(const FrameMsgRecord* rec) { return reinterpret_cast<CItemImagePending*>(*rec->userData); }
// Looks for the file about ten times a second.
constexpr float kPollSeconds = 0.1f, kFadeSeconds = 0.75f;
}  // namespace

// Stands over a slot whose data file is absent. It shows the waiting image, polls on a timer, and
// when the file arrives fades itself and tells the slot.
uint32_t GmCtlItemImagePendingProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (!rec->frame) {
        if (rec->msg == FRAME_MSG_PROC_FIRST_USE) {
            ASSERT(g_pending == nullptr);
            char16_t name[4];
            FileNameFromId(GM_ITEM_FILE_PENDING, name);
            g_pending = FrameImageListCreateNamed(19, kStageOp, kStageArg, 56, 56, 64, 64, name, 1);
        } else if (rec->msg == FRAME_MSG_LAST_FRAME_GONE && g_pending) {
            HandleClose(g_pending);
            g_pending = nullptr;
        }
        return FrameCallNext(rec, wparam, lparam);
    }
    CItemImagePending* p = PendingOf(rec);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const auto* data = reinterpret_cast<const GmCtlItemImagePendingParams*>(wparam);
        ASSERT(data != nullptr);
        ASSERT(data->item != 0 && data->source <= GM_ITEM_SOURCE_PVP_UPGRADE && data->material != nullptr);
        ASSERT(p == nullptr);
        // Holds its own handle to the material, because the slot closes its iconMaterial at the
        // start of each pass.
        p = new CItemImagePending{rec->frame, data->item, HandleDuplicate(data->material), data->source};
        *rec->userData = reinterpret_cast<uintptr_t>(p);
        FrameSetTimer(rec->frame, 0, kPollSeconds);
        break;
    }
    case FRAME_MSG_DESTROY:
        if (p) {
            HandleClose(p->material);
            delete p;
            *rec->userData = 0;
        }
        break;
    case FRAME_MSG_PAINT: {
        const auto* content = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (p && content && (content->layers & 0x1) && g_pending) {
            const FrameRect r{content->client[0], content->client[1], content->client[2], content->client[3]};
            FrameAddImageListCell(rec->frame, r, g_pending, 0, 0, nullptr);
        }
        break;
    }
    case FRAME_MSG_TIMER:
        if (p && reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId == 0) {
            // On success the timer is not set again, so polling ends there; each miss arms it for
            // another 0.1 seconds.
            if (DataFilePresent(p->item, p->source)) {
                FrameFade(rec->frame, 1.0f, 0.0f, kFadeSeconds, 1);
                // Sent as the fade starts, so the slot repaints beneath while this image
                // disappears. The handlers it reaches may destroy this frame, in which case p is
                // already deleted and the message must not be passed on.
                FrameNotifyParent(rec->frame, 6, 0, 0);
                if (!FrameIsValid(rec->frame)) return 0;
            } else {
                FrameSetTimer(rec->frame, 0, kPollSeconds);
            }
        }
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
