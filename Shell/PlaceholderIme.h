// Input-method module of the UI controls, as the OS input layer uses it. A
// placeholder until the UI controls land: no input method is active.
#pragma once
#include <cstdint>

#include "Base/Os/OsInput.h"

uint32_t ImeFilterMessage(const OsInputMsg* msg);
uint32_t ImeTranslateMessage(const OsInputMsg* msg, OsInputRecord* record);
uint32_t ImePeekMessage(OsInputMsg* msg);
uint32_t ImeGetMessage(OsInputMsg* msg, uint32_t* eaten);
void     ImeOnSetFocus(uint32_t window);
void     ImeOnKillFocus(uint32_t window);
void     ImeSetText(const char16_t* text, uint32_t count);
void     ImeSetSelection(uint32_t a, uint32_t b, uint32_t c);
uint32_t ImeSetEditRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
void     ImeSendPageDown();
void     ImeSendPageUp();
// Hands the module to the OS input layer (once the game window's context
// exists).
void     ImeAttach();
