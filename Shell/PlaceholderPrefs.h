// Operations of the preferences store the client main calls. The store's
// own code replaces these declarations and Shell/PlaceholderPrefs.cpp.
#pragma once
#include <cstdint>

void            PrLoad();
void            PrSaveNow();
uint32_t        PrGetFlag(uint32_t index);
uint32_t        PrGetValue(uint32_t index);
int32_t         PrGetChoice(uint32_t index);
const char16_t* PrGetString(uint32_t index);
