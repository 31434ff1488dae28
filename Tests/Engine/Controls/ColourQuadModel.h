// A model of one flat unit quad in one colour: what the frame tests hand to
// frames that show a model (a dragged model, a model slot), told apart by
// colour.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrProc.h"

inline Handle ColourQuadModel(uint32_t argb) {
    struct P {
        float x, y, z;
    } const v[4] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    const uint16_t idx[6] = {0, 1, 2, 2, 1, 3};
    Handle geo = GrGeosetCreate(4, FvfPosition, v, 6, idx, 0);
    Handle mat = GrBuildColorMaterial(argb, 0x3E0, 0);
    Handle model = GrModelCreate(1, &geo, &mat, nullptr, nullptr);
    HandleClose(geo);
    HandleClose(mat);
    return model;
}
