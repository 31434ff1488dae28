/*
 * Runs the character creation screen: six steps kept in a CrContext, each with its own selection
 * of child frames, then the passage from the finished choice into the game. Children report to
 * OnChild, which moves the context's state, and the state message makes CharCreateProc bring up
 * the matching children. Create hides the children and sends the name and appearance. The created
 * record starts the play request, whose result decides what the parent is told. The shown field
 * and the waiting flag record which request is under way, and the handlers use them to drop stray
 * answers.
 */
#include "Ui/Pregame/CharCreate.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/Net/GcTrans.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/ActCtlLogin.h"
#include "Ui/Pregame/CharCreateTextButton.h"
#include "Ui/Pregame/CrAppearance.h"
#include "Ui/Pregame/CrAppearanceDoll.h"
#include "Ui/Pregame/CrBodyScale.h"
#include "Ui/Pregame/CrChapter.h"
#include "Ui/Pregame/CrContext.h"
#include "Ui/Pregame/CrItemColor.h"
#include "Ui/Pregame/CrName.h"
#include "Ui/Pregame/CrSex.h"
#include "Ui/Pregame/CrState.h"
#include "Ui/Pregame/DlgNetCancel.h"
#include "Ui/Pregame/UiArt.h"
#include "Ui/Pregame/UiChSelect.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Controls/UiIcon.h"
#include "Ui/Pregame/UiPregame.h"
#include "Ui/Pregame/UiServices.h"

namespace {

// One bit for each of the states 0 to 5, so a row with this mask is present on every step.
constexpr uint8_t kAll = 0x3F;
// Style bits the step buttons add to their own; the label button adds its
// face bit beneath them.
constexpr uint32_t kStyleBack = 0x2000, kStyleNext = 0x4000, kStyleTitle = 0x24000;
// Added to the create button's style when the context cannot create yet at the moment the button
// is made.
constexpr uint32_t kStyleCreateDisabled = 0x2;
constexpr uint32_t kTextTitle = 348, kTextBack = 27, kTextNext = 28, kTextCreate = 447;
constexpr uint32_t kPlayResultType = GC_APP_PLAY_CHARACTER;

// Camera help.
constexpr uint32_t kHelpTextStyle = 0x100, kHelpText = 438, kHelpColour = 0xFFFFFFFF, kHelpFont = 16;
constexpr uint32_t kHelpPictureFlags = 48, kHelpMaterialFlags = 0x3E0;
constexpr uint32_t kHelpChildText = 0, kHelpChildImage = 1;

}  // namespace

// The row index is also the child id, so the order must match the CHAR_CREATE_CHILD values. The
// third column is a mask of states: 0x1F keeps the next button on states 0 to 4, 0x3E the previous
// button on 1 to 5. The last two columns are style bits and label; a label of 0 marks a frame that
// gets the context as its creation parameter.
const CharCreateSubFrame kCharCreateSubFrames[CHAR_CREATE_SUBFRAME_COUNT] = {
    {u"Appearance", CrAppearanceProc, 1 << 3, 0, false, 0, 0},
    {u"BodyScale", CrBodyScaleProc, 1 << 4, 0, false, 0, 0},
    {u"CameraHelp", CharCreateCameraHelpProc, 1 << 5, 0, false, 0, 0},
    {u"Chapter", CrChapterProc, 1 << 0, 0, false, 0, 0},
    {u"Doll", CrDollProc, (1 << 3) | (1 << 4) | (1 << 5), 0, false, 0, 0},
    {u"ItemColor", CrItemColorProc, 1 << 4, 0, false, 0, 0},
    {u"Name", CrNameProc, 1 << 5, 0, true, 0, 0},
    {u"Profession", CrProfessionProc, 1 << 1, 0, false, 0, 0},
    {u"Sex", CrSexProc, 1 << 2, 0, true, 0, 0},
    {u"State", CrStateProc, kAll, 0, false, 0, 0},
    {u"StateCancel", CharCreateStepButtonProc, 1 << 0, 2, false, kStyleBack, kTextBack},
    {u"StateCreate", CharCreateStepButtonProc, 1 << 5, 2, false, kStyleNext, kTextCreate},
    {u"StateNext", CharCreateStepButtonProc, 0x1F, 2, false, kStyleNext, kTextNext},
    {u"StatePrev", CharCreateStepButtonProc, 0x3E, 2, false, kStyleBack, kTextBack},
    {u"StateTitle", CharCreateTitleProc, kAll, 1, false, kStyleTitle, kTextTitle},
};

// Indexed by the context's state, in the same order as the bits of the sub-frame masks: row 3
// belongs to the appearance step, whose frame has the mask 1 << 3.
const CharCreateStateRow kCharCreateStates[6] = {
    {362, u"CharCreate-StateChapterSelection"},
    {364, u"CharCreate-StateProfession"},
    {366, u"CharCreate-StateSex"},
    {360, u"CharCreate-StateAppearance"},
    {361, u"CharCreate-StateBody"},
    {365, u"CharCreate-StateName"},
};

namespace {

// Null means that Create uses MsCliSendCreateCharacter.
CharCreateSendFn s_send;

// The handle is closed at once because nothing here needs to stop or change the sound later; a
// null handle is skipped.
void PlaySound() {
    char16_t name[4];
    FileNameFromId(CHAR_CREATE_SOUND, name);
    if (HSound s = UiSoundPlay(name, 0)) HandleClose(s);
}

FrameId Child(const CharCreate* s, uint32_t id) { return FrameGetChild(s->frame, id); }

// Only the four buttons and the title have a label. Giving a step row a label would send it down
// the button path of CreateSubFrame, where row minus the cancel row would no longer be a valid
// index.
bool IsStepRow(uint32_t row) { return kCharCreateSubFrames[row].label == 0; }

// Makes the child of one row. What the creation parameter points to depends on the row: the
// context for steps, nothing for the title, a button record for the rest.
void CreateSubFrame(CharCreate* s, uint32_t row) {
    const CharCreateSubFrame& def = kCharCreateSubFrames[row];
    FrameId f = 0;
    if (IsStepRow(row)) {
        f = FrameCreate(s->frame, 0, row, def.proc, reinterpret_cast<uintptr_t>(s->context), def.name);
    } else if (row == CHAR_CREATE_CHILD_STATE_TITLE) {
        // No parameter is needed, since CharCreateTitleProc supplies the text when its class is
        // queried.
        f = FrameCreate(s->frame, 0, row, def.proc, 0, def.name);
    } else {
        // The button takes its style bits and label itself, from its row.
        CharCreateStepButton& b = s->buttons[row - CHAR_CREATE_CHILD_STATE_CANCEL];
        // The record must be filled before FrameCreate, because the button's class query reads
        // both fields. It lives in the screen's state rather than on the stack, so the pointer
        // stays good while the screen does.
        b.screen = s;
        b.row = row;
        f = FrameCreate(s->frame, 0, row, def.proc, reinterpret_cast<uintptr_t>(&b), def.name);
    }
    // A child that could not be made stays absent, so the next UpdateSubFrames on a state that
    // wants it tries again.
    if (!f) return;
    if (def.focus) FrameAddHandler(f, CtlFocusChromeProc, 0);
    if (def.layer) FrameSetLayer(f, def.layer);
    // The keyboard goes to the sub-frame unless it already went to one of
    // its own controls (the name step's edit box).
    if (def.focus) {
        // The walk climbs from the focused frame through its parents. It ends at f when the focus
        // is already inside f, and at 0 otherwise, and then f takes the focus.
        FrameId at = FrameGetFocus();
        while (at && at != f) at = FrameGetParent(at);
        if (at != f) FrameSetFocus(f);
    }
}

// Brings the children in line with the context's state. Children are made the first time a state
// needs them and are only disabled afterwards, so a step keeps its frame when the player goes back
// and forth.
void UpdateSubFrames(CharCreate* s) {
    const uint32_t state = s->context->GetState();
    // The mask shift and the state table below hold for 0 to 5 only.
    if (state > 5) return;
    // On state 4, for example, the tested bit is 0x10: body scale, doll, item colour, state, next,
    // previous and title are made or enabled, and an existing name step is disabled.
    for (uint32_t row = 0; row < CHAR_CREATE_SUBFRAME_COUNT; ++row) {
        const FrameId f = Child(s, row);
        if (kCharCreateSubFrames[row].states & (1u << state)) {
            if (f) FrameEnable(f, true);
            else CreateSubFrame(s, row);
        } else if (f) {
            FrameEnable(f, false);
        }
    }
    // The title frame is shared by all steps, so its text is replaced on each change.
    if (const FrameId title = Child(s, CHAR_CREATE_CHILD_STATE_TITLE))
        FrameSendMessage(title, CTL_TEXT_SET_ENCODED, reinterpret_cast<uintptr_t>(TextEncodeId(kCharCreateStates[state].title)),
                         0);
    // Applied last, when the children that the new state needs have been created.
    FrameApplyForm(s->frame, kCharCreateStates[state].form);
}

// The create button has a condition of its own: the screen must be shown and the context must
// allow creation.
void ShowCreateButton(CharCreate* s) {
    if (const FrameId b = Child(s, CHAR_CREATE_CHILD_STATE_CREATE)) FrameShow(b, s->shown && s->context->CanCreate());
}

// The shown flag also serves as the request state: while it is false the create button is ignored,
// and a creation failure counts as an answer to a pending request.
void ShowAll(CharCreate* s, bool shown) {
    s->shown = shown;
    for (uint32_t row = 0; row < CHAR_CREATE_SUBFRAME_COUNT; ++row)
        if (const FrameId f = Child(s, row)) FrameShow(f, shown);
    // The loop has just shown the create button along with the others, so its own condition has to
    // be applied afterwards.
    ShowCreateButton(s);
}

// Leaves an empty string when there is no name step, and terminates the text even when all
// CHAR_CREATE_NAME_UNITS units are filled.
void ReadName(CharCreate* s) {
    s->name[0] = 0;
    if (const FrameId n = Child(s, CHAR_CREATE_CHILD_NAME))
        FrameSendMessage(n, CR_NAME_MSG_GET_TEXT, CHAR_CREATE_NAME_UNITS, reinterpret_cast<uintptr_t>(s->name));
    s->name[CHAR_CREATE_NAME_UNITS] = 0;
}

// Compares at most CHAR_CREATE_NAME_UNITS units, so a name that fills its field without a
// terminator still compares correctly. Case matters here.
bool SameName(const char16_t* a, const char16_t* b) {
    for (uint32_t i = 0; i < CHAR_CREATE_NAME_UNITS; ++i) {
        if (a[i] != b[i]) return false;
        if (!a[i]) return true;
    }
    return true;
}

// The new character takes its alphabetical place among the account's
// characters in the saved slot order, with the scene's slot + 1 as its byte.
void UpdateSlotOrder(CharCreate* s) {
    // Stays -1 when there is no scene frame or it writes no slot, which the range check then
    // catches.
    int32_t slot = -1;
    if (const FrameId scene = s->context->GetSceneFrame())
        FrameSendMessage(scene, UI_PREGAME_MSG_GET_CREATION_SLOT, reinterpret_cast<uintptr_t>(&slot), 0);
    // The order holds slot + 1 in one byte, so slot 253 becomes 254, the highest value written
    // here.
    if (slot < 0 || slot > 253) {
        LogMsgA(LOG_LEVEL_NOTICE, "Ui: creation without a scene slot; the slot order is left as it is");
        return;
    }
    // Byte k of the saved order is taken to belong to the k-th character by name. The list is
    // therefore sorted the same way before a position is looked up in it.
    const std::vector<uint8_t> old = UiCharSlotOrderBytes(PrGetString(PR_STRING_SLOT_ORDER));
    std::vector<GcCharacterSummary> kept;
    GcCharacterSummary c{};
    for (uint32_t i = 0; GcGetCharacter(i, &c); ++i)
        if (c.state == 0) kept.push_back(c);
    std::stable_sort(kept.begin(), kept.end(), [](const GcCharacterSummary& a, const GcCharacterSummary& b) {
        return UiCharSlotCompareName(a.name, b.name) < 0;
    });
    // Without a later name the new character goes to the end. An equal name does not stop the
    // search, so the new one lands behind it.
    size_t at = kept.size();
    for (size_t k = 0; k < kept.size(); ++k) {
        if (UiCharSlotCompareName(kept[k].name, s->name) > 0) {
            at = k;
            break;
        }
    }
    std::vector<uint8_t> bytes;
    // The saved order may be shorter than the character list; the limit keeps the copy inside it.
    const size_t before = std::min(at, old.size());
    bytes.insert(bytes.end(), old.begin(), old.begin() + ptrdiff_t(before));
    bytes.push_back(uint8_t(slot + 1));
    // Example: with Anna, Cora and Dora saved as 3, 1, 2 and Bea new in slot 3, the position is 1
    // and the result is 3, 4, 1, 2.
    if (at < kept.size()) bytes.insert(bytes.end(), old.begin() + ptrdiff_t(before), old.end());
    std::vector<UiCharSlot> list(bytes.size());
    // The packer takes slot numbers counted from 0, so byte 4 goes in as slot 3.
    for (size_t k = 0; k < bytes.size(); ++k) list[k].slotOrder = int32_t(bytes[k]) - 1;
    const std::u16string packed = UiCharSlotOrderPack(list.data(), uint32_t(list.size()));
    PrSetString(PR_STRING_SLOT_ORDER, packed.c_str());
}

// Enters the game with the character in s->created, which must be filled before the call. Used for
// a fresh record and for another try after a cancelled entry.
void StartEnterGame(CharCreate* s) {
    DlgNetCancel(s->frame, 0, CHAR_CREATE_CHILD_WAIT);
    const uint32_t none[2] = {0, 0};
    FrameBroadcast(CHAR_CREATE_MSG_ENTERING, reinterpret_cast<uintptr_t>(none), 0);
    // The subscription and the waiting flag come before the request, because
    // CharCreateOnPlayResult discards any result that arrives without the flag.
    FrameRegisterBroadcast(s->frame, FRAME_MSG_APP_MESSAGE);
    s->flags |= CHAR_CREATE_FLAG_WAITING;
    GcPlayCharacter(s->created.name);
}

// Undoes what StartEnterGame set up. With the flag cleared, a late or repeated play result is
// ignored.
void StopWaiting(CharCreate* s) {
    s->flags &= ~CHAR_CREATE_FLAG_WAITING;
    FrameUnregisterBroadcast(s->frame, FRAME_MSG_APP_MESSAGE);
    if (const FrameId w = Child(s, CHAR_CREATE_CHILD_WAIT)) FrameDestroy(w);
}

// Works on s->name, which the caller must have read already. That lets the error box's yes answer
// repeat the attempt without asking the name step again.
void Create(CharCreate* s) {
    PlaySound();
    const uint32_t appearance = s->context->GetAppearance();
    ShowAll(s, false);
    // The server made this character already and only the entering was
    // given up: enter again rather than ask for the same name twice.
    if (s->haveRecord && SameName(s->created.name, s->name)) {
        StartEnterGame(s);
        return;
    }
    UpdateSlotOrder(s);
    // When sending fails no server answer will follow, so the children come back here and the
    // numbered error is shown directly.
    if (!(s_send ? s_send : MsCliSendCreateCharacter)(s->name, appearance, 0)) {
        ShowAll(s, true);
        UiErrorShowNumbered(s->frame, CHAR_CREATE_CHILD_CREATE_ERROR, UI_ERROR_TEXT_DEFAULT, s->name);
    }
}

// The failure's first four bytes are the error code; shorter or absent data falls back to the
// default text.
void OnCreateFailed(CharCreate* s, const void* data, uint32_t size) {
    if (s->shown) {
        LogMsgA(LOG_LEVEL_NOTICE, "Ui: a creation failure with no create request; ignored");
        return;
    }
    uint32_t code = UI_ERROR_TEXT_DEFAULT;
    if (data && size >= 4) std::memcpy(&code, data, 4);
    // Showing the children sets the shown flag again, so a second failure for the same request is
    // dropped by the check above.
    ShowAll(s, true);
    ReadName(s);
    UiErrorShowNumbered(s->frame, CHAR_CREATE_CHILD_CREATE_ERROR, code, s->name);
}

// State 5 has no next step; leaving it goes through the create button.
void Next(CharCreate* s) {
    PlaySound();
    const uint32_t state = s->context->GetState();
    if (state < 5) s->context->SetState(state + 1);
}

// State 0 has no previous step. The lower bound also keeps the unsigned subtraction from wrapping.
void Back(CharCreate* s) {
    PlaySound();
    const uint32_t state = s->context->GetState();
    if (state >= 1 && state <= 5) s->context->SetState(state - 1);
}

// Turns the children's notifications into steps, requests or notifications to the parent. The
// chapter, profession and sex steps can advance by themselves with code 6, just as the next button
// does.
void OnChild(CharCreate* s, const FrameNotifyRecord& n) {
    switch (n.childId) {
    case CHAR_CREATE_CHILD_CHAPTER:
    case CHAR_CREATE_CHILD_PROFESSION:
    case CHAR_CREATE_CHILD_SEX:
    case CHAR_CREATE_CHILD_STATE_NEXT:
        if (n.code == 6) Next(s);
        return;
    case CHAR_CREATE_CHILD_STATE_PREV:
        if (n.code == 6) Back(s);
        return;
    case CHAR_CREATE_CHILD_STATE_CANCEL:
        if (n.code != 6) return;
        PlaySound();
        // Set before the parent hears of the cancel, so a finished query raised while it handles
        // the notification already gets the answer 1.
        s->flags |= CHAR_CREATE_FLAG_FINISHED;
        FrameNotifyParent(s->frame, CHAR_CREATE_NOTIFY_CANCEL, 0, 0);
        return;
    case CHAR_CREATE_CHILD_STATE_CREATE:
        // The shown check stops a second press from starting another request while one is pending.
        if (n.code != 6 || !s->shown) return;
        ReadName(s);
        Create(s);
        return;
    case CHAR_CREATE_CHILD_CREATE_ERROR:
        if (n.code == UI_ERROR_YES) Create(s);
        else if (n.code == UI_ERROR_DISMISSED) ShowAll(s, true);
        return;
    case CHAR_CREATE_CHILD_PLAY_ERROR:
        // Both codes end the screen, since this box appears only after the server has reported a
        // character as created.
        if (n.code == 6 || n.code == 7) FrameNotifyParent(s->frame, CHAR_CREATE_NOTIFY_LEAVE, 0, 0);
        return;
    case CHAR_CREATE_CHILD_WAIT:
        // Cancel while entering the game: the login layer stops the
        // request and the player is back on the name step.
        if (n.code != DLG_MSG_RESULT_BUTTON2 || !(s->flags & CHAR_CREATE_FLAG_WAITING)) return;
        GcCancelRequest(GC_KIND_PLAY_CHAR);
        StopWaiting(s);
        // The created record is kept, so pressing create with the unchanged name enters the game
        // again instead of creating anew.
        if (s->context->GetState() != 5) s->context->SetState(5);
        ShowAll(s, true);
        return;
    default: return;
    }
}

// Reads the leading 32-bit value of a message payload; a null payload reads as 0.
uint32_t FirstWord(uintptr_t data) {
    uint32_t w = 0;
    if (data) std::memcpy(&w, reinterpret_cast<const void*>(data), 4);
    return w;
}

// Registered once the screen is complete. FRAME_MSG_APP_MESSAGE is absent because StartEnterGame
// and StopWaiting subscribe to it just for the time of the play request.
constexpr uint32_t kSubscriptions[] = {
    CR_MSG_STATE_CHANGED,          CR_MSG_CAN_CREATE_CHANGED,     FRAME_MSG_FRAME_UPDATE,
    CHAR_CREATE_MSG_PROFESSION_SET, MSCLI_UI_CREATE_FAILED,        MSCLI_UI_CREATED,
    CHAR_CREATE_MSG_ITEM_ADDED,    CHAR_CREATE_MSG_ITEM_REMOVED,  CHAR_CREATE_MSG_ITEM_CHANGED_B,
    CHAR_CREATE_MSG_ITEM_CHANGED_A, CHAR_CREATE_MSG_QUERY_FINISHED, CHAR_CREATE_MSG_QUERY_WAITING,
    ITEMCLI_NOTE_ITEM_CHANGED,
};

}  // namespace

void CharCreateSetSender(CharCreateSendFn send) { s_send = send; }

// After MarkCreated the context is no longer ticked, and a call without a screen or context does
// nothing.
void CharCreateTick(CharCreate* s) {
    if (!s || !s->context || s->context->IsCreated()) return;
    s->context->Tick();
}

// Accepts one play result per request. Result 0 means the character is in, 1 makes the parent
// leave without a message, and anything else opens the error box.
void CharCreateOnPlayResult(CharCreate* s, const FrameAppMsgRecord* m) {
    if (!m || m->code != kPlayResultType || !(s->flags & CHAR_CREATE_FLAG_WAITING)) return;
    StopWaiting(s);
    uint32_t result = UI_ERROR_TEXT_DEFAULT;
    if (m->data && m->size >= 4) std::memcpy(&result, m->data, 4);
    else LogMsgA(LOG_LEVEL_ERROR, "Ui: a play result of %u bytes has no result; shown as a failure", m->size);
    if (result == 0) {
        // The pointer leads into the screen's own state, which goes with the frame, so a parent
        // that destroys the screen must copy the record first. Nothing here touches s after the
        // notification.
        FrameNotifyParent(s->frame, CHAR_CREATE_NOTIFY_CREATED, reinterpret_cast<uintptr_t>(&s->created), 0);
        return;
    }
    if (result == 1) {
        FrameNotifyParent(s->frame, CHAR_CREATE_NOTIFY_LEAVE, 0, 0);
        return;
    }
    UiErrorShow(s->frame, CHAR_CREATE_CHILD_PLAY_ERROR, GC_APP_PLAY_CHARACTER, m->data, m->size);
}

// On refusal out is left zeroed, not half filled.
bool CharCreateReadCreated(const void* data, uint32_t size, CharCreateCreatedRecord* out) {
    *out = CharCreateCreatedRecord{};
    // The record comes from the server: one that cannot be whole is refused
    // before anything of it is kept.
    uint32_t dataSize = 0;
    // The length of the summary data sits at byte 60 of the head, so it is read only when the head
    // is complete; otherwise it stays 0 for the log line.
    if (data && size >= CHAR_CREATE_RECORD_HEAD) std::memcpy(&dataSize, static_cast<const uint8_t*>(data) + 60, 4);
    // The upper limit is tested before the addition, so a huge length cannot wrap the sum. With 20
    // bytes of summary data, size must be at least the head plus 20.
    if (!data || size < CHAR_CREATE_RECORD_HEAD || dataSize > CHAR_CREATE_SUMMARY_MAX ||
        size < CHAR_CREATE_RECORD_HEAD + dataSize) {
        LogMsgA(LOG_LEVEL_ERROR, "Ui: a created-character record of %u bytes with %u bytes of summary data; refused",
                size, dataSize);
        return false;
    }
    // Bytes beyond the announced length are accepted but not copied.
    std::memcpy(out, data, CHAR_CREATE_RECORD_HEAD + dataSize);
    return true;
}

// Handles the server's word that the character exists: checks the record, keeps it and starts the
// play request at once.
void CharCreateOnCreated(CharCreate* s, const void* data, uint32_t size) {
    if (s->flags & CHAR_CREATE_FLAG_WAITING) {
        LogMsgA(LOG_LEVEL_NOTICE, "Ui: a second created record while entering the game; ignored");
        return;
    }
    CharCreateCreatedRecord r{};
    if (!CharCreateReadCreated(data, size, &r)) {
        // The play error box is used here, so dismissing it leaves the screen instead of returning
        // to the name step.
        ShowAll(s, false);
        UiErrorShowCode(s->frame, CHAR_CREATE_CHILD_PLAY_ERROR, UI_ERROR_TEXT_DEFAULT);
        return;
    }
    // The name is kept for the next login only when the player asked to be
    // remembered, as the login dialog does.
    if (PrGetFlag(ACT_LOGIN_PREF_REMEMBER)) {
        // The name in the record can fill its field without a terminator, so it is copied into a
        // buffer one unit longer.
        char16_t name[CHAR_CREATE_NAME_UNITS + 1];
        std::memcpy(name, r.name, sizeof r.name);
        name[CHAR_CREATE_NAME_UNITS] = 0;
        PrSetString(PR_STRING_CHARACTER, name);
    }
    ShowAll(s, false);
    // The record must be in s->created before StartEnterGame, which takes the name from there.
    s->context->MarkCreated();
    s->created = r;
    s->haveRecord = true;
    // One UTF-16 unit needs at most three bytes in UTF-8, plus one for the terminator.
    char narrow[CHAR_CREATE_NAME_UNITS * 3 + 1];
    char16_t name[CHAR_CREATE_NAME_UNITS + 1];
    std::memcpy(name, r.name, sizeof r.name);
    name[CHAR_CREATE_NAME_UNITS] = 0;
    StrToUtf8(narrow, sizeof narrow, name);
    UiSay("character \"%s\" created (start map %u); playing it", narrow, r.mapId);
    StartEnterGame(s);
}

// Owns the CharCreate behind the frame's user data, from the create message to the destroy
// message. Messages other than notifications are also passed on to the next handler.
uint32_t CharCreateProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    if (rec->msg == FRAME_MSG_CLASS_QUERY || !frame || !rec->userData) return FrameCallNext(rec, wparam, lparam);
    auto* s = reinterpret_cast<CharCreate*>(*rec->userData);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        ASSERT(s == nullptr && wparam != 0);
        const auto* param = reinterpret_cast<const CharCreateParam*>(wparam);
        s = new CharCreate;
        s->frame = frame;
        *rec->userData = reinterpret_cast<uintptr_t>(s);
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        // If the frame did not survive the other handlers, its state must not be touched any more.
        if (!FrameIsValid(frame)) return result;
        UiIconCreateAtlas();
        // The context has to exist before any child is made: the steps receive it as their
        // parameter and the create button asks it during its class query.
        s->context = new CrContext(param->pregame);
        s->context->SetErrorParent(frame);
        if (param->pvpOnly) s->context->SetPvp();
        else s->context->SetPve();
        // The doll belongs to states 3 to 5 but is made up front; the update that follows enables
        // or disables it to suit the current state.
        CreateSubFrame(s, CHAR_CREATE_CHILD_DOLL);
        UpdateSubFrames(s);
        for (uint32_t code : kSubscriptions) FrameRegisterBroadcast(frame, code);
        return result;
    }
    case FRAME_MSG_DESTROY: {
        // The other handlers go first, while the state that the children point into is still
        // alive.
        const uint32_t result = FrameCallNext(rec, wparam, lparam);
        if (s) {
            // The steps' previews shared composite objects the game no
            // longer needs once the screen goes.
            CpsFlushCaches();
            UiIconShutdown();
            ASSERT(s->context != nullptr);
            delete s->context;
            delete s;
            *rec->userData = 0;
        }
        return result;
    }
    default: break;
    }
    if (!s) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_PAINT: {
        const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
        if (c && (c->layers & 1)) UiArtAddBanner(frame, c->width, 0);
        break;
    }
    case FRAME_MSG_NOTIFY:
        if (const auto* n = reinterpret_cast<const FrameNotifyRecord*>(wparam)) OnChild(s, *n);
        return 0;
    case FRAME_MSG_FRAME_UPDATE: CharCreateTick(s); break;
    case FRAME_MSG_APP_MESSAGE: CharCreateOnPlayResult(s, reinterpret_cast<const FrameAppMsgRecord*>(wparam)); break;
    case CHAR_CREATE_MSG_PROFESSION_SET: {
        if (!wparam) break;
        // The payload is three words: the agent, the profession and one not used here. Professions
        // set on other agents are ignored.
        uint32_t w[3];
        std::memcpy(w, reinterpret_cast<const void*>(wparam), sizeof w);
        if (w[0] == MsCliGetPlayerAgent()) s->context->OnProfessionSet(w[1]);
        break;
    }
    case CHAR_CREATE_MSG_ITEM_ADDED: s->context->OnItemAdded(FirstWord(wparam)); break;
    case CHAR_CREATE_MSG_ITEM_REMOVED: s->context->OnItemRemoved(FirstWord(wparam)); break;
    case CHAR_CREATE_MSG_ITEM_CHANGED_A:
    case CHAR_CREATE_MSG_ITEM_CHANGED_B:
    case ITEMCLI_NOTE_ITEM_CHANGED: {
        const uint32_t item = FirstWord(wparam);
        // A change is handled as removal and renewed addition, so the context needs no separate
        // path for it.
        s->context->OnItemRemoved(item);
        s->context->OnItemAdded(item);
        break;
    }
    case MSCLI_UI_CREATED: CharCreateOnCreated(s, reinterpret_cast<const void*>(wparam), uint32_t(lparam)); break;
    case MSCLI_UI_CREATE_FAILED: OnCreateFailed(s, reinterpret_cast<const void*>(wparam), uint32_t(lparam)); break;
    case CHAR_CREATE_MSG_QUERY_FINISHED:
        // The asker passes a pointer to its own word. It is written only for a yes, so the asker
        // must set it to 0 beforehand.
        if (wparam && (s->flags & CHAR_CREATE_FLAG_FINISHED)) *reinterpret_cast<uint32_t*>(wparam) = 1;
        break;
    case CHAR_CREATE_MSG_QUERY_WAITING:
        if (wparam && (s->flags & CHAR_CREATE_FLAG_WAITING)) *reinterpret_cast<uint32_t*>(wparam) = 1;
        break;
    case CR_MSG_CAN_CREATE_CHANGED: ShowCreateButton(s); break;
    case CR_MSG_STATE_CHANGED: UpdateSubFrames(s); break;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Serves all four buttons; the record passed as creation parameter tells which row supplies the
// style and label.
uint32_t CharCreateStepButtonProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        const auto* b = reinterpret_cast<const CharCreateStepButton*>(info->createParam);
        ASSERT(b && b->screen && b->row >= CHAR_CREATE_CHILD_STATE_CANCEL && b->row <= CHAR_CREATE_CHILD_STATE_PREV);
        const CharCreateSubFrame& def = kCharCreateSubFrames[b->row];
        uint32_t style = def.style;
        // For example, a create button made while creation is not possible gets 0x4000 | 0x2 =
        // 0x4002 from here.
        if (b->row == CHAR_CREATE_CHILD_STATE_CREATE && !b->screen->context->CanCreate()) style |= kStyleCreateDisabled;
        // Then as a label button with the row's label.
        *info->style |= style;
        UiTextButtonAnswerQuery(info, def.label);
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// The label is only the starting text; UpdateSubFrames replaces it with the title of the current
// step.
uint32_t CharCreateTitleProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        const CharCreateSubFrame& def = kCharCreateSubFrames[CHAR_CREATE_CHILD_STATE_TITLE];
        *info->style |= def.style;
        *info->baseProc = CtlTextProc;
        *info->baseParam = reinterpret_cast<uintptr_t>(TextEncodeId(def.label));
        return 0;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// A panel with a help text and a picture, both made once when the frame is created.
uint32_t CharCreateCameraHelpProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_CLASS_QUERY) {
        auto* info = reinterpret_cast<FrameClassInfo*>(wparam);
        *info->baseProc  = UiPregamePanelProc;
        *info->baseFlags = 0;
        return FrameCallNext(rec, wparam, lparam);
    }
    if (rec->msg != FRAME_MSG_CREATE || !rec->frame) return FrameCallNext(rec, wparam, lparam);
    const FrameId frame = rec->frame;
    // The panel's own creation runs first, so the children are added to a finished frame, provided
    // it still exists.
    const uint32_t result = FrameCallNext(rec, wparam, lparam);
    if (!FrameIsValid(frame)) return result;
    const FrameId text = FrameCreate(frame, kHelpTextStyle, kHelpChildText, CtlTextProc, 0, u"TxtHelp");
    FrameSendMessage(text, CTL_TEXT_SET_COLOUR, reinterpret_cast<uintptr_t>(&kHelpColour), 0);
    FrameSetTextStyle(text, kHelpFont);
    CtlTextSetText(text, TextEncodeId(kHelpText));
    const FrameId image = FrameCreate(frame, 0, kHelpChildImage, CtlImgProc, 0, u"ImgHelp");
    char16_t name[4];
    FileNameFromId(CHAR_CREATE_HELP_PICTURE, name);
    if (HGrTexture t = GrTextureCreateFromFile(name, kHelpPictureFlags)) {
        const int32_t op = 0;
        HGrMaterial m = GrMaterialCreate(1, &t, &op, nullptr, nullptr, nullptr, kHelpMaterialFlags, 0);
        // The texture handle is closed whether or not the material could be made, and the material
        // handle after the image has taken it, so neither leaks.
        HandleClose(t);
        if (m) {
            CtlImgSetImage(image, m, {64, 128}, {1.0f, 1.0f}, {0, 0});
            HandleClose(m);
        }
    } else {
        // A missing picture is not fatal: the text and the layout below still apply.
        LogMsgA(LOG_LEVEL_NOTICE, "Ui: the camera help picture is missing");
    }
    FrameApplyForm(frame, u"CharCreate-CameraHelp");
    return result;
}
