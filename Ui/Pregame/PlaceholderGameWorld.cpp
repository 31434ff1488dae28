/*
 * Both functions do nothing, so callers may run them at any time.
 */
#include "Ui/Pregame/PlaceholderGameWorld.h"

void GmCamPlace(const float*, float) {}
void GameWorldWarmCaches() {}
