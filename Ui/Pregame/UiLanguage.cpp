#include "Ui/Pregame/UiLanguage.h"

#include "Base/Os/OsPath.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"
#include "Client/Const/LangApi.h"
#include "Client/Net/DnApi.h"
#include "Client/Net/GcApi.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/InInstall.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Shell/Url.h"
#include "Ui/Pregame/PlaceholderStringFiles.h"
#include "Ui/Pregame/UiServices.h"

namespace {

// The downloader's flag for a string file the text cache waits for.
constexpr uint32_t kStringFileRequestFlags = 16;
// The rows with string files, in the order they are registered.
constexpr uint32_t kRowOrder[] = {0, 1, 2, 3, 4, 5, 6, 8, 17, 7, 9, 10};

int32_t s_current[2] = {-1, -1};

// The preference, when it differs: storing marks the preference group for
// saving, and a start that only confirms the stored languages must not
// rewrite the profile. The Language preference holds 0..10 but 7, and 17;
// another text language (7 where the account's territory allows only it,
// 11..16 where no rule refuses them) is used for the session but not
// stored, as the preference store would refuse it.
void Store(uint32_t value, uint32_t language) {
    if (value == PR_VALUE_LANGUAGE && (language == 7 || (language > 10 && language != 17))) {
        LogMsg(LOG_LEVEL_NOTICE, u"Ui: text language %u is used but not kept in the preferences", language);
        return;
    }
    if (PrGetValue(value) != language) PrSetValue(value, language);
}
int32_t s_pending[2] = {-1, -1};

bool IsId(int32_t language) { return language >= 0 && language < int32_t(UI_LANGUAGE_IDS); }

// An id from outside the program that no language has: refused, said once
// per call.
bool RefuseOutside(int32_t language, const char16_t* what) {
    if (IsId(language)) return false;
    LogMsg(LOG_LEVEL_ERROR, u"Ui: %s of language %d refused: there is no such language", what, language);
    return true;
}

void OnFileRequest(uint32_t fileId) {
    // No file server serves string files yet: the placeholder builds them.
    if (PlaceholderStringFileProvide(fileId)) return;
    DnRequestFiles(1, &fileId, kStringFileRequestFlags);
}

// The text language of a preview shown or ended: the text system and the
// font set, flagged as a preview so that nothing is stored.
void ShowText(int32_t language, uint32_t flags) {
    TextSetLanguage(uint32_t(language));
    FrameSetFontSet(uint32_t(language), flags);
}

// The first acceptable of the preferred language and then 0..10.
void StartSlot(int32_t preferred, uint32_t slot) {
    if (UiLanguageTrySet(preferred, slot)) return;
    for (int32_t language = 0; language <= 10; ++language)
        if (UiLanguageTrySet(language, slot)) return;
}

}  // namespace

int32_t UiLanguageGetCurrent(uint32_t slot) {
    ASSERT(slot <= 1);
    return s_current[slot];
}

int32_t UiLanguageGet(uint32_t slot) {
    ASSERT(slot <= 1);
    return s_pending[slot] != -1 ? s_pending[slot] : s_current[slot];
}

uint32_t UiLanguageCheck(int32_t language, uint32_t slot, uint32_t* reason) {
    const auto refuse = [reason](uint32_t why) {
        if (reason) *reason = why;
        return 0u;
    };
    if (RefuseOutside(language, u"a check")) return refuse(UI_LANGUAGE_REFUSED);
    // What each slot can carry at all.
    if (slot == UI_LANGUAGE_TEXT) {
        if (language == 7) return refuse(UI_LANGUAGE_REFUSED);
    } else if (slot == UI_LANGUAGE_AUDIO) {
        if (!LangIsValid(language)) return refuse(UI_LANGUAGE_REFUSED);
    } else {
        return refuse(UI_LANGUAGE_REFUSED);
    }
    // Before an account is known, the installation's territory decides.
    const uint32_t screen = UiQueryScreen();
    if (screen == UI_SCREEN_LOGIN || screen == UI_SCREEN_NONE) {
        const int32_t territory = InGetTerritory();
        if (territory != 5 && territory != 6) return 1;
        if (language == 7 || (slot == UI_LANGUAGE_AUDIO && language == 0)) return 1;
        return refuse(UI_LANGUAGE_REFUSED);
    }
    if (MsCliTestInstanceFlag8()) return 1;
    if (screen == UI_SCREEN_STORE && (language > 10 || language == 6)) return refuse(UI_LANGUAGE_REFUSED_STORE);
    // Then the account's territory.
    const int32_t territory = GcGetTerritory();
    if (territory != 5 && territory != 6) return language == 7 ? refuse(UI_LANGUAGE_REFUSED_TERRITORY) : 1;
    if (language == 7 || (slot == UI_LANGUAGE_AUDIO && language == 0)) return 1;
    return refuse(UI_LANGUAGE_REFUSED_ACCOUNT);
}

uint32_t UiLanguageTrySet(int32_t language, uint32_t slot) {
    if (!UiLanguageCheck(language, slot, nullptr)) return 0;
    UiLanguageSet(language, slot);
    return 1;
}

void UiLanguageSet(int32_t language, uint32_t slot) {
    ASSERT(slot <= 1);
    if (RefuseOutside(language, u"a change")) return;
    if (language == s_current[slot]) return;
    s_current[slot] = language;
    s_pending[slot] = -1;
    const uint32_t id = uint32_t(language);
    if (slot == UI_LANGUAGE_TEXT) {
        Store(PR_VALUE_LANGUAGE, id);
        TextSetLanguage(id);
        GcSetServerLanguage(id);
        UrlSetLanguage(language);
        MsCliSetLanguage(id);
        FrameSetFontSet(id, 0);
    } else {
        MsCliSetAudioLanguage(id);
        Store(PR_VALUE_LANGUAGE_AUDIO, id);
    }
}

uint32_t UiLanguageDefaultText() {
    const int32_t user = OsGetUserLanguage();
    if (UiLanguageCheck(user, UI_LANGUAGE_TEXT, nullptr)) return uint32_t(user);
    for (int32_t language = 0; language <= 10; ++language)
        if (UiLanguageCheck(language, UI_LANGUAGE_TEXT, nullptr)) return uint32_t(language);
    return uint32_t(user);
}

uint32_t UiLanguageDefaultAudio() {
    const int32_t text = s_current[UI_LANGUAGE_TEXT];
    if (LangIsValid(text)) return uint32_t(text);
    return LangSelectValid(uint32_t(text));
}

void UiLanguageResetDefaults() {
    UiLanguageSet(int32_t(UiLanguageDefaultText()), UI_LANGUAGE_TEXT);
    UiLanguageSet(int32_t(UiLanguageDefaultAudio()), UI_LANGUAGE_AUDIO);
}

uint32_t UiLanguagePreview(int32_t first, int32_t second, uint32_t slot) {
    ASSERT(slot <= 1);
    if (RefuseOutside(first, u"a preview") || RefuseOutside(second, u"a preview")) return 0;
    const int32_t effective = UiLanguageGet(slot);
    int32_t chosen = first;
    if (first == effective) {
        if (second == effective) return 0;
        chosen = second;
    }
    if (!UiLanguageCheck(chosen, slot, nullptr)) return 0;
    s_pending[slot] = chosen;
    if (slot == UI_LANGUAGE_TEXT) ShowText(chosen, chosen == 0 ? 3 : 2);
    return 1;
}

uint32_t UiLanguagePreviewDefault() {
    return UiLanguagePreview(0, int32_t(UiLanguageDefaultText()), UI_LANGUAGE_TEXT);
}

void UiLanguageCancelPreview(uint32_t slot) {
    ASSERT(slot <= 1);
    if (!IsId(s_pending[slot]) || !IsId(s_current[slot])) return;
    if (!UiLanguageCheck(s_current[slot], slot, nullptr)) return;
    s_pending[slot] = -1;
    if (slot == UI_LANGUAGE_TEXT) ShowText(s_current[slot], 2);
}

void UiLanguageCancelAllPreviews() {
    UiLanguageCancelPreview(UI_LANGUAGE_TEXT);
    UiLanguageCancelPreview(UI_LANGUAGE_AUDIO);
}

void UiLanguageRegisterFiles() {
    TextSetCacheCallback(OnFileRequest, TEXT_STRINGS_PER_FILE);
    // A string file of the data that lacks the embedded texts still shows
    // them.
    TextSetFallback(PlaceholderStringFileText);
    for (uint32_t row : kRowOrder) TextSetLanguageFiles(row, CONST_TXT_FILE_COUNT, ConstTxtFileNames(row));
}

void UiLanguageStart() {
    LangApiInit();
    const int32_t text = int32_t(PrGetValue(PR_VALUE_LANGUAGE));
    StartSlot(text, UI_LANGUAGE_TEXT);
    const bool match = PrGetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT) != 0;
    StartSlot(match ? text : int32_t(PrGetValue(PR_VALUE_LANGUAGE_AUDIO)), UI_LANGUAGE_AUDIO);
    UiLanguageRegisterFiles();
    LogMsg(LOG_LEVEL_NOTICE, u"Ui: text language %d, audio language %d", s_current[0], s_current[1]);
}

void UiLanguageReset() {
    s_current[0] = s_current[1] = -1;
    s_pending[0] = s_pending[1] = -1;
}
