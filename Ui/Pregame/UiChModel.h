// The animated figure of one character on the pre-game screens: a
// composite player built from the character's appearance word, with its
// equipment, an optional attached model, an idle scheduler over seven rows
// of sequence ids, an opacity fade, and the figure's height range for the
// cameras. Reference counted (HandleObjectAddRef / HandleObjectRelease);
// the last release frees it and everything it holds. UI thread only.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/RtlMath.h"

struct HModelRec;

enum : uint32_t {
    UI_CH_MODEL_ROWS           = 7,
    UI_CH_MODEL_RANDOM_START   = 0x01,
    UI_CH_MODEL_VARIANT        = 4,  // the material variant of the variant flag
};

class CUiChModel : public HandleObject {
public:
    CUiChModel();
    ~CUiChModel() override;

    uint32_t      appearance = 0;
    HandleRecord* composite = nullptr;
    uint32_t      flags = 0;
    Vec3          forward{0, 1, 0};
    Array<HandleRecord*> graphics{64};  // this frame's graphics, one reference each
    uint32_t      variant = 0;          // set: material variant 4 on (UiChModelSetVariant)
    uint32_t      slots[9] = {};
    HModelRec*    attached = nullptr;
    HModelRec*    main = nullptr;
    float         targetOpacity = 1.0f;
    float         opacity = 1.0f;
    Vec3          position{0, 0, 0};
    Array<uint32_t> rows[UI_CH_MODEL_ROWS];
    float         time = 0.0f;
    float         duration = 0.0f;
    uint32_t      sequence = 0;
};

// A new preview model with one reference (the caller's).
CUiChModel* UiChModelCreate();

void  UiChModelSetAppearance(CUiChModel* m, uint32_t appearance);
void  UiChModelSetItem(CUiChModel* m, uint32_t item, uint32_t dye, uint32_t flags);
void  UiChModelSetSlot(CUiChModel* m, uint32_t item, uint32_t slot);
void  UiChModelClearItems(CUiChModel* m);
// The default outfit of a campaign (1..5) in `dye`, or in a random creation
// dye when `dye` is not one of them. Appearance or campaign data outside
// the tables are logged and leave the figure undressed.
void  UiChModelDressDefault(CUiChModel* m, uint32_t campaign, uint32_t dye);
// Loads the model of an archive file and links it to the main model at its
// own link key once ready; a model not loaded yet is dropped.
void  UiChModelAttach(CUiChModel* m, uint32_t fileId);
void  UiChModelSetVariant(CUiChModel* m);
void  UiChModelSetPosition(CUiChModel* m, const Vec3& position, const Vec3& forward);
void  UiChModelSetRow(CUiChModel* m, uint32_t row, uint32_t count, const uint32_t* ids);
void  UiChModelPlayRow(CUiChModel* m, uint32_t row, uint32_t flags);
void  UiChModelRandomizeIdle(CUiChModel* m);
// The per-frame step: fade, clock, draw. The handles appended to `list`
// (may be null) stay the preview's until its next update or release.
void  UiChModelUpdate(CUiChModel* m, float dt, Array<HandleRecord*>* list);
void  UiChModelFadeStep(CUiChModel* m, float dt);
void  UiChModelGetGraphics(CUiChModel* m, Array<HandleRecord*>* list);
// The main model's link points of `key` (none before it is ready).
void  UiChModelGetLinkPoints(CUiChModel* m, uint32_t key, const Vec3** points, uint32_t* count);
// (low, high) heights the figure can take over the body sizes; (0, 0)
// without a ready model or graphics. *height (may be null) gets the height
// of the current graphics.
void  UiChModelGetHeightRange(CUiChModel* m, float out[2], float* height);
float UiChModelGetScale(CUiChModel* m);
void  UiChModelMakeCurrent(CUiChModel* m);
CUiChModel* UiChModelGetCurrent();
void  UiChModelRelease(CUiChModel* m);
