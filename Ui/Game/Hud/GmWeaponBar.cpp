/*
 * Draws and runs the bar of weapon sets: a bar frame with one child slot for each set the
 * preferences show. A click or drop in a slot goes up to the bar as a selection; the bar tells its
 * slots at once, sends the choice to the server and holds it as pending until a note accepts or
 * refuses it. Slots read their items from the item client, rebuild their models lazily when
 * painted, and grow or shrink as they become active or inactive. Bar and slot records are found by
 * frame id in the GmLive lists, from creation to destruction.
 */
#include "Ui/Game/Hud/GmWeaponBar.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderGameInput.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Gr/GrMaterial.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/GmCtlItemImage.h"
#include "Ui/Game/GmTip.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/GmLive.h"
#include "Ui/Game/GmView.h"

namespace {
constexpr const char* kSource = "GmWeaponBar";
constexpr uint32_t    kNoteAccepted = 0x100000E6u;  // {inventory owner, set}; to a slot {0, active set}
constexpr uint32_t    kNoteRefused = 0x100000E7u;
constexpr uint32_t    kNoteContents = 0x100000E8u;  // {inventory owner, set}
constexpr uint32_t    kNoteItemShown = 0x10000171u;  // {item}
constexpr uint32_t    kNoteEquip = 0x1000019Cu;      // {item, controlled agent}
constexpr uint32_t    kDragItem = 5;
constexpr uint32_t    kDropAccept = 6;
constexpr uint32_t    kSlotLayer = 1;
// Scale units per second: a change of 0.25 takes an eighth of a second.
constexpr float       kGrowPerSecond = 2.0f;
constexpr float       kLabel = 24.0f;

const uint32_t* Words(uintptr_t w) { return reinterpret_cast<const uint32_t*>(w); }

// The show flags are consecutive preferences, one per set, so set must be below GM_WEAPON_SETS.
bool SetShown(uint32_t set) { return PrGetFlag(GM_WEAPON_PREF_FIRST + set) != 0; }

// The item client's inventory of the controlled character, when there is
// one (the bar may stand before the item client is up).
bool HasInventory() { return PropGetSlot(ITEMCLI_SLOT) && ItemCliHasInventory(); }
// Without an inventory the answer is 0, so the first set then counts as active.
uint32_t ActiveSet() { return HasInventory() ? ItemCliGetActiveWeaponSet() : 0; }

// The set's items as the item client reports them (none without an
// inventory).
void ReadSet(uint32_t set, uint32_t items[2]) {
    items[0] = items[1] = 0;
    if (HasInventory()) ItemCliGetWeaponSet(set, items);
}

// ---------------------------------------------------------------- slot
struct Slot {
    FrameId       frame = 0;
    uint32_t      set = 0;
    bool          active = false;
    // The slot's smaller side divided by the design size, refreshed on FRAME_MSG_CLIENT_RECT; hit
    // testing depends on it.
    float         sizeFactor = 1;
    float         scale = GM_WEAPON_SCALE_INACTIVE;
    uint32_t      glyph = GM_WEAPON_GLYPH_NONE;
    uint32_t      items[2] = {0, 0};
    bool          animating = false;
    // A width of -1 matches no real size and so forces a rebuild at the next paint.
    float         builtW = -1, builtH = -1;  // the slot size the models were built for
    // The slot's models: the slot face, its highlight (full while active),
    // the item icons and the key label.
    std::vector<HandleRecord*> models;
    // Not a handle of its own: it points to an entry of models, which is why DropModels closes it
    // through the list and only clears it here.
    HandleRecord* highlight = nullptr;
};
// Also tells whether a slot still lives after a call that might have destroyed it, as the drop
// handler does.
Slot* FindSlot(FrameId frame) { return GmLive<Slot>::Find(frame); }

void DropModels(Slot* s) {
    for (HandleRecord* m : s->models) HandleClose(m);
    s->models.clear();
    s->highlight = nullptr;
}

// Finds the first key whose table entry is 129 plus the set, so set 2 looks for 131. If several
// keys are bound, the lowest key code gives the label; if none is, FRAME_KEY_COUNT is passed on as
// a code outside the table.
void ReadGlyph(Slot* s) {
    uint32_t table[FRAME_KEY_COUNT] = {};
    FrameGetKeyTable(FRAME_KEY_COUNT, table);
    uint32_t key = FRAME_KEY_COUNT;
    for (uint32_t k = 0; k < FRAME_KEY_COUNT; ++k)
        if (table[k] == 129 + s->set) {
            key = k;
            break;
        }
    s->glyph = GmWeaponSlotGlyph(key);
}

// Two items get the pair tip; a single one gets the plain tip whichever of the two places it is
// in; an empty set must clear the tip, or the one of the former items would stay.
void Tooltip(const Slot* s) {
    if (s->items[0] && s->items[1]) {
        const uint32_t data[3] = {s->items[0], s->items[1], 255};
        FrameSetTooltip(s->frame, 0, GmTipItemPairProc, data, sizeof data);
    } else if (s->items[0] || s->items[1]) {
        const uint32_t data[2] = {s->items[0] ? s->items[0] : s->items[1], 255};
        FrameSetTooltip(s->frame, 0, GmTipItemProc, data, sizeof data);
    } else {
        FrameClearTooltip(s->frame);
    }
}

// Makes a quad showing the part of the file's image that starts at sx, sy and is sw by sh large.
// The caller owns the handle returned.
HandleRecord* FileQuad(const FrameModelRect& r, uint32_t fileId, uint32_t w, uint32_t h, uint32_t sx, uint32_t sy,
                       uint32_t sw, uint32_t sh) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    return FrameModelImageFile(r, name, w, h, sx, sy, sw, sh, 0, 0);
}

// The slot's quads at its design size: the face, the highlight over it,
// the icons of the second and then the first item, and the key label in
// the corner.
void Build(Slot* s) {
    DropModels(s);
    const float d = GM_WEAPON_SLOT_DESIGN;
    s->models.push_back(FileQuad({0, 0, d, d}, GM_WEAPON_SLOT_FILE, 64, 64, 0, 0, 52, 52));
    // The same picture a second time: the lower quad stays as it is, while Place changes the alpha
    // of this one alone.
    s->highlight = FileQuad({0, 0, d, d}, GM_WEAPON_SLOT_FILE, 64, 64, 0, 0, 52, 52);
    s->models.push_back(s->highlight);
    for (uint32_t i : {1u, 0u}) {
        if (!s->items[i]) continue;
        HandleRecord* texture = GmCtlItemImageIconTexture(s->items[i]);
        // An item whose icon cannot be had is left out of the drawing but stays in items, so the
        // tooltip still names it.
        if (!texture) continue;
        const int32_t op = 0;
        HandleRecord* material = GrMaterialCreate(1, &texture, &op, nullptr, nullptr, nullptr, FRAME_MODEL_MATERIAL_FLAGS, 0);
        // The texture and material handles are released as soon as the next object is made from
        // them; only the model's handle is kept, for DropModels to close.
        HandleClose(texture);
        // The icon is shifted left a little (u by -0.09375), the second
        // item's to the right half of the slot.
        const float x0 = i == 1 ? d * 0.5f : 0.0f;
        // With two items each takes half of the slot, 0 to d/2 and d/2 to d; a first item alone
        // spans the whole width.
        s->models.push_back(FrameModelQuad({x0, 0, x0 + d * (s->items[1 - i] ? 0.5f : 1.0f), d}, -0.09375f, 0,
                                           0.90625f, 1, material));
        HandleClose(material);
    }
    // The glyph sheet has five cells of 24 units in a row: glyph 7 is column 2, row 1, and so
    // starts at 48, 24.
    const uint32_t col = s->glyph % 5, row = s->glyph / 5;
    s->models.push_back(FileQuad({0, 0, kLabel, kLabel}, GM_WEAPON_GLYPH_FILE, 128, 128, col * 24, row * 24, 24, 24));
}

// The slot grows from its centre: translate by the unused room, scale to
// the slot's size; the highlight's alpha follows the scale (none while
// inactive, full while active).
void Place(Slot* s, float w, float h) {
    // For an 80 by 80 slot at scale 0.75 the models cover 60 units and tx and ty are 10, which
    // leaves the same margin on each side. HitInside has to keep to the same geometry.
    const float k = s->scale * std::min(w, h) / GM_WEAPON_SLOT_DESIGN;
    const float tx = (1 - s->scale) * w / 2, ty = (1 - s->scale) * h / 2;
    const float rows[3][4] = {{k, 0, 0, tx}, {0, k, 0, ty}, {0, 0, 1, 0}};
    for (HandleRecord* m : s->models) FrameSetModelTransform(s->frame, m, rows);
    if (s->highlight) {
        // Scale 0.75 gives alpha 0 and scale 1 gives 255; halfway, 0.875 gives 0.5 * 255 = 127.5,
        // rounded to 128. The clamp keeps other scales within one byte.
        const uint32_t a = uint32_t(std::lround(std::clamp((s->scale - 0.75f) * 4.0f, 0.0f, 1.0f) * 255.0f));
        const uint32_t argb = (a << 24) | 0x00FFFFFFu;
        GrModelSetColor(s->highlight, &argb);
    }
}

// Reads the set again and jumps to the final scale without animating. If an animation is running,
// its next tick finds the scale at its target and ends it. The models are left for the next paint,
// which knows the slot's size.
void Refresh(Slot* s) {
    ReadSet(s->set, s->items);
    s->active = ActiveSet() == s->set;
    s->scale = s->active ? 1.0f : GM_WEAPON_SCALE_INACTIVE;
    FrameSetLayer(s->frame, s->active ? 1 : 0);
    Tooltip(s);
    s->builtW = -1;  // build again
    FrameInvalidate(s->frame);
}

// Starts the move towards the new state; Animate does the rest tick by tick. The active slot goes
// to the upper layer because neighbouring slots overlap.
void Activate(Slot* s, uint32_t activeSet) {
    s->active = activeSet == s->set;
    FrameSetLayer(s->frame, s->active ? 1 : 0);
    // This can be called again before the animation ends, on selection and then on acceptance, so
    // animating guards against a second registration.
    if (!s->animating) FrameRegisterBroadcast(s->frame, FRAME_MSG_TIME_ADVANCED);
    s->animating = true;
}

void Animate(Slot* s, float seconds) {
    const float target = s->active ? 1.0f : GM_WEAPON_SCALE_INACTIVE;
    // Clamping to the target makes the exact comparison below reliable: from 0.75, a tick of 0.1 s
    // gives 0.95 and the next is cut from 1.15 to 1.
    s->scale = s->active ? std::min(s->scale + kGrowPerSecond * seconds, target)
                         : std::max(s->scale - kGrowPerSecond * seconds, target);
    // Comes before the return so that the final step is painted too.
    FrameInvalidate(s->frame);
    if (s->scale != target) return;
    FrameUnregisterBroadcast(s->frame, FRAME_MSG_TIME_ADVANCED);
    s->animating = false;
}

// Tests against the square as drawn, not the whole frame, because slot frames overlap by a
// quarter. With an 80 unit slot at scale 0.75, size is 60 and o is 10, so x and y must lie
// strictly between 10 and 70.
bool HitInside(const Slot* s, float x, float y) {
    const float size = s->sizeFactor * s->scale * GM_WEAPON_SLOT_DESIGN;
    const float o = (1 - s->scale) * s->sizeFactor * GM_WEAPON_SLOT_DESIGN / 2;
    return x - o > 0 && x - o < size && y - o > 0 && y - o < size;
}

// A weapon: equippable into slot 0 or 1. An item the client does not know
// whole (yet) is none.
bool IsWeapon(uint32_t item) {
    // Item 0, which DraggedItem returns for a drag of another sort, ends here as no weapon.
    const ItemClient::CItem* it = item && PropGetSlot(ITEMCLI_SLOT) ? ItemCliFindItem(item) : nullptr;
    if (!it || !(it->clientFlags & ITEMCLI_CF_COMPLETE)) return false;
    return ItemCliItemIsEquippable(item) && (ItemCliItemGetEquipSlotMask(item) & 0x3u);
}
uint32_t DraggedItem(const FrameDragRecord* d) {
    return d && d->value == kDragItem && d->data ? Words(reinterpret_cast<uintptr_t>(d->data))[0] : 0;
}

// kNoteAccepted is deliberately not in this list: the slots get it from the bar, which first
// checks the server's set and also uses it to show choices not yet confirmed.
constexpr uint32_t kSlotNotes[] = {kNoteItemShown, kNoteContents, FRAME_MSG_KEY_TABLE};

// ---------------------------------------------------------------- bar
struct Bar {
    FrameId  frame = 0;
    // The last set known to be confirmed; a choice still under way does not change it, so a
    // refusal can go back to it.
    uint32_t active = 0;
    // The set asked for and not yet answered, or -1 for none.
    int32_t  pending = -1;
};

// Gives 0 for a hidden set, which has no slot frame; callers have to allow for that.
FrameId SlotOf(const Bar* b, uint32_t set) { return FrameGetChild(b->frame, GM_WEAPON_SLOT_CHILD + set); }

void MakeSlot(Bar* b, uint32_t set) {
    char16_t name[8] = u"Slot0";
    // Names count from 1 while sets count from 0: set 2 becomes "Slot3".
    name[4] = char16_t(u'1' + set);
    FrameCreate(b->frame, 0, GM_WEAPON_SLOT_CHILD + set, GmWeaponSlotProc, set, name);
}

void ToSlots(const Bar* b, uint32_t activeSet) {
    const uint32_t words[2] = {0, activeSet};
    for (uint32_t set = 0; set < GM_WEAPON_SETS; ++set)
        if (const FrameId s = SlotOf(b, set)) FrameSendMessage(s, kNoteAccepted, reinterpret_cast<uintptr_t>(words), 0);
}

// Takes a choice from a click, a drop, a message or Cycle. While an answer is pending, further
// choices are ignored, so only one request is open at a time.
void Select(Bar* b, uint32_t set) {
    ASSERT_AT(set < GM_WEAPON_SETS, kSource, __LINE__);
    if (b->pending >= 0 || !SetShown(set)) return;
    const AgentId own = CharCliGetControlledAgent();
    if (set != b->active) {
        // The slots change before the server answers. The drop handler relies on this, as it looks
        // at the slot's active flag straight after its notification returns.
        ToSlots(b, set);
        b->pending = int32_t(set);
        // Choosing the set that is already active sends no request; it drops the bundle the
        // character carries, if there is one.
        CharCliSendWeaponSetChoice(set);
    } else if (own && CharCliCharacterGetBundle(own)) {
        CharCliDropBundle();
    }
    if (!GmChatIsCallKeyDown()) return;
    uint32_t items[2];
    ReadSet(set, items);
    if (items[0] || items[1]) CharCliSendMsg43(own, items[0], items[1]);
}

void Cycle(Bar* b, bool next) {
    const uint32_t start = b->active;
    uint32_t       set = start;
    do {
        // Going back adds GM_WEAPON_SETS - 1 so that the unsigned value cannot fall below 0: with
        // four sets, 0 goes to 3. Hidden sets are passed over, and the loop ends at the start if
        // no other set is shown.
        set = (set + (next ? 1 : GM_WEAPON_SETS - 1)) % GM_WEAPON_SETS;
    } while (set != start && !SetShown(set));
    Select(b, set);
}

// Slots step by three quarters of their size. With size 100 and height 175, row 0 lies at y 75 and
// row 1 at y 0. The cell follows from the set number, so a hidden set leaves its place empty and
// the others do not move.
void Layout(const Bar* b, float w, float h) {
    const GmWeaponBarGrid g = GmWeaponBarGridFor(w, h);
    for (uint32_t set = 0; set < GM_WEAPON_SETS; ++set) {
        const FrameId s = SlotOf(b, set);
        if (!s) continue;
        const float col = float(set % g.columns), row = float(set / g.columns);
        FrameSetRect(s, {col * 0.75f * g.size, h - 0.75f * g.size * row - g.size}, {g.size, g.size});
    }
}

constexpr uint32_t kBarNotes[] = {kNoteAccepted, kNoteRefused, PR_MSG_FLAG};
}  // namespace

GmWeaponBarGrid GmWeaponBarGridFor(float w, float h) {
    // Written as a negated test so that a NaN height is caught along with zero and negative ones
    // before the division.
    if (!(h > 0)) return {4, 1, 0};
    uint32_t columns = 1;
    float    best = -1;
    // With four sets, c columns make 4 / c rows, so the grid's shape is c * c / 4: 0.25, 1 or 4.
    // For 300 by 100 the ratio 3 is nearest to 4, giving four columns in one row. On a tie the
    // smaller column count stays.
    for (uint32_t c : {1u, 2u, 4u}) {
        const float off = std::fabs(float(c * c) / 4.0f - w / h);
        if (best < 0 || off < best) {
            best = off;
            columns = c;
        }
    }
    const uint32_t rows = GM_WEAPON_SETS / columns;
    // The overlap makes n slots take n - (n - 1) / 4 sizes. Four columns in 300 by 100 allow
    // min(300 / 3.25, 100 / 1), about 92.3.
    const float    size = std::min(w / (float(columns) - float(columns - 1) * 0.25f),
                                   h / (float(rows) - float(rows - 1) * 0.25f));
    return {columns, rows, size};
}

uint32_t GmWeaponSlotGlyph(uint32_t keyCode) {
    const int32_t g = GmCtlItemImageKeyGlyph(keyCode);
    return g < 0 ? uint32_t(GM_WEAPON_GLYPH_NONE) : uint32_t(g);
}

uint32_t GmWeaponSlotProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Slot* s = FindSlot(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            ASSERT_AT(!s && w < GM_WEAPON_SETS, kSource, __LINE__);
            s = GmLive<Slot>::Add(new Slot);
            s->frame = rec->frame;
            s->set = uint32_t(w);
            FrameSetMouseMask(rec->frame, FRAME_MOUSE_DROP | FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER, 0);
            FrameSetTooltipPlacement(rec->frame, 10, 3, {0, 0});
            GmSubscribe(rec->frame, kSlotNotes, true);
            // ReadGlyph and Refresh both depend on s->set, so the set has to be stored before
            // them.
            ReadGlyph(s);
            Refresh(s);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (s) {
                GmSubscribe(rec->frame, kSlotNotes, false);
                // The time broadcast is registered only while animating, so it is taken back only
                // then; the models must be closed before the record is removed.
                if (s->animating) FrameUnregisterBroadcast(rec->frame, FRAME_MSG_TIME_ADVANCED);
                DropModels(s);
                GmLive<Slot>::Remove(s);
            }
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_PAINT: {
            const auto* c = reinterpret_cast<const FrameContentRecord*>(w);
            if (!s || !c || !(c->layers & (1u << kSlotLayer))) return 0;
            // Models are built only when the size changed or a rebuild was forced; otherwise the
            // paint just adds and places the ones it has.
            if (s->builtW != c->width || s->builtH != c->height) {
                Build(s);
                s->builtW = c->width;
                s->builtH = c->height;
            }
            if (s->models.empty()) return 0;
            FrameAddModels(rec->frame, uint32_t(s->models.size()), s->models.data(), kSlotLayer);
            Place(s, c->width, c->height);
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT:
            if (s && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                s->sizeFactor = std::min(info->width, info->height) / GM_WEAPON_SLOT_DESIGN;
            }
            return 0;
        case FRAME_MSG_HIT_CLIENT: {
            const auto* h = reinterpret_cast<const FrameHitRecord*>(w);
            if (s && h && h->result) *h->result = HitInside(s, h->x, h->y) ? 1 : 0;
            return 0;
        }
        case FRAME_MSG_TIME_ADVANCED:
            if (s && s->animating && w) Animate(s, reinterpret_cast<const FrameTimeRecord*>(w)->smoothedSeconds);
            return 0;
        case FRAME_MSG_KEY_TABLE:
            if (s) {
                ReadGlyph(s);
                s->builtW = -1;
                FrameInvalidate(rec->frame);
            }
            return FrameCallNext(rec, w, l);
        case kNoteAccepted:
            if (s && w) Activate(s, Words(w)[1]);
            return 0;
        case kNoteContents:
            if (s && w && Words(w)[1] == s->set) Refresh(s);
            return 0;
        case kNoteItemShown:
            // Items may become known after the slot was filled, so the slot reads its set again.
            // The test for 0 keeps an empty place from matching.
            if (s && w && Words(w)[0] && (Words(w)[0] == s->items[0] || Words(w)[0] == s->items[1])) Refresh(s);
            return 0;
        case FRAME_MSG_MOUSE_DOWN:
            // The slot does not mark itself; the bar decides and answers through kNoteAccepted.
            if (s) FrameNotifyParent(rec->frame, GM_WEAPON_NOTIFY_SELECT, s->set, 0);
            return 0;
        case FRAME_MSG_DROP_QUERY: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            if (s && d && d->result && IsWeapon(DraggedItem(d))) *reinterpret_cast<int32_t*>(d->result) = kDropAccept;
            return 0;
        }
        case FRAME_MSG_DROPPED: {
            const auto* d = reinterpret_cast<const FrameDragRecord*>(w);
            const uint32_t item = s ? DraggedItem(d) : 0;
            if (!IsWeapon(item)) return 0;
            // Dropping on an inactive set selects it first, and the bar answers within this call.
            // If the bar turns the choice down, for instance because another is pending, the slot
            // stays inactive and nothing is equipped.
            if (!s->active) FrameNotifyParent(rec->frame, GM_WEAPON_NOTIFY_SELECT, s->set, 0);
            // The selection going out marks the slot active at once.
            if (FindSlot(rec->frame) == s && s->active) {
                const uint32_t words[2] = {item, CharCliGetControlledAgent()};
                FrameBroadcast(kNoteEquip, reinterpret_cast<uintptr_t>(words), 0);
            }
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

uint32_t GmWeaponBarProc(FrameMsgRecord* rec, uintptr_t w, uintptr_t l) {
    if (!rec->frame) return FrameCallNext(rec, w, l);
    Bar* b = GmLive<Bar>::Find(rec->frame);
    switch (rec->msg) {
        case FRAME_MSG_CREATE:
            ASSERT_AT(!b, kSource, __LINE__);
            b = GmLive<Bar>::Add(new Bar{rec->frame, ActiveSet(), -1});
            FrameSetMouseMask(rec->frame, 0, 0xFFFFFFFFu);
            // Sets hidden now get no slot; PR_MSG_FLAG makes it when the preference is turned on.
            for (uint32_t set = 0; set < GM_WEAPON_SETS; ++set)
                if (SetShown(set)) MakeSlot(b, set);
            GmSubscribe(rec->frame, kBarNotes, true);
            return FrameCallNext(rec, w, l);
        case FRAME_MSG_DESTROY:
            if (b) {
                GmSubscribe(rec->frame, kBarNotes, false);
                GmLive<Bar>::Remove(b);
            }
            return FrameCallNext(rec, w, l);
        case GM_WEAPON_BAR_MSG_SELECT:
            // Select asserts its range, so senders of this message must pass a set below
            // GM_WEAPON_SETS; the notification from a slot is filtered before it gets there.
            if (b) Select(b, uint32_t(w));
            return 0;
        case GM_WEAPON_BAR_MSG_CYCLE:
            if (b) Cycle(b, w != 0);
            return 0;
        case FRAME_MSG_NOTIFY: {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (b && n && n->code == GM_WEAPON_NOTIFY_SELECT && n->wparam < GM_WEAPON_SETS) Select(b, uint32_t(n->wparam));
            return 0;
        }
        case kNoteAccepted: {
            if (!b || !w) return 0;
            const uint32_t set = Words(w)[1];
            // The active set is the server's word: one past the bar's sets
            // is refused here, not taken.
            if (set >= GM_WEAPON_SETS) {
                LogMsgA(LOG_LEVEL_ERROR, "GmWeaponBar: the server made weapon set %u active, which is no set (0..3); refused",
                        set);
                return 0;
            }
            // Confirms the bar's own request: with pending 2 and a note for set 2, active becomes
            // 2 and pending goes back to -1. With nothing pending, -1 cannot equal a set that
            // passed the range test.
            if (b->pending == int32_t(set)) {
                b->active = set;
                ToSlots(b, set);
            }
            b->pending = -1;
            return 0;
        }
        case kNoteRefused:
            if (!b) return 0;
            b->pending = -1;
            // Undoes the early change: with active 0 and pending 2, slot 2 shrinks again and slot
            // 0 grows back.
            ToSlots(b, b->active);
            return 0;
        case PR_MSG_FLAG: {
            if (!b || !w) return 0;
            const uint32_t pref = Words(w)[0];
            if (pref < GM_WEAPON_PREF_FIRST || pref >= GM_WEAPON_PREF_FIRST + GM_WEAPON_SETS) return 0;
            const uint32_t set = pref - GM_WEAPON_PREF_FIRST;
            const FrameId  slot = SlotOf(b, set);
            // Acts only when the flag and the slot's existence disagree, so a repeated note makes
            // no second slot. The layout pass requested below gives a new slot its rectangle.
            if (SetShown(set) && !slot) MakeSlot(b, set);
            else if (!SetShown(set) && slot) FrameDestroy(slot);
            FrameInvalidateLayout(rec->frame);
            return 0;
        }
        case FRAME_MSG_CLIENT_RECT:
            if (b && w) {
                const auto* info = reinterpret_cast<const FrameClientInfo*>(w);
                Layout(b, info->width, info->height);
            }
            return 0;
        case FRAME_MSG_SIZE_QUERY: {
            auto* q = reinterpret_cast<FrameSizeQuery*>(w);
            if (!q) return 0;
            const GmWeaponBarGrid g = GmWeaponBarGridFor(q->availWidth, q->availHeight);
            // The reverse of the grid's size formula: four columns of 92.3 give back about 300, so
            // the bar asks only for the room its overlapping slots fill.
            q->answer[0] = float(g.columns) * g.size - float(g.columns - 1) * 0.25f * g.size;
            q->answer[1] = float(g.rows) * g.size - float(g.rows - 1) * 0.25f * g.size;
            return 0;
        }
        default: return FrameCallNext(rec, w, l);
    }
}

// Copies the state out; for a frame that is no live bar it returns false and leaves out untouched.
bool GmWeaponBarGet(FrameId bar, GmWeaponBarState* out) {
    const Bar* b = GmLive<Bar>::Find(bar);
    if (!b) return false;
    *out = GmWeaponBarState{b->active, b->pending};
    return true;
}

bool GmWeaponSlotGet(FrameId slot, GmWeaponSlotState* out) {
    const Slot* s = FindSlot(slot);
    if (!s) return false;
    *out = GmWeaponSlotState{s->set, s->active, s->scale, s->glyph, {s->items[0], s->items[1]}, s->animating};
    return true;
}

// Makes no bar on a chapter 5 map of instance type 1. The title is set only if the child was
// really created.
void GmViewCreateWeaponBar(FrameId view) {
    if (MsCliIsChapter5Map() && MsCliGetInstanceType() == 1) return;
    if (const FrameId bar = GmViewCreateChild(view, 0, GM_WEAPON_BAR_CHILD_ID, 0, GmWeaponBarProc, 0, u"WeaponBar"))
        FrameSetTitle(bar, TextEncodeId(GM_WEAPON_BAR_TITLE));
}
