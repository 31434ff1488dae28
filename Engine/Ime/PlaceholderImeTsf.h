// The text-services client of the input-method front end, as the front end
// calls it. A placeholder until that client is built: its start-up fails, so
// the front end serves input with the IMM32 client.
#pragma once
#include <cstdint>

uint32_t CtfStartup();  // 1 when the framework is available
void     CtfShutdown();
void     CtfAttachDocument(uint32_t window);
void     CtfFocusDocument(uint32_t real);  // 1 the real document, 0 the empty one
void     CtfAbortCandidates();
void     CtfSelectCandidate(uint32_t candidate);
void     CtfEndComposition();
void     CtfSetOwnUi(uint32_t flag);
void     CtfSetText(const char16_t* text, uint32_t count);
void     CtfSetSelection(uint32_t activeEnd, uint32_t start, uint32_t end);
void     CtfSetCompositionRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
