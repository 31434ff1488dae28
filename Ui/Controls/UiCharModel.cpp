/*
 * Dresses a composite player slot by slot, picks an idle animation to suit the weapon, and runs a
 * pair of lights shared by the previews. UiCharModelSetSlot sets the components and, for the two
 * weapon slots, calls UiCharModelPlayIdle, which turns the item's type into a row of sequence
 * letters and plays the first one the model has. The lights and their zone are static and counted
 * by holds, so UiCharModelAcquireLights must come before UiCharModelApplyLights and be paired with
 * a release.
 */
#include "Ui/Controls/UiCharModel.h"

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"
#include "Client/State/ItemCli.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

constexpr char kSource[] = "UiCharModel";

// The idle rows: the sequence letters of each weapon kind, first choice
// first; a row's places after its letters are empty.
constexpr char kIdleRows[12][13] = {
    "usthbcr", "stuhbcr", "wstuhcr", "hbwsucr", "bswuhcr", "tsrcubh",
    "phbuscr", "rswcubh", "crswuhb", "dswtuhc", "yhcwsur", "atrswch",
};

struct KindRow {
    uint8_t kind, row;
};
constexpr KindRow kKindRows[] = {
    {24, 1}, {1, 2}, {2, 2}, {12, 2}, {27, 2}, {15, 3}, {5, 4},
    {28, 5}, {6, 6}, {22, 7}, {26, 8}, {32, 9}, {35, 10}, {36, 11},
};

constexpr uint32_t kSeqBase = 0x30000000u;
constexpr uint32_t kSeqStep = 65302307u;

// A letter's number in the idle ids: its place from a = 0, with j..k, u..v
// and z folded as the id space has them.
uint32_t LetterNumber(char c) {
    // Worked through: h is 7, s is 18 - 1 = 17 and w is 22 - 2 = 20, while v is 21 - 6 = 15, the
    // same number as q.
    uint32_t n = uint32_t(c - 'a');
    if (c >= 'k') n -= 1;
    if (c >= 'v') n -= 1;
    if (c == 'v') n -= 4;
    if (c == 'z') n -= 2;
    return n;
}

struct LightRecord {
    uint8_t colour[3];
    float   intensity;
    Vec3    direction;
    uint8_t ambient[3];
};
constexpr LightRecord kLights[2] = {
    {{134, 164, 209}, 0.347f, {0.219465f, -0.845841f, 0.484308f}, {112, 98, 98}},
    {{255, 205, 125}, 0.323232f, {0.0f, -1.0f, 0.0f}, {0, 0, 0}},
};

uint32_t     s_holds = 0;
HGrLightZone s_zone = nullptr;
HGrLight     s_light[2] = {};

uint32_t Known(uint32_t item) { return item && ItemCliItemExists(item) ? item : 0; }

}  // namespace

uint32_t UiCharModelIdleRow(uint32_t kind) {
    for (const KindRow& k : kKindRows)
        if (k.kind == kind) return k.row;
    // Kinds not in the table share row 0, among them UI_CHAR_MODEL_NO_ITEM_KIND for empty hands.
    return 0;
}

uint32_t UiCharModelIdleSequenceId(uint32_t row, uint32_t place) {
    ASSERT_AT(row < 12 && place < 12, kSource, __LINE__);
    const char c = kIdleRows[row][place];
    // Each row has seven letters, so places 7 to 11 read a zero and give the one id kSeqBase +
    // kSeqStep.
    return c ? kSeqBase + 23u * kSeqStep + LetterNumber(c) : kSeqBase + kSeqStep;
}

void UiCharModelPlayIdle(HModel model, uint32_t item, uint32_t loop) {
    ASSERT_AT(model, kSource, __LINE__);
    // A nonzero item must be known to the item client, as its info is read directly;
    // UiCharModelSetSlot sends its ids through Known first.
    const uint32_t kind = item ? uint32_t(ItemCliItemGetInfo(item)->type) : uint32_t(UI_CHAR_MODEL_NO_ITEM_KIND);
    const uint32_t row = UiCharModelIdleRow(kind);
    const uint32_t flags = loop ? 18 : 16;
    for (uint32_t place = 0; place < 12; ++place) {
        int32_t first;
        uint32_t count;
        ModelFindSequences(model, UiCharModelIdleSequenceId(row, place), &first, &count);
        if (count) {
            ModelPlaySequence(model, uint32_t(first), flags);
            return;
        }
    }
    ModelPlaySequence(model, 0, flags);
}

void UiCharModelSetSlot(HCompositePlayer composite, HModel model, const uint32_t items[UI_CHAR_MODEL_SLOTS],
                        const uint32_t* dyes, uint32_t slot, uint32_t flags) {
    ASSERT_AT(composite && model && items && slot < UI_CHAR_MODEL_SLOTS, kSource, __LINE__);
    const uint32_t loop = flags & UI_CHAR_MODEL_LOOP_IDLE;
    auto dye = [dyes](uint32_t s) { return dyes ? dyes[s] : 0u; };
    const bool hidden = (slot == 4 && (flags & UI_CHAR_MODEL_HIDE_SLOT4)) ||
                        (slot == 7 && (flags & UI_CHAR_MODEL_HIDE_SLOT7)) ||
                        (slot == 8 && (flags & UI_CHAR_MODEL_HIDE_SLOT8));
    if (hidden) {
        CpsSetComponent(composite, slot, 0, 0);
        return;
    }
    if (slot >= 2) {
        const uint32_t item = Known(items[slot]);
        CpsSetComponent(composite, slot, item, dye(slot));
        return;
    }
    // Both hands are set again whichever was asked for, because a two-handed main item decides
    // what the off hand may show.
    const uint32_t main = Known(items[0]), off = Known(items[1]);
    if (main && (ItemCliItemGetInfo(main)->itemFlags & UI_CHAR_MODEL_TWO_HANDED)) {
        CpsSetComponent(composite, 1, 0, 0);
        CpsSetComponent(composite, 0, main, dye(0));
        UiCharModelPlayIdle(model, main, loop);
        return;
    }
    CpsSetComponent(composite, 1, off, dye(1));
    CpsSetComponent(composite, 0, main, dye(0));
    UiCharModelPlayIdle(model, slot == 0 ? main : off, loop);
    // With both hands filled, the main hand's idle is played last, over the off hand's.
    if (slot == 1 && main) UiCharModelPlayIdle(model, main, loop);
}

void UiCharModelAcquireLights() {
    // Only the call that finds no holds goes on to create the zone and lights.
    if (s_holds++) return;
    // Any preview mode but 0 halves the lights: the first drops from 0.347 to 0.1735.
    const float factor = ModelGetPreviewMode() == 0 ? 1.0f : 0.5f;
    s_zone = GrLightZoneCreate(0);
    for (uint32_t i = 0; i < 2; ++i) {
        const LightRecord& r = kLights[i];
        s_light[i] = GrLightCreateInZone(s_zone, 0, r.colour, r.intensity * factor);
        GrLightSetAmbient(s_light[i], r.ambient, factor);
        GrLightSetDirection(s_light[i], r.direction, 0);
    }
}

void UiCharModelReleaseLights() {
    ASSERT_AT(s_holds > 0, kSource, __LINE__);
    if (--s_holds) return;
    // The lights are closed before the zone they were made in, and the cleared handles let
    // UiCharModelGetLightZone return null until the next first hold.
    for (HGrLight& l : s_light) {
        HandleClose(l);
        l = nullptr;
    }
    HandleClose(s_zone);
    s_zone = nullptr;
}

void UiCharModelApplyLights(const Array<HandleRecord*>* models) {
    ASSERT_AT(s_holds > 0 && models && models->count > 0, kSource, __LINE__);
    GrModelSetLightZone(models->count, models->data, s_zone);
}

HandleRecord* UiCharModelGetLightZone() { return s_zone; }
