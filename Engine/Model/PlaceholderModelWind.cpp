// Placeholder for the models' wind (see PlaceholderModelWind.h).
#include "Engine/Model/PlaceholderModelWind.h"

namespace {
Vec3 gWind{0, 0, 0};
}

void ModelSetWind(const Vec3& wind) { gWind = wind; }
Vec3 ModelGetWind() { return gWind; }
