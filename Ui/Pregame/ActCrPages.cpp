/*
 * Runs two account creation pages, one for e-mail and password and one for the address, each as a
 * frame procedure that builds its children on creation and rechecks its rules when a field
 * changes. A check reads the controls, updates the met or unmet icons and tells the parent whether
 * the page is complete. The parent fetches the entries with a get message, and the address page
 * can also be filled by a set message. Messages without a frame go to a shared procedure that
 * makes and releases the page's icon list, which has to exist before the page builds its icons.
 */
#include "Ui/Pregame/ActCrPages.h"

#include <string.h>

#include <cstring>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Const/Const.h"
#include "Client/Net/GcCred.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlDropList.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlImageList.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrImgList.h"
#include "Shell/Text.h"
#include "Ui/Controls/UiCtlEditSkin.h"
#include "Ui/Pregame/GmName.h"

namespace {

constexpr uint32_t kMaskedStyle = 0x1000000, kIconStyle = 0x300, kRuleStyle = 0x2000, kCountryStyle = 0x1000;
constexpr uint32_t kPolicyTextStyle = 8;
constexpr uint32_t kCheckMode = 0;
// This number only fills the rule's text. The length test itself is made by GcPasswordLengthOk, so
// changing this value does not change what is accepted.
constexpr uint32_t kMinPasswordArg = 7;
constexpr uint32_t kTextLiteral = 8;
constexpr float    kCountryDropHeight = 160.0f;
// The password boxes take one character over the limit so that a longer
// entry is seen, refused and reported rather than cut silently.
constexpr uint32_t kPasswordBoxChars = ACT_CR_PASSWORD_MAX + 1;

// One image list per page procedure, shared by all frames of that page.
HFrameImageList g_emailIcons = nullptr, g_addressIcons = nullptr;

// The list must be empty on entry: a second creation without a release between would lose the
// first handle.
void CreateIcons(HFrameImageList* icons) {
    ASSERT(*icons == nullptr);
    char16_t name[4];
    FileNameFromId(ACT_CR_ICON_IMAGE, name);
    *icons = FrameImageListCreateNamed(17, 7, 0, 32, 32, 64, 64, name, 4);
}

// Clearing the handle after closing it lets a later first use pass the assertion in CreateIcons,
// and makes SetIcon skip its work in the meantime.
void ReleaseIcons(HFrameImageList* icons) {
    ASSERT(*icons != nullptr);
    HandleClose(*icons);
    *icons = nullptr;
}

void SetIcon(FrameId icon, HFrameImageList icons, bool met) {
    if (!icon || !icons) return;
    // The cell lives on the stack, so its address is valid only while the message is being sent.
    const CtlImageListCell cell{icons, met ? ACT_CR_CELL_MET : ACT_CR_CELL_UNMET};
    FrameSendMessage(icon, CTL_IMAGELIST_MSG_SET, reinterpret_cast<uintptr_t>(&cell), 0);
}

// Exact comparison, code unit by code unit (case included).
bool Same(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) ++a, ++b;
    // The loop stops at the first difference or at the end of the first string, so this also
    // catches a prefix: "ab" against "abc" compares the terminator with 'c' and fails.
    return *a == *b;
}

uint32_t Length(FrameId edit) {
    // Starts at 0, so a message that is not answered reads as an empty field.
    uintptr_t n = 0;
    FrameSendMessage(edit, CTL_EDIT_GET_LENGTH, 0, reinterpret_cast<uintptr_t>(&n));
    return uint32_t(n);
}

// Terminates the buffer at both ends of the work: a missing edit box yields an empty string, and a
// full buffer still ends within its capacity. The capacity must be at least 1.
void Read(FrameId edit, char16_t* out, uint32_t capacity) {
    out[0] = 0;
    if (edit) FrameSendMessage(edit, CTL_EDIT_GET_TEXT, capacity, reinterpret_cast<uintptr_t>(out));
    out[capacity - 1] = 0;
}

void SetText(FrameId edit, const char16_t* text) {
    if (edit) FrameSendMessage(edit, CTL_EDIT_SET_TEXT, reinterpret_cast<uintptr_t>(text), 0);
}

FrameId Edit(FrameId page, uint32_t id, uint32_t style, uint32_t chars, const char16_t* name) {
    const FrameId e = FrameCreate(page, style, id, UiCtlEditBoxProc, 0, name);
    // The control is given one more than the count passed in: a password box passes 101, so the
    // message carries 102.
    FrameSendMessage(e, CTL_EDIT_SET_MAXLENGTH, chars + 1, 0);
    return e;
}

FrameId Text(FrameId page, uint32_t style, uint32_t id, const uint16_t* text, const char16_t* name) {
    return FrameCreate(page, style, id, CtlTextProc, reinterpret_cast<uintptr_t>(text), name);
}

void Border(FrameId page, uint32_t id) {
    const FrameId border = FrameCreate(page, 0, id, CtlDefProc, 0, u"Border");
    FrameSetLayer(border, -1);
}

FrameId Icon(FrameId page, uint32_t id, HFrameImageList icons, const char16_t* name) {
    const FrameId icon = FrameCreate(page, kIconStyle, id, CtlImageListProc, 0, name);
    // A new page has empty fields, so its icons start as unmet without waiting for a check.
    SetIcon(icon, icons, false);
    return icon;
}

// ---- E-mail and password page ----

void CreateEmailPage(FrameId page) {
    Text(page, 0, ACT_CR_EMAIL_EXPLAIN, TextEncodeId(31429), u"EmailExplain");
    FrameSetTextStyle(Text(page, 0, ACT_CR_EMAIL_POLICY, TextEncodeId(54), u"EmailPolicyText"), kPolicyTextStyle);
    Text(page, 0, ACT_CR_EMAIL_TEXT, TextEncodeId(55), u"EmailText");
    Edit(page, ACT_CR_EMAIL_EDIT, 0, ACT_CR_EMAIL_CHARS, u"EmailEdit");
    Text(page, 0, ACT_CR_EMAIL_VERIFY_TEXT, TextEncodeId(56), u"EmailVerifyText");
    Edit(page, ACT_CR_EMAIL_VERIFY_EDIT, 0, ACT_CR_EMAIL_CHARS, u"EmailVerifyEdit");
    Text(page, 0, ACT_CR_PASSWORD_TEXT, TextEncodeId(172), u"PasswordText");
    Edit(page, ACT_CR_PASSWORD_EDIT, kMaskedStyle, kPasswordBoxChars, u"PasswordEdit");
    Text(page, 0, ACT_CR_PASSWORD_VERIFY_TEXT, TextEncodeId(57), u"PasswordVerifyText");
    Edit(page, ACT_CR_PASSWORD_VERIFY_EDIT, kMaskedStyle, kPasswordBoxChars, u"PasswordVerifyEdit");
    Border(page, ACT_CR_EMAIL_BORDER);
    const char16_t* icons[] = {u"ErrorEmailImg", u"ErrorEmailVerifyImg", u"ErrorPasswordImg",
                               u"ErrorPasswordVerifyImg"};
    // Icon, rule text, edit box and result bit share one index: 0 the address, 1 its repetition, 2
    // the password, 3 its repetition. Reordering one of them means reordering the rest, including
    // kEdits in ActCrEmailProc.
    for (uint32_t i = 0; i < 4; ++i) Icon(page, ACT_CR_EMAIL_ICON_FIRST + i, g_emailIcons, icons[i]);
    Text(page, kRuleStyle, ACT_CR_EMAIL_RULE_FIRST + 0, TextEncodeId(52), u"ErrorEmail");
    Text(page, kRuleStyle, ACT_CR_EMAIL_RULE_FIRST + 1, TextEncodeId(129), u"ErrorEmailVerify");
    Text(page, kRuleStyle, ACT_CR_EMAIL_RULE_FIRST + 2,
         TextEncodeIdArgs(297, TEXT_PARAM_NUM1, kMinPasswordArg, TEXT_PARAM_END), u"ErrorPassword");
    Text(page, kRuleStyle, ACT_CR_EMAIL_RULE_FIRST + 3, TextEncodeId(53), u"ErrorPasswordVerify");
    // The form is applied last, when the named children it refers to have been created.
    FrameApplyForm(page, u"ActCrEmail");
}

// Reads the four boxes afresh on each call, so the outcome depends on their current contents and
// not on which one changed.
void CheckEmailPage(FrameId page) {
    char16_t email[ACT_CR_EMAIL_CHARS], emailAgain[ACT_CR_EMAIL_CHARS];
    // Room for 101 characters and the terminator. With a smaller buffer an entry of 101 characters
    // would be cut to 100 and pass as acceptable.
    char16_t password[kPasswordBoxChars + 1], passwordAgain[kPasswordBoxChars + 1];
    Read(FrameGetChild(page, ACT_CR_EMAIL_EDIT), email, ACT_CR_EMAIL_CHARS);
    Read(FrameGetChild(page, ACT_CR_EMAIL_VERIFY_EDIT), emailAgain, ACT_CR_EMAIL_CHARS);
    Read(FrameGetChild(page, ACT_CR_PASSWORD_EDIT), password, kPasswordBoxChars + 1);
    Read(FrameGetChild(page, ACT_CR_PASSWORD_VERIFY_EDIT), passwordAgain, kPasswordBoxChars + 1);
    const uint32_t rules = ActCrEmailRules(email, emailAgain, password, passwordAgain);
    // Both results are taken before the buffers are wiped, because they need the plain passwords.
    const bool     tooLong = StrLen(password) > ACT_CR_PASSWORD_MAX;
    // explicit_bzero is used because a compiler may drop a plain memset on a buffer that is not
    // read again.
    explicit_bzero(password, sizeof password);
    explicit_bzero(passwordAgain, sizeof passwordAgain);
    // Bit i drives icon i: a result of 5 (binary 0101) marks the address and the password as met
    // and both repetitions as unmet.
    for (uint32_t i = 0; i < 4; ++i) SetIcon(FrameGetChild(page, ACT_CR_EMAIL_ICON_FIRST + i), g_emailIcons, rules >> i & 1);
    // The password rule's text names the limit while the entry is over it.
    if (const FrameId rule = FrameGetChild(page, ACT_CR_EMAIL_RULE_FIRST + 2)) {
        static_assert(ACT_CR_PASSWORD_MAX == 100, "the limit's text names it");
        // The text is set on each check, not just when the limit is passed, so the usual wording
        // comes back once the entry is shortened.
        CtlTextSetText(rule, tooLong ? TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1,
                                                        u"The password can have at most 100 characters.",
                                                        TEXT_PARAM_END)
                                     : TextEncodeIdArgs(297, TEXT_PARAM_NUM1, kMinPasswordArg, TEXT_PARAM_END));
    }
    // 0xF means all four rule bits are set. Incompleteness is reported too, so the parent can take
    // back an earlier completion.
    FrameNotifyParent(page, rules == 0xF ? ACT_CR_COMPLETE : ACT_CR_INCOMPLETE, 0, 0);
}

void WipePasswords(FrameId page) {
    SetText(FrameGetChild(page, ACT_CR_PASSWORD_EDIT), u"");
    SetText(FrameGetChild(page, ACT_CR_PASSWORD_VERIFY_EDIT), u"");
}

// ---- Address page ----

uint32_t PackCode(const char16_t* code) { return uint32_t(code[0]) | uint32_t(code[1]) << 16; }
// Reverses PackCode, which puts the first unit in the low half: "CA" packs to 0x00410043 and
// unpacks to 'C', 'A' and a terminator.
void     UnpackCode(uint32_t value, char16_t out[3]) {
    out[0] = char16_t(value & 0xFFFF);
    out[1] = char16_t(value >> 16);
    out[2] = 0;
}

// Adapter for the drop list: item values carry the packed codes, so the order can depend on the
// country code as well as the shown name. A null text sorts as an empty one.
int SortCountries(const char16_t* textA, uint32_t valueA, const char16_t* textB, uint32_t valueB) {
    char16_t a[3], b[3];
    UnpackCode(valueA, a);
    UnpackCode(valueB, b);
    return ActCrCountryAfter(textA ? textA : u"", a, textB ? textB : u"", b);
}

void CreateAddressPage(FrameId page) {
    struct Field {
        uint32_t        captionId, textId, editId, chars;
        const char16_t *caption, *edit;
    };
    // The character counts match the capacities that FillRecord passes when reading these fields
    // (28, 32 or 12), so the two have to change together.
    static constexpr Field kFields[] = {
        {0, 45, ACT_CR_ADDR_FIRST_EDIT, 28, u"NameFirstText", u"NameFirstEdit"},
        {2, 46, ACT_CR_ADDR_LAST_EDIT, 28, u"NameLastText", u"NameLastEdit"},
        {5, 47, ACT_CR_ADDR_LINE1_EDIT, 32, u"Address1Text", u"Address1Edit"},
        {7, 48, ACT_CR_ADDR_LINE2_EDIT, 32, u"Address2Text", u"Address2Edit"},
        {9, 49, ACT_CR_ADDR_CITY_EDIT, 28, u"CityText", u"CityEdit"},
        {11, 50, ACT_CR_ADDR_POSTAL_EDIT, 12, u"PostalText", u"PostalEdit"},
    };
    for (const Field& f : kFields) {
        Text(page, 0, f.captionId, TextEncodeId(f.textId), f.caption);
        Edit(page, f.editId, 0, f.chars, f.edit);
    }
    Text(page, 0, 13, TextEncodeId(51), u"CountryText");
    FrameSetTextStyle(Text(page, 0, ACT_CR_ADDR_EXPLAIN, TextEncodeId(44), u"AddressExplainText"), kPolicyTextStyle);
    const FrameId list = FrameCreate(page, kCountryStyle, ACT_CR_ADDR_COUNTRY, UiCtlDropListSkinProc, 0,
                                     u"CountryDroplist");
    // The comparison is handed over before the first item is added, so no item enters the list
    // without it.
    FrameSendMessage(list, CTL_DROPLIST_MSG_SORT, reinterpret_cast<uintptr_t>(SortCountries), 0);
    // The "__" entry stands for no country chosen: it can be selected, but AddressRuleHolds
    // refuses it.
    CtlDropListAddItem(list, TextEncodeId(79), PackCode(u"__"));
    // The country table is walked until it returns a null code. PackCode reads two units of each
    // code, so a code must have both.
    for (uint32_t i = 0; const char16_t* code = ConstCountryGetCode(i); ++i)
        CtlDropListAddItem(list, TextEncodeId(ConstCountryGetNameId(i)), PackCode(code));
    CtlDropListSetMaxDropHeight(list, kCountryDropHeight);
    // The comparison ranks "__" first, so index 0 is that entry and a new page starts with its
    // country rule unmet.
    FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, 0, 0);
    Border(page, ACT_CR_ADDR_BORDER);
    Icon(page, ACT_CR_ADDR_ICON, g_addressIcons, u"ErrorAddressImg");
    Text(page, kRuleStyle, ACT_CR_ADDR_RULE, TextEncodeId(43), u"ErrorAddress");
    FrameApplyForm(page, u"ActCrAddress");
}

bool Filled(FrameId page, uint32_t id) { return Length(FrameGetChild(page, id)) != 0; }

bool AddressRuleHolds(FrameId page) {
    const FrameId list = FrameGetChild(page, ACT_CR_ADDR_COUNTRY);
    // A negative index means no selection. It is tested before the item's value is read, and the
    // short-circuit keeps it from being cast to a huge unsigned index.
    const int32_t chosen = CtlDropListGetSelection(list);
    return Filled(page, ACT_CR_ADDR_FIRST_EDIT) && Filled(page, ACT_CR_ADDR_LAST_EDIT) &&
           Filled(page, ACT_CR_ADDR_CITY_EDIT) && Filled(page, ACT_CR_ADDR_POSTAL_EDIT) &&
           (Filled(page, ACT_CR_ADDR_LINE1_EDIT) || Filled(page, ACT_CR_ADDR_LINE2_EDIT)) && chosen >= 0 &&
           CtlDropListGetItemValue(list, uint32_t(chosen)) != PackCode(u"__");
}

// The rule is shown after every check; completeness is told only after a
// change of one of the address fields.
void CheckAddressPage(FrameId page, bool fromField) {
    const bool holds = AddressRuleHolds(page);
    SetIcon(FrameGetChild(page, ACT_CR_ADDR_ICON), g_addressIcons, holds);
    FrameNotifyParent(page, holds && fromField ? ACT_CR_COMPLETE : ACT_CR_INCOMPLETE, 0, 0);
}

void FillRecord(FrameId page, ActCrAddressRecord* r) {
    ASSERT(r != nullptr);
    // Clearing the whole record first leaves no old contents behind in fields that are read as
    // empty.
    std::memset(r, 0, sizeof *r);
    // The capacities include the terminator, so a 28-unit field holds at most 27 characters.
    Read(FrameGetChild(page, ACT_CR_ADDR_FIRST_EDIT), r->first, 28);
    Read(FrameGetChild(page, ACT_CR_ADDR_LAST_EDIT), r->last, 28);
    Read(FrameGetChild(page, ACT_CR_ADDR_LINE1_EDIT), r->line1, 32);
    Read(FrameGetChild(page, ACT_CR_ADDR_LINE2_EDIT), r->line2, 32);
    Read(FrameGetChild(page, ACT_CR_ADDR_POSTAL_EDIT), r->postal, 12);
    Read(FrameGetChild(page, ACT_CR_ADDR_CITY_EDIT), r->city, 28);
    const FrameId list = FrameGetChild(page, ACT_CR_ADDR_COUNTRY);
    const int32_t chosen = CtlDropListGetSelection(list);
    // The record cannot be filled without a selected country entry, so the caller may ask for it
    // only when one exists.
    ASSERT(chosen >= 0);
    // The country is stored as its displayed name and not as its code, which is why SetRecord has
    // to search the list by text.
    CtlDropListGetItemText(list, uint32_t(chosen), r->country, 28);
    r->country[27] = 0;
}

// Compares like Same but lowers both units first, so "France" equals "FRANCE" while a mere prefix
// still differs at the terminator.
bool SameNoCase(const char16_t* a, const char16_t* b) {
    while (*a && StrCharLower(*a) == StrCharLower(*b)) ++a, ++b;
    return StrCharLower(*a) == StrCharLower(*b);
}

// Copies a fixed-width field, always terminated.
void Field(FrameId edit, const char16_t* field, uint32_t width) {
    char16_t copy[33];
    // Stops at the field's width, at its terminator or at the copy's last slot, whichever comes
    // first. The source therefore needs no terminator within its width, and the copy always has
    // room for its own.
    uint32_t n = 0;
    while (n < width && n + 1 < sizeof copy / 2 && field[n]) copy[n] = field[n], ++n;
    copy[n] = 0;
    SetText(edit, copy);
}

void SetRecord(FrameId page, const ActCrAddressRecord* r) {
    ASSERT(r != nullptr);
    // The widths are one less than the capacities used by FillRecord, 27 for 28, because the
    // terminator is added in the copy.
    Field(FrameGetChild(page, ACT_CR_ADDR_FIRST_EDIT), r->first, 27);
    Field(FrameGetChild(page, ACT_CR_ADDR_LAST_EDIT), r->last, 27);
    Field(FrameGetChild(page, ACT_CR_ADDR_LINE1_EDIT), r->line1, 31);
    Field(FrameGetChild(page, ACT_CR_ADDR_LINE2_EDIT), r->line2, 31);
    Field(FrameGetChild(page, ACT_CR_ADDR_POSTAL_EDIT), r->postal, 11);
    Field(FrameGetChild(page, ACT_CR_ADDR_CITY_EDIT), r->city, 27);
    char16_t country[28];
    uint32_t n = 0;
    while (n < 27 && r->country[n]) country[n] = r->country[n], ++n;
    country[n] = 0;
    const FrameId list = FrameGetChild(page, ACT_CR_ADDR_COUNTRY);
    // Starts at 0, so an unanswered count message makes the search below do nothing.
    uint32_t count = 0;
    FrameSendMessage(list, CTL_DROPLIST_MSG_COUNT, reinterpret_cast<uintptr_t>(&count), 0);
    for (uint32_t i = 0; i < count; ++i) {
        char16_t name[64] = {};
        CtlDropListGetItemText(list, i, name, 64);
        // The first match is selected and ends the search. With no match the list keeps its
        // present selection.
        if (SameNoCase(name, country)) {
            FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, i, 0);
            break;
        }
    }
    // Checked once at the end, so the icon and the parent get a verdict on the complete record,
    // treated as a field change.
    CheckAddressPage(page, true);
}

// Takes the messages that arrive without a frame. The caller passes the address of its own icon
// handle, so the two pages share this code but not their lists.
uint32_t PageProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, HFrameImageList* icons) {
    switch (rec->msg) {
    case FRAME_MSG_CLASS_QUERY: {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        // A base procedure that is already set is kept; CtlDefProc is only the default.
        if (!*info->baseProc) *info->baseProc = CtlDefProc;
        return FrameCallNext(rec, wparam, lparam);
    }
    case FRAME_MSG_PROC_FIRST_USE: CreateIcons(icons); return FrameCallNext(rec, wparam, lparam);
    case FRAME_MSG_LAST_FRAME_GONE: ReleaseIcons(icons); return FrameCallNext(rec, wparam, lparam);
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

}  // namespace

uint32_t ActCrEmailRules(const char16_t* email, const char16_t* emailAgain, const char16_t* password,
                         const char16_t* passwordAgain) {
    char16_t checked[ACT_CR_EMAIL_CHARS];
    // A result of 0 means the address was accepted. The copy written to the local buffer is not
    // used further.
    const bool r1 = GmNameCheckEmail(checked, email, ACT_CR_EMAIL_CHARS, kCheckMode) == 0;
    // A repetition counts only when the entry it repeats is valid, so two identical bad addresses
    // leave both bits clear. Likewise a valid repeated address with a good password and a wrong
    // repetition gives binary 0111, or 7.
    const bool r2 = r1 && Same(emailAgain, email);
    const bool r3 = GcPasswordLengthOk(password) && StrLen(password) <= ACT_CR_PASSWORD_MAX;
    const bool r4 = r3 && Same(passwordAgain, password);
    return uint32_t(r1) | uint32_t(r2) << 1 | uint32_t(r3) << 2 | uint32_t(r4) << 3;
}

// Returns 1 when A belongs after B and 0 otherwise, equal entries included; it is not a three-way
// comparison.
int ActCrCountryAfter(const char16_t* nameA, const char16_t* codeA, const char16_t* nameB, const char16_t* codeB) {
    static const char16_t* const kFirst[] = {u"__", u"CA", u"FR", u"DE", u"IT", u"ES", u"GB", u"US"};
    auto rank = [](const char16_t* code) {
        for (uint32_t i = 0; i < 8; ++i)
            if (Same(code, kFirst[i])) return i;
        // A code outside the list ranks 8, behind the listed ones: "US" has rank 7 and so comes
        // before an unlisted country whatever their names are.
        return 8u;
    };
    const uint32_t ra = rank(codeA), rb = rank(codeB);
    if (ra != rb) return ra > rb;
    // Equal ranks below 8 mean the same listed code, so the names need no comparison.
    if (ra < 8) return 0;
    while (*nameA && StrCharLower(*nameA) == StrCharLower(*nameB)) ++nameA, ++nameB;
    // Decides at the first difference, ignoring case: for "Peru" and "Poland" that is 'e' against
    // 'o', so Peru does not go after Poland.
    return StrCharLower(*nameA) > StrCharLower(*nameB);
}

uint32_t ActCrEmailProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId page = rec->frame;
    if (!page) return PageProc(rec, wparam, lparam, &g_emailIcons);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        // The next procedure runs first, and the page is checked afterwards because that call may
        // have ended the frame.
        if (FrameIsValid(page)) CreateEmailPage(page);
        return r;
    }
    // Empties the password boxes before the message travels on, and breaks instead of returning so
    // the remaining procedures still see the destruction.
    case FRAME_MSG_DESTROY: WipePasswords(page); break;
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        switch (n->childId) {
        case ACT_CR_EMAIL_EDIT:
        case ACT_CR_EMAIL_VERIFY_EDIT:
        case ACT_CR_PASSWORD_EDIT:
        case ACT_CR_PASSWORD_VERIFY_EDIT:
            if (n->code == CTL_EDIT_CHANGED) CheckEmailPage(page);
            // Other notifications from these boxes end here as well and are not passed on.
            return 0;
        case ACT_CR_EMAIL_RULE_FIRST:
        case ACT_CR_EMAIL_RULE_FIRST + 1:
        case ACT_CR_EMAIL_RULE_FIRST + 2:
        case ACT_CR_EMAIL_RULE_FIRST + 3:
            if (n->code == FRAME_NOTIFY_MOUSE) {
                static constexpr uint32_t kEdits[] = {ACT_CR_EMAIL_EDIT, ACT_CR_EMAIL_VERIFY_EDIT,
                                                      ACT_CR_PASSWORD_EDIT, ACT_CR_PASSWORD_VERIFY_EDIT};
                // A mouse notification from a rule's text moves the focus to the box it describes:
                // the third rule gives index 2, the password box.
                FrameSetFocus(FrameGetChild(page, kEdits[n->childId - ACT_CR_EMAIL_RULE_FIRST]));
            }
            return 0;
        default: break;
        }
        break;
    }
    case ACT_CR_MSG_GET: {
        auto* out = reinterpret_cast<ActCrEmailValues*>(lparam);
        ASSERT(out != nullptr);
        // Wiping the caller's record first means a password withheld for its length leaves an
        // empty string and no old contents.
        explicit_bzero(out, sizeof *out);
        Read(FrameGetChild(page, ACT_CR_EMAIL_EDIT), out->email, ACT_CR_EMAIL_CHARS);
        // A password over the limit is never handed on, not even cut.
        if (Length(FrameGetChild(page, ACT_CR_PASSWORD_EDIT)) <= ACT_CR_PASSWORD_MAX)
            Read(FrameGetChild(page, ACT_CR_PASSWORD_EDIT), out->password, ACT_CR_PASSWORD_MAX + 1);
        return 0;
    }
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

uint32_t ActCrAddressProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId page = rec->frame;
    if (!page) return PageProc(rec, wparam, lparam, &g_addressIcons);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        const uint32_t r = FrameCallNext(rec, wparam, lparam);
        if (FrameIsValid(page)) CreateAddressPage(page);
        return r;
    }
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        switch (n->childId) {
        case ACT_CR_ADDR_FIRST_EDIT:
        case ACT_CR_ADDR_LAST_EDIT:
        case ACT_CR_ADDR_LINE1_EDIT:
        case ACT_CR_ADDR_LINE2_EDIT:
        case ACT_CR_ADDR_CITY_EDIT:
        case ACT_CR_ADDR_POSTAL_EDIT:
        case ACT_CR_ADDR_COUNTRY:
            // The country list is tested against the same notification code as the edit boxes, so
            // a new choice there rechecks the page in the same way.
            if (n->code == CTL_EDIT_CHANGED) CheckAddressPage(page, true);
            return 0;
        case ACT_CR_ADDR_RULE:
            // One rule covers the whole page, so its text leads to the first name box whichever
            // field is incomplete.
            if (n->code == FRAME_NOTIFY_MOUSE) FrameSetFocus(FrameGetChild(page, ACT_CR_ADDR_FIRST_EDIT));
            return 0;
        default: break;
        }
        break;
    }
    // The record belongs to the sender and is written in place; FillRecord asserts that the
    // pointer is not null.
    case ACT_CR_MSG_GET: FillRecord(page, reinterpret_cast<ActCrAddressRecord*>(lparam)); return 0;
    case ACT_CR_MSG_SET: SetRecord(page, reinterpret_cast<const ActCrAddressRecord*>(lparam)); return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
