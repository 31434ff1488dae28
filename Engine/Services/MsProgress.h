// The progress tracker every map load and expansion step reports through.
// A stack of ranges divides the whole: a step pushes the share it will take
// of the current range and pops it when done, which moves the base to the
// share's end whatever the step reported inside it.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"

// Called with (code, user word, value); code 0 is "a step finished".
using MsProgressFunc = void (*)(uint32_t code, uintptr_t user, float value);

struct MsProgressRange {
    float start;
    float end;
};

struct MsProgress {
    MsProgressFunc report = nullptr;
    uintptr_t      user = 0;
    float          current = 0;
    float          base = 0;
    float          lastReported = 0;
    Array<MsProgressRange> ranges{8};  // never empty once initialised
};

// Sets the report function and the single range {0, 1}.
void MsProgressInit(MsProgress* p, MsProgressFunc report, uintptr_t user);
void MsProgressPush(MsProgress* p, float fraction);
void MsProgressPop(MsProgress* p);
void MsProgressReport(MsProgress* p, uint32_t code);
