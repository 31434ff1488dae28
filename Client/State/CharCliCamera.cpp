/*
 * Compares the controlled character's walkBase stamp with the server time on request, and keeps
 * the camera mark in one flag, false until set.
 */
#include "Client/State/CharCliCamera.h"

#include "Client/State/CharCli.h"
#include "Base/rtl/Prop.h"
#include "Engine/Agent/Agent.h"

namespace {
bool s_cameraInside = false;
}

int CharCliRecentlyMoved() {
    const auto* c = static_cast<const CharCliContext*>(PropGetSlot(CHARCLI_SLOT));
    if (!c || !c->controlled) return 0;
    // A stamp ahead of the server time gives a negative difference and counts as recent.
    return int32_t(AgGetServerTime() - c->controlled->walkBase) < 2500 ? 1 : 0;
}

void CharCliSetCameraInside(bool inside) { s_cameraInside = inside; }
bool CharCliIsCameraInside() { return s_cameraInside; }
