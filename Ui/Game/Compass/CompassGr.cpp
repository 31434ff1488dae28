/*
 * Builds the textured materials and quads the radar's parts draw, and places and colours them.
 * Creation failures come back as null handles, and the quad, placement, texture and colour helpers
 * do nothing on null, so a caller can chain them unchecked. Transforms are composed on the
 * renderer's matrix stacks, which each helper pushes and pops so that they end as they began.
 */
#include "Ui/Game/Compass/CompassGr.h"

#include <cstring>

#include "Base/rtl/File.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrView.h"

Handle CompassMaterial(uint32_t textureFile, uint32_t textureFlags, int32_t op, uint32_t stageFlags,
                       uint32_t materialFlags, uint32_t sortValue) {
    char16_t name[4];
    FileNameFromId(textureFile, name);
    Handle texture = GrTextureCreateFromFile(name, textureFlags);
    if (!texture) return nullptr;
    Handle m = GrMaterialCreate(1, &texture, &op, &stageFlags, nullptr, nullptr, materialFlags, sortValue);
    // Closed whether or not the material was made, so the returned handle is the only one the
    // caller has to close.
    HandleClose(texture);
    return m;
}

Handle CompassQuad(float x0, float y0, float x1, float y1, Handle material, uint32_t textureMode) {
    if (!material) return nullptr;
    const float rect[4] = {x0, y0, x1, y1};
    Handle model = GrBuildQuadModel(rect, textureMode, 0, material);
    if (!model) return nullptr;
    GrModelSetTag(model, FRAME_MODEL_TAG);
    GrModelSetLayer(model, FRAME_MODEL_LAYER);
    return model;
}

bool CompassFrameHolds(FrameId frame, Handle model) {
    if (!frame || !model || !FrameIsValid(frame)) return false;
    // Compares the objects behind the handles, not the handle values.
    const GrModel* object = GrModelFromHandle(model);
    HandleRecord* models[64];
    for (uint32_t layer = 0; layer < FRAME_CONTENT_LAYERS; ++layer) {
        const int32_t n = FrameContentCollectLayer(frame, layer, models, 64);
        for (int32_t i = 0; i < n; ++i)
            if (GrModelFromHandle(models[i]) == object) return true;
    }
    return false;
}

void CompassPlaceRows(FrameId frame, Handle model, const float rows[3][4]) {
    if (CompassFrameHolds(frame, model)) FrameSetModelTransform(frame, model, rows);
}

void CompassPlace(FrameId frame, Handle model, float x, float y, float s, float angle) {
    if (!model) return;
    GrTransPush(GR_STACK_MODEL);
    GrTransIdentity(GR_STACK_MODEL);
    // Translation comes first so that x and y are neither turned nor scaled: with x 50, s 10 and
    // no angle, the model's point (1, 0) lands at x 60.
    GrTransTranslate(GR_STACK_MODEL, Vec3{x, y, 0});
    if (angle != 0) GrTransRotate(GR_STACK_MODEL, Vec3{0, 0, -1}, angle);
    GrTransScale(GR_STACK_MODEL, s);
    float rows[3][4];
    // Copied before the pop, because the pointer is to the stack's top entry.
    std::memcpy(rows, GrTransGetTop(GR_STACK_MODEL)->m, sizeof rows);
    GrTransPop(GR_STACK_MODEL, 1);
    CompassPlaceRows(frame, model, rows);
}

void CompassTexRows(Handle model, uint32_t slot, const float r0[4], const float r1[4], const float r2[4],
                    float scale) {
    if (!model) return;
    GrTransPush(GR_STACK_TEXTURE);
    GrTransIdentity(GR_STACK_TEXTURE);
    GrTransMultiplyRows(GR_STACK_TEXTURE, r0, r1, r2);
    GrTransScale(GR_STACK_TEXTURE, scale);
    // Takes the matrix from the stack's top, so it has to run before the pop.
    GrModelSetTexTransform(model, slot);
    GrTransPop(GR_STACK_TEXTURE, 1);
}

void CompassColor(Handle model, uint32_t argb) {
    if (model) GrModelSetColor(model, &argb);
}

void CompassRelease(Handle* h) {
    if (*h) HandleClose(*h);
    *h = nullptr;
}
