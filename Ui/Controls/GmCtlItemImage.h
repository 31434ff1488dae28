// The item icon control: one item in a slot of the inventory, equipment,
// merchant and similar windows: a slot background, the item's icon, a slot
// border, overlay marks, the key bound to the slot and the stack count, all
// drawn as content models of its own frame from the ten quads of one layer
// table at the frame's scale; and the item tooltip of the slot. While the data file the item's
// icon is made from has not arrived, a child frame shows a waiting image and
// polls for the file. UI thread only.
#pragma once
#include <cstdint>

#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/Frame.h"

struct HandleRecord;

enum : uint32_t {
    // User messages (answers also go to *(uint32_t*)lparam when given).
    GM_ITEM_IMAGE_MSG_GET_ITEM     = 70,
    GM_ITEM_IMAGE_MSG_GET_QUANTITY = 71,  // the stored quantity, else the item client's
    GM_ITEM_IMAGE_MSG_SET_QUANTITY = 72,  // wparam: quantity (int32_t, -1 = the item client's)
    GM_ITEM_IMAGE_MSG_SET_FLAGS    = 73,  // wparam: display flags
    GM_ITEM_IMAGE_MSG_SET_KEY      = 74,  // wparam: program key code (0 none)
    GM_ITEM_IMAGE_MSG_SHOW         = 75,  // wparam: const GmCtlItemImageShow*
    GM_ITEM_IMAGE_MSG_SET_SIZE     = 76,  // wparam: const float[2] preferred size

    // Display flags.
    GM_ITEM_IMAGE_NO_BACKGROUND   = 0x1,
    GM_ITEM_IMAGE_NO_BACKGROUND2  = 0x2,
    GM_ITEM_IMAGE_MARKED          = 0x4,     // background and border cell 3
    GM_ITEM_IMAGE_FADED           = 0x8,     // icon at alpha 192, border cell 2, tooltip left alone
    GM_ITEM_IMAGE_COUNT           = 0x20,    // the stack count
    GM_ITEM_IMAGE_OVERLAY_A       = 0x40,
    GM_ITEM_IMAGE_OVERLAY_B       = 0x80,
    GM_ITEM_IMAGE_TIP_LEFT        = 0x100,   // tooltip placement 10 / 5 instead of 12 / 3
    GM_ITEM_IMAGE_FIXED_ICON      = 0x200,
    GM_ITEM_IMAGE_OWN_TIP         = 0x400,   // the control leaves its tooltip alone
    GM_ITEM_IMAGE_BORDER_1        = 0x800,
    GM_ITEM_IMAGE_BACKGROUND_2    = 0x1000,

    // Item sources.
    GM_ITEM_SOURCE_ITEM        = 0,  // an item of the item client
    GM_ITEM_SOURCE_PVP_ITEM    = 1,  // a PvP item definition (with a variant)
    GM_ITEM_SOURCE_PVP_UPGRADE = 2,
    GM_ITEM_SOURCE_NONE        = 3,

    // Model slots (quad indexes) and the content layers they go to.
    GM_ITEM_SLOT_BACKGROUND = 0,
    GM_ITEM_SLOT_KEY        = 1,
    GM_ITEM_SLOT_ICON       = 2,
    GM_ITEM_SLOT_BORDER     = 3,
    GM_ITEM_SLOT_OVERLAY_A  = 4,
    GM_ITEM_SLOT_OVERLAY_B  = 5,
    GM_ITEM_SLOT_DIGIT      = 6,  // 6 to 9, left to right
    GM_ITEM_SLOTS           = 10,

    GM_ITEM_IMAGE_CHILD_PENDING = 0,
    GM_ITEM_IMAGE_MAX_COUNT     = 9999,  // the most the four digits show
    GM_ITEM_IMAGE_MAX_QUANTITY  = 250,   // the largest stack of the game
    GM_ITEM_IMAGE_PREF_TINT     = 88,    // preference flag: tint the background by the item's kind

    // Archive files of the shared images.
    GM_ITEM_FILE_BACKGROUND = 108152,
    GM_ITEM_FILE_KEYS       = 143031,
    GM_ITEM_FILE_BORDER     = 108154,
    GM_ITEM_FILE_GLYPHS     = 107278,  // overlay A and the digits
    GM_ITEM_FILE_OVERLAY_B  = 337391,
    GM_ITEM_FILE_FIXED_ICON = 197730,
    GM_ITEM_FILE_PENDING    = 257172,
};

// Creation data (optional) and message 75's record.
struct GmCtlItemImageParams {
    uint32_t flags, variant, item, source;
};
struct GmCtlItemImageShow {
    uint32_t variant, item, source;
};

// The icon textures come from the shared item icon caches of the pre-game
// services, which sit above the controls and bind them when they start;
// until then items show no icon. Each answers a new texture reference.
struct GmCtlItemIconSource {
    HandleRecord* (*item)(uint32_t item);
    HandleRecord* (*pvpItem)(uint32_t pvpItem, uint32_t variant);
    HandleRecord* (*pvpUpgrade)(uint32_t upgrade);
};
void GmCtlItemImageSetIconSource(const GmCtlItemIconSource* source);
// An inventory item's icon texture from the bound source (a new reference),
// null while there is none.
HandleRecord* GmCtlItemImageIconTexture(uint32_t item);

// The item tooltips the control gives its frame come from the game view's
// item tooltip procedures, which sit above the controls and bind them when
// the UI starts; until then (or for a null procedure) an item shows no
// tooltip. Blocks: {item, 255}; with a quantity {item, quantity, 255}; a
// PvP item or upgrade {id, 255}.
struct GmCtlItemTipSource {
    FrameProc item, itemQuantity, pvpItem, upgrade;
};
void GmCtlItemImageSetTipSource(const GmCtlItemTipSource* source);

// The controller object of one control.
class CItemImage : public CCtlDialog {
public:
    ~CItemImage() override;
    void Init(uintptr_t creation);
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    uint32_t      flags = 0;
    uint32_t      key = 0;
    HandleRecord* iconMaterial = nullptr;
    HandleRecord* models[GM_ITEM_SLOTS] = {};
    uint32_t      item = 0;
    float         preferred[2] = {1.0f, 1.0f};
    uint32_t      variant = 0;
    int32_t       quantity = -1;
    uint32_t      source = GM_ITEM_SOURCE_NONE;
    uint32_t      loggedCount = 0;  // the last count logged as beyond the digits
    float         builtScale = 0;   // the scale the models' quads were made at

    void Content(const FrameContentRecord* content);
    void Show(const GmCtlItemImageShow& show);
    void SetTooltip();
    int32_t Quantity() const;
};

// The waiting child's object.
struct CItemImagePending {
    FrameId       frame = 0;
    uint32_t      item = 0;
    HandleRecord* material = nullptr;  // a duplicate of the parent's icon material
    uint32_t      source = GM_ITEM_SOURCE_NONE;
};
// Its creation data.
struct GmCtlItemImagePendingParams {
    uint32_t      item;
    HandleRecord* material;
    uint32_t      source;
};

uint32_t GmCtlItemImageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t GmCtlItemImagePendingProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);

// The glyph cell of a program key code's label (-1 for none), the
// background tint of an item's flag word, and the data file an item's icon
// is made from (0 when it needs none).
int32_t  GmCtlItemImageKeyGlyph(uint32_t key);
uint32_t GmCtlItemImageTint(uint32_t itemFlags);
uint32_t GmCtlItemImageDataFile(uint32_t item, uint32_t source);
