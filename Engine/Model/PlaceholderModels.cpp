#include "Engine/Model/PlaceholderModels.h"

#include "Base/rtl/AssertAt.h"

namespace {
uint32_t gPreviewMode = 0;
}

void ModelSetPreviewMode(uint32_t mode) {
    ASSERT_AT(mode <= 1, "Model", __LINE__);
    gPreviewMode = mode;
}

uint32_t ModelGetPreviewMode() { return gPreviewMode; }

#include "Base/rtl/RtlMath.h"

namespace {
Vec3 gViewPosition{0, 0, 0};
Vec3 gViewDirection{0, 1, 0};
uint32_t gOffscreen = 0;
}  // namespace

void ModelViewChanged(const Vec3& position, const Vec3& direction) {
    gViewPosition = position;
    gViewDirection = direction;
}

void ModelGetView(Vec3* position, Vec3* direction) {
    *position = gViewPosition;
    *direction = gViewDirection;
}

void ModelSetOffscreenMode(int on) {
    if (on) {
        ++gOffscreen;
    } else {
        ASSERT_AT(gOffscreen > 0, "Model", __LINE__);
        --gOffscreen;
    }
}

uint32_t ModelGetOffscreenCount() { return gOffscreen; }
