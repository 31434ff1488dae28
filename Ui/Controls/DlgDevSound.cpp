// The developer sound tuning dialog and text-style sheet (see DlgDevSound.h).
#include "Ui/Controls/DlgDevSound.h"

#include <algorithm>
#include <cstdio>

#include "Base/rtl/Assert.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlSlider.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrNonclient.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Controls/UiCtlPage.h"
#include "Ui/Controls/UiCtlSlider.h"
#include "Ui/Controls/UiCtlTip.h"

namespace {

// The text that shows its one literal argument.
constexpr uint32_t kTextLiteral = 8;
constexpr uint32_t kPopupStyle = 0x20;
constexpr uint32_t kFirstLabelStyle = 0xA0000, kLabelStyle = 0x20000;
constexpr float    kValueWidth = 192, kLabelWidth = 100, kMargin = 6;
// Bounds for a group's level, used for the slider range and again whenever a level is stored.
constexpr int32_t  kLevelMin = -4000, kLevelMax = 0;

const TextWord* Literal(const char16_t* text) {
    return TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, text, TEXT_PARAM_END);
}

// Widens byte by byte and decodes nothing, so it suits ASCII text. The unsigned char cast matters
// where char is signed: byte 0xE9 becomes 0x00E9 rather than 0xFFE9.
std::u16string Wide(const char* s) {
    std::u16string out;
    for (; *s; ++s) out.push_back(char16_t(static_cast<unsigned char>(*s)));
    return out;
}

// ---------------------------------------------------------------- sound tuning

struct Group {
    const char16_t* name;
    uint32_t        id;
    int32_t         level;
};

// The one set of values behind the dialog and the public getters. It outlives the dialog, so the
// four settings are still there when the dialog is opened again.
struct Tuning {
    DlgDevSoundTuning values{100, 30, 1200, 90};
    // Row order is the order on screen and the index the public functions take; it has to stay in
    // step with DLG_DEV_SOUND_GROUPS.
    Group             groups[DLG_DEV_SOUND_GROUPS] = {
        {u"default", 0, 0}, {u"fires", 1, 0},   {u"watfall", 2, 0}, {u"shrine", 3, 0},  {u"skillb", 4, 0},
        {u"skills", 5, 0},  {u"skillw", 6, 0},  {u"axehit", 7, 0},  {u"hamhit", 8, 0},  {u"swohit", 9, 0},
        {u"arrhit", 10, 0}, {u"maghit", 11, 0}, {u"woosh", 12, 0},  {u"plyvoc", 13, 0}, {u"monvoc", 14, 0},
        {u"ambloop", 15, 0}, {u"ambone", 16, 0}, {u"feet", 17, 0},  {u"chamhit", 18, 0}, {u"caxehit", 19, 0},
        {u"cmaghit", 20, 0}, {u"carrhit", 21, 0}, {u"speech", 22, 0},
    };
    // Frame of the open dialog, 0 when there is none. DlgDevSoundProc sets and clears it and
    // asserts on it at creation.
    FrameId open = 0;
};

Tuning& T() {
    static Tuning t;
    return t;
}

// A group's current level: no group table answers yet, so every group is at 0.
int32_t GroupLookup(uint32_t) { return 0; }

// One row of the upper block. The value text has no field of its own: its child id is slider + 1
// throughout. The member pointer lets one loop read and write all four numbers.
struct Setting {
    uint32_t        label, slider;
    const char16_t* name;
    int32_t         minimum, maximum;
    uint32_t DlgDevSoundTuning::*value;
};
// Table order is row order. The minimum and maximum limit both the slider and what OnNotify
// stores, so the maximum factor and the default distance set by slider do not drop below 1.
constexpr Setting kSettings[] = {
    {0, DLG_DEV_SOUND_ROLLOFF, u"FallOff", 0, 1000, &DlgDevSoundTuning::rolloff},
    {3, DLG_DEV_SOUND_MIN, u"MinDist", 0, 100, &DlgDevSoundTuning::minFactor},
    {6, DLG_DEV_SOUND_MAX, u"MaxDist", 1, 10000, &DlgDevSoundTuning::maxFactor},
    {9, DLG_DEV_SOUND_DISTANCE, u"DefDist", 1, 500, &DlgDevSoundTuning::defaultDistance},
};

// The widened string lives only until this function returns, so the pointer in the message is good
// for the length of the send and no longer.
void SetLiteral(FrameId text, const char* s) {
    const std::u16string w = Wide(s);
    FrameSendMessage(text, CTL_TEXT_SET_LITERAL, reinterpret_cast<uintptr_t>(w.c_str()), 0);
}

// Builds and serves the dialog's children, which it finds by id through the frame rather than
// keeping handles. Create makes the rows, fills the texts and places everything; afterwards
// OnNotify carries each slider move into T(), rewrites the texts and, for the four settings,
// passes the result to the sound system. The numbers live in T(), not here, so deleting this
// object loses none.
class CDlgDevSound {
public:
    explicit CDlgDevSound(FrameId f) : frame_(f) {}

    void Create() {
        FrameSetTitle(frame_, Literal(u"DlgDevSound"));
        DlgDevSoundTuning& v = T().values;
        for (const Setting& s : kSettings) {
            // Only the first label, child id 0, gets the extra style bit 0x80000; the rest of its
            // style equals kLabelStyle.
            Text(s.label == 0 ? kFirstLabelStyle : kLabelStyle, s.label, s.name);
            // The clamp limits only the slider's start position; the stored value is left as it
            // is. Comparing as unsigned works because no minimum in the table is negative.
            Slider(s.slider, s.minimum, s.maximum, int32_t(std::clamp<uint32_t>(v.*s.value, s.minimum, s.maximum)));
            Text(kLabelStyle, s.slider + 1, u"");
        }
        Text(kLabelStyle, DLG_DEV_SOUND_DEF_MIN, u"");
        Text(kLabelStyle, DLG_DEV_SOUND_DEF_MAX, u"");
        for (uint32_t i = 0; i < DLG_DEV_SOUND_GROUPS; ++i) {
            Group& g = T().groups[i];
            // Unlike the four settings, levels are taken from GroupLookup again at each creation,
            // replacing what the table held.
            g.level = std::clamp(GroupLookup(g.id), kLevelMin, kLevelMax);
            // Each group takes three ids in a row from 14: group 2 has name 20, slider 21 and
            // value text 22. OnNotify undoes this sum, so the two must change together.
            Text(kLabelStyle, DLG_DEV_SOUND_GROUP_FIRST + 3 * i, g.name);
            Slider(DLG_DEV_SOUND_GROUP_FIRST + 3 * i + 1, kLevelMin, kLevelMax, g.level);
            Text(kLabelStyle, DLG_DEV_SOUND_GROUP_FIRST + 3 * i + 2, u"");
            WriteGroup(i);
        }
        // Comes after the loops because WriteSettings and Layout look children up by id and need
        // them to exist.
        WriteSettings();
        Layout();
    }

    // The new value is read from the slider itself; the notification serves only to tell which
    // child changed. The four settings are tried first, then the group sliders.
    void OnNotify(const FrameNotifyRecord& n) {
        if (n.code != CTL_SLIDER_CHANGED) return;
        // The cast to int32_t brings negative levels back: -400 was handed to the slider as a
        // large unsigned number and becomes -400 again here.
        const int32_t value = int32_t(CtlGet72(FrameGetChild(frame_, n.childId)));
        for (const Setting& s : kSettings)
            if (s.slider == n.childId) {
                T().values.*s.value = uint32_t(std::clamp(value, s.minimum, s.maximum));
                WriteSettings();
                const DlgDevSoundTuning& v = T().values;
                // Turns the stored whole numbers into factors. The initial 100, 30, 1200 and 90 go
                // out as 1.0, 0.3, 12.0 and 1080; the distance is shown in feet and multiplied by
                // 12 for this call.
                SndSetRolloff(float(v.rolloff) * 0.01f, float(v.minFactor) * 0.01f, float(v.maxFactor) * 0.01f,
                              float(v.defaultDistance) * 12.0f);
                return;
            }
        // Remainder 0 is a name, 1 a slider, 2 a value text. Child 18 gives 4, remainder 1, row 1.
        // The lower bound comes first because the subtraction is unsigned and would wrap for
        // smaller ids.
        if (n.childId >= DLG_DEV_SOUND_GROUP_FIRST && (n.childId - DLG_DEV_SOUND_GROUP_FIRST) % 3 == 1) {
            const uint32_t row = (n.childId - DLG_DEV_SOUND_GROUP_FIRST) / 3;
            // Row 23, child 84, would be the first slider past the table.
            if (row >= DLG_DEV_SOUND_GROUPS) return;
            T().groups[row].level = std::clamp(value, kLevelMin, kLevelMax);
            WriteGroup(row);
        }
    }

private:
    FrameId Child(uint32_t id) const { return FrameGetChild(frame_, id); }
    void    Text(uint32_t style, uint32_t id, const char16_t* text) {
        FrameCreate(frame_, style, id, CtlTextProc, reinterpret_cast<uintptr_t>(Literal(text)), nullptr);
    }
    // The range goes in at creation and the value follows, so the slider already knows its limits
    // when it gets its position. The range record is a local and lasts only for this call.
    void Slider(uint32_t id, int32_t minimum, int32_t maximum, int32_t value) {
        const CtlSliderRange range{minimum, maximum};
        const FrameId s = FrameCreate(frame_, 0, id, UiCtlSliderProc, reinterpret_cast<uintptr_t>(&range), nullptr);
        CtlSet71(s, uintptr_t(value));
    }

    // Rewrites all six texts on any change, since the last two depend on two settings each. With
    // the initial values they read 1.00, 30%, 1200%, 90', DefMinDist: 27.00' (90 * 30 * 0.01) and
    // DefMaxDist: 1080.00'.
    void WriteSettings() {
        const DlgDevSoundTuning& v = T().values;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f", double(v.rolloff) * 0.01);
        SetLiteral(Child(DLG_DEV_SOUND_ROLLOFF_VALUE), buf);
        std::snprintf(buf, sizeof buf, "%u%%", v.minFactor);
        SetLiteral(Child(DLG_DEV_SOUND_MIN_VALUE), buf);
        std::snprintf(buf, sizeof buf, "%u%%", v.maxFactor);
        SetLiteral(Child(DLG_DEV_SOUND_MAX_VALUE), buf);
        std::snprintf(buf, sizeof buf, "%u'", v.defaultDistance);
        SetLiteral(Child(DLG_DEV_SOUND_DISTANCE_VALUE), buf);
        std::snprintf(buf, sizeof buf, "DefMinDist: %.2f'", double(v.defaultDistance) * v.minFactor * 0.01);
        SetLiteral(Child(DLG_DEV_SOUND_DEF_MIN), buf);
        std::snprintf(buf, sizeof buf, "DefMaxDist: %.2f'", double(v.defaultDistance) * v.maxFactor * 0.01);
        SetLiteral(Child(DLG_DEV_SOUND_DEF_MAX), buf);
    }

    void WriteGroup(uint32_t row) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%d", T().groups[row].level);
        SetLiteral(Child(DLG_DEV_SOUND_GROUP_FIRST + 3 * row + 2), buf);
    }

    // Rows 24 units apart from the top: the four settings, the two derived
    // texts, then the groups; the value texts 192 wide at the right. The
    // rows keep a margin from the edges of the whole window: the chrome's
    // insets are wider than the margin, and a row measured from the client
    // would run past the window's top and right.
    void Layout() {
        // Four settings, two derived texts and 23 groups make 29 rows, so the height is 29 * 24 +
        // 12 = 708: the rows plus a margin of 6 above and below.
        const uint32_t rows = 4 + 2 + DLG_DEV_SOUND_GROUPS;
        const float height = rows * DLG_DEV_SOUND_ROW + 12;
        // What the other columns leave of the width: 404 - 12 - 100 - 192 = 96 + 4, that is 100
        // units.
        const float slider = DLG_DEV_SOUND_WIDTH - 2 * kMargin - kLabelWidth - kValueWidth;
        const FrameRect insets = FrameGetInsets(frame_);
        auto place = [&](uint32_t row, uint32_t label, uint32_t control, uint32_t value) {
            // y is measured up from the bottom, so row 0 gets the largest: 708 - 6 - 24 = 678, and
            // row 28 gets 6. Taking off the insets turns these window positions into client ones.
            const float y = height - kMargin - float(row + 1) * DLG_DEV_SOUND_ROW - insets.bottom;
            const float x = kMargin - insets.left;
            // ~0u marks a column the row does not have. Id 0 cannot serve for that, as it is the
            // first label.
            if (label != ~0u) FrameSetRect(Child(label), {x, y}, {kLabelWidth, DLG_DEV_SOUND_ROW});
            if (control != ~0u) FrameSetRect(Child(control), {x + kLabelWidth, y}, {slider, DLG_DEV_SOUND_ROW});
            FrameSetRect(Child(value), {x + kLabelWidth + slider, y}, {kValueWidth, DLG_DEV_SOUND_ROW});
        };
        uint32_t row = 0;
        for (const Setting& s : kSettings) place(row++, s.label, s.slider, s.slider + 1);
        place(row++, ~0u, ~0u, DLG_DEV_SOUND_DEF_MIN);
        place(row++, ~0u, ~0u, DLG_DEV_SOUND_DEF_MAX);
        for (uint32_t i = 0; i < DLG_DEV_SOUND_GROUPS; ++i) {
            const uint32_t first = DLG_DEV_SOUND_GROUP_FIRST + 3 * i;
            place(row++, first, first + 1, first + 2);
        }
        FrameSetSize(frame_, {DLG_DEV_SOUND_WIDTH, height});
        // Where the window was left last time, kept relative to the screen.
        const FrameId parent = FrameGetParent(frame_);
        const FrameFormControl self{FrameGetChildId(frame_), 0, 0, uint32_t(DLG_DEV_SOUND_WIDTH), uint32_t(height),
                                    FRAME_FORM_SCREEN | FRAME_FORM_CHILD_ID, 0, 0};
        FrameRegisterForm(parent, u"GmView-DlgDevSound", uint32_t(DLG_DEV_SOUND_WIDTH), uint32_t(height), 1, &self);
    }

    FrameId frame_;
};

// ---------------------------------------------------------------- text styles

constexpr const char* kStyleKinds[] = {"BODY",           "BODY_EMPHASIS", "BODY_DEEMPHASIS", "CONTROL",
                                       "CONTROL_DISABLED", "CONTROL_HIGHLIGHT", "TITLEBAR",  "HEADER_1",
                                       "HEADER_2",       "BANNER_SUB",    "BANNER",          "CINECAPTION"};
// Fonts and styles number their kinds differently: 2 is TITLEBAR here but BODY_DEEMPHASIS among
// the styles, so an index into one table must not be used on the other.
constexpr const char* kFontKinds[] = {"BODY",        "BODY_EMPHASIS", "TITLEBAR",   "HEADER_1",
                                      "HEADER_2",    "CINECAPTION",   "BANNER_SUB", "BANNER"};
struct Effect {
    uint32_t    bit;
    const char* name;
};
// DlgDevTextEffects lists names in this order. The bits together cover 0x1FF; any other bit is
// reported as unknown.
constexpr Effect kEffects[] = {{0x1, "Bold"},          {0x2, "Hotkey"},       {0x4, "Inverse"},
                               {0x8, "Outline"},       {0x10, "Shadow"},      {0x20, "Shadow Inverse"},
                               {0x40, "Shadow Soft"},  {0x80, "Strikeout"},   {0x100, "Underline"}};
// The array size is fixed by the header constant. With fewer names than that the remaining entries
// would be null, and the sheet builds a string from each entry.
constexpr const char16_t* kColours[DLG_DEV_TEXT_COLOURS] = {
    u"@CinName",  u"@ItemCommon", u"@ItemEnhance",  u"@ItemUncommon", u"@ItemRare",
    u"@ItemUnique", u"@ItemDull", u"@ItemBasic",    u"@ItemBonus",    u"@ItemAssign",
    u"@ItemCustom", u"@ItemRestrict", u"@Label",    u"@Quest",        u"@Warning"};
constexpr uint32_t kDescriptionColour = 0xFFC7F0FEu;
constexpr uint32_t kSampleText = 41, kColourTextStyle = 9;
constexpr uint32_t kViewStyle = 0x20380, kDialogChromeFlags = 89;

// N comes from the array, so the bound follows the table. The sheet shows 15 styles but only 12
// have names; 12 to 14 give an empty name and are told apart by the number printed beside it.
template <size_t N>
const char* KindName(const char* const (&names)[N], uint32_t kind) {
    return kind < N ? names[kind] : "";
}



}  // namespace

// ---------------------------------------------------------------- public

DlgDevSoundTuning DlgDevSoundGetTuning() { return T().values; }

int32_t DlgDevSoundGetGroupLevel(uint32_t row) {
    ASSERT(row < DLG_DEV_SOUND_GROUPS);
    return T().groups[row].level;
}

const char16_t* DlgDevSoundGroupName(uint32_t row) {
    ASSERT(row < DLG_DEV_SOUND_GROUPS);
    return T().groups[row].name;
}

// Changes only the stored numbers. It writes no child of an open dialog and does not call
// SndSetRolloff.
void DlgDevSoundResetTuning() {
    T().values = {100, 30, 1200, 90};
    for (Group& g : T().groups) g.level = 0;
}

uint32_t DlgDevSoundProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        UiCtlTipSetChrome(info);
        *info->style |= kPopupStyle;
        // Answered here without FrameCallNext, unlike the other messages of this procedure.
        return 0;
    }
    case FRAME_MSG_CREATE: {
        // T().open holds a single frame, and a second dialog would overwrite the first one's
        // entry.
        ASSERT(T().open == 0);
        T().open = rec->frame;
        auto* d = new CDlgDevSound(rec->frame);
        *rec->userData = reinterpret_cast<uintptr_t>(d);
        // Runs after the object is stored in the user data, so a notification sent while the
        // children are being built already finds it.
        d->Create();
        break;
    }
    case FRAME_MSG_DESTROY:
        delete reinterpret_cast<CDlgDevSound*>(*rec->userData);
        *rec->userData = 0;
        T().open = 0;
        break;
    case FRAME_MSG_NOTIFY:
        // The user data is 0 before creation and after destruction; notifications at those times
        // go straight to the next handler.
        if (*rec->userData)
            reinterpret_cast<CDlgDevSound*>(*rec->userData)->OnNotify(*reinterpret_cast<const FrameNotifyRecord*>(wparam));
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Gives " (Bold, Shadow)" for 0x11, " (Bold?)" for 0x201, " (?)" for 0x200 and an empty string for
// 0. The leading space lets the caller append it directly to the number.
std::u16string DlgDevTextEffects(uint32_t effects) {
    std::string s;
    if (effects) {
        s = " (";
        uint32_t known = 0;
        bool first = true;
        for (const Effect& e : kEffects) {
            // Has to come before the continue, so that known ends up with the bits of the whole
            // table and not just of the effects that are set.
            known |= e.bit;
            if (!(effects & e.bit)) continue;
            if (!first) s += ", ";
            s += e.name;
            first = false;
        }
        s += (effects & ~known) ? "?)" : ")";
    }
    return Wide(s.c_str());
}

std::u16string DlgDevTextDescription(uint32_t style) {
    const FrameTextStyle t = FrameGetTextStyle(style);
    char buf[512];
    std::snprintf(buf, sizeof buf, "    * Style: %s (%d)\n    * Font: %s (%d)\n    * Effects: %#x",
                  KindName(kStyleKinds, style), int(style), KindName(kFontKinds, t.fontStyle), int(t.fontStyle),
                  t.fontFlags);
    std::u16string out = Wide(buf) + DlgDevTextEffects(t.fontFlags) + u"\n";
    // The colour is packed with red highest of the three and blue lowest; the top byte is ignored.
    // 0xFFC7F0FE splits into 199, 240 and 254.
    const uint32_t r = (t.colour >> 16) & 0xFF, g = (t.colour >> 8) & 0xFF, b = t.colour & 0xFF;
    std::snprintf(buf, sizeof buf, "    * Color (RGB): 0x%X%X%X (%u, %u, %u)\n    * Height: %.1f\n\n", r, g, b, r, g,
                  b, double(FrameGetStyleFontHeight(style)));
    return out + Wide(buf);
}

uint32_t DlgDevTextProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY:
        *reinterpret_cast<FrameClassInfo*>(wparam)->style |= kPopupStyle;
        break;
    case FRAME_MSG_CREATE: {
        const CtlViewContent content{0, CtlFrameListProc, 0};
        // The view is child 0 of the sheet, and the size query finds it again by that id.
        const FrameId view = FrameCreate(rec->frame, kViewStyle, 0, UiCtlViewSkinProc, 0, nullptr);
        CtlViewSetContent(view, content);
        const FrameId list = CtlViewGetContent(view);
        // Ids run on through both loops: style i has its sample at 2i and its description at 2i +
        // 1, so with 15 styles the colours take 30 to 44.
        uint32_t id = 0;
        for (uint32_t i = 0; i < DLG_DEV_TEXT_STYLES; ++i) {
            const FrameId sample = CtlFrameListAddItem(list, 0, id++, CtlTextProc,
                                                       reinterpret_cast<uintptr_t>(TextEncodeId(kSampleText)));
            FrameSetTextStyle(sample, i);
            const std::u16string d = DlgDevTextDescription(i);
            const FrameId desc = CtlFrameListAddItem(list, 0, id++, CtlTextProc,
                                                     reinterpret_cast<uintptr_t>(Literal(d.c_str())));
            FrameSendMessage(desc, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kDescriptionColour), 0);
        }
        for (const char16_t* c : kColours) {
            // Each name is shown in its own colour, for example <c=@Quest>@Quest</c>.
            const std::u16string markup = u"<c=" + std::u16string(c) + u">" + c + u"</c>";
            // The markup text's creation record starts with its encoded text.
            const uint16_t* text = Literal(markup.c_str());
            const FrameId item = CtlFrameListAddItem(list, 0, id++, CtlTextMlProc, reinterpret_cast<uintptr_t>(&text));
            // All colour lines share one text style, so that only the markup colour differs
            // between them.
            FrameSetTextStyle(item, kColourTextStyle);
        }
        FrameAddHandler(rec->frame, UiCtlDlgProc, kDialogChromeFlags);
        FrameSetTitle(rec->frame, Literal(u"DlgDevText"));
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        const FrameId view = FrameGetChild(rec->frame, 0);
        const FrameId list = view ? CtlViewGetContent(view) : 0;
        // The sheet asks for exactly the size its list measures and returns at once, so no later
        // handler changes the answer. Without a view or a list the query passes on as usual.
        if (list) {
            auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
            const FrameSize s = FrameMeasure(list, {0, 0});
            q->answer[0] = s.width;
            q->answer[1] = s.height;
            return 0;
        }
        break;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
