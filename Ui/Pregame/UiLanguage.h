// The client's two languages, slot 0 for text and slot 1 for spoken audio:
// which ids the current situation allows, applying a change to every module
// that depends on it, and a preview of the text language (held while the
// preview key is down) that is never saved.
//
// Language ids are 0..17 (the text system's rows). An id outside them that
// reaches these operations (a district language from the server, a preview
// request) is refused with a log line; a slot above 1 is a caller error.
#pragma once
#include <cstdint>

enum : uint32_t {
    UI_LANGUAGE_TEXT = 0,
    UI_LANGUAGE_AUDIO = 1,
    UI_LANGUAGE_IDS = 18,
};

// Why UiLanguageCheck refused.
enum : uint32_t {
    UI_LANGUAGE_REFUSED_TERRITORY = 1,  // needs another account territory; worth a notice at login
    UI_LANGUAGE_REFUSED = 2,            // not for this slot or this installation
    UI_LANGUAGE_REFUSED_STORE = 3,      // not offered in the store
    UI_LANGUAGE_REFUSED_ACCOUNT = 4,    // the account's territory allows only its own languages
};

// current[slot]; -1 until a language was set.
int32_t  UiLanguageGetCurrent(uint32_t slot);
// The previewed language of the slot when there is one, else current.
int32_t  UiLanguageGet(uint32_t slot);
// 1 when the language is allowed for the slot now, else 0 with the reason
// (when `reason` is not null).
uint32_t UiLanguageCheck(int32_t language, uint32_t slot, uint32_t* reason);
// UiLanguageSet when the check allows the language; 1 when it did.
uint32_t UiLanguageTrySet(int32_t language, uint32_t slot);
// Makes the language current for the slot (ending any preview of it) and
// tells the preferences, the text system, the login layer, the web links,
// the mission client and the frame system's font set (text), or the mission
// client and the preferences (audio). Nothing when it is current already.
void     UiLanguageSet(int32_t language, uint32_t slot);
uint32_t UiLanguageDefaultText();
uint32_t UiLanguageDefaultAudio();
void     UiLanguageResetDefaults();
// Shows `second` (or `first` when it is not the slot's effective language)
// until the preview is cancelled; the text slot switches the text system and
// the font set without saving anything. 0 when refused.
uint32_t UiLanguagePreview(int32_t first, int32_t second, uint32_t slot);
uint32_t UiLanguagePreviewDefault();
void     UiLanguageCancelPreview(uint32_t slot);
void     UiLanguageCancelAllPreviews();
// Hands the text cache its file request callback and every language row's
// string files.
void     UiLanguageRegisterFiles();
// UI start-up's language step: the text language from the Language
// preference, else the first of 0..10 the check allows; the audio language
// from the Language preference (LanguageAudioMatchText set) or the
// LanguageAudio preference, with the same fall-back; then the string files.
void     UiLanguageStart();
// Both slots back to "no language" and no preview (UI shut-down; tests).
void     UiLanguageReset();
