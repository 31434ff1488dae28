/*
 * Turns the levels of nearby foes and of the party into a danger ratio, and from it and the time
 * since the last blow runs a combat state that switches the music mode. All of it shares one
 * static record, which init and shutdown reset. The frame update does the sampling and switching;
 * the script's end trigger can also end combat between updates.
 */
#include "Engine/AgentView/AvMusic.h"

#include <cmath>

#include "Base/rtl/Array.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/AgentView/CharView.h"
#include "Engine/Map/Map.h"
#include "Engine/Sound/Snd.h"

namespace {

constexpr uint32_t kPartyQuery = 0x1F981;
constexpr uint32_t kEnemyQuery = 0x1F808;
constexpr uint32_t kStrongFoe = 0x800;
constexpr float    kQuietStart = 30.0f;
constexpr float    kEnemyRange = 2400.0f, kEnemyNear = 1200.0f;

struct Music {
    float sampleTimer = 0.0f;
    // Starting at the limit keeps combat from beginning until AvMusicResetQuietTime has set this
    // to zero.
    float quietTime = kQuietStart;
    float danger = 0.0f;
    bool  combat = false;
    bool  strongFoe = false;  // in this frame's sample
};
Music g_music;

CharView* CharOf(uint32_t agent) { return dynamic_cast<CharView*>(AvCharViewGet(agent)); }

uint32_t PartyStrength() {
    Array<uint32_t> agents;
    AvFindAgents(kPartyQuery, &agents);
    uint32_t sum = 0;
    for (uint32_t i = 0; i < agents.count; ++i)
        if (CharView* v = CharOf(agents.data[i]); v && (v->viewFlags & CVF_PARTY)) sum += v->charCopy.level;
    ArrayDestroy(&agents);
    // The sum is a divisor in AvMusicUpdate, so an empty party counts as 1.
    return sum ? sum : 1;
}

uint32_t EnemyStrength(bool* strongFoe) {
    Array<uint32_t> agents;
    AvFindAgents(kEnemyQuery, &agents);
    const Vec3 camera = AvGetCameraPosition();
    uint32_t   sum = 0;
    for (uint32_t i = 0; i < agents.count; ++i) {
        CharView* v = CharOf(agents.data[i]);
        if (!v) continue;
        const float d = std::sqrt((v->position.x - camera.x) * (v->position.x - camera.x) +
                                  (v->position.y - camera.y) * (v->position.y - camera.y) +
                                  (v->position.z - camera.z) * (v->position.z - camera.z));
        // Written negated so that a NaN distance is skipped too.
        if (!(d < kEnemyRange)) continue;
        uint32_t weight = v->charCopy.level;
        if (v->charCopy.stateFlags & kStrongFoe) {
            weight *= 4;
            *strongFoe = true;
        }
        // Integer division after the factor of 4: a strong foe of level 20 at 1500 units adds 80 /
        // 3 = 26.
        if (d > kEnemyNear) weight /= 3;
        sum += weight;
    }
    ArrayDestroy(&agents);
    return sum;
}

void EndBattleMusic() { SndSetMusic(AV_MUSIC_MODE_NORMAL, 0); }

void OnEndTrigger(uint32_t) {
    // Combat must be cleared along with the mode, or the next update would find normal music
    // during combat and start the battle music again.
    if (g_music.combat && SndGetMusicMode() == AV_MUSIC_MODE_BATTLE && g_music.danger <= 0.2f) {
        g_music.combat = false;
        EndBattleMusic();
    }
}

}  // namespace

void AvMusicInit() {
    g_music = Music{};
    SndAddTrigger(OnEndTrigger, AV_MUSIC_TRIGGER_END, 0);
}

void AvMusicShutdown() {
    SndRemoveTrigger(AV_MUSIC_TRIGGER_END);
    // With the views gone no frame writes the combat state again: a fight
    // that ends here (a map change, leaving the game) must not leave the
    // script in combat with the battle music playing.
    if (g_music.combat && SndGetMusicMode() == AV_MUSIC_MODE_BATTLE) EndBattleMusic();
    g_music = Music{};
    SndSetGlobalVar(AV_MUSIC_VAR_COMBAT, 0);
}

void AvMusicUpdate(float elapsed) {
    Music& m = g_music;
    m.strongFoe = false;
    // The timer also runs while no map is loaded, so after a load of a second or more the first
    // frame samples at once.
    m.sampleTimer += elapsed;
    if (!MapIsLoaded()) {
        m.danger = 0.0f;
    } else if (m.sampleTimer >= 1.0f) {
        m.sampleTimer = 0.0f;
        m.danger = float(EnemyStrength(&m.strongFoe)) / float(PartyStrength());
    }
    m.quietTime += elapsed;

    const bool active = AvActiveCountAny() != 0;
    if (m.combat) {
        // Danger between 0.1 and 0.5 changes nothing by itself, which stops the state from
        // flickering. Foes totalling 20 against a party of 40 give 0.5, enough to start; at 4 or
        // less, five quiet seconds end it.
        if ((!active && m.quietTime >= 30.0f) || (m.danger <= 0.1f && m.quietTime >= 5.0f)) m.combat = false;
    } else if (active && m.quietTime < 30.0f && m.danger >= 0.5f) {
        m.combat = true;
    }

    const uint32_t mode = SndGetMusicMode();
    if (m.combat) {
        // Battle music replaces only the normal mode; any other mode is left playing although
        // combat is on.
        if (mode == AV_MUSIC_MODE_NORMAL) {
            SndSetGlobalVar(AV_MUSIC_VAR_STRONG_FOE, 0);
            SndSetGlobalVar(AV_MUSIC_VAR_DANGER, 0);
            SndSetMusic(AV_MUSIC_MODE_BATTLE, 0);
        }
    } else if (mode == AV_MUSIC_MODE_BATTLE) {
        SndSetGlobalVar(AV_MUSIC_VAR_STRONG_FOE, m.strongFoe ? 1 : 0);
        SndSetGlobalVar(AV_MUSIC_VAR_DANGER, m.danger >= 1.5f ? 1 : 0);
        EndBattleMusic();
    }
    SndSetGlobalVar(AV_MUSIC_VAR_COMBAT, m.combat ? 1 : 0);
}

void AvSetMusicPreset(uint32_t index) {
    uint32_t           count = 0;
    const MusicPreset* rows = MusicPresetTable(&count);
    if (index >= AV_MUSIC_PRESET_COUNT || index >= count) return;
    SndSetMusic(rows[index].mode, rows[index].trackKey);
}

void AvMusicResetQuietTime() { g_music.quietTime = 0.0f; }

AvMusicState AvMusicGetState() { return {g_music.sampleTimer, g_music.quietTime, g_music.danger, g_music.combat}; }
