// Placeholder for the process-wide wind of the animated models until the
// model animation exists: it keeps the last vector it was given, so that the
// environment's wind can be read back (PlaceholderModelWind.cpp).
#pragma once
#include "Base/rtl/RtlMath.h"

void ModelSetWind(const Vec3& wind);
Vec3 ModelGetWind();
