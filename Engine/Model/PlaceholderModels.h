// Placeholder for the models subsystem's model files and instances: the
// least the map layers call of it until that subsystem is built. It is
// replaced, with its callers unchanged, by the models subsystem.
#pragma once
#include <cstdint>

// The models' global material mode (0 or 1), which the map sets from its
// format level.
void     ModelSetPreviewMode(uint32_t mode);
uint32_t ModelGetPreviewMode();

// The camera view the models choose their detail from (the reflection pass
// and the render view set it), and the off-screen nesting counter.
struct Vec3;
void     ModelViewChanged(const Vec3& position, const Vec3& direction);
void     ModelGetView(Vec3* position, Vec3* direction);
void     ModelSetOffscreenMode(int on);  // 1 = +1, 0 = -1
uint32_t ModelGetOffscreenCount();
