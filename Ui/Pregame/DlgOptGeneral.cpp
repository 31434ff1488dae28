// The general options page (see DlgOptGeneral.h).
//
// A stored slider or list value outside what its control offers (the store
// keeps some of them unchecked, and a preference file is outside data) is
// brought inside when the page opens, with a log line: the slider takes only
// values of its range.
#include "Ui/Pregame/DlgOptGeneral.h"

#include <algorithm>
#include <string>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Client/Const/LangApi.h"
#include "Client/Net/GcApi.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlBtn.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Controls/UiCtlSlider.h"
#include "Ui/Game/Camera/GmCam.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiLanguage.h"

namespace {

constexpr uint32_t kLabelStyle = 0x20000, kHeaderTextStyle = 8;
// Text ids: the first is a template that Label fills with a language's translated name and its
// native name, the second labels the audio item that follows the text language.
constexpr uint32_t kTextLabelWithNative = 71289, kTextAudioMatch = 56291;
// Preference value ids, read with PrGetValue and written with PrSetValue. The first three belong
// to the sliders, the last to the clock list.
constexpr uint32_t kValueFloaterScale = 7, kValueCameraFov = 36, kValueCameraRotation = 37, kValueClockMode = 40;
constexpr uint32_t kRelayoutTimer = 0;
constexpr int32_t  kTerritoryRatings = 1;

// One switch of the page. The box's child id leads OnNotify to the preference flag to write, and
// OnCreate reads that same flag for the first state, so an entry in kChecks is all a new switch
// needs.
struct Check {
    uint32_t        child;
    const char16_t* name;
    uint32_t        text, flag;
    // True when a checked box stands for a cleared flag. With flag 23 stored as 1,
    // CheckMouseDisableWalk opens unchecked, and checking it stores 0.
    bool            inverted;
};
// In the order of the page's column.
constexpr Check kChecks[] = {
    {5, u"CheckCompassLock", 78871, 92, false},
    {7, u"CheckMouseDisableWalk", 1393, 23, true},
    {8, u"CheckMouseInvertVertical", 1394, 22, false},
    {23, u"CheckWalkDoubleTap", 1415, 66, false},
    {6, u"CheckMouseDisableAction", 1392, 21, true},
    {21, u"CheckTargetHighlight", 1405, 59, false},
    {24, u"CheckWindowDisableClose", 55111, 69, false},
    {14, u"CheckSkillHotkeyDisableTip", 55110, 52, false},
    {13, u"CheckSkillEffectDisableTip", 55297, 51, false},
    {25, u"CheckFloaterSkillShowText", 56289, 17, false},
    {19, u"CheckTargetEnableAutoForCombat", 73529, 57, false},
    {20, u"CheckTargetEnableAutoForNonCombat", 73530, 58, false},
    {22, u"CheckTargetTagDistanceFadeEnable", 78225, 60, true},
    {10, u"CheckSkillDescriptionUseConciseText", 76863, 50, false},
    {11, u"CheckIgnoreNonFriendWhispers", 100269, 85, false},
    {12, u"CheckChatTimestamps", 100271, 86, false},
    {15, u"CheckInventoryCollapseBags", 100286, 87, false},
    {16, u"CheckInventoryShowRarity", 100287, 88, false},
    {17, u"CheckNameplatesShowOther", 1476, 89, false},
    {18, u"CheckNameplatesShowTargets", 1478, 90, false},
    {DLG_OPT_GENERAL_KOREAN_RATINGS, u"CheckShowKoreanRatings", 73953, 18, false},
};

// One slider with its label. The control, StoredInRange and OnSlider share minimum and maximum, so
// a limit is changed here alone; value is the preference id and what is the name used in the log
// line.
struct Slider {
    uint32_t        label, slider, text;
    const char16_t* labelName;
    const char16_t* sliderName;
    int32_t         minimum, maximum;
    uint32_t        value;
    const char*     what;
};
constexpr Slider kSliders[] = {
    {DLG_OPT_GENERAL_FLOATER_LABEL, DLG_OPT_GENERAL_FLOATER, 31686, u"FloaterScaleLabel", u"FloaterScaleSlider", 0,
     100, kValueFloaterScale, "floater scale"},
    {DLG_OPT_GENERAL_FOV_LABEL, DLG_OPT_GENERAL_FOV, 100272, u"CameraFovLabel", u"CameraFovSlider", 50, 100,
     kValueCameraFov, "camera field of view"},
    {DLG_OPT_GENERAL_ROTATE_LABEL, DLG_OPT_GENERAL_ROTATE, 100273, u"CameraRotateLabel", u"CameraRotateSlider", 25,
     175, kValueCameraRotation, "camera rotation speed"},
};

// Reads a preference for a control that spans lo to hi. The stored word is taken as signed:
// 0xFFFFFFFF reads as -1, which for the camera field of view (50 to 100) becomes 50.
int32_t StoredInRange(uint32_t value, int32_t lo, int32_t hi, const char* what) {
    const int64_t v = int64_t(int32_t(PrGetValue(value)));
    if (v >= lo && v <= hi) return int32_t(v);
    const int32_t fixed = int32_t(std::clamp<int64_t>(v, lo, hi));
    LogMsgA(LOG_LEVEL_ERROR, "Options: the stored %s %lld lies outside %d to %d; %d is used", what,
            static_cast<long long>(v), lo, hi, fixed);
    // Written back, so the log line does not come again at the next opening and other readers of
    // the value get the number the slider shows.
    PrSetValue(value, uint32_t(fixed));
    return fixed;
}

// The page object. OnCreate builds the controls from the preferences, OnNotify turns control
// notifications into stored values, and the two language lists stay hidden until OnName has
// collected the native names. Handle drives the later work: a font change refills the lists and a
// timer repeats the layout.
class CDlgOptGeneral : public CCtlDialog {
public:
    // The creation value may be 0, which leaves the chat filter visible. hideFilter_ has to be set
    // before OnCreate, which decides the list's visibility from it.
    void Init(uintptr_t creation) {
        const auto* p = reinterpret_cast<const DlgOptGeneralParam*>(creation);
        hideFilter_ = p && p->hideChatFilter != 0;
    }

    void OnCreate(Ui::CCtlLayout*) override {
        const int32_t territory = GcGetTerritory();
        FrameSetTextStyle(Text(0, DLG_OPT_GENERAL_HEADER, 38702, u"HeaderText"), kHeaderTextStyle);
        Text(kLabelStyle, DLG_OPT_GENERAL_LANGUAGES_TEXT, 1377, u"LanguagesText");
        // The language lists start empty and hidden; ShowListsOnceNamed fills and shows them.
        FrameShow(List(DLG_OPT_GENERAL_LANGUAGES, u"LanguagesDropList"), false);
        Text(kLabelStyle, DLG_OPT_GENERAL_AUDIO_TEXT, 56290, u"LanguagesAudioText");
        FrameShow(List(DLG_OPT_GENERAL_AUDIO, u"LanguagesAudioDropList"), false);
        Text(kLabelStyle, DLG_OPT_GENERAL_FILTER_TEXT, 1378, u"FilterText");
        const FrameId filter = List(DLG_OPT_GENERAL_FILTER, u"FilterDropList");
        // The items are added in mode order, so an item's index is itself the chat filter mode.
        // Reordering them would change what a stored mode means; the clock list below works the
        // same way.
        for (uint32_t t : {1379u, 1380u, 1381u}) CtlDropListAddItem(filter, TextEncodeId(t), t);
        Text(kLabelStyle, DLG_OPT_GENERAL_CLOCK_TEXT, 78873, u"ClockText");
        const FrameId clock = List(DLG_OPT_GENERAL_CLOCK, u"ClockDropList");
        for (uint32_t t : {78874u, 78875u, 78876u}) CtlDropListAddItem(clock, TextEncodeId(t), t);
        // The list is created even when it is hidden, because SelectIndex and the rows in Layout
        // address it by its child id.
        if (hideFilter_ || territory == 5 || territory == 6) {
            FrameShow(filter, false);
        }
        for (const Check& c : kChecks) {
            if (c.child == DLG_OPT_GENERAL_KOREAN_RATINGS && territory != kTerritoryRatings) continue;
            const FrameId box = FrameCreate(frame, CTL_BTN_CHECKBOX, c.child, UiCtlBtnProc,
                                            reinterpret_cast<uintptr_t>(TextEncodeId(c.text)), c.name);
            const bool set = PrGetFlag(c.flag) != 0;
            // The box is set when flag and inversion differ: flag 1 with inverted false gives 1,
            // flag 1 with inverted true gives 0. OnNotify applies the reverse when it stores.
            CtlSet71(box, (set != c.inverted) ? 1 : 0);
        }
        for (const Slider& s : kSliders) {
            Text(0, s.label, s.text, s.labelName);
            const CtlSliderRange range{s.minimum, s.maximum};
            const FrameId slider = FrameCreate(frame, 0, s.slider, UiCtlSliderProc, reinterpret_cast<uintptr_t>(&range),
                                               s.sliderName);
            CtlSet71(slider, uintptr_t(StoredInRange(s.value, s.minimum, s.maximum, s.what)));
        }
        // A stored mode above 2 selects the last item, so a 7 shows index 2. Without the bound the
        // list would be asked for an item it does not have.
        SelectIndex(DLG_OPT_GENERAL_CLOCK, uint32_t(std::min<uint32_t>(PrGetValue(kValueClockMode), 2)));
        SelectIndex(DLG_OPT_GENERAL_FILTER, std::min<uint32_t>(PrGetChatFilterMode(), 2));
        FrameRegisterBroadcast(frame, FRAME_MSG_FONT_SET);
        // Comes after the lists exist, since names that are already cached can complete the set
        // within this call and make the lists fill and show at once.
        AskNativeNames();
        Layout();
    }

    // Messages the page reacts to beyond creation. The result is false in every case, also for
    // those acted on here.
    bool Handle(FrameMsgRecord* rec, uintptr_t w, uintptr_t, uint32_t*) {
        switch (rec->msg) {
        case FRAME_MSG_FONT_SET:
            // The items are built again for the new font. Before the native names are known
            // FillLists returns at once and just the layout is redone.
            FillLists();
            Layout();
            break;
        case FRAME_MSG_TEXT_DECODED: OnName(*reinterpret_cast<const FrameDecodedTextRecord*>(w)); break;
        case FRAME_MSG_TIMER:
            // The texts have come: the label cell is measured again, so the
            // tree is built anew rather than applied as it was.
            FrameKillTimer(frame, kRelayoutTimer);
            // relaidOut_ is left set, so this timer pass happens once in the life of the page.
            Layout();
            break;
        case FRAME_MSG_NOTIFY: OnNotify(*reinterpret_cast<const FrameNotifyRecord*>(w)); break;
        default: break;
        }
        return false;
    }

private:
    FrameId Child(uint32_t id) const { return FrameGetChild(frame, id); }
    FrameId Text(uint32_t style, uint32_t id, uint32_t text, const char16_t* name) {
        return FrameCreate(frame, style, id, CtlTextProc, reinterpret_cast<uintptr_t>(TextEncodeId(text)), name);
    }
    FrameId List(uint32_t id, const char16_t* name) {
        return FrameCreate(frame, 0, id, UiCtlDropListSkinProc, 0, name);
    }
    void SelectIndex(uint32_t id, uint32_t index) { FrameSendMessage(Child(id), CTL_DROPLIST_MSG_SELECT, index, 0); }
    // Selects the item of that value; false when no item has it.
    bool SelectValue(uint32_t id, uint32_t value) {
        // Items carry language numbers while the list selects by position, so the value has to be
        // searched for. The count starts at 0, so a list that gives no answer is treated as empty.
        const FrameId list = Child(id);
        uint32_t count = 0;
        FrameSendMessage(list, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&count), 0);
        for (uint32_t i = 0; i < count; ++i)
            if (CtlDropListGetItemValue(list, i) == value) {
                SelectIndex(id, i);
                return true;
            }
        return false;
    }
    static int32_t TextLanguage() { return UiLanguageGetCurrent(UI_LANGUAGE_TEXT); }
    static int32_t AudioLanguage() { return UiLanguageGetCurrent(UI_LANGUAGE_AUDIO); }
    // The stored wish that speech follows the text language. The audio language itself is kept
    // apart, which is why the two can differ when a text language has no speech.
    static bool    Matching() { return PrGetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT) != 0; }

    // Each language's name as that language writes it: the decode request
    // keeps the language the text service had when it was queued.
    // A name already in the text cache can arrive while it is asked for,
    // with the text service still switched to that name's language: the
    // lists wait until the service is back, or their own texts would be
    // asked for in that language.
    void AskNativeNames() {
        const uint32_t saved = TextGetLanguage();
        asking_ = true;
        // Runs from 10 down to 0. The language number travels as the cookie, so OnName can file
        // the names in whatever order they arrive.
        for (int32_t n = int32_t(DLG_OPT_GENERAL_NATIVE_NAMES) - 1; n >= 0; --n) {
            TextSetLanguage(uint32_t(n));
            FrameDecodeText(frame, TextEncodeId(LangGetNameTextId(n)), uint32_t(n));
        }
        // The service is switched back before asking_ is cleared; ShowListsOnceNamed may fill the
        // lists right after, and their texts must be asked for in the page's own language.
        TextSetLanguage(saved);
        asking_ = false;
        // Covers the case where each name arrived during the loop: no later OnName would come to
        // show the lists.
        ShowListsOnceNamed();
    }

    // Files one decoded name under its language number. A null text is kept as an empty string,
    // which ShowListsOnceNamed counts as not yet arrived.
    void OnName(const FrameDecodedTextRecord& d) {
        ASSERT(d.cookie < DLG_OPT_GENERAL_NATIVE_NAMES);
        native_[d.cookie] = d.text ? d.text : u"";
        ShowListsOnceNamed();
    }

    void ShowListsOnceNamed() {
        // namesKnown_ makes the step below happen once; after that FillLists is called directly
        // when something changes.
        if (namesKnown_ || asking_) return;
        for (const std::u16string& n : native_)
            if (n.empty()) return;
        // Set before FillLists, which does nothing while it is false.
        namesKnown_ = true;
        FillLists();
        FrameShow(Child(DLG_OPT_GENERAL_LANGUAGES), true);
        FrameShow(Child(DLG_OPT_GENERAL_AUDIO), true);
    }

    // The current text language gets its plain name, since name and native name would be the same.
    // With text language 0, language 2 gets the template with its name and native_[2]; a number
    // outside 0 to 10 has no native name and also gets the plain one.
    const TextWord* Label(int32_t language) const {
        const uint32_t name = LangGetNameTextId(language);
        if (language != TextLanguage() && language >= 0 && uint32_t(language) < DLG_OPT_GENERAL_NATIVE_NAMES &&
            !native_[language].empty())
            return TextEncodeIdArgs(kTextLabelWithNative, TEXT_PARAM_SEG1, TextEncodeId(name), TEXT_PARAM_STR2,
                                    native_[language].c_str(), TEXT_PARAM_END);
        return TextEncodeId(name);
    }

    // Rebuilds both language lists and restores their selections. Item values are language
    // numbers, because skipped languages make positions and numbers drift apart.
    void FillLists() {
        if (!namesKnown_) return;
        const FrameId text = Child(DLG_OPT_GENERAL_LANGUAGES), audio = Child(DLG_OPT_GENERAL_AUDIO);
        FrameSendMessage(text, CTL_DROPLIST_MSG_CLEAR, 0, 0);
        FrameSendMessage(audio, CTL_DROPLIST_MSG_CLEAR, 0, 0);
        // This item has to stay first: selecting the match entry is done by index 0 here and in
        // ChangeAudioLanguage.
        CtlDropListAddItem(audio, TextEncodeId(kTextAudioMatch), DLG_OPT_GENERAL_AUDIO_MATCH);
        for (uint32_t pos = 0; pos < LangGetCount(); ++pos) {
            const int32_t l = int32_t(LangGetListed(pos));
            // Language 7 is kept out of both lists, although its native name is still awaited like
            // the others.
            if (l == 7) continue;
            if (UiLanguageCheck(l, UI_LANGUAGE_TEXT, nullptr)) CtlDropListAddItem(text, Label(l), uint32_t(l));
            if (LangIsValid(l) && UiLanguageCheck(l, UI_LANGUAGE_AUDIO, nullptr))
                CtlDropListAddItem(audio, Label(l), uint32_t(l));
        }
        SelectValue(DLG_OPT_GENERAL_LANGUAGES, uint32_t(TextLanguage()));
        // While matching, the list shows the match item and not the language being spoken, so the
        // player sees the setting and not its present effect.
        if (Matching()) SelectIndex(DLG_OPT_GENERAL_AUDIO, 0);
        else SelectValue(DLG_OPT_GENERAL_AUDIO, uint32_t(AudioLanguage()));
    }

    // UiLanguageTrySet tells only whether it worked, so the check is run again to get the reason.
    // A reason without a text opens no box.
    void ShowRefusal(int32_t language, uint32_t slot) {
        uint32_t reason = 0;
        UiLanguageCheck(language, slot, &reason);
        const uint32_t text = DlgOptGeneralRefusalText(reason);
        if (!text) return;
        UiErrorCreateBox(0, DLG_OPT_GENERAL_ERROR_BOX,
                         TextEncodeIdArgs(text, TEXT_PARAM_SEG1, TextEncodeId(LangGetNameTextId(language)),
                                          TEXT_PARAM_END),
                         0, 0);
    }

    // Tries the new text language and, while matching is on, takes the audio along. On refusal the
    // list, which already shows the player's choice, goes back to the language in use before the
    // error box opens.
    void ChangeTextLanguage(int32_t language) {
        if (language == TextLanguage()) return;
        if (UiLanguageTrySet(language, UI_LANGUAGE_TEXT)) {
            // A text language that cannot be spoken leaves the audio as it is.
            if (Matching()) UiLanguageTrySet(language, UI_LANGUAGE_AUDIO);
            return;
        }
        SelectValue(DLG_OPT_GENERAL_LANGUAGES, uint32_t(TextLanguage()));
        ShowRefusal(language, UI_LANGUAGE_TEXT);
    }

    // Handles a language number or the match item's 0xFFFF. Choosing the language already spoken
    // while matching changes just the flag: with text and audio both 0, picking 0 clears the match
    // and returns before any audio switch.
    void ChangeAudioLanguage(uint32_t value) {
        const bool match = value == DLG_OPT_GENERAL_AUDIO_MATCH;
        const bool wasMatching = Matching();
        if (match && wasMatching) return;
        PrSetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT, match ? 1 : 0);
        const int32_t target = match ? TextLanguage() : int32_t(value);
        if (target == AudioLanguage()) return;
        if (UiLanguageTrySet(target, UI_LANGUAGE_AUDIO)) return;
        // The flag goes back to what it was, so it never claims a match the
        // audio does not have.
        PrSetFlag(PR_FLAG_LANGUAGE_AUDIO_MATCH_TEXT, wasMatching ? 1 : 0);
        if (wasMatching) SelectIndex(DLG_OPT_GENERAL_AUDIO, 0);
        else SelectValue(DLG_OPT_GENERAL_AUDIO, uint32_t(AudioLanguage()));
        ShowRefusal(target, UI_LANGUAGE_AUDIO);
    }

    // Sorts notifications by sender: label and box layout first, then switches, sliders and lists.
    // Switches and sliders return after their match, so the code after them deals with lists
    // alone.
    void OnNotify(const FrameNotifyRecord& n) {
        const uint32_t id = n.childId, code = n.code;
        // Children below the header's id, 29, changed size, as when their texts arrive. The zero
        // timer gathers a burst of these into one layout, run after the notifications have
        // returned.
        if (code == 4 && id < DLG_OPT_GENERAL_HEADER) {
            if (!relaidOut_) {
                relaidOut_ = true;
                FrameSetTimer(frame, kRelayoutTimer, 0);
            }
            return;
        }
        for (const Check& c : kChecks)
            if (c.child == id) {
                // Code 7 is a box being checked and 8 unchecked; other codes are ignored. Checking
                // a plain switch stores 1, checking an inverted one stores 0.
                if (code == 7 || code == 8) PrSetFlag(c.flag, ((code == 7) != c.inverted) ? 1 : 0);
                return;
            }
        for (const Slider& s : kSliders)
            if (s.slider == id) {
                // Acts on release, so a drag stores one final value and not each step.
                if (code == CTL_SLIDER_RELEASED) OnSlider(s, int32_t(n.wparam));
                return;
            }
        if (code != CTL_DROPLIST_CHANGED) return;
        const uint32_t index = uint32_t(n.wparam);
        switch (id) {
        case DLG_OPT_GENERAL_CLOCK: PrSetValue(kValueClockMode, std::min<uint32_t>(index, 2)); break;
        case DLG_OPT_GENERAL_FILTER: {
            uint32_t mode = std::min<uint32_t>(index, 2);
            PrSetChatFilterMode(mode);
            // The receivers get the address of a local, valid only while the broadcast runs;
            // whoever needs the mode later has to copy it.
            FrameBroadcast(DLG_OPT_GENERAL_MSG_CHAT_FILTER, reinterpret_cast<uintptr_t>(&mode), 0);
            break;
        }
        case DLG_OPT_GENERAL_LANGUAGES:
            // The index is a position in a filtered list, so the language number is fetched from
            // the item.
            ChangeTextLanguage(int32_t(CtlDropListGetItemValue(Child(id), index)));
            break;
        case DLG_OPT_GENERAL_AUDIO: ChangeAudioLanguage(CtlDropListGetItemValue(Child(id), index)); break;
        default: break;
        }
    }

    // Stores the value and applies the camera settings at once. The rotation slider works in
    // percent: 25 to 175 becomes a speed of 0.25 to 1.75. The floater scale is just stored.
    void OnSlider(const Slider& s, int32_t value) {
        value = std::clamp(value, s.minimum, s.maximum);
        PrSetValue(s.value, uint32_t(value));
        if (s.slider == DLG_OPT_GENERAL_FOV) GmCamSetFieldOfView(float(value));
        else if (s.slider == DLG_OPT_GENERAL_ROTATE) GmCamSetRotationSpeed(float(value) * 0.01f);
    }

    // Builds the layout tree from nothing each time, because the label width is a number measured
    // now and would not follow a later change of text or font.
    void Layout() {
        layout.Clear();
        Ui::CCtlLayout& l = layout;
        l.BeginColumn(3, 0, false);
        l.AddFrame(DLG_OPT_GENERAL_HEADER, 1, 0, true);
        l.AddGap(3, 0, 0);
        // Pairs of label and control child ids, from top to bottom. {3, 4} is the clock; the last
        // three are the sliders.
        const uint32_t rows[][2] = {{0, 30}, {1, 31}, {2, 32}, {3, 4}, {26, 33}, {27, 34}, {28, 35}};
        float labelWidth = 0;
        // One width for the whole label column, so the controls line up: the widest label plus 10.
        // A widest label of 120 gives 130 for each row.
        for (const auto& r : rows) labelWidth = std::max(labelWidth, FrameMeasure(Child(r[0]), {0, 0}).width);
        labelWidth += 10;
        for (const auto& r : rows) {
            l.BeginRow(3, 0, true);
            l.AddFrame(r[0], 0, 1, true)->SetSize({labelWidth, 0}, 2);
            l.AddFrame(r[1], 3, 1, true);
            l.EndGroup();
        }
        for (const Check& c : kChecks) {
            l.AddGap(3, 0, 0);
            l.AddFrame(c.child, 0, 0, true);
        }
        l.EndGroup();
        FrameInvalidateLayout(frame);
    }

    bool           hideFilter_ = false;
    bool           namesKnown_ = false;
    // Set when the layout timer is armed and not cleared again.
    bool           relaidOut_ = false;
    // Native names indexed by language number; an empty entry has not arrived.
    std::u16string native_[DLG_OPT_GENERAL_NATIVE_NAMES];
    bool           asking_ = false;  // the names are being asked for
};

}  // namespace

uint32_t DlgOptGeneralRefusalText(uint32_t reason) {
    switch (reason) {
    case UI_LANGUAGE_REFUSED_TERRITORY: return 1382;
    case UI_LANGUAGE_REFUSED_STORE: return 40930;
    default: return 0;
    }
}

uint32_t DlgOptGeneralProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    return CtlInstance<CDlgOptGeneral>::Proc(rec, wparam, lparam);
}
