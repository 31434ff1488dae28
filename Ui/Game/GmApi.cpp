/*
 * Holds no state of its own: several functions hand their arguments straight to the camera, skill
 * text or icon cache modules, while others work out an answer from constants, the mission table or
 * the party. The party checks build on each other, as an agent with a player number is judged as
 * that player. Both consult the party lists only after the observer and own-character tests, and
 * only if the controlled agent's state flag allows it.
 */
#include "Ui/Game/GmApi.h"

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Prop.h"
#include "Client/State/CharCli.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvChar.h"
#include "Ui/Controls/GmCtlTextureCache.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Game/Skills/GmSkHelpers.h"

void GmApiCameraDefaultEye(Vec3* eye, Vec3* target, const Vec3& point, float yaw) {
    GmCamDefaultEye(point.x, point.y, yaw, eye, target);
}

float GmApiSetCameraFov(float degrees) {
    GmCamSetFieldOfView(degrees);
    return degrees;
}

void GmApiSetCameraRotationSpeed(float factor) { GmCamSetRotationSpeed(factor); }

const uint16_t* GmApiSkillDescription(uint32_t skill, uint32_t concise) { return GmSkillGetDescription(skill, concise); }

void GmApiSkillIconReset() { GmCtlTextureCacheOnMapChange(); }

void GmApiTrimIconCache() {
    CIconTextureCache* cache = GmCtlTextureCacheGet();
    ASSERT_AT(cache, "GmCtlSkImage", 2104);
    cache->Trim(GM_API_ICON_CACHE_KEEP);
}

// Counts 16-bit units up to the zero terminator: 40 units give 4 seconds, an empty text 1 second.
float GmApiTextDisplayTime(const uint16_t* encoded) {
    ASSERT_AT(encoded, "GmApi", 183);
    uint32_t n = 0;
    while (encoded[n]) ++n;
    return 1.0f + 0.075f * float(n);
}

// The bound is checked before the table is read.
uint32_t GmApiGetLocationType(uint32_t mapId) {
    return mapId < MISSION_MAP_COUNT ? ConstMissionGet(mapId)->locationType : 3;
}

// Flag 0x4000000 decides before the type is looked at.
uint32_t GmApiItemTypeTextId(uint32_t itemType, uint32_t flags) {
    if (flags & 0x4000000) return 39906;
    // Per type: {A set, A clear and B set}; an A entry of 0 reads as A clear.
    struct Row {
        uint32_t a, b;
    };
    Row row{GM_API_NO_TEXT, GM_API_NO_TEXT};
    bool bothClearAsB = false;  // the types whose text stands with neither flag
    switch (itemType) {
        case 0: case 4: case 7: case 13: case 16: case 19:
            row = {53717, 8629};
            bothClearAsB = true;
            break;
        case 2: row = {8624, 8636}; break;
        case 5: row = {8625, 8637}; break;
        case 12: row = {0, 39659}; break;
        case 15: row = {8626, 8638}; break;
        case 22: row = {0, 39660}; break;
        case 24: row = {0, 39661}; break;
        case 26: row = {8627, 8639}; break;
        case 27: row = {8628, 8640}; break;
        case 32: row = {21694, 21697}; break;
        case 35: row = {39535, 39539}; break;
        case 36: row = {39536, 39540}; break;
        default: return GM_API_NO_TEXT;
    }
    const bool a = flags & 0x10000, b = flags & 0x100000;
    // A wins when both flags are set: type 2 then gives 8624. Type 12 has no A text, so A alone
    // gives GM_API_NO_TEXT, but A with B gives 39659. Type 0 with neither flag gives 8629.
    if (a && row.a) return row.a;
    if (b || bothClearAsB) return row.b;
    return GM_API_NO_TEXT;
}

namespace {
// The controlled character's agent (none without a character client).
AgentId ControlledAgent() { return PropGetSlot(CHARCLI_SLOT) ? CharCliGetControlledAgent() : 0; }

// The own character's state flag 0x10 opens the party lists to the checks.
bool OwnStateFlag10() {
    const AgentId own = ControlledAgent();
    return own && (AvCharGetStateFlags(own) & 0x10);
}
}  // namespace

// While observing, every nonzero player passes.
bool GmApiIsPartyPlayer(uint32_t player) {
    if (player == 0) return false;
    if (MsCliIsObserving()) return true;
    if (player == MsCliGetPlayerNumber()) return true;
    return OwnStateFlag10() && PyCliIsOwnPartyPlayer(player);
}

bool GmApiIsPartyAgent(uint32_t agent) {
    if (agent == 0) return false;
    // A player's agent is settled here, so the tests below see only agents without a player
    // number.
    if (const uint32_t player = AvCharGetPlayerNumber(agent)) return GmApiIsPartyPlayer(player);
    if (MsCliIsObserving()) return true;
    if (agent == ControlledAgent()) return true;
    return OwnStateFlag10() && PyCliIsOwnPartyAgent(agent);
}
