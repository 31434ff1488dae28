/*
 * Keeps one heap-allocated context behind a file-level pointer, next to a reset count, the
 * installed table of neighbour callbacks and the static HUD data. Creation and reset both go
 * through ResetFields, so a new context and a reset one hold the same values. Reset and destroy
 * run the neighbours' callbacks first, while the context still exists, and then deal with the
 * context itself. The table is kept by pointer and not copied, so it must stay alive as long as it
 * is installed.
 */
#include "Ui/Game/GmContext.h"

#include "Base/rtl/AssertAt.h"

namespace {
GmContext*                 s_context = nullptr;
uint32_t                   s_resets = 0;
const GmContextNeighbours* s_neighbours = nullptr;
GmSceneLists               s_lists;

constexpr GmColorPreset kPresets[GM_COLOR_PRESETS] = {{0, 92, 255},    {255, 255, 255}, {67, 149, 0},
                                                      {120, 120, 252}, {28, 240, 248},  {255, 255, 255},
                                                      {18, 95, 237},   {67, 149, 0},    {120, 120, 252}};

void Call(void (*fn)()) {
    if (fn) fn();
}

// An empty wide string: one terminating 0.
void EmptyText(Array<char16_t>* text) {
    // The count ends at 1, not 0, because the terminator is itself an element.
    ArrayTruncate(text, 0);
    ArrayAdd(text, char16_t(0));
}

void ResetFields(GmContext* c) {
    c->playerListState = 0;
    for (uint32_t& s : c->heroListState) s = 0;
    ArrayTruncate(&c->heroCommanders, 0);
    for (uint32_t& s : c->heroSlots) s = 0;
    c->mapZoom = 1.0f;
    c->mapValue = 11;
    EmptyText(&c->searchTextA);
    EmptyText(&c->searchTextB);
    c->searchPage = 0;
}
}  // namespace

void GmContextCreate() {
    ASSERT_AT(!s_context, "GmContext", 52);
    s_context = new GmContext;
    ArrayReserve(&s_context->heroCommanders, GM_CONTEXT_HEROES);
    ResetFields(s_context);
}

GmContext* GmContextGet() {
    ASSERT_AT(s_context, "GmContext", 70);
    return s_context;
}

bool GmContextExists() { return s_context != nullptr; }

void GmContextReset() {
    if (s_neighbours) {
        Call(s_neighbours->tournamentReset);
        Call(s_neighbours->guildReset);
        Call(s_neighbours->helpGuideReset);
        Call(s_neighbours->observerReset);
        Call(s_neighbours->personListReset);
        Call(s_neighbours->skillListReset);
    }
    ASSERT_AT(s_context, "GmContext", 124);
    ResetFields(s_context);
    // Destroying the context leaves this count alone, so it runs on across contexts.
    ++s_resets;
}

void GmContextDestroy() {
    if (s_neighbours) {
        Call(s_neighbours->tournamentDestroy);
        Call(s_neighbours->guildDestroy);
        Call(s_neighbours->helpGuideDestroy);
        Call(s_neighbours->observerDestroy);
        Call(s_neighbours->personListDestroy);
    }
    // Deleting null does nothing, so a destroy without a context just runs the neighbours'
    // teardown.
    delete s_context;
    s_context = nullptr;
}

uint32_t GmContextResets() { return s_resets; }

void GmContextSetNeighbours(const GmContextNeighbours* neighbours) { s_neighbours = neighbours; }

GmSceneLists* GmGetSceneLists() { return &s_lists; }

const GmColorPreset& GmGetColorPreset(uint32_t index) {
    ASSERT_AT(index < GM_COLOR_PRESETS, "GmContext", 150);
    return kPresets[index];
}
