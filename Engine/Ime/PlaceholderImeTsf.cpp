// Placeholder of the text-services client: the framework never starts, so
// none of the other operations is reached by the front end.
#include "Engine/Ime/PlaceholderImeTsf.h"

uint32_t CtfStartup() { return 0; }
void     CtfShutdown() {}
void     CtfAttachDocument(uint32_t) {}
void     CtfFocusDocument(uint32_t) {}
void     CtfAbortCandidates() {}
void     CtfSelectCandidate(uint32_t) {}
void     CtfEndComposition() {}
void     CtfSetOwnUi(uint32_t) {}
void     CtfSetText(const char16_t*, uint32_t) {}
void     CtfSetSelection(uint32_t, uint32_t, uint32_t) {}
void     CtfSetCompositionRect(int32_t, int32_t, int32_t, int32_t) {}
