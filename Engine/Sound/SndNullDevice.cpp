// The null device: every operation does nothing and answers nothing.
#include "Engine/Sound/SndSilentDevice.h"

namespace {

class SndNullDevice final : public SndSilentDevice {};

}  // namespace

SndDevice* SndGetNullDevice() {
    static SndNullDevice device;
    return &device;
}
