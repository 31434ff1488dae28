/*
 * Keeps one character figure ready to draw: a composite player, the main model that comes with it,
 * and the handles of its last draw. UiChModelSetAppearance has to run first, since it creates the
 * composite and the main model that the dressing and playing functions assert on. After that
 * UiChModelUpdate runs once a frame and drops the previous graphics, moves the fade and the clock,
 * and draws again. The getters read what the last update left behind. One preview at a time can be
 * the current one, kept in a file-level pointer that has to follow the composite whenever that is
 * replaced or closed.
 */
#include "Ui/Pregame/UiChModel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Client/Const/ConstItem.h"
#include "Client/State/CharCliQuery.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Ui/Controls/UiCharModel.h"

namespace {

constexpr char kSource[] = "UiChModel";
constexpr uint32_t kFieldProfession = 3, kFieldSize = 5;
constexpr uint32_t kProfessions = 11;

// Borrowed, without a reference of its own; UiChModelRelease clears it before the preview goes
// away.
CUiChModel* s_current = nullptr;

// Gives back the one reference held on each graphic and keeps the array for the next draw.
void CloseGraphics(CUiChModel* m) {
    for (uint32_t i = 0; i < m->graphics.count; ++i) HandleClose(m->graphics[i]);
    ArrayTruncate(&m->graphics, 0);
}

void SetRow(CUiChModel* m, uint32_t row, std::initializer_list<uint32_t> ids) {
    UiChModelSetRow(m, row, uint32_t(ids.size()), ids.begin());
}

// The appearance word with the body size replaced.
uint32_t WithSize(uint32_t appearance, int32_t size) {
    // Building the field from all ones gives the bits to clear before the new size goes in.
    const uint32_t mask = CharCliAppearanceMakeField(kFieldSize, 0xFFFFFFFFu);
    return (appearance & ~mask) | CharCliAppearanceMakeField(kFieldSize, uint32_t(size));
}

}  // namespace

// Rows 0 and 2 stay empty, so UiChModelPlayRow uses row 1 for them until an owner fills them.
CUiChModel::CUiChModel() {
    SetRow(this, 1, {0x8985FC38u});
    SetRow(this, 3, {0x7F6FAA22u});
    SetRow(this, 4, {0xC2420D5Au});
    SetRow(this, 5, {0xD0EB63A4u});
    SetRow(this, 6, {0x372E7A83u});
}

CUiChModel::~CUiChModel() { UiChModelRelease(this); }

CUiChModel* UiChModelCreate() {
    auto* m = new CUiChModel;
    HandleObjectAddRef(m);
    return m;
}

// Tries to change the existing composite in place first; that path keeps the main model, its
// sequence and its graphics. Only when this fails, or on the first call, is a new composite built
// and the state of the old figure carried over.
void UiChModelSetAppearance(CUiChModel* m, uint32_t appearance) {
    m->appearance = appearance;
    if (m->composite && CpsPlayerUpdateAppearance(m->composite, appearance, nullptr)) return;
    if (m->composite) HandleClose(m->composite);
    HModel main = nullptr;
    m->composite = CpsCreatePlayer(3, 0, appearance, m->position, &main, nullptr);
    ASSERT_AT(m->composite && main, kSource, __LINE__);
    // The current composite was the one just closed, so the new one has to take its place.
    if (s_current == m) CpsSetCurrent(m->composite);
    const bool hadMain = m->main != nullptr;
    if (m->main) {
        // The attached model moves over to the new figure.
        if (m->attached) ModelUnlinkChild(m->main, ModelGetLinkKey(m->attached), m->attached);
        ModelClose(m->main);
    }
    m->main = main;
    if (m->attached) ModelLinkChild(m->main, ModelGetLinkKey(m->attached), m->attached, 0);
    // Playing asserts on composite and main, so it comes after both are stored. The flags tell a
    // replaced figure (2) from a first one (0).
    UiChModelPlayRow(m, 1, hadMain ? 2 : 0);
    ModelSetPosition(m->main, m->position, m->forward);
    // These graphics belong to the old figure; the list stays empty until the next update, and the
    // height range reads (0, 0) until then.
    CloseGraphics(m);
}

void UiChModelSetItem(CUiChModel* m, uint32_t item, uint32_t dye, uint32_t flags) {
    ASSERT_AT(m->composite, kSource, __LINE__);
    CpsPlayerSetItem(m->composite, item, dye, flags);
}

void UiChModelSetSlot(CUiChModel* m, uint32_t item, uint32_t slot) {
    ASSERT_AT(m->composite && m->main && slot < UI_CHAR_MODEL_SLOTS, kSource, __LINE__);
    // Stored first, because the call below is given the whole slot array and the index that
    // changed.
    m->slots[slot] = item;
    UiCharModelSetSlot(m->composite, m->main, m->slots, nullptr, slot, 0);
}

void UiChModelClearItems(CUiChModel* m) {
    ASSERT_AT(m->composite, kSource, __LINE__);
    CpsPlayerClearItems(m->composite);
}

void UiChModelDressDefault(CUiChModel* m, uint32_t campaign, uint32_t dye) {
    UiChModelClearItems(m);
    uint32_t choices = 0;
    bool offered = false;
    // Runs on to the terminating zero even after a match, so that `choices` ends as the full
    // number of dyes and the random pick can reach each of them.
    for (uint32_t c; (c = ConstItemColorGetDyeChoice(choices)) != 0; ++choices) offered |= c == dye;
    if (!offered) dye = ConstItemColorGetDyeChoice(RandGet() % choices);
    // The appearance and the campaign come from the character's summary:
    // values beyond the starting-equipment table are refused, not fatal.
    const uint32_t profession = CharCliAppearanceGetField(kFieldProfession, m->appearance);
    if (profession >= kProfessions || campaign < 1 || campaign > 5) {
        LogMsgA(LOG_LEVEL_ERROR, "Character preview: no default outfit for campaign %u, profession %u", campaign,
                profession);
        return;
    }
    for (uint32_t slot = 0; slot < 4; ++slot) {
        uint32_t colourFlag = 0;
        // Item 0 means that the table has no piece for this slot.
        if (uint32_t item = ConstItemGetStartingItem(campaign, profession, slot, &colourFlag))
            UiChModelSetItem(m, item, dye, colourFlag);
    }
}

// Holds one attached model at a time. The link key is read from the attached model itself, and
// unlinking asks it for the same key.
void UiChModelAttach(CUiChModel* m, uint32_t fileId) {
    ASSERT_AT(!m->attached, kSource, __LINE__);
    char16_t name[4];
    FileNameFromId(fileId, name);
    HModel model = ModelCreate(name, m->position, 0);
    if (!m->main || !ModelIsReady(model)) {
        ModelClose(model);
        return;
    }
    ModelLinkChild(m->main, ModelGetLinkKey(model), model, 0);
    m->attached = model;
}

void UiChModelSetVariant(CUiChModel* m) {
    if (!m->main) return;
    if (m->variant)
        ModelEnableVariant(m->main, UI_CH_MODEL_VARIANT);
    else
        ModelDisableVariant(m->main, UI_CH_MODEL_VARIANT);
}

// Kept even without a figure, since UiChModelSetAppearance places the next one from these fields.
void UiChModelSetPosition(CUiChModel* m, const Vec3& position, const Vec3& forward) {
    m->position = position;
    m->forward = forward;
    if (m->main) ModelSetPosition(m->main, position, forward);
}

void UiChModelSetRow(CUiChModel* m, uint32_t row, uint32_t count, const uint32_t* ids) {
    ASSERT_AT(row < UI_CH_MODEL_ROWS && (ids || !count), kSource, __LINE__);
    ArrayTruncate(&m->rows[row], 0);
    for (uint32_t i = 0; i < count; ++i) ArrayAdd(&m->rows[row], ids[i]);
}

// Picks a sequence for the row and restarts the clock. When no id or no sequence is found,
// sequence 0 plays with duration 0.
void UiChModelPlayRow(CUiChModel* m, uint32_t row, uint32_t flags) {
    ASSERT_AT(row < UI_CH_MODEL_ROWS && m->composite && m->main, kSource, __LINE__);
    const Array<uint32_t>& r = m->rows[row].count ? m->rows[row] : m->rows[1];
    uint32_t index = 0;
    float duration = 0.0f;
    // With both rows emptied by their owner only the fallback sequence is left.
    if (r.count) {
        // A row's own ids are drawn at random, while a fallback to row 1 takes its first id.
        const uint32_t id = &r == &m->rows[row] ? r[RandGet() % r.count] : r[0];
        int32_t first;
        uint32_t count;
        ModelFindSequences(m->main, id, &first, &count);
        if (count) {
            // One id can cover a run of sequences: first 12 and count 3 give 12, 13 or 14.
            index = uint32_t(first) + RandGet() % count;
            ModelSequenceInfo info{};
            ModelGetSequence(m->main, index, &info);
            duration = info.duration;
        }
    }
    m->sequence = index;
    m->duration = duration;
    m->time = 0.0f;
    ModelPlaySequence(m->main, index, flags);
}

void UiChModelRandomizeIdle(CUiChModel* m) { m->flags |= UI_CH_MODEL_RANDOM_START; }

void UiChModelFadeStep(CUiChModel* m, float dt) {
    // A full fade takes a quarter of a second: dt 0.05 moves the opacity by 0.2. The clamps land
    // exactly on the target, which lets the inequality test in UiChModelUpdate end the fade.
    const float step = 4.0f * dt;
    if (m->opacity < m->targetOpacity)
        m->opacity = std::min(m->opacity + step, m->targetOpacity);
    else
        m->opacity = std::max(m->opacity - step, m->targetOpacity);
    ModelSetOpacity(m->main, uint32_t(std::lround(m->opacity * 255.0f)));
}

void UiChModelUpdate(CUiChModel* m, float dt, Array<HandleRecord*>* list) {
    CloseGraphics(m);
    if (!m->main) return;
    if (m->opacity != m->targetOpacity) UiChModelFadeStep(m, dt);
    m->time += dt;
    // An invisible figure is not drawn, but its clock has moved on, and a pending random start
    // waits for the first visible frame.
    if (m->opacity == 0.0f) return;
    float advance = dt;
    if (m->flags & UI_CH_MODEL_RANDOM_START) {
        m->flags &= ~UI_CH_MODEL_RANDOM_START;
        const uint32_t r = RandGet() % 50;
        // r is 0 to 49 hundredths, so the start falls in the first half: r = 30 with a duration of
        // 4 gives 1.2.
        m->time = float(r) * m->duration * 0.01f;
        advance = m->time;
    }
    ModelDraw(m->main, &m->graphics, advance);
    for (uint32_t i = 0; i < m->graphics.count; ++i) {
        // The duplicate is the reference that CloseGraphics gives back; `list` receives the same
        // handle without one of its own.
        m->graphics[i] = HandleDuplicate(m->graphics[i]);
        if (list) ArrayAdd(list, m->graphics[i]);
    }
}

void UiChModelGetGraphics(CUiChModel* m, Array<HandleRecord*>* list) {
    ASSERT_AT(list, kSource, __LINE__);
    for (uint32_t i = 0; i < m->graphics.count; ++i) ArrayAdd(list, m->graphics[i]);
}

void UiChModelGetLinkPoints(CUiChModel* m, uint32_t key, const Vec3** points, uint32_t* count) {
    *points = nullptr;
    *count = 0;
    if (m->main && ModelIsReady(m->main)) ModelGetLinkPoints(m->main, key, points, count);
}

void UiChModelGetHeightRange(CUiChModel* m, float out[2], float* height) {
    out[0] = out[1] = 0.0f;
    if (height) *height = 0.0f;
    if (!m->composite || !m->main || !ModelIsReady(m->main) || !m->graphics.count) return;
    float low = 0.0f, high = 0.0f;
    // Applies the two end sizes only to read their factors; the third call puts the real
    // appearance back.
    CpsPlayerUpdateAppearance(m->composite, WithSize(m->appearance, -8), &low);
    CpsPlayerUpdateAppearance(m->composite, WithSize(m->appearance, 7), &high);
    CpsPlayerUpdateAppearance(m->composite, m->appearance, nullptr);
    float radius, z[2];
    GrBoundModelsCylinder(m->graphics.count, m->graphics.data, Vec2{m->position.x, m->position.y}, &radius, z);
    const float h = z[1] - z[0];
    const float scale = UiChModelGetScale(m);
    // Dividing by the present scale takes the current size out: a height of 100 at scale 1.25 is
    // 80 unscaled, and a low factor of 0.9 makes it 72.
    out[0] = low * h / scale;
    out[1] = high * h / scale;
    if (height) *height = h;
}

float UiChModelGetScale(CUiChModel* m) { return m->main ? ModelGetScale(m->main) : 1.0f; }

void UiChModelMakeCurrent(CUiChModel* m) {
    CpsSetCurrent(m->composite);
    s_current = m;
}

CUiChModel* UiChModelGetCurrent() { return s_current; }

// Models are unlinked before either is closed, and the pointers end as null, so the preview can be
// given a new appearance afterwards. Rows, position and opacity are kept.
void UiChModelRelease(CUiChModel* m) {
    if (s_current == m) {
        CpsSetCurrent(nullptr);
        s_current = nullptr;
    }
    CloseGraphics(m);
    if (m->attached && m->main) ModelUnlinkChild(m->main, ModelGetLinkKey(m->attached), m->attached);
    if (m->composite) HandleClose(m->composite);
    m->composite = nullptr;
    ModelClose(m->main);
    ModelClose(m->attached);
    m->main = m->attached = nullptr;
}
