// The game API: small operations the pre-game UI, the options dialogs and
// other in-game modules call instead of reaching into the camera, skill,
// mission and party modules themselves. Each forwards to the module named
// and answers as that module does. UI thread only.
#pragma once
#include <cstdint>

struct Vec3;

// Default camera eye and target for a point and yaw (the game camera's).
void     GmApiCameraDefaultEye(Vec3* eye, Vec3* target, const Vec3& point, float yaw);
// The game camera's field of view in degrees; returns the argument.
float    GmApiSetCameraFov(float degrees);
void     GmApiSetCameraRotationSpeed(float factor);
// A skill's description (concise or full): an encoded text.
const uint16_t* GmApiSkillDescription(uint32_t skill, uint32_t concise);
// Map load: the skill icons start again.
void     GmApiSkillIconReset();
// Trims the icon texture cache to its 100 newest entries; the cache must exist.
void     GmApiTrimIconCache();
// How long a pop-up shows an encoded text: 1 + 0.075 x its length in
// characters, in seconds (a null text is a caller error).
float    GmApiTextDisplayTime(const uint16_t* encoded);
// The kind of place a map is (the mission record's location type); map
// ids past the mission table have type 3 (no kind line).
uint32_t GmApiGetLocationType(uint32_t mapId);
// The text id naming an item type (100298: no text).
uint32_t GmApiItemTypeTextId(uint32_t itemType, uint32_t flags);
bool     GmApiIsPartyAgent(uint32_t agent);
bool     GmApiIsPartyPlayer(uint32_t player);

constexpr uint32_t GM_API_NO_TEXT = 100298;
constexpr uint32_t GM_API_ICON_CACHE_KEEP = 100;
