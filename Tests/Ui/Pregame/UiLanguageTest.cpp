// The two language slots: the check's rules by screen, installation and
// account territory as one table; a change reaching every module; a preview
// that is never saved; refusal of ids no language has; the start-up's
// choice from the preferences.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Log.h"
#include "Base/Os/OsReg.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Net/GcApi.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrFont.h"
#include "Platform/Os/PlatReg.h"
#include "Shell/InInstall.h"
#include "Shell/Text.h"
#include "Shell/Url.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiLanguage.h"
#include "Ui/Pregame/UiServices.h"

namespace {

uint32_t g_screen = UI_SCREEN_NONE;

// The screen that is up answers the screen query.
uint32_t Screen(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg != UI_MSG_QUERY_SCREEN) return FrameCallNext(rec, wparam, lparam);
    if (g_screen != UI_SCREEN_NONE) *reinterpret_cast<uint32_t*>(wparam) = g_screen;
    return 0;
}

class UiLanguageTest : public prtest::Store {
protected:
    TestScratch hives{"langreg"};
    PropBlock*  block = nullptr;
    LogReader*  logs = nullptr;
    std::string savedLocale;
    bool        hadLocale = false;

    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        if (const char* l = getenv("LC_ALL")) hadLocale = true, savedLocale = l;
        setenv("LC_ALL", "de_DE.UTF-8", 1);  // the user's language is 3
        prtest::Store::SetUp();
        InTestEnsureInit();
        PlatRegSetHiveFile(PLAT_REG_USER, hives.Path("user").c_str(), false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, hives.Path("machine").c_str(), false);
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeSet(1, TIME_FILETIME_2001);
        screen = FrameCreate(0, 0, 0, Screen, 0, nullptr);
        FrameRegisterBroadcast(screen, UI_MSG_QUERY_SCREEN);
        Situation(UI_SCREEN_NONE, 0, 0, 0);
        UiLanguageReset();
        AvPlaceholderRecord(true);
        logs = LogReaderOpen(0);
    }
    void TearDown() override {
        LogReaderClose(logs);
        AvPlaceholderRecord(false);
        UiLanguageReset();
        Situation(UI_SCREEN_NONE, 0, 0, 0);
        ExeSetContext(nullptr);
        PropDestroy(block);
        PlatRegSetHiveFile(PLAT_REG_USER, nullptr, false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, nullptr, true);
        prtest::Store::TearDown();
        if (hadLocale) setenv("LC_ALL", savedLocale.c_str(), 1);
        else unsetenv("LC_ALL");
    }
    void Situation(uint32_t screenUp, int32_t installTerritory, int32_t accountTerritory, int flag8) {
        g_screen = screenUp;
        // The installation's "Territory" value, as the installer writes it.
        OsRegKey key = OsRegCreateKey(HKEY_CURRENT_USER, InGetInstallKey(), KEY_ALL_ACCESS);
        ASSERT_TRUE(key);
        OsRegWriteDword(key, u"Territory", uint32_t(installTerritory));
        OsRegCloseKey(key);
        ASSERT_EQ(installTerritory, InGetTerritory());
        GcApiCache()->territory = accountTerritory;
        MsCliPlaceholderSetInstanceFlag8(flag8);
    }
    std::vector<std::string> TakeCalls() {
        std::vector<std::string> c;
        c.swap(AvPlaceholderCalls());
        return c;
    }
    bool Logged(const std::string& text) { return pregametest::LogsShow(logs, text); }
    FrameId screen = 0;
};

struct CheckCase {
    uint32_t screen;
    int32_t  install, account;
    int      flag8;
    int32_t  language;
    uint32_t slot;
    uint32_t allowed, reason;  // reason 0: left as it was
};

TEST_F(UiLanguageTest, TheCheckFollowsScreenInstallationAndAccountTerritory) {
    const uint32_t L = UI_SCREEN_LOGIN, N = UI_SCREEN_NONE, S = UI_SCREEN_STORE, G = 3;
    const CheckCase kCases[] = {
        // What each slot can carry.
        {L, 0, 0, 0, 7, 0, 0, 2},   {L, 0, 0, 0, 6, 1, 0, 2},   {L, 0, 0, 0, 17, 1, 0, 2},
        {L, 0, 0, 0, 3, 2, 0, 2},   {L, 0, 0, 0, 3, 0, 1, 0},   {L, 0, 0, 0, 7, 1, 1, 0},
        // Before an account: installations of territory 5 and 6.
        {L, 5, 0, 0, 3, 0, 0, 2},   {N, 6, 0, 0, 0, 0, 0, 2},   {L, 5, 0, 0, 0, 1, 1, 0},
        {N, 6, 0, 0, 7, 1, 1, 0},   {L, 5, 0, 0, 3, 1, 0, 2},
        // The installation does not matter once a screen other than login is up.
        {G, 5, 0, 0, 3, 0, 1, 0},
        // The store refuses 6 and everything above 10, unless instance flag 8.
        {S, 0, 0, 0, 6, 0, 0, 3},   {S, 0, 0, 0, 11, 0, 0, 3},  {S, 0, 0, 0, 17, 0, 0, 3},
        {S, 0, 0, 0, 10, 0, 1, 0},  {S, 0, 0, 1, 6, 0, 1, 0},
        // The account territory.
        {G, 0, 0, 0, 7, 1, 0, 1},   {G, 0, 4, 0, 17, 0, 1, 0},  {G, 0, 5, 0, 3, 0, 0, 4},
        {G, 0, 6, 0, 0, 1, 1, 0},   {G, 0, 5, 0, 7, 1, 1, 0},   {G, 0, 6, 0, 3, 1, 0, 4},
        {G, 0, 5, 1, 3, 0, 1, 0},
    };
    for (const CheckCase& c : kCases) {
        Situation(c.screen, c.install, c.account, c.flag8);
        uint32_t reason = 0;
        EXPECT_EQ(c.allowed, UiLanguageCheck(c.language, c.slot, &reason))
            << "screen " << c.screen << " install " << c.install << " account " << c.account << " language "
            << c.language << " slot " << c.slot;
        EXPECT_EQ(c.reason, reason) << "language " << c.language << " slot " << c.slot;
    }
}

TEST_F(UiLanguageTest, AChangeReachesEveryModuleOnceAndAPreviewIsNeverSaved) {
    UiLanguageSet(4, UI_LANGUAGE_TEXT);
    EXPECT_EQ(4, UiLanguageGetCurrent(UI_LANGUAGE_TEXT));
    EXPECT_EQ(4u, PrGetValue(PR_VALUE_LANGUAGE));
    EXPECT_EQ(4u, TextGetLanguage());
    EXPECT_EQ(4, UrlGetLanguage());
    EXPECT_EQ(4u, FrameGetFontSet());
    UiLanguageSet(2, UI_LANGUAGE_AUDIO);
    UiLanguageSet(2, UI_LANGUAGE_AUDIO);  // current already: nothing
    EXPECT_EQ(2u, PrGetValue(PR_VALUE_LANGUAGE_AUDIO));
    EXPECT_EQ((std::vector<std::string>{"MsCliSetLanguage 4", "MsCliSetAudioLanguage 2"}), TakeCalls());

    // The preview: `first` unless it is what is shown, then `second`.
    EXPECT_EQ(1u, UiLanguagePreview(4, 9, UI_LANGUAGE_TEXT));
    EXPECT_EQ(9, UiLanguageGet(UI_LANGUAGE_TEXT));
    EXPECT_EQ(4, UiLanguageGetCurrent(UI_LANGUAGE_TEXT));
    EXPECT_EQ(9u, TextGetLanguage());
    EXPECT_EQ(9u, FrameGetFontSet());
    EXPECT_EQ(0u, UiLanguagePreview(9, 9, UI_LANGUAGE_TEXT));
    EXPECT_EQ(0u, UiLanguagePreview(7, 4, UI_LANGUAGE_TEXT));  // refused by the check
    EXPECT_EQ(9, UiLanguageGet(UI_LANGUAGE_TEXT));
    UiLanguageCancelAllPreviews();
    EXPECT_EQ(4, UiLanguageGet(UI_LANGUAGE_TEXT));
    EXPECT_EQ(4u, TextGetLanguage());
    EXPECT_EQ(4u, FrameGetFontSet());
    EXPECT_EQ(4u, PrGetValue(PR_VALUE_LANGUAGE));
    EXPECT_TRUE(TakeCalls().empty());  // the mission client never heard of the preview

    // The default preview on a login screen of a territory-5 installation:
    // no text language passes, so the preview is refused and nothing moves.
    Situation(UI_SCREEN_LOGIN, 5, 0, 0);
    EXPECT_EQ(0u, UiLanguagePreviewDefault());
    EXPECT_EQ(4, UiLanguageGet(UI_LANGUAGE_TEXT));
}

TEST_F(UiLanguageTest, IdsNoLanguageHasAreRefusedWithALogLine) {
    UiLanguageSet(1, UI_LANGUAGE_TEXT);
    TakeCalls();
    uint32_t reason = 0;
    EXPECT_EQ(0u, UiLanguageCheck(18, UI_LANGUAGE_TEXT, &reason));
    EXPECT_EQ(2u, reason);
    UiLanguageSet(40, UI_LANGUAGE_TEXT);  // a district language from the server
    UiLanguageSet(-2, UI_LANGUAGE_AUDIO);
    EXPECT_EQ(0u, UiLanguageTrySet(18, UI_LANGUAGE_TEXT));
    EXPECT_EQ(0u, UiLanguagePreview(1, 25, UI_LANGUAGE_TEXT));
    EXPECT_TRUE(Logged("language 40 refused"));
    EXPECT_EQ(1, UiLanguageGet(UI_LANGUAGE_TEXT));
    EXPECT_EQ(-1, UiLanguageGetCurrent(UI_LANGUAGE_AUDIO));
    EXPECT_EQ(1u, TextGetLanguage());
    EXPECT_TRUE(TakeCalls().empty());
    EXPECT_DEATH(UiLanguageSet(1, 2), "slot <= 1");
}

TEST_F(UiLanguageTest, TextLanguagesThePreferenceCannotHoldAreUsedButNotStored) {
    UiLanguageSet(2, UI_LANGUAGE_TEXT);
    // At login on an account of territory 5 with a Simplified Chinese
    // system: no text language passes the check, and the defaults fall back
    // to the system's language, 7.
    setenv("LC_ALL", "zh_CN.UTF-8", 1);
    Situation(3, 0, 5, 0);
    UiLanguageResetDefaults();
    EXPECT_EQ(7, UiLanguageGetCurrent(UI_LANGUAGE_TEXT));
    EXPECT_EQ(7u, TextGetLanguage());
    EXPECT_EQ(2u, PrGetValue(PR_VALUE_LANGUAGE));
    EXPECT_EQ(7, UiLanguageGetCurrent(UI_LANGUAGE_AUDIO));
    EXPECT_EQ(7u, PrGetValue(PR_VALUE_LANGUAGE_AUDIO));
    // A language no rule refuses before an account is known.
    Situation(UI_SCREEN_LOGIN, 0, 0, 0);
    EXPECT_EQ(1u, UiLanguageTrySet(12, UI_LANGUAGE_TEXT));
    EXPECT_EQ(12u, TextGetLanguage());
    EXPECT_EQ(2u, PrGetValue(PR_VALUE_LANGUAGE));
    EXPECT_TRUE(Logged("text language 12 is used but not kept"));
}

TEST_F(UiLanguageTest, TheStartTakesThePreferencesWithTheirFallBacks) {
    struct StartCase {
        uint32_t language, audio, match;
        int32_t  install;
        int32_t  text, spoken;
    };
    const StartCase kCases[] = {
        {4, 2, 0, 0, 4, 2},    // both preferences as stored
        {8, 2, 1, 0, 8, 0},    // the audio follows the text; 8 cannot be spoken: the first that can
        {17, 5, 0, 5, -1, 0},  // a territory-5 installation: no text language, audio 0
    };
    for (const StartCase& c : kCases) {
        // A text system of its own for each start (files register once).
        ExeSetContext(nullptr);
        PropDestroy(block);
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeSet(1, TIME_FILETIME_2001);
        UiLanguageReset();
        Situation(UI_SCREEN_NONE, c.install, 0, 0);
        PrSetValue(PR_VALUE_LANGUAGE, c.language);
        PrSetValue(PR_VALUE_LANGUAGE_AUDIO, c.audio);
        PrSetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT, c.match);
        UiLanguageStart();
        EXPECT_EQ(c.text, UiLanguageGetCurrent(UI_LANGUAGE_TEXT)) << c.language;
        EXPECT_EQ(c.spoken, UiLanguageGetCurrent(UI_LANGUAGE_AUDIO)) << c.language;
    }
    // The defaults: the user's language (3) when the text slot allows it,
    // and audio from the text language or, where that cannot be spoken, the
    // user's.
    Situation(UI_SCREEN_NONE, 0, 0, 0);
    EXPECT_EQ(3u, UiLanguageDefaultText());
    UiLanguageSet(9, UI_LANGUAGE_TEXT);
    EXPECT_EQ(3u, UiLanguageDefaultAudio());
    UiLanguageResetDefaults();
    EXPECT_EQ(3, UiLanguageGetCurrent(UI_LANGUAGE_TEXT));
    EXPECT_EQ(3, UiLanguageGetCurrent(UI_LANGUAGE_AUDIO));
}

}  // namespace
