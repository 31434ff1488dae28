/*
 * Keeps one lazily made record per slot and turns the slot's messages into a composite and its
 * model. Building and placing may come in either order: the record holds position and facing, and
 * a rebuild applies them to the new model. Clearing closes the handles but keeps the record, so
 * only the shutdown frees memory.
 */
#include "Engine/AgentView/Mannequin.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Base/rtl/Log.h"
#include "Client/Net/DnApi.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"

namespace {

constexpr float kDrawRangeSq = 2.5e7f;  // 5000 units
constexpr float kScale = 2.5f;

// The table of slot pointers, grown in chunks of 64 (one chunk holds them all).
using MannequinTable = Array<Mannequin*>;
MannequinTable g_table{MANNEQUIN_SLOTS};

// Slots come from server messages: one past the table is refused.
bool SlotValid(uint32_t slot, const char* what) {
    if (slot < MANNEQUIN_SLOTS) return true;
    LogMsgA(LOG_LEVEL_ERROR, "Mannequins: %s of slot %u refused (slots 0 to %u)", what, slot, MANNEQUIN_SLOTS - 1);
    return false;
}

Mannequin* Find(uint32_t slot) { return slot < g_table.count ? g_table.data[slot] : nullptr; }

// The first use appends all 64 pointers and nulls them, since null marks an unused slot for the
// readers. The index is not checked here, so callers pass SlotValid first.
Mannequin* Take(uint32_t slot) {
    if (g_table.count <= slot) {
        const uint32_t old = g_table.count;
        ArrayAppend(&g_table, MANNEQUIN_SLOTS - old);
        for (uint32_t i = old; i < g_table.count; ++i) g_table.data[i] = nullptr;
    }
    if (!g_table.data[slot]) g_table.data[slot] = new Mannequin;
    return g_table.data[slot];
}

// Nulling both handles makes a second release harmless. Position and facing stay for the next
// figure.
void Release(Mannequin* m) {
    if (m->composite) HandleClose(m->composite);
    m->composite = nullptr;
    if (m->model) ModelClose(m->model);
    m->model = nullptr;
}

void PlaceModel(Mannequin* m) {
    if (!m->model) return;
    ModelSetPosition(m->model, m->position, Vec3{m->facingX, m->facingY, 0.0f});
}

}  // namespace

void MannequinSet(uint32_t slot, uint32_t appearance, uint32_t count, const uint32_t* items, const uint32_t* dyes,
                  const uint32_t* classes) {
    if (!SlotValid(slot, "figure")) return;
    if (count > MANNEQUIN_ITEMS) {
        LogMsgA(LOG_LEVEL_ERROR, "Mannequins: slot %u wears %u items; the first %u are shown", slot, count,
                MANNEQUIN_ITEMS);
        count = MANNEQUIN_ITEMS;
    }
    Mannequin* m = Take(slot);
    // The old handles go first, because the creation below writes the new model over m->model.
    Release(m);
    m->composite = CpsCreatePlayer(2, 0, appearance, m->position, &m->model, nullptr);
    if (!m->composite) return;
    for (uint32_t i = 0; i < count; ++i) CpsPlayerSetItem(m->composite, items[i], dyes[i], classes[i]);
    std::vector<uint32_t> files;
    CpsCollectManifestFiles(count, items, &files);
    if (!files.empty()) DnRequestFiles(uint32_t(files.size()), files.data(), MANNEQUIN_FILE_FLAGS);
    if (!m->model) return;
    PlaceModel(m);
    int32_t  first = -1;
    uint32_t n = 0;
    ModelFindSequences(m->model, MANNEQUIN_SEQUENCE, &first, &n);
    // A model without the sequence leaves n at 0 and simply plays nothing.
    if (n && first >= 0) ModelPlaySequence(m->model, uint32_t(first), 0);
    ModelSetScale(m->model, kScale);
}

void MannequinPlace(uint32_t slot, const Vec3& position, const Vec2& facing) {
    if (!SlotValid(slot, "placing")) return;
    // Refused before Take, so a bad message neither makes a record nor moves a figure. A facing of
    // (0, 0) has no direction.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z) ||
        !std::isfinite(facing.x) || !std::isfinite(facing.y) || (facing.x == 0.0f && facing.y == 0.0f)) {
        LogMsgA(LOG_LEVEL_ERROR, "Mannequins: placing of slot %u refused: not a finite position and facing", slot);
        return;
    }
    Mannequin* m = Take(slot);
    m->position = position;
    m->facingX = facing.x;
    m->facingY = facing.y;
    PlaceModel(m);
}

void MannequinClear(uint32_t slot) {
    if (!SlotValid(slot, "clearing")) return;
    if (Mannequin* m = Find(slot)) Release(m);
}

void MannequinDraw(const Vec3& point, Array<HandleRecord*>* list) {
    for (uint32_t i = 0; i < g_table.count; ++i) {
        const Mannequin* m = g_table.data[i];
        if (!m || !m->model) continue;
        const float dx = m->position.x - point.x, dy = m->position.y - point.y, dz = m->position.z - point.z;
        // Squared distances avoid the root, and the bound is exclusive: offsets of 3000 and 4000
        // give exactly 2.5e7, which is not drawn.
        if (dx * dx + dy * dy + dz * dz < kDrawRangeSq) ModelDraw(m->model, list, 0.0f);
    }
}

void MannequinShutdown() {
    for (uint32_t i = 0; i < g_table.count; ++i)
        if (Mannequin* m = g_table.data[i]) {
            Release(m);
            delete m;
        }
    ArrayDestroy(&g_table);
}

// The pointer holds until the shutdown, as rebuilding and clearing reuse the record.
const Mannequin* MannequinGet(uint32_t slot) { return Find(slot); }
