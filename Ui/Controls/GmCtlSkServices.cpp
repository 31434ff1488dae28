/*
 * Holds the one pointer through which skill controls reach their helper functions; it starts at a
 * fallback table and is never null, though the fallback's tipSkill is.
 */
#include "Ui/Controls/GmCtlSkServices.h"

#include "Shell/Text.h"

namespace {

const uint16_t* Empty() { return TextEncodeId(1); }

const GmCtlSkServices kUnbound{
    [](float) { return Empty(); },
    [](uint32_t) { return Empty(); },
    [](uint32_t) { return Empty(); },
    [](uint32_t) { return Empty(); },
    [](uint32_t, uint32_t) { return Empty(); },
    [](uint32_t) { return 0.0f; },
    [](uint32_t, uint32_t) { return 0u; },
    [](uint32_t) { return 1u; },
    nullptr,
};
const GmCtlSkServices* s_services = &kUnbound;

}  // namespace

// Keeps the pointer, not a copy, so the table must stay alive while it is set.
void GmCtlSkSetServices(const GmCtlSkServices* services) { s_services = services ? services : &kUnbound; }
const GmCtlSkServices& GmCtlSkGetServices() { return *s_services; }
