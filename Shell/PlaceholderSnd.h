// Operations of the sound system the client main calls. Its own subsystem
// replaces these declarations and Shell/PlaceholderSnd.cpp.
#pragma once
#include <cstdint>

void SndSetOutputMode(uint32_t mode);
void SndSetGlobalVar(uint32_t key, uint32_t value);
void SndLoadCategories(const char16_t* fileName);
void SndLoadEnvironments(const char16_t* fileName);
void SndStart(uint32_t flags);
void SndShutdown();
void SndSetAppActive(uint32_t active);
