/*
 * Draws the buttons on the radar's rim, finds which one a point hits and words the tooltip. A
 * mouse point goes through CompassAIControlHover, which stores the hit and invalidates the frame;
 * CompassAIControlAddContent then picks the cells and refreshes the tooltip from that stored
 * state. Which slots are armed or flagged is not kept here but asked of the frame by message when
 * it is needed.
 */
#include "Ui/Game/Compass/CompassAIControl.h"

#include <cmath>

#include "Client/State/CharCli.h"
#include "Client/State/PyCli.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Frame/FrModel.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiTip.h"
#include "Ui/Game/Compass/CompassGr.h"
#include "Ui/Game/Compass/CompassInt.h"

namespace {
constexpr uint32_t kBackdropTexture = 256680;
// One past the highest tooltip state in use: hero button 3 gives 3 + 3 = 6.
constexpr uint32_t kTipNone = 7;
// The ring of the buttons (radius 0.359375 to 0.484375) and the bands of
// the cosine of the point's angle that each button takes.
constexpr float kRingInner = 0.12915039f, kRingOuter = 0.23461914f;
// Neighbouring entries bound one button, so entries 1 and 2 bound button 1 and the last pair
// bounds the clear button. Both comparisons are strict, so a point exactly on an edge hits
// nothing. The ring limits above are squared radii, to be compared with a squared distance.
constexpr float kBands[6] = {-0.520667f, -0.251113f, 0.0528229f, 0.337979f, 0.619561f, 0.887481f};

bool HasFlag(FrameId frame, uint32_t slot) {
    return FrameSendMessage(frame, COMPASS_MSG_SLOT_HAS_FLAG, slot, 0) != 0;
}
bool AnyFlag(FrameId frame, uint32_t slots) {
    for (uint32_t s = 0; s < slots; ++s)
        if (HasFlag(frame, s)) return true;
    return false;
}
}  // namespace

// hovered and clearHovered are not set together, because CompassAIControlHitRing returns
// COMPASS_SLOT_NONE when it reports the clear button. images is an own duplicate, and while it is
// null no buttons are drawn.
struct CompassAIControl {
    uint32_t hovered = COMPASS_SLOT_NONE;
    uint32_t tip = kTipNone;
    Handle   images = nullptr;
    bool     clearHovered = false;
    float    side = 0;
    Handle   backdrop = nullptr;
};

CompassAIControl* CompassAIControlCreate(float side, Handle images) {
    auto* a = new CompassAIControl;
    if (images) a->images = HandleDuplicate(images);
    if (Handle m = CompassMaterial(kBackdropTexture, 16, 7, 2432, COMPASS_MATERIAL_FLAGS, 15)) {
        a->backdrop = CompassQuad(0, 0, 1, 1, m, 0);
        HandleClose(m);
        const float r0[4] = {1, 0, 0, 0.5f}, r1[4] = {0, -1, 0, 0.5f}, r2[4] = {0, 0, 1, 0};
        CompassTexRows(a->backdrop, 0, r0, r1, r2, 0.5f);
    }
    CompassAIControlSetSide(a, side);
    return a;
}

void CompassAIControlDestroy(CompassAIControl* a) {
    if (!a) return;
    CompassRelease(&a->backdrop);
    CompassRelease(&a->images);
    delete a;
}

void CompassAIControlSetSide(CompassAIControl* a, float side) {
    a->side = side;
}

// The state picks a base and the slot is added: slot 2 gives 14 when hovered with a flag, 18 when
// armed and 10 when just flagged. The order of the tests is the precedence: unusable, hovered,
// armed, flagged.
uint32_t CompassAIControlCell(const CompassAIControl* a, FrameId frame, uint32_t i) {
    if (i >= COMPASS_BUTTONS) {
        if (!AnyFlag(frame, COMPASS_BUTTONS)) return COMPASS_CELL_CLEAR_NONE;
        return a->clearHovered ? COMPASS_CELL_CLEAR_HOVER : COMPASS_CELL_CLEAR;
    }
    const uint32_t armed = FrameSendMessage(frame, COMPASS_MSG_ARMED_SLOT, 0, 0);
    const bool     flagged = HasFlag(frame, i);
    if (!CompassHeroSlotAvailable(i)) return COMPASS_CELL_UNUSABLE + i;
    if (a->hovered == i) return (armed == i || flagged ? COMPASS_CELL_HOVER_MARKED : COMPASS_CELL_HOVER) + i;
    if (armed == i) return COMPASS_CELL_ARMED + i;
    if (flagged) return COMPASS_CELL_FLAGGED + i;
    return i;
}

namespace {
void RefreshTip(CompassAIControl* a, FrameId frame) {
    const FramePoint origin = FrameMapPoint(frame, {0, 0}, 0);
    // With its origin in the left quarter of the screen the frame gets the mirrored placement and
    // offset.
    const bool left = origin.x <= FrameGetScreenSize().width / 4;
    const float s = a->side;
    if (left) FrameSetTooltipPlacement(frame, 10, 5, {-0.25f * s, 0.1f * s});
    else FrameSetTooltipPlacement(frame, 12, 3, {0.25f * s, 0.1f * s});
    // Hero buttons 1 to 3 become states 4 to 6, which leaves 2 and 3 for the two texts of button
    // 0. The default case below takes the 3 off again to get the slot.
    uint32_t state = kTipNone;
    if (a->clearHovered) state = 0;
    else if (a->hovered < COMPASS_BUTTONS) {
        if (HasFlag(frame, a->hovered)) state = 1;
        else if (a->hovered == 0) state = PyCliIsLeader() ? 3 : 2;
        else state = 3 + a->hovered;
    }
    if (state == kTipNone) {
        if (a->tip != kTipNone) FrameClearTooltip(frame);
        a->tip = kTipNone;
        return;
    }
    // This runs on each content pass, so the text is set again only after a change of state or
    // when the frame has lost its tooltip.
    if (state == a->tip && FrameHasTooltip(frame)) return;
    a->tip = state;
    const TextWord* text = nullptr;
    switch (state) {
    case 0: text = TextEncodeId(COMPASS_TEXT_CLEAR); break;
    case 1: text = TextEncodeId(COMPASS_TEXT_FLAGGED); break;
    case 2: text = TextEncodeId(COMPASS_TEXT_ALL_MEMBER); break;
    case 3: text = TextEncodeId(COMPASS_TEXT_ALL_LEADER); break;
    default: {
        const CharCliText16* name = CharCliCharacterGetName(CompassHeroAgentId(state - 3));
        text = name ? TextEncodeIdArgs(COMPASS_TEXT_HERO, TEXT_PARAM_SEG1, name, TEXT_PARAM_END)
                    : TextEncodeId(COMPASS_TEXT_HERO);
        break;
    }
    }
    if (text) UiTipSetText(frame, 0, text);
}
}  // namespace

void CompassAIControlAddContent(CompassAIControl* a, FrameId frame) {
    if (a->backdrop) {
        FrameAddModels(frame, 1, &a->backdrop, 4);
        CompassPlace(frame, a->backdrop, 0, 0, a->side);
    }
    // Positions are in 256ths of the side. The cells are 64 wide but step by 32, so neighbours
    // overlap by half: at side 256 button 0 covers x 53 to 117 and button 1 covers 85 to 149. Hits
    // are decided by the ring test, not by these rectangles.
    const float e = a->side / 256;
    if (a->images) {
        for (uint32_t i = 0; i < COMPASS_BUTTONS; ++i) {
            const float x0 = 32 * e * float(i) + 53 * e;
            const FrameRect r{x0, -e, x0 + 64 * e, 63 * e};
            FrameAddImageListCell(frame, r, a->images, CompassAIControlCell(a, frame, i), 5, nullptr);
        }
        FrameAddImageListCell(frame, FrameRect{165 * e, 14 * e, 229 * e, 78 * e}, a->images,
                              CompassAIControlCell(a, frame, COMPASS_BUTTONS), 2, nullptr);
    }
    RefreshTip(a, frame);
}

uint32_t CompassAIControlHitRing(const CompassAIControl* a, FrameId frame, CompassVec p, bool* clear) {
    *clear = false;
    // Turns away a zero, negative or NaN side before it serves as a divisor.
    if (!(a->side > 0)) return COMPASS_SLOT_NONE;
    const float u = p.x / a->side - 0.5f, v = p.y / a->side - 0.5f, r2 = u * u + v * v;
    // A point and its mirror image in the other half have the same cosine, so the sign of v has to
    // rule out the half without buttons.
    if (!(r2 > kRingInner && r2 < kRingOuter) || v >= 0) return COMPASS_SLOT_NONE;
    // r2 is above kRingInner here, so the root is not zero. At side 256 the point (85, 31) gives u
    // = -0.168, v = -0.379 and c = -0.405, which falls in the first band: button 0.
    const float c = u / std::sqrt(r2);
    for (uint32_t i = 0; i < COMPASS_BUTTONS; ++i)
        if (c > kBands[i] && c < kBands[i + 1]) return i;
    if (c > kBands[4] && c < kBands[5] && AnyFlag(frame, COMPASS_SLOTS)) *clear = true;
    return COMPASS_SLOT_NONE;
}

bool CompassAIControlHitTest(const CompassAIControl* a, FrameId frame, CompassVec p) {
    // While a button is hovered any point counts as a hit, until CompassAIControlHover or
    // CompassAIControlLeave resets the state.
    if (a->hovered != COMPASS_SLOT_NONE || a->clearHovered) return true;
    const float u = p.x / a->side - 0.5f, v = p.y / a->side - 0.5f, r2 = u * u + v * v;
    (void)frame;
    return r2 > kRingInner && r2 < kRingOuter && v < 0;
}

uint32_t CompassAIControlButtonAt(const CompassAIControl* a, FrameId frame, CompassVec p, bool* clear,
                                  bool* unusable) {
    const uint32_t slot = CompassAIControlHitRing(a, frame, p, clear);
    *unusable = false;
    if (slot < COMPASS_BUTTONS) *unusable = !CompassHeroSlotAvailable(slot);
    else if (*clear) *unusable = !AnyFlag(frame, COMPASS_SLOTS);
    return slot;
}

void CompassAIControlHover(CompassAIControl* a, FrameId frame, CompassVec p) {
    bool clear = false;
    const uint32_t slot = CompassAIControlHitRing(a, frame, p, &clear);
    if (slot < COMPASS_BUTTONS && !CompassHeroSlotAvailable(slot)) return;
    // Without this test each mouse move over the same button would invalidate the frame.
    if (slot == a->hovered && clear == a->clearHovered) return;
    a->hovered = slot;
    a->clearHovered = clear;
    FrameInvalidate(frame);
}

void CompassAIControlLeave(CompassAIControl* a, FrameId frame) {
    a->hovered = COMPASS_SLOT_NONE;
    a->clearHovered = false;
    FrameInvalidate(frame);
}

uint32_t CompassAIControlTipState(const CompassAIControl* a) { return a->tip; }
uint32_t CompassAIControlHovered(const CompassAIControl* a) { return a->hovered; }
