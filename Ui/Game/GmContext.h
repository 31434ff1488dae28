// The game UI context: the one object that keeps what several in-game
// windows share across their openings (skills-window list states, hero
// commander slots, world-map zoom, party search texts), created when the UI
// starts and destroyed with it; its reset and teardown also reset or tear
// down the other in-game modules' contexts in one place. Beside it, the
// game view module's static HUD data: the two scene lists the view fills
// every frame and the post-processing colour presets of the screen effects.
// UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"

constexpr uint32_t GM_CONTEXT_HEROES = 7;

// One hero commander record, kept by the hero commander registry: the
// hero's position among the player's heroes in the party (-1 until known),
// its commander window slot 0..6 and the hero id (the key).
struct GmContextHeroCommander {
    int32_t  index;
    uint32_t slot;
    uint32_t heroId;
};
static_assert(sizeof(GmContextHeroCommander) == 12, "three words");

struct GmContext {
    uint32_t                      playerListState = 0;
    uint32_t                      heroListState[GM_CONTEXT_HEROES] = {};
    Array<GmContextHeroCommander> heroCommanders{21};
    uint32_t                      heroSlots[GM_CONTEXT_HEROES] = {};
    float                         mapZoom = 1.0f;   // the world map keeps it in 1.0..3.5
    uint32_t                      mapValue = 11;    // the world map window's word
    Array<char16_t>               searchTextA{128};  // party search texts, always terminated
    Array<char16_t>               searchTextB{128};
    uint32_t                      searchPage = 0;
};

// Constructs the context (reset as above) and keeps it; a second one while
// the first lives is a caller error.
void       GmContextCreate();
// The context; asking before creation or after destruction is a caller error.
GmContext* GmContextGet();
bool       GmContextExists();
// Resets the tournament, guild, help guide and observer contexts, the
// person list and the skill list model, then the context itself.
void       GmContextReset();
// Tears down the tournament, guild, help guide and observer contexts and
// the person list, then frees the context.
void       GmContextDestroy();
// The resets so far (for checks of the pre-game UI's reset path).
uint32_t   GmContextResets();

// The contexts of other in-game modules that the reset and the teardown
// reach, in their order. The UI start-up, which sits above the game view and
// knows them, installs them; a null entry is skipped (the person list and
// the skill list model have no teardown).
struct GmContextNeighbours {
    void (*tournamentReset)();
    void (*guildReset)();
    void (*helpGuideReset)();
    void (*observerReset)();
    void (*personListReset)();
    void (*skillListReset)();
    void (*tournamentDestroy)();
    void (*guildDestroy)();
    void (*helpGuideDestroy)();
    void (*observerDestroy)();
    void (*personListDestroy)();
};
// Null installs none.
void GmContextSetNeighbours(const GmContextNeighbours* neighbours);

// ---------------------------------------------------------------- static HUD data
// The world and overlay scene lists of the game view (model handles, growth
// step 64): emptied and refilled every frame, their storage kept.
struct GmSceneLists {
    Array<Handle> world{64};
    Array<Handle> overlay{64};
};
GmSceneLists* GmGetSceneLists();

// The post-processing colour presets, nine RGB triples.
struct GmColorPreset {
    uint8_t r, g, b;
};
constexpr uint32_t GM_COLOR_PRESETS = 9;
const GmColorPreset& GmGetColorPreset(uint32_t index);  // an index above 8 is a caller error
