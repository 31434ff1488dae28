// The conventions of the vendor frame's service pages (see VnService.h).
#include "Ui/Game/Vendor/VnService.h"

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/State/CharCliDialog.h"
#include "Client/State/ItemCli.h"
#include "Ui/Controls/UiSound.h"

namespace {

// Holds the helpers the vendor pages call for errors, sounds, notices, bag flags and cost texts.
// Its one piece of state is the error box procedure: until VnBindErrorBox stores one, VnShowError
// writes a log notice instead of opening a box. Cost texts are built by appending encoded words to
// the caller's array, points first and gold second, and each part answers whether the character
// can pay it.
VnErrorBoxProc s_errorBox = nullptr;

constexpr char16_t kWarningOpen[] = u"<c=@Warning>";
constexpr char16_t kWarningClose[] = u"</c>";
constexpr uint32_t kTextLiteral = 8;

// Compares in 64 bits, so an amount above 0x7FFFFFFF does not turn negative.
bool Affordable(int64_t have, uint32_t amount) { return have >= int64_t(amount); }

}  // namespace

void VnPlaySound(uint32_t fileId) {
    char16_t name[4];
    FileNameFromId(fileId, name);
    // Nothing here needs the sound once it has started, so its handle is closed at once.
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

void VnNotifyClose(FrameId page) { FrameNotifyParent(page, VN_NOTIFY_CLOSE, 0, 0); }

uint32_t VnErrorTextId(uint32_t kind, uint32_t code) {
    switch (code) {
    case 1: return 58771;
    // The one code whose text depends on the kind: 58770 for kind 0, 1033 for kind 8, and for
    // others, such as 12, the same 1084 that an unlisted code gets.
    case 2: return kind == 0 ? 58770 : kind == 8 ? 1033 : 1084;
    case 3: return 1083;
    case 5: return 1085;
    case 6: return 1086;
    case 7: return 1088;
    case 8: return 1089;
    case 9: return 1087;
    case 10: return 1055;
    case 11: return 1064;
    case 12: return 1035;
    case 14: return 1034;
    case 15: return 1091;
    case 17: return 1090;
    case 18: return 1092;
    case 19: return 1093;
    default: return 1084;
    }
}

uint32_t VnBagPrefFlag(uint32_t bag) {
    switch (bag) {
    case 0: return 61;
    case 1: return 62;
    case 2: return 63;
    case 3: return 64;
    case 4: return 79;
    default: return VN_PREF_NO_FLAG;
    }
}

void VnBindErrorBox(VnErrorBoxProc proc) { s_errorBox = proc; }

void VnShowError(FrameId page, uint32_t childId, uint32_t kind, uint32_t code) {
    if (!FrameIsValid(page)) return;
    // The new box takes the same child id, so the earlier one has to go first.
    if (const FrameId old = FrameGetChild(page, childId)) FrameDestroy(old);
    const uint32_t textId = VnErrorTextId(kind, code);
    if (!s_errorBox) {
        LogMsgA(LOG_LEVEL_NOTICE, "Vendor: request of kind %u failed with code %u (text %u); no error box bound", kind,
                code, textId);
        return;
    }
    s_errorBox(page, childId, TextEncodeId(textId), 0, 0);
}

void VnSubscribeRequests(FrameId page, bool on) {
    for (uint32_t msg : {uint32_t(VN_NOTE_REQUEST_DONE), uint32_t(VN_NOTE_REQUEST_FAILED)}) {
        if (on) FrameRegisterBroadcast(page, msg);
        else FrameUnregisterBroadcast(page, msg);
    }
}

void VnTextWarningOpen(Array<TextWord>* text) {
    TextAppendToArrayArgs(text, kTextLiteral, TEXT_PARAM_STR1, kWarningOpen, TEXT_PARAM_END);
}

void VnTextWarningClose(Array<TextWord>* text) {
    TextAppendToArrayArgs(text, kTextLiteral, TEXT_PARAM_STR1, kWarningClose, TEXT_PARAM_END);
}

bool VnTextAppendPoints(Array<TextWord>* text, uint32_t points, uint32_t separatorTextId, bool warn) {
    if (points == 0) return true;
    const bool ok = Affordable(CharCliGetStat(VN_STAT_POINTS), points);
    // The opening and closing marks test the same condition, which keeps the pair balanced.
    if (!ok && warn) VnTextWarningOpen(text);
    TextAppendToArrayArgs(text, VN_TEXT_POINTS, TEXT_PARAM_NUM1, points, TEXT_PARAM_END);
    if (!ok && warn) VnTextWarningClose(text);
    TextAppendToArray(text, separatorTextId);
    return ok;
}

bool VnTextAppendGold(Array<TextWord>* text, uint32_t gold, bool warn) {
    const bool ok = Affordable(VnCarriedGold(), gold);
    if (!ok && warn) VnTextWarningOpen(text);
    if (const ItemCliText16* g = ItemCliFormatGold(gold, 1)) TextAppendStringToArray(text, g);
    if (!ok && warn) VnTextWarningClose(text);
    return ok;
}

bool VnTextAppendCost(Array<TextWord>* text, uint32_t gold, uint32_t points, bool warn) {
    // Both parts are appended before their results are combined; joining the two calls with &&
    // would drop the gold text whenever the points fall short.
    const bool pointsOk = VnTextAppendPoints(text, points, VN_TEXT_SEPARATOR, warn);
    const bool goldOk = VnTextAppendGold(text, gold, warn);
    return pointsOk && goldOk;
}

void VnIconButtonSize(uintptr_t sizeQuery) {
    auto* q = reinterpret_cast<FrameSizeQuery*>(sizeQuery);
    q->answer[0] = VN_ICON_BUTTON_SIZE;
    q->answer[1] = VN_ICON_BUTTON_SIZE;
}

int32_t VnCarriedGold() { return ItemCliHasControlledInventory() ? ItemCliGetGold() : 0; }
