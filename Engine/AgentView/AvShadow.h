// Agent shadows: a ground overlay under every character view near the
// camera. The agents nearest the followed one get projected shadows (their
// model rendered from the sun into a slot texture of a small pool, which the
// overlay projects); all others a round blob sized from the model's bounds.
// The detail level (0..4) decides how many slots exist and how large they
// are; a device without render targets gets blobs only. Slot changes wait
// for the leaving shadow's 0.25 s fade-out so that no shadow pops.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct HModelRec;
template <class T> struct Array;

// A shadow (type "HShadow", access key 0); closing the handle destroys it.
using HShadow = Handle;

struct AvShadowClass {
    uint32_t count, width, height;
};

void AvShadowInit();
void AvShadowShutdown();
void AvShadowCreateResources();
void AvShadowFreeResources();
// The detail level 0..4; a level above 4 (the preferences file's value) is
// logged and taken as 4.
void     AvShadowSetQuality(uint32_t level);
uint32_t AvShadowGetQuality();
void     AvShadowSetDetail(uint32_t classCount, const AvShadowClass* classes);
// The preferences' side (view 0): the same level as AvShadowSetQuality.
void     AvPrefsSetShadowQuality(uint32_t view, uint32_t quality);
uint32_t AvPrefsGetShadowQuality(uint32_t view);
HShadow  AvShadowCreate(HModelRec* model, const Vec3& position, int priority);
// Once a frame per visible character view; *drawn is 1 when the model was
// drawn (and advanced by `time`) for a projected shadow.
void AvShadowDraw(HShadow shadow, HModelRec* model, const Vec3& position, uint32_t plane, float elapsed, float time,
                  float cameraDistance, int* drawn);
// Brackets a draw pass over the views: the map's light and the far fade
// distance are read once at the start and the pass's shadows are tinted and
// faded by them; outside a pass each AvShadowDraw reads them itself.
void AvShadowBeginPass();
void AvShadowEndPass();
// Starts fetching what AvShadowDraw reads of a shadow, one link of the chain
// a stage: its handle (stage 0), its record (1), its overlay's handle and
// the overlay (2). A stage reads only what the one before it fetched, so a
// walk over many shadows calls the stages a view or more apart. Nothing
// changes.
void AvShadowPrefetch(HShadow shadow, uint32_t stage);
// A fade to invisible over `seconds`; 0 (or less) shows the shadow at full
// strength at once.
void AvShadowFadeOut(HShadow shadow, float seconds);
void AvShadowAssign(uint32_t focusAgent);
void AvShadowUpdate(float elapsed);
// The farthest camera distance a shadow is kept at: 2500 with the
// "ShadowQuality" choice 4, else 1500.
float AvShadowFarDistance();

// What the checks read of a shadow and of the pool.
struct AvShadowInfo {
    int32_t  slotClass, slot, pendingClass;
    float    radius, height, fade, fadeRate;
    bool     fadingForChange, priority, inSortableSet;
    Handle   overlay;
    uint32_t colour;  // the overlay's colour word last set
};
void     AvShadowGetInfo(HShadow shadow, AvShadowInfo* out);
uint32_t AvShadowSlotTexturesLive();
uint32_t AvShadowChangeCount();
bool     AvShadowHasRenderTargets();
// The sun elevation (radians) the shadows were set up with.
float    AvShadowSunElevation();
