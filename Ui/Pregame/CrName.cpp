/*
 * Runs a frame that stacks a text prompt over a name-entry child and relays between that child and
 * the creation context. Creation stores a small state record in the frame's user data and then
 * builds both children; destruction frees the record after the chained handlers have run. A change
 * notice from the entry child plays a sound, asks the child whether its text is valid and passes
 * the answer to the context. The children are looked up by id for each later message, so layout
 * and measuring cope with a missing one.
 */
#include "Ui/Pregame/CrName.h"

#include <algorithm>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Text.h"
#include "Ui/Pregame/CrContext.h"
#include "Ui/Pregame/UiNameCreator.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiServices.h"

namespace {

constexpr uint32_t kChildStyle = 0x300, kPromptText = 359, kPromptTextStyle = 7, kPromptColor = 0xFFFFEAB8;
constexpr uint32_t kPlacePrompt = 0x114, kPlaceCreator = 0x130, kTrimTop = 0x10;
constexpr float    kGap = 4;

struct Name {
    CrContext* context;
    FrameId    frame;
};

// The sound handle is closed as soon as playback has been requested, so nothing here can stop or
// alter the sound afterwards.
void PlaySound(uint32_t id) {
    char16_t name[4];
    FileNameFromId(id, name);
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

}  // namespace

uint32_t CrNameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->baseProc  = UiPregamePanelProc;
        *info->baseFlags = 0;
        return FrameCallNext(rec, wparam, lparam);
    }
    const FrameId frame = rec->frame;
    // The class query above needs no instance. Everything below reads the user data, so a message
    // without a frame or a data slot is only passed on.
    if (!frame || !rec->userData) return FrameCallNext(rec, wparam, lparam);
    auto* s = reinterpret_cast<Name*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(s == nullptr && wparam != 0);
        s = new Name{reinterpret_cast<CrContext*>(wparam), frame};
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        // Chained creation may have destroyed the frame, and children must not be created on a
        // dead one.
        if (!FrameIsValid(frame)) return result;
        FrameAddHandler(frame, CtlDefProc, 0);
        const FrameId prompt = FrameCreate(frame, kChildStyle, CR_NAME_CHILD_PROMPT, CtlTextProc, 0, nullptr);
        FrameSetTextStyle(prompt, kPromptTextStyle);
        FrameSendMessage(prompt, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kPromptColor), 0);
        CtlTextSetText(prompt, TextEncodeId(kPromptText));
        // No creation parameter: a character name.
        const FrameId creator = FrameCreate(frame, kChildStyle, CR_NAME_CHILD_CREATOR, UiNameCreatorProc, 0, nullptr);
        FrameSetFocus(FrameGetChild(creator, UI_NAME_CHILD_EDIT));
        return result;
    }
    case FRAME_MSG_DESTROY: {
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        delete s;
        *rec->userData = 0;
        return result;
    }
    default: break;
    }
    if (!s) return FrameCallNext(rec, wparam, lparam);
    const FrameId prompt = FrameGetChild(frame, CR_NAME_CHILD_PROMPT);
    const FrameId creator = FrameGetChild(frame, CR_NAME_CHILD_CREATOR);
    switch (rec->msg) {
    case FRAME_MSG_NOTIFY: {
        const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam);
        if (n && n->childId == CR_NAME_CHILD_CREATOR && n->code == UI_NAME_NOTIFY_CHANGED) {
            PlaySound(CR_NAME_SOUND);
            // Starts at 0, so a query that nobody answers counts as an invalid name.
            uint32_t valid = 0;
            FrameSendMessage(creator, UI_NAME_MSG_GET_VALID, 0, reinterpret_cast<uintptr_t>(&valid));
            s->context->SetNameValid(valid);
        }
        break;
    }
    case FRAME_MSG_CLIENT_RECT: {
        const auto* info = reinterpret_cast<const FrameClientInfo*>(wparam);
        FrameRect r{info->left, info->bottom, info->right, info->top};
        if (prompt) FramePlace(prompt, kPlacePrompt, &r, nullptr);
        // The order matters: the prompt is placed first, then the gap comes off the top of the
        // same rectangle before the creator gets it.
        FrameRectTrim(kTrimTop, &r, kGap);
        if (creator) FramePlace(creator, kPlaceCreator, &r, nullptr);
        break;
    }
    case FRAME_MSG_SIZE_QUERY: {
        auto* q = reinterpret_cast<FrameSizeQuery*>(wparam);
        const FrameSize room{q->availWidth, q->availHeight};
        const FrameSize a = prompt ? FrameMeasure(prompt, room) : FrameSize{0, 0};
        const FrameSize b = creator ? FrameMeasure(creator, room) : FrameSize{0, 0};
        q->answer[0] = std::max(a.width, b.width);
        // A prompt of 120x16 over a creator of 200x24 answers 200x44. The gap is counted even when
        // a child is missing.
        q->answer[1] = a.height + kGap + b.height;
        break;
    }
    case CR_NAME_MSG_GET_TEXT:
        ASSERT(lparam != 0);
        // Without a creator the caller gets an empty string, but only if its capacity leaves room
        // for the terminator; a capacity of 0 writes nothing.
        if (creator) FrameSendMessage(creator, UI_NAME_MSG_GET_TEXT, wparam, lparam);
        else if (wparam) *reinterpret_cast<char16_t*>(lparam) = 0;
        break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
