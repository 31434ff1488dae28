// Placeholder of the language module of the pre-game screens, until that
// subsystem is built; its own code replaces this file and
// Shell/PlaceholderLanguage.cpp. It registers the string files of every
// language row with the text cache, sets the text language from the
// "Language" preference and, with no file server to fetch from, answers a
// request for a string file the archive lacks with one built from the texts
// compiled into the program.
#pragma once
#include <cstdint>

template <class T> struct Array;

// The request callback handed to the text cache: makes the string file of
// that archive id available in the default archive.
void UiLanguageRequestFile(uint32_t fileId);
// TextSetCacheCallback and TextSetLanguageFiles for every row with files.
void UiLanguageRegisterFiles();
// Registers the files and sets the text language from the preference.
void UiLanguageStart();
// The language the "Language" preference names (a row without files gives 0).
uint32_t UiLanguageFromPreference();
// The content of string file `index` of a row as the compiled-in texts give
// it: 1024 records, the embedded texts at their text ids, id 8 showing its
// first literal parameter, every other string empty.
void UiLanguageBuildFile(uint32_t row, uint32_t index, Array<uint8_t>* out);
