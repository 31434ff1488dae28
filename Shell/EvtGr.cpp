/*
 * Holds one duplicated device handle: EvtGrSetDevice stores it and registers EvtGrContextEnded as
 * the end hook, which closes and clears it so a later set passes the assertion.
 */
#include "Shell/EvtGr.h"

#include "Base/rtl/AssertAt.h"
#include "Engine/Gr/GrDevice.h"
#include "Shell/Evt.h"

namespace {
Handle g_device = nullptr;
}

void EvtGrSetDevice(Handle device) {
    ASSERT_AT(device, "EvtGr", 11);
    ASSERT_AT(!g_device, "EvtGr", 12);
    g_device = HandleDuplicate(device);
    EvtSetOsContextEndHook(EvtGrContextEnded);
    if (!GrDeviceValidate(g_device)) FATAL("Failed to validate Gr device");
}

void EvtGrContextEnded() {
    ASSERT_AT(g_device, "EvtGr", 20);
    HandleClose(g_device);
    g_device = nullptr;
}
