/*
 * Turns an error code, or the result record of a given message kind, into encoded text and shows
 * it in a box frame that reports back to its parent. UiErrorShow runs the whole path:
 * UiErrorMessage reads the record through a bounds-checked reader, picks a text by kind and code,
 * falls back to the code table, then adds a detail suffix and server addresses. CreateBoxFor next
 * chooses the sort of box from the code. The box procedures build their content as child 0, and
 * turn that child's notifications into one answer to the parent, after which the box is destroyed.
 */
#include "Ui/Pregame/UiError.h"

#include <cstdio>
#include <cstring>

#include "Base/Exe/ExeAddr.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Net/GcApi.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrSystem.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Controls/UiCtlDlg.h"
#include "Ui/Pregame/ActDlgAuth.h"
#include "Ui/Pregame/UiServices.h"

namespace {

// ---------------------------------------------------------------- tables

struct BaseRow {
    // A paramTextId of 0 means the text takes no parameter. Otherwise it is a second text that
    // FromRow encodes and inserts into the first: for code 128, text 81862 goes into text 81872.
    uint32_t code, textId, paramTextId;
};
// These codes share text 1262 and take no parameter. UiErrorTextRow searches this list before
// kBase, so a code entered in both would get 1262 and its kBase row would never be reached.
const uint32_t kGeneric1262[] = {3, 4, 10, 13, 15, 16, 19, 20, 24, 40, 42, 46, 48, 50, 56, 57, 72, 109, 127, 241};
const BaseRow kBase[] = {
    {5, 1258, 0},    {6, 1255, 0},    {7, 1257, 0},     {9, 1283, 0},     {11, 1265, 0},    {12, 1256, 0},
    {17, 1279, 0},   {26, 1264, 0},   {34, 1302, 0},    {35, 1282, 0},    {41, 1266, 0},    {43, 1267, 0},
    {44, 1268, 0},   {45, 1271, 0},   {47, 1281, 0},    {49, 1263, 0},    {58, 1253, 0},    {93, 1284, 0},
    {94, 1299, 0},   {95, 1300, 0},   {102, 1244, 0},   {103, 1243, 0},   {104, 1246, 0},   {105, 1247, 0},
    {107, 1254, 0},  {116, 1288, 0},  {119, 1250, 0},   {120, 1248, 0},   {121, 1249, 0},   {122, 1251, 0},
    {125, 1297, 0},  {126, 1298, 0},  {128, 81872, 81862}, {133, 1245, 0}, {140, 1306, 0},  {141, 1305, 0},
    {164, 1259, 0},  {165, 1260, 0},  {167, 31413, 31412}, {180, 61773, 0}, {181, 41983, 0}, {186, 47358, 0},
    {207, 59815, 0}, {223, 81475, 0}, {247, 99707, 0},
};

// Runs of consecutive sub-codes with consecutive text ids.
struct PortalRun {
    // Both ends are inclusive and textId belongs to `first`. Sub-code 1012 lies in {1009, 1021,
    // 39388} and gets 39388 + 3 = 39391.
    uint32_t first, last, textId;
};
// Sub-codes between the runs, such as 1033 to 1035, look up as 0. The first matching run wins, so
// a new run must not overlap an earlier one.
const PortalRun kPortal[] = {
    {1001, 1008, 39379}, {1009, 1021, 39388}, {1022, 1022, 38529}, {1023, 1032, 39401}, {1036, 1049, 39411},
    {1051, 1071, 39425}, {1072, 1072, 40463}, {1073, 1078, 39446}, {1079, 1080, 38534}, {1081, 1082, 39452},
    {1083, 1087, 39372}, {1088, 1089, 39454}, {1090, 1090, 39377}, {1091, 1092, 39456}, {1093, 1093, 39378},
    {1094, 1110, 39458}, {1111, 1111, 39387}, {1112, 1125, 39475}, {1126, 1126, 40833}, {1129, 1129, 78168},
    {1131, 1131, 38529}, {1132, 1132, 77601}, {1133, 1133, 77643}, {1175, 1175, 58887}, {1187, 1187, 68153},
    {1188, 1188, 77602}, {1189, 1189, 81086}, {1190, 1203, 81326}, {1204, 1204, 81088}, {1205, 1238, 81340},
    {1239, 1240, 81089}, {1241, 1252, 81374}, {1253, 1253, 81091}, {1254, 1255, 81386}, {1256, 1257, 81092},
    {1258, 1288, 81388}, {1289, 1289, 81094}, {1290, 1296, 81419}, {1297, 1297, 81095}, {1298, 1322, 81426},
    {1323, 1323, 81096}, {1324, 1338, 81451}, {1339, 1339, 81087}, {1340, 1346, 81466},
};

// One reason may stand in both tables below with different texts: reason 4 is 1315 in kPermanent
// and 1322 in kTimed.
struct ReasonText {
    uint32_t reason, textId;
};
// A year or more (hours above 8759).
const ReasonText kPermanent[] = {
    {4, 1315}, {5, 1309}, {6, 1308}, {7, 1307}, {16, 1311}, {17, 1312}, {18, 1313},
    {19, 1314}, {20, 81870}, {26, 81875}, {27, 81874}, {29, 88053}, {30, 88053},
};
constexpr uint32_t kPermanentDefault = 1310;
// Shorter ones, each with the hours as a number parameter.
const ReasonText kTimed[] = {
    {1, 1319}, {2, 1321}, {4, 1322}, {5, 1318}, {6, 1317}, {7, 1316}, {10, 1320}, {12, 1324}, {13, 1325},
    {14, 1326}, {15, 1327}, {16, 1328}, {17, 1329}, {18, 1330}, {19, 1331}, {21, 1333}, {22, 1334},
    {25, 79423}, {28, 85985}, {29, 88053}, {30, 88053},
};
constexpr uint32_t kTimedDefault = 1323;

// Texts of links in an error message, by link number 1..9.
const uint32_t kLinkIds[] = {17, 8, 37, 13, 14, 16, 18, 11, 12};

// Text ids of the boxes.
constexpr uint32_t kTextOk = 23, kTextNo = 24, kTextLiteral = 8, kTextNumbered = 1240, kTextOneAddress = 1241,
                   kTextTwoAddresses = 38864, kTextTerritory = 1295, kTextTerritoryAddress = 1296,
                   kTextTerritoryTail = 17;

// ---------------------------------------------------------------- records

// A result record read within its size.
class Record {
public:
    // A null pointer counts as an empty record whatever size is passed, so the readers never touch
    // it. The bytes are borrowed and must outlive the Record.
    Record(const void* data, uint32_t size) : p_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}
    // The copy goes through memcpy because an offset into the record need not be aligned. A field
    // that fits only in part counts as missing and reads 0.
    uint32_t U32(uint32_t at) const {
        if (!Has(at, 4)) return 0;
        uint32_t v;
        std::memcpy(&v, p_ + at, 4);
        return v;
    }
    uint16_t U16(uint32_t at) const {
        if (!Has(at, 2)) return 0;
        uint16_t v;
        std::memcpy(&v, p_ + at, 2);
        return v;
    }
    // The wide string at `at`, cut at the record's end (and at `cap` - 1).
    void String(uint32_t at, char16_t* out, uint32_t cap) const {
        uint32_t n = 0;
        for (uint32_t off = at; n + 1 < cap && Has(off, 2); off += 2, ++n) {
            char16_t c;
            std::memcpy(&c, p_ + off, 2);
            if (!c) break;
            out[n] = c;
        }
        out[n] = 0;
    }
    // The socket address at `at`: present when inside the record and not all zero.
    bool Address(uint32_t at, SockAddr* out) const {
        // For an all-zero address `out` has already been overwritten when false is returned, so
        // only the return value tells whether it holds an address.
        if (!Has(at, sizeof(SockAddr))) return false;
        std::memcpy(out, p_ + at, sizeof(SockAddr));
        for (uint32_t i = 0; i < sizeof(SockAddr); ++i)
            if (p_[at + i]) return true;
        return false;
    }

private:
    // Subtracting after the first test, instead of adding `at` and `n`, keeps a large offset from
    // wrapping. With size_ 100, at 98 and n 4 the second test is 4 <= 2, which fails.
    bool Has(uint32_t at, uint32_t n) const { return at <= size_ && n <= size_ - at; }
    const uint8_t* p_;
    uint32_t       size_;
};

constexpr uint32_t kStringCap = 256;

const TextWord* WithString(uint32_t id, const Record& r, uint32_t at) {
    char16_t s[kStringCap];
    r.String(at, s, kStringCap);
    return TextEncodeIdArgs(id, TEXT_PARAM_STR1, s, TEXT_PARAM_END);
}

// Wraps a ready-made string as encoded text, so it can stand where a segment parameter or
// TextConcat needs one.
const TextWord* Literal(const char16_t* s) { return TextEncodeIdArgs(kTextLiteral, TEXT_PARAM_STR1, s, TEXT_PARAM_END); }

const TextWord* AddressText(const SockAddr& a) {
    char16_t s[32];
    ExeAddrFormat(&a, s, 32, 1);
    return Literal(s);
}

const TextWord* FromRow(const UiErrorRow& row) {
    if (row.paramTextId)
        return TextEncodeIdArgs(row.textId, TEXT_PARAM_SEG1, TextEncodeId(row.paramTextId), TEXT_PARAM_END);
    return TextEncodeId(row.textId);
}

// The territory message of code 8; null when the territory is none of the
// seven login territories (the generic text is used then).
const TextWord* TerritoryText(uint32_t territory, const SockAddr* address) {
    // The parameter is unsigned, so a negative territory cast by the caller also lands above 6 and
    // leaves here before UiTerritoryTextId is asked.
    if (territory > 6) {
        LogMsgA(LOG_LEVEL_NOTICE, "Ui: error result names territory %u; the generic text is shown", territory);
        return nullptr;
    }
    const TextWord* t = TextEncodeId(UiTerritoryTextId(int32_t(territory)));
    const TextWord* u = TextEncodeId(kTextTerritoryTail);
    // With an address the tail text moves from segment 2 to segment 3, because the address takes
    // the second slot. The two text ids differ for that reason.
    if (!address) return TextEncodeIdArgs(kTextTerritory, TEXT_PARAM_SEG1, t, TEXT_PARAM_SEG2, u, TEXT_PARAM_END);
    return TextEncodeIdArgs(kTextTerritoryAddress, TEXT_PARAM_SEG1, t, TEXT_PARAM_SEG2, AddressText(*address),
                            TEXT_PARAM_SEG3, u, TEXT_PARAM_END);
}

const TextWord* RestrictionText(const Record& r) {
    uint32_t hours = 0, param = 0;
    // The minutes stand at offset 320 and the reason at 324. A parameter text is only set together
    // with hours, so the three returns below cover text plus hours, hours alone, and neither.
    const uint32_t id = UiErrorRestrictionTextId(r.U32(320), r.U32(324), &hours, &param);
    if (param)
        return TextEncodeIdArgs(id, TEXT_PARAM_SEG1, TextEncodeId(param), TEXT_PARAM_NUM1, hours, TEXT_PARAM_END);
    if (hours) return TextEncodeIdArgs(id, TEXT_PARAM_NUM1, hours, TEXT_PARAM_END);
    return TextEncodeId(id);
}

// ---------------------------------------------------------------- boxes

// The message a box shows, once its text is decoded, as a line on standard
// error: the headless client's runs show what the player would read.
void SayBox(uintptr_t box, const char16_t* text) {
    char line[400];
    StrToUtf8(line, sizeof line, text ? text : u"");
    if (line[0]) UiSay("an error box says \"%s\"", line);
    (void)box;
}

FrameId CreateErrorBox(FrameId parent, uint32_t childId, const TextWord* text, uint32_t style) {
    // The encoded text travels as the creation parameter, which UiErrorBoxProc receives as wparam
    // of FRAME_MSG_CREATE.
    const FrameId box = FrameCreate(parent, style, childId, UiErrorBoxProc, reinterpret_cast<uintptr_t>(text), nullptr);
    // Through the frame system's text service, which decodes the box's own
    // texts too (the tests bind one of their own there).
    const FrameTextServices& service = FrameGetTextServices();
    // UiErrorBoxProc cancels this decode on destruction by naming the same callback and box id, so
    // the two places have to change together.
    if (box && text && service.decode) service.decode(text, SayBox, box);
    return box;
}

FrameId CreateBoxFor(FrameId parent, uint32_t childId, const TextWord* text, uint32_t code, uint32_t style) {
    UiSay("an error box shows code %03u", code);
    // This box takes neither the text nor the style, so both arguments are dropped for code 14.
    if (code == 14) return UiErrorCreateReauthBox(parent, childId);
    if (code == 104)
        return FrameCreate(parent, style, childId, UiErrorYesNoProc, reinterpret_cast<uintptr_t>(text), nullptr);
    char digits[16];
    // At least three digits are written: 7 becomes 007, while a combined portal number such as
    // 1751009 keeps its seven. Ten digits, the most a uint32_t needs, fit both 16-element buffers.
    std::snprintf(digits, sizeof digits, "%03u", code);
    char16_t number[16];
    uint32_t i = 0;
    for (; digits[i]; ++i) number[i] = char16_t(digits[i]);
    number[i] = 0;
    const TextWord* numbered =
        TextEncodeIdArgs(kTextNumbered, TEXT_PARAM_SEG1, text, TEXT_PARAM_STR2, number, TEXT_PARAM_END);
    return CreateErrorBox(parent, childId, numbered, style);
}

// Notifies the parent of a box and destroys the box when it still exists.
void Answer(FrameId box, uint32_t code) {
    // The parent hears first, while the box still exists. Its handler may destroy the box itself,
    // hence the check before destroying it here. A caller must not use the box after this returns.
    FrameNotifyParent(box, code, 0, 0);
    if (FrameIsValid(box)) FrameDestroy(box);
}

// Accepts a notification only when it comes from the frame that is child 0 of this box at this
// moment; the id alone is not enough. Anything else, a null record included, gives null.
const FrameNotifyRecord* FromChild0(FrameId box, uintptr_t wparam) {
    const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
    if (!n || !n->frame || n->childId != 0 || FrameGetChild(box, 0) != n->frame) return nullptr;
    return n;
}

// The answer of a two-way box to its child 0's notification: `yes` answers
// UI_ERROR_YES, `no` UI_ERROR_DISMISSED; false for any other notification.
bool AnswerYesOrNo(FrameId box, uintptr_t wparam, uint32_t yes, uint32_t no) {
    const FrameNotifyRecord* n = FromChild0(box, wparam);
    if (!n || (n->code != yes && n->code != no)) return false;
    Answer(box, n->code == yes ? UI_ERROR_YES : UI_ERROR_DISMISSED);
    return true;
}

// The rest of a box's message to the next procedure, unless handling it
// destroyed the box.
uint32_t PassOn(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->frame && !FrameIsValid(rec->frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

void SetLabel(FrameId box, uint32_t msg, uint32_t textId) {
    // Child 0 is the message box that DlgMsg creates, so DlgMsg has to run before this. Without
    // that child the label is not set and nothing is reported.
    if (const FrameId child = FrameGetChild(box, 0)) DlgMsgSetTextId(child, msg, textId);
}

}  // namespace

// Code 102 gives {1244, 0} from kBase and code 10 gives {1262, 0} from the shared list. Code 8 is
// in neither and gives the generic text.
UiErrorRow UiErrorTextRow(uint32_t code) {
    for (uint32_t c : kGeneric1262)
        if (c == code) return {1262, 0};
    for (const BaseRow& row : kBase)
        if (row.code == code) return {row.textId, row.paramTextId};
    return {UI_ERROR_TEXT_DEFAULT, 0};
}

uint32_t UiErrorPortalTextId(uint32_t subCode) {
    for (const PortalRun& run : kPortal)
        if (subCode >= run.first && subCode <= run.last) return run.textId + (subCode - run.first);
    return 0;
}

uint32_t UiErrorRestrictionTextId(uint32_t minutes, uint32_t reason, uint32_t* hours, uint32_t* paramTextId) {
    *hours = 0;
    *paramTextId = 0;
    // Zero minutes takes the same text that kBase has for code 45, with no number in it and
    // whatever the reason.
    if (minutes == 0) return 1271;
    // Rounds up to whole hours, so 61 minutes count as 2. The sum is done in 64 bits because
    // adding 59 to minutes near the uint32_t maximum would wrap to a tiny value.
    const uint64_t h = (uint64_t(minutes) + 59) / 60;
    // 525540 minutes are exactly 8759 hours and still timed; one minute more rounds up to 8760 and
    // counts as permanent. *hours stays 0 on this branch, so RestrictionText passes no number.
    if (h > 8759) {
        for (const ReasonText& t : kPermanent)
            if (t.reason == reason) return t.textId;
        return kPermanentDefault;
    }
    *hours = uint32_t(h);
    // Reason 25 is the one case where the timed text takes a second text beside its hours. On the
    // permanent branch it has no row and gets the default.
    if (reason == 25) *paramTextId = 81877;
    for (const ReasonText& t : kTimed)
        if (t.reason == reason) return t.textId;
    return kTimedDefault;
}

const TextWord* UiErrorText(uint32_t code) { return FromRow(UiErrorTextRow(code)); }

namespace {
// Turns `user` back into the callback that UiErrorDescribe packed into it. The decoder calls with
// a user value in front, which `done` does not take.
void Described(uintptr_t user, const char16_t* text) {
    reinterpret_cast<void (*)(const char16_t*)>(user)(text);
}
}  // namespace

void UiErrorDescribe(uint32_t code, void (*done)(const char16_t* text)) {
    // An unlisted code would say only the generic text: the caller's own
    // words for it say more.
    if (UiErrorTextRow(code).textId == UI_ERROR_TEXT_DEFAULT) return done(nullptr);
    TextDecodeAsync(UiErrorText(code), Described, reinterpret_cast<uintptr_t>(done));
}

// Shows the text as given, with no code appended and no special box for any code. Of the functions
// here that create a box, this is the one that can set the modal style.
FrameId UiErrorCreateBox(FrameId parent, uint32_t childId, const TextWord* text, uint32_t modal, uint32_t extra) {
    const uint32_t style = UI_ERROR_STYLE | (modal ? UI_ERROR_STYLE_MODAL : 0) | (extra ? UI_ERROR_STYLE_EXTRA : 0);
    return CreateErrorBox(parent, childId, text, style);
}

FrameId UiErrorCreateBoxFor(FrameId parent, uint32_t childId, const TextWord* text, uint32_t code) {
    // Code 227 asks for the extra style, which UiErrorBoxProc turns into DLG_MSG_WIDE for the
    // message box inside.
    return CreateBoxFor(parent, childId, text, code, code == 227 ? UI_ERROR_STYLE | UI_ERROR_STYLE_EXTRA : UI_ERROR_STYLE);
}

FrameId UiErrorShowCode(FrameId parent, uint32_t childId, uint32_t code) {
    return UiErrorCreateBoxFor(parent, childId, UiErrorText(code), code);
}

FrameId UiErrorShowNumbered(FrameId parent, uint32_t childId, uint32_t code, const char16_t* string) {
    // These three codes have texts with a slot for a string. They are missing from the base table,
    // so UiErrorShowCode would give them the generic text. For any other code `string` is not
    // used.
    const uint32_t id = code == 25 ? 1273 : code == 29 ? 1274 : code == 31 ? 1275 : 0;
    const TextWord* text =
        id ? TextEncodeIdArgs(id, TEXT_PARAM_STR1, string ? string : u"", TEXT_PARAM_END) : UiErrorText(code);
    return CreateBoxFor(parent, childId, text, code, UI_ERROR_STYLE_NUMBERED);
}

FrameId UiErrorCreateReauthBox(FrameId parent, uint32_t childId) {
    return FrameCreate(parent, UI_ERROR_STYLE_NUMBERED, childId, UiErrorReauthProc, 0, nullptr);
}

// The switch sets a text only where the kind gives the code its own wording or parameters. A text
// still null after it comes from the base table, so a kind without a case still yields a message.
const TextWord* UiErrorMessage(uint32_t kind, const void* record, uint32_t size, uint32_t* code) {
    const Record r(record, size);
    if (size < 4) LogMsgA(LOG_LEVEL_ERROR, "Ui: result record of kind %u has %u bytes, no error code", kind, size);
    // A record too short for a code reads as 0, which no table lists, so it ends as the generic
    // text with number 000.
    uint32_t c = r.U32(0);
    uint32_t boxCode = c;
    const TextWord* text = nullptr;
    int32_t addressAt = -1;   // offset of the record's address, -1 for none
    bool addressDone = false; // the territory text carried it already

    // Needs the address while the text is built, because the territory text places it in the
    // middle. Setting addressDone then keeps the block at the end from adding an address after it.
    const auto territory = [&](uint32_t t, uint32_t at) {
        SockAddr a;
        const bool has = r.Address(at, &a);
        text = TerritoryText(t, has ? &a : nullptr);
        addressDone = has;
        addressAt = int32_t(at);
    };
    switch (kind) {
    case 13:
        if (c == 22) text = WithString(1270, r, 24);
        addressAt = 152;
        break;
    case 14:
        addressAt = 212;
        switch (c) {
        case 8: territory(r.U32(236), 212); break;
        case 18: text = TextEncodeId(1280); break;
        case 21: text = WithString(1277, r, 4); break;
        case 32: text = TextEncodeId(1261); break;
        case 45: text = RestrictionText(r); break;
        case 128: text = FromRow({81872, 81862}); break;
        case 224: text = TextEncodeId(81871); break;
        case 225: text = FromRow({81873, 81864}); break;
        case 226: text = TextEncodeId(82873); break;
        case 227: text = TextEncodeId(89055); break;
        case 244: text = WithString(99708, r, 4); break;
        case 249: text = TextEncodeId(UI_ERROR_TEXT_DEFAULT); break;
        default: break;
        }
        break;
    case 16:
        if (c == 22) text = WithString(1270, r, 132);
        else if (c == 70) text = TextEncodeId(1252);
        break;
    case 18:
        if (c == 21) text = WithString(1277, r, 4);
        else if (c == 67) text = WithString(1278, r, 4);
        else if (c == 68) text = TextEncodeId(1269);
        break;
    case 22: addressAt = 4; break;
    case 30: addressAt = 12; break;
    case 29:
        if (c == 19) text = TextEncodeId(r.U32(12) ? 1290 : 1289);
        else if (c == 33) text = TextEncodeId(1291);
        addressAt = 56;
        break;
    case 35:
        addressAt = 60;
        // The territory comes from the client's own state here, not from the record. A negative
        // one turns into a value above 6 and leads to the generic text.
        if (c == 8) territory(uint32_t(GcGetTerritory()), 60);
        break;
    case 37:
    case 203:
        if (c == 25) text = WithString(1273, r, 4);
        else if (c == 29) text = WithString(1274, r, 4);
        else if (c == 31) text = WithString(1275, r, 4);
        else if (kind == 203 && c == 232) text = WithString(88054, r, 4);
        else if (kind == 203 && c == 235) text = WithString(87738, r, 4);
        break;
    case 55:
    case 59:
    case 60:
        if (c == 173) text = TextEncodeId(40825);
        else if (c == 174) text = TextEncodeId(41252);
        else if (c == 175 || c == 179) {
            const uint32_t sub = r.U32(4);
            if (const uint32_t id = UiErrorPortalTextId(sub)) text = TextEncodeId(id);
            // Sub-code 1009 under code 175 is numbered 1009 + 1750000 = 1751009. The number is
            // combined even when the sub-code has no text; `c` itself stays 175, and the base
            // table then gives the generic text.
            boxCode = sub + 10000 * c;
        }
        break;
    default: break;
    }
    if (!text) text = UiErrorText(c);
    if (kind == 14) {
        // The first and last numbers are signed, the middle two unsigned: -3, 5, 6 and 7 give
        // [-3:5:6:7] below the text. A first number of 0, which is also what a record that ends
        // before it gives, leaves the suffix out.
        const int16_t a = int16_t(r.U16(240)), d = int16_t(r.U16(246));
        if (a != 0) {
            char narrow[64];
            std::snprintf(narrow, sizeof narrow, "\n\n[%d:%u:%u:%d]", a, unsigned(r.U16(242)), unsigned(r.U16(244)), d);
            char16_t wide[64];
            uint32_t i = 0;
            for (; narrow[i]; ++i) wide[i] = char16_t(narrow[i]);
            wide[i] = 0;
            text = TextConcat(text, Literal(wide));
        }
    }

    // Addresses: the record's, and for a lost game server also the one the
    // mission client kept.
    SockAddr first{}, second{};
    uint32_t addresses = 0;
    if (!addressDone) {
        if (addressAt >= 0 && r.Address(uint32_t(addressAt), &first)) addresses = 1;
        // The mission client keeps the game server's address of the last
        // map connection; all zeros when there was none.
        uint8_t kept[24];
        MsCliGetGameServerAddress(kept);
        SockAddr game;
        // The kept bytes are raw, so the 24-byte buffer has to be at least as large as SockAddr
        // for this copy.
        std::memcpy(&game, kept, sizeof game);
        // Only code 7 uses the kept address. It becomes the single address when the record has
        // none, is left out when it equals the record's, and is shown second when the two differ.
        if (c == 7 && game.family != 0) {
            if (addresses == 0) {
                first = game;
                addresses = 1;
            } else if (ExeAddrCompare(&first, &game) != 0) {
                second = game;
                addresses = 2;
            }
        }
    }
    // The text so far, bracketed suffix included, becomes segment 1 of a wrapping text, so the
    // addresses are placed around the finished message. With no address it stays unwrapped.
    if (addresses == 1)
        text = TextEncodeIdArgs(kTextOneAddress, TEXT_PARAM_SEG1, text, TEXT_PARAM_SEG2, AddressText(first),
                                TEXT_PARAM_END);
    else if (addresses == 2)
        text = TextEncodeIdArgs(kTextTwoAddresses, TEXT_PARAM_SEG1, text, TEXT_PARAM_SEG2, AddressText(first),
                                TEXT_PARAM_SEG3, AddressText(second), TEXT_PARAM_END);
    *code = boxCode;
    return text;
}

FrameId UiErrorShow(FrameId parent, uint32_t childId, uint32_t kind, const void* record, uint32_t size) {
    uint32_t code = 0;
    const TextWord* text = UiErrorMessage(kind, record, size, &code);
    return UiErrorCreateBoxFor(parent, childId, text, code);
}

uint32_t UiErrorBoxProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        uint32_t style = (rec->style & UI_ERROR_STYLE_MODAL) ? 0x108000 : 0x188000;
        if (rec->style & UI_ERROR_STYLE_EXTRA) style |= DLG_MSG_WIDE;
        DlgMsg(frame, style, 0, reinterpret_cast<const uint16_t*>(wparam));
        SetLabel(frame, DLG_MSG_SET_BUTTON5, kTextOk);
        break;
    }
    case FRAME_MSG_DESTROY:
        // The decode started by CreateErrorBox may still be pending when the box goes. The text
        // service may have no cancel function, hence the test.
        if (const auto cancel = FrameGetTextServices().cancel) cancel(SayBox, frame);
        break;
    case FRAME_MSG_POPUP_ACTIVATE:
        if (wparam)
            if (const FrameId child = FrameGetChild(frame, 0)) FrameBringToFront(child);
        break;
    case FRAME_MSG_NOTIFY:
        if (const FrameNotifyRecord* n = FromChild0(frame, wparam)) {
            // Returns at once because Answer has destroyed the box; the message must not go on to
            // the next procedure.
            if (n->code == DLG_MSG_RESULT_BUTTON5) {
                Answer(frame, UI_ERROR_DISMISSED);
                return 0;
            }
            // Links count from 1 and the table from 0, so link 3 opens entry 2, id 37. The range
            // test keeps the index inside the nine entries. Following a link leaves the box open.
            if (n->code == DLG_MSG_RESULT_LINK && n->wparam >= 1 && n->wparam <= 9)
                UiOpenUrlById(kLinkIds[n->wparam - 1]);
        }
        break;
    default: break;
    }
    return PassOn(rec, wparam, lparam);
}

// Button 5 answers UI_ERROR_YES and button 2 UI_ERROR_DISMISSED. There is no FRAME_MSG_DESTROY
// case because CreateBoxFor starts no decode for this box.
uint32_t UiErrorYesNoProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE:
        DlgMsg(frame, 0x49000, 0, reinterpret_cast<const uint16_t*>(wparam));
        SetLabel(frame, DLG_MSG_SET_BUTTON5, kTextOk);
        SetLabel(frame, DLG_MSG_SET_BUTTON2, kTextNo);
        break;
    case FRAME_MSG_NOTIFY:
        if (AnswerYesOrNo(frame, wparam, DLG_MSG_RESULT_BUTTON5, DLG_MSG_RESULT_BUTTON2)) return 0;
        break;
    default: break;
    }
    return PassOn(rec, wparam, lparam);
}

// The dialog is created with child id 0 because FromChild0 accepts notifications from that child
// only. A finished sign-in answers UI_ERROR_YES, a cancelled one UI_ERROR_DISMISSED.
uint32_t UiErrorReauthProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        // The dialog in the client's window frame, as every dialog of the
        // sign-in gets from its opener: a border and a body behind its form.
        const FrameId dialog = FrameCreate(frame, 48, 0, ActDlgAuthProc, 0, nullptr);
        if (FrameIsValid(dialog)) FrameAddHandler(dialog, UiCtlDlgProc, 0);
        break;
    }
    case FRAME_MSG_NOTIFY:
        if (AnswerYesOrNo(frame, wparam, ACT_DLG_AUTH_DONE, ACT_DLG_AUTH_CANCEL)) return 0;
        break;
    default: break;
    }
    return PassOn(rec, wparam, lparam);
}
