// The general options page on a started frame system, a fresh preference
// store and the language service in a situation the test sets (screen,
// installation and account territory): the language lists waiting for the
// eleven native names, the switches and sliders with their flags and
// values, the clock and chat filter lists, the language changes with their
// refusals, and stored values outside the controls' ranges.
#include <gtest/gtest.h>

#include <sched.h>
#include <time.h>

#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsReg.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/Const/LangApi.h"
#include "Client/Net/GcApi.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Platform/Os/PlatReg.h"
#include "Shell/InInstall.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Shell/TextTestUtil.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/DlgOptGeneral.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Pregame/UiLanguage.h"
#include "Ui/Pregame/UiServices.h"

namespace {

uint32_t g_screen = UI_SCREEN_NONE;

uint32_t Screen(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg != UI_MSG_QUERY_SCREEN) return FrameCallNext(rec, wparam, lparam);
    if (g_screen != UI_SCREEN_NONE) *reinterpret_cast<uint32_t*>(wparam) = g_screen;
    return 0;
}

constexpr uint32_t kGameScreen = 3;

class DlgOptGeneralTest : public pregametest::DialogTest {
protected:
    DlgOptGeneralTest() : DialogTest("optgeneral") {}
    TestScratch hives{"optgenreg"};
    PropBlock*  block = nullptr;

    void SetUp() override {
        DialogTest::SetUp();
        InTestEnsureInit();
        PlatRegSetHiveFile(PLAT_REG_USER, hives.Path("user").c_str(), false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, hives.Path("machine").c_str(), false);
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        TimeSet(1, TIME_FILETIME_2001);
        PrResetForTest();
        PrLoad();
        screen = FrameCreate(0, 0, 0, Screen, 0, nullptr);
        FrameRegisterBroadcast(screen, UI_MSG_QUERY_SCREEN);
        Situation(kGameScreen, 0);
        UiLanguageReset();
        UiLanguageSet(0, UI_LANGUAGE_TEXT);
        UiLanguageSet(0, UI_LANGUAGE_AUDIO);
    }
    void TearDown() override {
        if (owner) FrameDestroy(owner);
        UiLanguageReset();
        Situation(UI_SCREEN_NONE, 0);
        PrResetForTest();
        ExeSetContext(nullptr);
        PropDestroy(block);
        PlatRegSetHiveFile(PLAT_REG_USER, nullptr, false);
        PlatRegSetHiveFile(PLAT_REG_MACHINE, nullptr, true);
        DialogTest::TearDown();
    }
    void Situation(uint32_t screenUp, int32_t accountTerritory) {
        g_screen = screenUp;
        GcApiCache()->territory = accountTerritory;
        MsCliPlaceholderSetInstanceFlag8(0);
    }
    void Open(const DlgOptGeneralParam* param = nullptr) {
        owner = Box("owner", root, 0, 0, 600, 900);
        page = FrameCreate(owner, 0, 0, DlgOptGeneralProc, reinterpret_cast<uintptr_t>(param), u"General");
        ASSERT_NE(page, 0u);
        FrameSetRect(page, {0, 0}, {500, 850});
        frtest::Tick();
    }
    // Opens and lets every native name arrive.
    void OpenWithNames(const DlgOptGeneralParam* param = nullptr) {
        Open(param);
        frtest::TextStub::CompleteAll();
        frtest::Tick();
    }
    void Close() {
        FrameDestroy(owner);
        owner = page = 0;
    }
    FrameId Child(uint32_t id) const { return FrameGetChild(page, id); }
    std::vector<uint32_t> Values(uint32_t list) const {
        std::vector<uint32_t> v;
        uint32_t count = 0;
        FrameSendMessage(Child(list), CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&count), 0);
        for (uint32_t i = 0; i < count; ++i) v.push_back(CtlDropListGetItemValue(Child(list), i));
        return v;
    }
    uint32_t Selected(uint32_t list) const {
        const int32_t i = CtlDropListGetSelection(Child(list));
        return i < 0 ? 0xFFFFFFFFu : CtlDropListGetItemValue(Child(list), uint32_t(i));
    }
    // The player picks the item of that value.
    void Pick(uint32_t list, uint32_t value) {
        const std::vector<uint32_t> v = Values(list);
        for (uint32_t i = 0; i < v.size(); ++i)
            if (v[i] == value) {
                FrameSendMessage(Child(list), CTL_DROPLIST_MSG_SELECT, i, 0);
                FrameNotifyParent(Child(list), 6, i, 0);
                return;
            }
        ADD_FAILURE() << "no item " << value << " in list " << list;
    }
    // The encoded words the error box on the root shows; empty when none.
    std::u16string ErrorShown() {
        const FrameId box = FrameGetChild(root, DLG_OPT_GENERAL_ERROR_BOX);
        if (!box) return u"";
        frtest::TextStub::CompleteAll();
        const FrameId msgBox = FrameGetChild(box, 0);
        if (!msgBox) return u"<no message box>";
        const FrameId text = CtlViewGetContent(FrameGetChild(msgBox, DLG_MSG_CHILD_TEXT));
        Array<char16_t> got(16);
        CtlTextMlGetSource(text, &got);
        return got.count ? std::u16string(got.data) : std::u16string();
    }
    FrameId owner = 0, page = 0, screen = 0;
};

TEST_F(DlgOptGeneralTest, TheLanguageListsAppearOnlyOnceTheEleventhNativeNameArrives) {
    PrSetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT, 0);
    Open();
    EXPECT_FALSE(FrameIsVisible(Child(DLG_OPT_GENERAL_LANGUAGES)));
    EXPECT_FALSE(FrameIsVisible(Child(DLG_OPT_GENERAL_AUDIO)));
    // The page's own texts arrive first; then the native names, all but the
    // last one queued (language 0).
    std::vector<frtest::TextStub::Pending> all, names;
    all.swap(frtest::TextStub::Get().pending);
    for (const frtest::TextStub::Pending& p : all) {
        bool name = false;
        for (int32_t n = 0; n < int32_t(DLG_OPT_GENERAL_NATIVE_NAMES); ++n)
            name |= p.text == pregametest::Words(TextEncodeId(LangGetNameTextId(n)));
        if (name) names.push_back(p);
        else if (!p.cancelled) p.done(p.user, p.text.c_str());
    }
    ASSERT_EQ(names.size(), size_t(DLG_OPT_GENERAL_NATIVE_NAMES));
    EXPECT_EQ(names.front().text, pregametest::Words(TextEncodeId(LangGetNameTextId(10))));
    for (size_t i = 0; i + 1 < names.size(); ++i) names[i].done(names[i].user, names[i].text.c_str());
    EXPECT_FALSE(FrameIsVisible(Child(DLG_OPT_GENERAL_LANGUAGES)));
    names.back().done(names.back().user, names.back().text.c_str());
    EXPECT_TRUE(FrameIsVisible(Child(DLG_OPT_GENERAL_LANGUAGES)));
    EXPECT_TRUE(FrameIsVisible(Child(DLG_OPT_GENERAL_AUDIO)));
    // Every listed language but 7, in the list's order; the audio list
    // starts with "same as text" and has only the spoken languages.
    std::vector<uint32_t> text, audio{DLG_OPT_GENERAL_AUDIO_MATCH};
    for (uint32_t p = 0; p < LangGetCount(); ++p) {
        const uint32_t l = LangGetListed(p);
        if (l == 7) continue;
        text.push_back(l);
        if (LangIsValid(int32_t(l))) audio.push_back(l);
    }
    EXPECT_EQ(Values(DLG_OPT_GENERAL_LANGUAGES), text);
    EXPECT_EQ(Values(DLG_OPT_GENERAL_AUDIO), audio);
    EXPECT_EQ(Selected(DLG_OPT_GENERAL_LANGUAGES), 0u);
    EXPECT_EQ(Selected(DLG_OPT_GENERAL_AUDIO), 0u);
}

// The row labels' texts come after the page has laid itself out once: the
// relayout they start measures them again, so the controls stand right of
// the widest label and 10 more, not of the empty labels' cell.
TEST_F(DlgOptGeneralTest, TheRowsControlsStandRightOfTheWidestLabelOnceTheTextsHaveCome) {
    OpenWithNames();
    frtest::TextStub::CompleteAll();
    frtest::Tick();
    frtest::Tick();
    float widest = 0;
    for (uint32_t id : {0u, 1u, 2u, 3u, 26u, 27u, 28u}) widest = std::max(widest, FrameMeasure(Child(id), {0, 0}).width);
    ASSERT_GT(widest, 0.0f) << "the labels have words";
    const float left = FrameGetClientRect(page).left;
    for (uint32_t slider : {DLG_OPT_GENERAL_FLOATER, DLG_OPT_GENERAL_FOV, DLG_OPT_GENERAL_ROTATE})
        EXPECT_FLOAT_EQ(FrameGetClientRect(Child(slider)).left - left, widest + 10) << slider;
}

TEST_F(DlgOptGeneralTest, EachSwitchShowsAndStoresItsFlag) {
    struct Case {
        uint32_t child, flag;
        bool     inverted;
    };
    const Case cases[] = {
        {9, 18, false},  {7, 23, true},   {8, 22, false},  {23, 66, false}, {5, 92, false},  {6, 21, true},
        {19, 57, false}, {20, 58, false}, {21, 59, false}, {24, 69, false}, {14, 52, false}, {10, 50, false},
        {11, 85, false}, {12, 86, false}, {15, 87, false}, {16, 88, false}, {17, 89, false}, {18, 90, false},
        {22, 60, true},  {13, 51, false}, {25, 17, false},
    };
    Situation(kGameScreen, 1);  // the ratings box is there only for territory 1
    for (const Case& c : cases) PrSetFlag(c.flag, 1);
    Open();
    for (const Case& c : cases) {
        ASSERT_NE(Child(c.child), 0u) << c.child;
        EXPECT_EQ(CtlGet72(Child(c.child)), c.inverted ? 0u : 1u) << c.child;
        FrameNotifyParent(Child(c.child), c.inverted ? 7 : 8, 0, 0);
        EXPECT_EQ(PrGetFlag(c.flag), 0u) << c.child;
        FrameNotifyParent(Child(c.child), c.inverted ? 8 : 7, 0, 0);
        EXPECT_EQ(PrGetFlag(c.flag), 1u) << c.child;
    }
    Close();
    Situation(kGameScreen, 2);
    Open();
    EXPECT_EQ(Child(DLG_OPT_GENERAL_KOREAN_RATINGS), 0u);
}

TEST_F(DlgOptGeneralTest, SlidersStoreOnReleaseAndDriveTheCamera) {
    Open();
    GmCamSetFieldOfView(50);
    GmCamSetRotationSpeed(1);
    const uint32_t fovBefore = PrGetValue(36);
    // Dragging stores nothing.
    FrameNotifyParent(Child(DLG_OPT_GENERAL_FOV), 7, 61, 0);
    EXPECT_EQ(PrGetValue(36), fovBefore);
    EXPECT_EQ(GmCamGetFieldOfView(), 50.0f);
    struct Case {
        uint32_t slider, value;
        int32_t  moved;
    };
    for (const Case c : {Case{DLG_OPT_GENERAL_FLOATER, 7, 42}, Case{DLG_OPT_GENERAL_FOV, 36, 61},
                         Case{DLG_OPT_GENERAL_ROTATE, 37, 150}}) {
        FrameNotifyParent(Child(c.slider), 8, uintptr_t(c.moved), 0);
        EXPECT_EQ(PrGetValue(c.value), uint32_t(c.moved)) << c.slider;
    }
    EXPECT_EQ(GmCamGetFieldOfView(), 61.0f);
    EXPECT_FLOAT_EQ(GmCamGetRotationSpeed(), 1.5f);
    Close();
    Open();
    EXPECT_EQ(int32_t(CtlGet72(Child(DLG_OPT_GENERAL_ROTATE))), 150);
}

TEST_F(DlgOptGeneralTest, ClockAndChatFilter) {
    PrSetValue(40, 1);
    std::vector<uint32_t> told;
    const FrameId listener = Box("listener", root, 0, 0, 1, 1);
    FrameRegisterBroadcast(listener, DLG_OPT_GENERAL_MSG_CHAT_FILTER);
    frtest::On(listener, DLG_OPT_GENERAL_MSG_CHAT_FILTER, [&told](FrameMsgRecord*, uintptr_t w, uintptr_t) -> uint32_t {
        told.push_back(*reinterpret_cast<const uint32_t*>(w));
        return 0;
    });
    Open();
    EXPECT_EQ(CtlDropListGetSelection(Child(DLG_OPT_GENERAL_CLOCK)), 1);
    FrameSendMessage(Child(DLG_OPT_GENERAL_CLOCK), CTL_DROPLIST_MSG_SELECT, 2, 0);
    FrameNotifyParent(Child(DLG_OPT_GENERAL_CLOCK), 6, 2, 0);
    EXPECT_EQ(PrGetValue(40), 2u);
    FrameNotifyParent(Child(DLG_OPT_GENERAL_FILTER), 6, 1, 0);
    EXPECT_EQ(PrGetChatFilterMode(), 1u);
    EXPECT_EQ(told, std::vector<uint32_t>{1});
    EXPECT_TRUE(FrameIsVisible(Child(DLG_OPT_GENERAL_FILTER)));
    Close();
    // The creation record or an account of territory 5 or 6 hide the filter.
    const DlgOptGeneralParam hide{1};
    Open(&hide);
    EXPECT_FALSE(FrameIsVisible(Child(DLG_OPT_GENERAL_FILTER)));
    Close();
    Situation(kGameScreen, 5);
    Open();
    EXPECT_FALSE(FrameIsVisible(Child(DLG_OPT_GENERAL_FILTER)));
    FrameDestroy(listener);
}

TEST_F(DlgOptGeneralTest, TextAndAudioLanguageChanges) {
    PrSetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT, 1);
    OpenWithNames();
    EXPECT_EQ(Selected(DLG_OPT_GENERAL_AUDIO), DLG_OPT_GENERAL_AUDIO_MATCH);
    // With matching on, the audio follows the text language.
    Pick(DLG_OPT_GENERAL_LANGUAGES, 3);
    EXPECT_EQ(UiLanguageGetCurrent(UI_LANGUAGE_TEXT), 3);
    EXPECT_EQ(UiLanguageGetCurrent(UI_LANGUAGE_AUDIO), 3);
    // Choosing "same as text" again changes nothing.
    Pick(DLG_OPT_GENERAL_AUDIO, DLG_OPT_GENERAL_AUDIO_MATCH);
    EXPECT_EQ(PrGetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT), 1u);
    EXPECT_EQ(UiLanguageGetCurrent(UI_LANGUAGE_AUDIO), 3);
    // A specific audio language clears matching; the text goes on alone.
    Pick(DLG_OPT_GENERAL_AUDIO, 2);
    EXPECT_EQ(PrGetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT), 0u);
    EXPECT_EQ(UiLanguageGetCurrent(UI_LANGUAGE_AUDIO), 2);
    Pick(DLG_OPT_GENERAL_LANGUAGES, 4);
    EXPECT_EQ(UiLanguageGetCurrent(UI_LANGUAGE_TEXT), 4);
    EXPECT_EQ(UiLanguageGetCurrent(UI_LANGUAGE_AUDIO), 2);
    // Back to matching: the audio takes the text language.
    Pick(DLG_OPT_GENERAL_AUDIO, DLG_OPT_GENERAL_AUDIO_MATCH);
    EXPECT_EQ(PrGetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT), 1u);
    EXPECT_EQ(UiLanguageGetCurrent(UI_LANGUAGE_AUDIO), 4);
    EXPECT_EQ(ErrorShown(), u"");
}

TEST_F(DlgOptGeneralTest, ARefusedLanguageLeavesTheListOnTheOldOneAndSaysWhy) {
    OpenWithNames();
    // The store refuses language 6 for the text.
    g_screen = UI_SCREEN_STORE;
    Pick(DLG_OPT_GENERAL_LANGUAGES, 6);
    EXPECT_EQ(UiLanguageGetCurrent(UI_LANGUAGE_TEXT), 0);
    EXPECT_EQ(Selected(DLG_OPT_GENERAL_LANGUAGES), 0u);
    EXPECT_EQ(ErrorShown(), pregametest::Words(TextEncodeIdArgs(40930, TEXT_PARAM_SEG1,
                                                                TextEncodeId(LangGetNameTextId(6)), TEXT_PARAM_END)));
    // The refusal texts by reason: only a territory and a store refusal say anything.
    struct Case {
        uint32_t reason, text;
    };
    for (const Case c : {Case{UI_LANGUAGE_REFUSED_TERRITORY, 1382}, Case{UI_LANGUAGE_REFUSED, 0},
                         Case{UI_LANGUAGE_REFUSED_STORE, 40930}, Case{UI_LANGUAGE_REFUSED_ACCOUNT, 0}})
        EXPECT_EQ(DlgOptGeneralRefusalText(c.reason), c.text) << c.reason;
}

TEST_F(DlgOptGeneralTest, ARefusedAudioLanguageKeepsTheMatchingFlagAsItWas) {
    PrSetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT, 0);
    UiLanguageSet(2, UI_LANGUAGE_AUDIO);
    OpenWithNames();
    EXPECT_EQ(Selected(DLG_OPT_GENERAL_AUDIO), 2u);
    // An account of territory 5 speaks only language 0 and 7: matching a
    // text language 3 is refused, and the flag must not claim a match.
    UiLanguageSet(3, UI_LANGUAGE_TEXT);
    Situation(kGameScreen, 5);
    Pick(DLG_OPT_GENERAL_AUDIO, DLG_OPT_GENERAL_AUDIO_MATCH);
    EXPECT_EQ(PrGetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT), 0u);
    EXPECT_EQ(UiLanguageGetCurrent(UI_LANGUAGE_AUDIO), 2);
    EXPECT_EQ(Selected(DLG_OPT_GENERAL_AUDIO), 2u);
}

// Camera values beyond what the store keeps open the page on what it kept.
TEST_F(DlgOptGeneralTest, CameraValuesAtTheEndsOpenThePage) {
    PrSetValue(36, 20);
    PrSetValue(37, 500);
    Open();
    EXPECT_EQ(int32_t(CtlGet72(Child(DLG_OPT_GENERAL_FOV))), 50);
    EXPECT_EQ(int32_t(CtlGet72(Child(DLG_OPT_GENERAL_ROTATE))), int32_t(PrGetValue(37)));
}


// The real text service over string files of eleven languages, where each
// language writes every language's name its own way: the native name of
// language n is its name in language n's files, which only holds when each
// request keeps the language it was queued with (the page switches the text
// service to each language and straight back, and decoding finishes later).
class DlgOptGeneralNames : public DlgOptGeneralTest {
protected:
    static constexpr uint32_t kPerFile = 8192, kFiles = 13;  // every id the page uses
    static std::u16string Name(uint32_t in, int32_t of) {
        return texttest::Wide("L" + std::to_string(in) + "-name" + std::to_string(of));
    }
    void SetUp() override {
        DlgOptGeneralTest::SetUp();
        static const FrameTextServices real{TextDecodeAsync, TextCancelDecode};
        FrameSetTextServices(&real);
        TextSetCacheCallback([](uint32_t) {}, kPerFile);
        for (uint32_t l = 0; l < DLG_OPT_GENERAL_NATIVE_NAMES; ++l) {
            std::vector<std::vector<std::u16string>> texts(kFiles, std::vector<std::u16string>(kPerFile));
            for (uint32_t m = 0; m < LANG_LISTED_COUNT; ++m) {
                const int32_t of = int32_t(LangGetListed(m));
                const uint32_t id = LangGetNameTextId(of);
                texts[id / kPerFile][id % kPerFile] = Name(l, of);
            }
            texts[71289 / kPerFile][71289 % kPerFile] = u"%str1% (%str2%)";
            auto& names = paths[l];
            for (uint32_t f = 0; f < kFiles; ++f) {
                const std::string path = scratch->Path("l" + std::to_string(l) + "f" + std::to_string(f));
                std::vector<uint8_t> bytes;
                for (const std::u16string& t : texts[f]) {
                    const auto r = texttest::PlainRecord(t);
                    bytes.insert(bytes.end(), r.begin(), r.end());
                }
                FILE* out = fopen(path.c_str(), "wb");
                ASSERT_TRUE(out);
                fwrite(bytes.data(), 1, bytes.size(), out);
                fclose(out);
                names.push_back(texttest::Wide(path));
            }
            for (const std::u16string& n : names) pointers[l].push_back(n.c_str());
            TextSetLanguageFiles(l, kFiles, pointers[l].data());
        }
    }
    // Steps the text service and the frames until `done` holds (the file
    // layer reads on its own threads); gives up after 20 s.
    template <class Done>
    void StepUntil(Done done) {
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (!done()) {
            TextUpdate(16);
            frtest::Tick();
            sched_yield();
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > 20) break;
        }
    }
    std::u16string ItemText(uint32_t list, uint32_t index) const {
        char16_t buffer[128] = {};
        CtlDropListGetItemText(Child(list), index, buffer, 128);
        return buffer;
    }
    std::vector<std::u16string> paths[DLG_OPT_GENERAL_NATIVE_NAMES];
    std::vector<const char16_t*> pointers[DLG_OPT_GENERAL_NATIVE_NAMES];
};

TEST_F(DlgOptGeneralNames, EachNativeNameComesOutInItsOwnLanguage) {
    UiLanguageSet(3, UI_LANGUAGE_TEXT);
    Open();
    const std::vector<uint32_t> values = [&] {
        StepUntil([&] { return FrameIsVisible(Child(DLG_OPT_GENERAL_LANGUAGES)); });
        return Values(DLG_OPT_GENERAL_LANGUAGES);
    }();
    ASSERT_TRUE(FrameIsVisible(Child(DLG_OPT_GENERAL_LANGUAGES)));
    ASSERT_FALSE(values.empty());
    StepUntil([&] {
        for (uint32_t i = 0; i < values.size(); ++i)
            if (ItemText(DLG_OPT_GENERAL_LANGUAGES, i).empty()) return false;
        return true;
    });
    EXPECT_EQ(TextGetLanguage(), 3u) << "the text service went back to the current language";
    for (uint32_t i = 0; i < values.size(); ++i) {
        const int32_t l = int32_t(values[i]);
        // In the current language's words, with the native name beside it
        // for every other language 0..10.
        const std::u16string expected =
            l == 3 || l > 10 ? Name(3, l) : Name(3, l) + u" (" + Name(uint32_t(l), l) + u")";
        EXPECT_EQ(ItemText(DLG_OPT_GENERAL_LANGUAGES, i), expected) << "language " << l;
    }
}

}  // namespace
