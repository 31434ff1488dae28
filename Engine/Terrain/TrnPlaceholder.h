// Placeholder for the terrain's state that later work builds: the task lists, the update state and the texturing state. Each
// holds the fields the terrain object sets or reads at creation and
// destruction, and the calls do no more than record what was asked, so the
// terrain's own operations can be checked. Each subsystem's module replaces
// its part of this file.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

struct TrnTaskLists {
    uint32_t current;  // 5 when idle
};

struct TrnUpdateState {
    uint32_t flags;          // bit 2: rescan
    uint32_t requests;       // whole-window requests made
    uint32_t flushes;
    uint32_t relights;       // window relight requests (flags 2)
    float    viewDistance;
};

struct TrnTexState {
    uint32_t option;
    uint32_t mode;  // 1: chunks address one light texture over the whole terrain
    uint32_t quality;
    float    ambient;
    float    diffuse;
    uint32_t shadowColor;  // 5:6:5 colour in both halves
    float    sunElevation;
    float    sunCos;
    float    sunSin;
    float    shinyStrength, shinyScale, normalScale, shinyHeight;
    Array<char16_t> shinyName;     // with its terminator; empty when none
    Array<char16_t> textureFiles;  // names with their terminators, back to back
    uint32_t        textureFileCount;
};

void TrnTaskInit(TrnTaskLists* lists);
void TrnTaskDestroy(TrnTaskLists* lists);
void TrnUpdateInit(TrnUpdateState* update);
void TrnUpdateRequestRect(TrnUpdateState* update, uint32_t flags);
void TrnUpdateFlush(TrnUpdateState* update);
void TrnUpdateDestroy(TrnUpdateState* update);
void TrnTexInit(TrnTexState* tex, uint32_t quality);
void TrnTexSetQuality(TrnTexState* tex, uint32_t quality);
void TrnTexDestroy(TrnTexState* tex);
void TrnUpdateSetViewDistance(TrnUpdateState* update, float distance);
void TrnUpdateRefreshRect(TrnUpdateState* update, uint32_t flags);
// The shiny texture (name may be null: only the parameters change) and the
// terrain's texture file names (a list of terminated names, `count` of them).
void TrnTexSetShiny(TrnTexState* tex, const char16_t* name, float strength, float scale, float normalScale,
                    float height);
void TrnTexSetTextureFiles(TrnTexState* tex, const char16_t* names, uint32_t units, uint32_t count);
