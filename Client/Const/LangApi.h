// The game languages as the UI offers them: which ids may be the spoken
// (audio) language, the ordered list of selectable languages with the
// user's own language first, and each language's display-name text.
//
// Part of Client_Const (below the shell), because the preference store
// clamps the stored audio language with LangIsValid.
#pragma once
#include <cstdint>

enum : uint32_t {
    LANG_LISTED_COUNT = 12,      // languages 0..10 and 17
    LANG_NAME_NONE    = 100298,  // the no-text id, for an id without a name
};

// Whether the id may be the audio language: 0..5 and 7.
bool     LangIsValid(int32_t language);
uint32_t LangGetCount();
// The language at a position of the list (position above 11 is a caller
// error): the operating system's language first when it is one of the
// twelve (else 0), then the others in the order 0..10, 17.
uint32_t LangGetListed(uint32_t position);
// The display-name text id of a language; LANG_NAME_NONE for any other id.
uint32_t LangGetNameTextId(int32_t language);
// Builds the list from the operating system's language now; the first
// LangGetListed builds it when nothing did.
void     LangApiInit();
