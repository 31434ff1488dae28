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
