// The login server's port, until the login layer's start-up names it.
#pragma once
#include <cstdint>

uint32_t FcGetServerPort();
