// The pre-game frame: its screens and their notifications, the character
// slots, the wind clock, the camera (Ui/Pregame/UiPregameCamera) and the
// scene's lights, per-frame update and drawing (Ui/Pregame/UiPregameScene);
// its models go through the placeholder of the model files.
#include "Ui/Pregame/UiPregame.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Client/Net/GcAccount.h"
#include "Shell/Options.h"
#include "Ui/Pregame/UiChSummary.h"
#include "Ui/Pregame/UiPregameCamera.h"
#include "Ui/Pregame/UiPregameScene.h"
#include "Client/Net/GcApi.h"
#include "Base/rtl/File.h"
#include "Client/Net/DnApi.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Engine/Model/PlaceholderModels.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Sound/Snd.h"
#include "Ui/Pregame/ActFrLogin.h"
#include "Ui/Pregame/UiGame.h"
#include "Client/State/CtChat.h"
#include "Ui/Game/Hud/DnStat.h"
#include "Ui/Pregame/PlaceholderPregameParts.h"
#include "Ui/Pregame/UiCharSelect.h"
#include "Ui/Pregame/UiGame.h"
#include "Ui/Pregame/UiPvpChoice.h"
#include "Ui/Pregame/UiServices.h"

namespace {

// Runs the pre-game frame as a message procedure over one heap-allocated controller, s_ctl, which
// lives from the create message to the destroy message. Child screens report by notification; a
// report is either passed on to the parent or changes the slots, the visible screen and the camera
// mode. Slot numbers are plain indices into one vector, so a slot has to be removed through
// DropSlot, which renumbers them. Characters whose files are missing wait in a pending list polled
// by a timer. The before-render message advances camera and figures, and the viewport message then
// draws them.
enum : uint32_t { kStyleScreen = 128 };

// Codes of the children's notifications.
enum : uint32_t { kLoginAccount = 6, kLoginCreate = 7, kLoginManage = 8 };
// The codes overlap between children: 6 is kLoginAccount, kSelectManage or kChoiceBack, so a code
// has a meaning only together with the child id that OnChild switches on first.
enum : uint32_t { kSelectManage = 6, kSelectAddSlot = 7, kSelectChooseSlot = 8, kSelectDropAll = 9, kSelectDropName = 10,
                  kSelectBack = 11, kSelectStore = 12, kSelectRename = 13, kSelectPlay = 14, kSelectShowName = 15,
                  kSelectEmail = 16 };
enum : uint32_t { kChoiceBack = 6, kChoiceCard = 7 };

// Archive files of the scene besides its models.
constexpr uint32_t kPrefetch = 134812, kMusic = 96693, kPanelBorder = 164437;
// Both timers run on the pre-game frame and arrive in the same timer message, told apart by
// timerId.
enum : uint32_t { kTimerDownloads = 1, kTimerMusic = 2 };

enum : uint32_t { kModelScene = UI_PREGAME_MODEL_SCENE, kModelShown = UI_PREGAME_MODEL_SHOWN,
                  kModelAnchor = UI_PREGAME_MODEL_ANCHOR };

// A null model marks an empty slot that is still listed. A non-null model carries one reference
// owned by the slot, given back in DropSlot or when creation is left. The name is cut to 20 UTF-16
// units wherever it is set.
struct Slot {
    CUiChModel*    model = nullptr;
    std::u16string name;
};

// A slot whose character's files are not all in the archive yet.
struct PendingSlot {
    // An index, not an identity: DropSlot lowers it when a slot before it goes.
    int32_t               slot;
    // Kept here because the summary AddSlot decodes is a local that ends with the call, while the
    // items may go on much later.
    CUiChSummary          summary;
    std::vector<uint32_t> files;
};

// State of the one pre-game frame. The functions in the unnamed namespace use it through s_ctl and
// expect it to exist, so they may run only between OnCreate and OnDestroy.
struct Controller {
    FrameId           frame = 0;
    UiPregameCamera   camera;
    // Where the characters stand and what the camera is framed around. Both stay zero when the
    // scene model is missing or has no such link point.
    Vec3              anchor{0, 0, 0}, facing{0, 0, 0};
    UiPregameScene    scene;
    // Alias of the scene's own model array; a copied Controller would still point into the object
    // it was copied from.
    HModel*           models = scene.models;
    // Cleared and refilled before use in each update. The pointers hold no reference of their own;
    // the slots do.
    std::vector<CUiChModel*> figures;  // the slot models of this frame's update
    float             wind = 0;
    std::vector<Slot> slots;
    std::vector<PendingSlot> pending;
    // Indices into slots, -1 for none: the slot being created, the one shown, the selection to
    // restore when character select is enabled again, and the one picked for a new character.
    // DropSlot keeps all four in step with the vector.
    int32_t           creationSlot = -1, selectedSlot = -1, rememberedSlot = -1, chosenSlot = -1;
    // The start-up block's character: played once when the automatic
    // login's character list arrives.
    std::u16string    autoPlay;
};
Controller* s_ctl;
// Remembers which frame owns s_ctl, so that OnDestroy for a different frame leaves the controller
// alone.
FrameId     s_pregame;

// The framed slot: the selected one, else the creation slot.
int32_t FramedSlot() { return s_ctl->selectedSlot >= 0 ? s_ctl->selectedSlot : s_ctl->creationSlot; }
// Gives null for -1, for an index past the end and for an empty slot alike, so callers can pass an
// unset index without testing it first.
CUiChModel* SlotModel(int32_t slot) {
    return slot >= 0 && uint32_t(slot) < s_ctl->slots.size() ? s_ctl->slots[size_t(slot)].model : nullptr;
}

// Re-frames the camera; with the composite step the framed character's
// heights are read first.
void Reframe(bool compositeStep) {
    UiPregameCamera& c = s_ctl->camera;
    // The login camera does not read a character's heights, so that mode goes straight to the
    // framing below.
    if (c.mode != UI_PREGAME_CAMERA_LOGIN && compositeStep) {
        if (CUiChModel* m = SlotModel(FramedSlot())) {
            // The composite step runs before the heights are read, so that a body still waiting to
            // be built is measured as it will look.
            CpsUpdate(0);
            float range[2], current = 0;
            UiChModelGetHeightRange(m, range, &current);
            const float low = range[0], high = range[1];
            // A range of 0 to 0 means the figure has no measured height yet; the camera then works
            // with 70 for all three values.
            if (low == 0 && high == 0) c.height = c.low = c.high = 70;
            else {
                c.height = current;
                c.low = low;
                c.high = high;
            }
        }
    }
    UiPregameCameraFrame(&c, s_ctl->anchor);
}

// The slot models share one position; which of them is seen is decided by the selected slot that
// SceneView passes on.
void PlaceAtAnchor(CUiChModel* model) { UiChModelSetPosition(model, s_ctl->anchor, s_ctl->facing); }

// An empty list counts as present, so a character without items is dressed at once and does not
// enter the pending list.
bool FilesPresent(const std::vector<uint32_t>& files) {
    for (uint32_t f : files)
        if (!FileHasStream(nullptr, f, 0)) return false;
    return true;
}

void PutItems(CUiChModel* model, const CUiChSummary& summary) {
    UiChModelClearItems(model);  // the outfit it waited in goes
    for (uint32_t i = 0; i < summary.items.count; ++i) {
        const UiChSummaryItem& it = summary.items.data[i];
        UiChModelSetItem(model, it.first, it.second, it.third);
    }
}

// The character's items go on its model once every file of their
// composites is in the archive; until then the model wears its chapter's
// outfit and the slot waits for the files (timer 1).
void UiPregameDressSlot(int32_t slot, const CUiChSummary& summary) {
    CUiChModel* model = SlotModel(slot);
    if (!model) return;
    std::vector<uint32_t> ids, files;
    // Only the first field of an item takes part in the file query; PutItems later hands all three
    // to the model.
    for (uint32_t i = 0; i < summary.items.count; ++i) ids.push_back(summary.items.data[i].first);
    CpsCollectManifestFiles(uint32_t(ids.size()), ids.data(), &files);
    // The request names the whole list, files already present included, and goes out before the
    // check, so a slot that has to wait has its files asked for already.
    if (!files.empty()) DnRequestFiles(uint32_t(files.size()), files.data(), 16);
    if (FilesPresent(files)) return PutItems(model, summary);
    // Tested before the push: when the list already holds a slot, its timer is running and is left
    // as it is.
    if (s_ctl->pending.empty()) FrameSetTimer(s_ctl->frame, kTimerDownloads, 1);
    s_ctl->pending.push_back(PendingSlot{slot, summary, files});
    uint32_t chapter = summary.campaign;
    // Without a campaign the chapter comes from the primary profession, looked up only for values
    // up to 10. Campaign 0 with profession 12 gives chapter 0, and the dressing below then uses
    // chapter 1.
    if (!chapter) {
        const uint32_t profession = UiChSummaryGetPrimary(&summary);
        chapter = profession <= 10 ? ConstCharGetProfessionChapter(profession) : 0;
    }
    UiChModelDressDefault(model, chapter ? chapter : 1, 0);
}

// Goes through the waiting slots, dresses those whose files have all arrived, and sets the timer
// again as long as one is left.
void OnDownloadTimer(FrameId frame) {
    auto& pending = s_ctl->pending;
    for (size_t i = 0; i < pending.size();) {
        if (!FilesPresent(pending[i].files)) {
            ++i;
            continue;
        }
        // A slot that lost its model while waiting has nothing to dress; its entry is removed all
        // the same.
        if (CUiChModel* m = SlotModel(pending[i].slot)) PutItems(m, pending[i].summary);
        // The erase moves the next entry to position i, so i is not advanced here.
        pending.erase(pending.begin() + std::ptrdiff_t(i));
    }
    if (pending.empty()) FrameKillTimer(frame, kTimerDownloads);
    else FrameSetTimer(frame, kTimerDownloads, 1);
}

// Appends one slot from a record sent by character select. A record without a model gives an empty
// slot, which keeps its place in the list and can take a new character later.
void AddSlot(const UiPregameSlotRecord* r) {
    if (!r) return;
    Slot slot;
    if (r->name) slot.name.assign(r->name, std::char_traits<char16_t>::length(r->name) > 20 ? 20 : std::char_traits<char16_t>::length(r->name));
    slot.model = r->model;
    if (slot.model) {
        // The slot keeps the model after the notification has ended, so it takes its own
        // reference; DropSlot gives it back.
        HandleObjectAddRef(slot.model);
        PlaceAtAnchor(slot.model);
    }
    // The slot has to be in the vector before it is dressed, because UiPregameDressSlot finds the
    // model by index.
    s_ctl->slots.push_back(std::move(slot));
    // A reference into the vector: slots must not grow or shrink before its last use below.
    const Slot& added = s_ctl->slots.back();
    if (!added.model) return;
    CUiChSummary summary;
    if (!UiChSummaryDecode(&summary, r->summarySize, r->summary, nullptr)) {
        std::string name(added.name.begin(), added.name.end());
        LogMsgA(LOG_LEVEL_ERROR,
                "Character summary invalid for '%s'.  Please log in with this character to correct the problem.",
                name.c_str());
        return;  // the slot keeps the default look
    }
    UiChModelSetAppearance(added.model, summary.appearance);
    UiPregameDressSlot(int32_t(s_ctl->slots.size() - 1), summary);
}

// Removes slot i, which must be listed, and renumbers whatever refers to a later one. With i = 2,
// a pending entry for slot 2 is deleted, one for slot 3 becomes 2, a selection of 4 becomes 3 and
// a selection of 2 becomes -1.
void DropSlot(size_t i) {
    auto& pending = s_ctl->pending;
    for (size_t k = 0; k < pending.size();) {
        if (pending[k].slot == int32_t(i)) {
            pending.erase(pending.begin() + std::ptrdiff_t(k));
            continue;
        }
        if (pending[k].slot > int32_t(i)) --pending[k].slot;
        ++k;
    }
    // Slot holds a raw pointer and has no destructor, so the reference must be released before the
    // erase.
    if (CUiChModel* m = s_ctl->slots[i].model) HandleObjectRelease(m);
    s_ctl->slots.erase(s_ctl->slots.begin() + std::ptrdiff_t(i));
    // The indices are written directly and not through UiPregameSelectSlot, so the camera is not
    // reframed and character select is not told.
    for (int32_t* s : {&s_ctl->selectedSlot, &s_ctl->creationSlot, &s_ctl->chosenSlot, &s_ctl->rememberedSlot}) {
        if (*s == int32_t(i)) *s = -1;
        else if (*s > int32_t(i)) --*s;
    }
}

// Works from the last slot down, so no listed slot has to move and an index that named a listed
// slot ends at -1.
void DropAllSlots() {
    while (!s_ctl->slots.empty()) DropSlot(s_ctl->slots.size() - 1);
}

// The first exact match wins. Null finds nothing, whereas an empty string finds the first unnamed
// slot.
int32_t FindSlot(const char16_t* name) {
    if (!name) return -1;
    for (size_t i = 0; i < s_ctl->slots.size(); ++i)
        if (s_ctl->slots[i].name == name) return int32_t(i);
    return -1;
}

FrameId Child(FrameId frame, uint32_t id) { return FrameGetChild(frame, id); }
// A child can still be found by id while it is being destroyed; such a frame must not count as the
// current screen.
bool    Alive(FrameId frame, uint32_t id) {
    const FrameId c = Child(frame, id);
    return c && !FrameIsDestroying(c);
}

// Without the interface the command line signs in by itself and no login
// screen is made.
FrameId CreateLogin(FrameId frame, const char16_t* email) {
    if (ParamGetFlag(PARAM_NOUI)) return 0;
    // An empty e-mail is passed as null, so the login screen is given a single form of "none
    // known".
    return FrameCreate(frame, kStyleScreen, UI_PREGAME_CHILD_LOGIN, ActFrLoginProc,
                       reinterpret_cast<uintptr_t>(email && email[0] ? email : nullptr), u"ActFrLogin");
}

// The automatic login's character is played as the Play button would, once,
// and only when the account lists it; otherwise the player chooses.
void PlayStartupCharacter(FrameId select) {
    if (s_ctl->autoPlay.empty() || !select) return;
    // The name is taken out before anything else happens, so a later arrival of account data
    // cannot play it a second time. The clear is needed because a moved-from string has
    // unspecified content.
    const std::u16string name = std::move(s_ctl->autoPlay);
    s_ctl->autoPlay.clear();
    GcCharacterSummary found;
    GcFindCharacter(name.c_str(), &found);
    char narrow[64];
    StrToUtf8(narrow, sizeof narrow, name.c_str());
    // An empty name means the lookup found nothing. A character that is found with a non-zero
    // state is turned down in the same way.
    if (!found.name[0] || found.state != 0) {
        UiSay("the start-up character \"%s\" is not on this account; character select waits for a choice", narrow);
        return;
    }
    UiSay("character select plays the start-up character \"%s\"", narrow);
    // The message carries a pointer to the local string, which is good only until this function
    // returns.
    FrameSendMessage(select, UI_CHAR_SELECT_MSG_PLAY, reinterpret_cast<uintptr_t>(name.c_str()), 0);
}

// The account data arrived: character select replaces the login frame.
void OnAccountData(FrameId frame) {
    // A character select left from before goes first, since the new one takes the same child id.
    if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) FrameDestroy(select);
    if (FrameId login = Child(frame, UI_PREGAME_CHILD_LOGIN)) {
        // The login frame is hidden and faded out but stays a child, which is why ScreenAnswer has
        // to look for character select before it looks for login.
        FrameShow(login, false);
        FrameFade(login, 1, 0, 0.25f, 0);
    }
    FrameBroadcast(0x10000141, 0, 0);
    for (uint32_t key : {28u, 29u, 30u, 31u}) FrameBindKey(frame, key, 4);
    const FrameId select = FrameCreate(frame, kStyleScreen, UI_PREGAME_CHILD_SELECT, UiCharSelectProc, 0, u"UiCharSelect");
    UiPregameSetCameraMode(UI_PREGAME_CAMERA_SELECT);
    // Comes last, because the play message goes to the new select frame, and that frame's camera
    // mode should be set by then.
    PlayStartupCharacter(select);
}

void BackToLogin(FrameId frame) {
    // A start-up character still waiting must not be played at a later sign-in after the player
    // has gone back.
    s_ctl->autoPlay.clear();
    FrameKillTimer(frame, kTimerDownloads);
    s_ctl->pending.clear();
    FrameUnbindAllKeys(frame);
    if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) FrameDestroy(select);
    // The selection is cleared while the slots still exist, so the camera lets go of the character
    // before its model is released.
    UiPregameSelectSlot(-1, 0);
    s_ctl->creationSlot = -1;
    DropAllSlots();
    CtChatLogClose();
    GameWorldLogin().logout();
    // The hidden login frame from the earlier sign-in still holds the child id, so it goes before
    // a new one is made.
    if (FrameId login = Child(frame, UI_PREGAME_CHILD_LOGIN)) FrameDestroy(login);
    CreateLogin(frame, nullptr);
    UiPregameSetCameraMode(UI_PREGAME_CAMERA_LOGIN);
    FrameBroadcast(0x10000142, 0, 0);
}

// The order of the tests matters: the choice screen is made while character select is only hidden,
// and character select while login is only hidden, so the latest screen is asked for first.
uint32_t ScreenAnswer(FrameId frame) {
    if (Alive(frame, UI_PREGAME_CHILD_PVP_CHOICE)) return UI_PREGAME_SCREEN_PVP_CHOICE;
    if (Alive(frame, UI_PREGAME_CHILD_SELECT)) return UI_PREGAME_SCREEN_SELECT;
    if (Alive(frame, UI_PREGAME_CHILD_LOGIN)) return UI_PREGAME_SCREEN_LOGIN;
    return UI_PREGAME_SCREEN_GONE;
}

// Character select keeps no selection while it is disabled: the shown
// character comes back when it is enabled again.
void EnableScreen(FrameId frame, bool enable) {
    const uint32_t answer = ScreenAnswer(frame);
    if (answer == UI_PREGAME_SCREEN_GONE) return;
    // Relies on each screen answer being its child id plus one; renumbering either enum breaks
    // this lookup.
    const FrameId c = Child(frame, answer - 1);
    if (!c) return;
    FrameEnable(c, enable);
    if (answer != UI_PREGAME_SCREEN_SELECT) return;
    if (enable) {
        UiPregameSelectSlot(s_ctl->rememberedSlot, 0);
    } else {
        // Stored before the selection is cleared on the next line. Disable and enable must
        // alternate: a second disable in a row would store -1 as the slot to restore.
        s_ctl->rememberedSlot = s_ctl->selectedSlot;
        UiPregameSelectSlot(-1, 0);
    }
}

// Codes below the first user code are the frame engine's own and are ignored. The rest are handled
// per child, since the same number differs between screens.
void OnChild(FrameId frame, const FrameNotifyRecord& n) {
    if (n.code < FRAME_NOTIFY_FIRST_USER) return;
    switch (n.childId) {
        case UI_PREGAME_CHILD_LOGIN:
            if (n.code == kLoginAccount) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_ACCOUNT_DATA, n.wparam, 0);
            if (n.code == kLoginCreate) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_CREATE_ACCOUNT, n.wparam, 0);
            if (n.code == kLoginManage) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_MANAGE_LOGIN, 0, 0);
            break;
        case UI_PREGAME_CHILD_SELECT:
            if (n.code == kSelectManage) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_MANAGE_ACCOUNT, 0, 0);
            if (n.code == kSelectBack) BackToLogin(frame);
            if (n.code == kSelectStore) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_STORE, n.wparam, 0);
            if (n.code == kSelectPlay) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_PLAY, n.wparam, 0);
            if (n.code == kSelectEmail) FrameNotifyParent(frame, UI_PREGAME_NOTIFY_EMAIL, n.wparam, 0);
            // The record is read only during the notification: AddSlot copies the name and takes
            // its own reference on the model.
            if (n.code == kSelectAddSlot) AddSlot(reinterpret_cast<const UiPregameSlotRecord*>(n.wparam));
            if (n.code == kSelectChooseSlot) {
                // Character select is hidden and disabled, not destroyed, so that going back from
                // the choice can show the same frame again.
                FrameShow(n.frame, false);
                FrameEnable(n.frame, false);
                // StartCreation reads this later and does nothing while it is -1.
                s_ctl->chosenSlot = int32_t(n.wparam);
                FrameCreate(frame, kStyleScreen, UI_PREGAME_CHILD_PVP_CHOICE, UiPvpChoiceProc, 0, u"PvpChoice");
                UiPregameSetCameraMode(UI_PREGAME_CAMERA_LOGIN);
                UiPregameSelectSlot(-1, 0);
            }
            if (n.code == kSelectDropAll) DropAllSlots();
            if (n.code == kSelectDropName) {
                if (int32_t i = FindSlot(reinterpret_cast<const char16_t*>(n.wparam)); i >= 0) DropSlot(size_t(i));
            }
            if (n.code == kSelectRename && n.wparam) {
                const auto* r = reinterpret_cast<const UiPregameRename*>(n.wparam);
                // The old name is cut as the stored names are, so that a name of 24 units is
                // compared by its first 20. Only the first slot that matches is renamed.
                const std::u16string oldName(r->oldName, std::char_traits<char16_t>::length(r->oldName) > 20 ? 20 : std::char_traits<char16_t>::length(r->oldName));
                for (Slot& slot : s_ctl->slots)
                    if (slot.name == oldName) {
                        const size_t l = std::char_traits<char16_t>::length(r->newName);
                        slot.name.assign(r->newName, l > 20 ? 20 : l);
                        break;
                    }
            }
            // An unknown or null name gives -1, which clears the selection. Notify is 0 because
            // character select asked for the change itself.
            if (n.code == kSelectShowName)
                UiPregameSelectSlot(FindSlot(reinterpret_cast<const char16_t*>(n.wparam)), 0);
            break;
        case UI_PREGAME_CHILD_PVP_CHOICE:
            if (n.code == kChoiceBack) {
                FrameDestroy(n.frame);
                for (uint32_t key : {28u, 29u, 30u, 31u}) FrameBindKey(frame, key, 4);
                if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) {
                    // Sent while the frame is still hidden and disabled, ahead of the two calls
                    // that bring it back.
                    FrameSendMessage(select, FRAME_MSG_FIRST_USER, 0, 0);
                    FrameShow(select, true);
                    FrameEnable(select, true);
                }
                UiPregameSetCameraMode(UI_PREGAME_CAMERA_SELECT);
            }
            if (n.code == kChoiceCard) {
                // With neither chapter open the choice has no card selected
                // and reports -1: nothing is entered for it.
                const intptr_t card = intptr_t(n.wparam);
                if (card != UI_PVP_CHOICE_CARD_PVE && card != UI_PVP_CHOICE_CARD_PVP) {
                    LogMsgA(LOG_LEVEL_NOTICE, "Ui: the PvP/PvE choice has no card selected; nothing to create");
                    break;
                }
                FrameNotifyParent(frame, UI_PREGAME_NOTIFY_ENTER, n.wparam, 0);
            }
            break;
        default: break;
    }
}

// Character creation starts on the chosen slot, or on the first empty one
// when the chosen slot holds a character.
void StartCreation(FrameId frame) {
    if (s_ctl->chosenSlot < 0) return;
    // The screens are only hidden, so that UI_PREGAME_MSG_BACK_FROM_CREATION can return to the one
    // the player came from.
    for (uint32_t id : {UI_PREGAME_CHILD_PVP_CHOICE, UI_PREGAME_CHILD_SELECT})
        if (FrameId c = Child(frame, id)) {
            FrameShow(c, false);
            FrameEnable(c, false);
        }
    // A start while a slot is already in creation keeps that slot and its model.
    if (s_ctl->creationSlot < 0) {
        int32_t slot = s_ctl->chosenSlot;
        // With characters in slots 0 and 1, slot 2 empty and 1 chosen, the search gives 2. If slot
        // 2 held a character too, a new slot 3 would be appended.
        if (SlotModel(slot) || uint32_t(slot) >= s_ctl->slots.size()) {
            slot = -1;
            for (size_t i = 0; i < s_ctl->slots.size() && slot < 0; ++i)
                if (!s_ctl->slots[i].model) slot = int32_t(i);
            if (slot < 0) {
                // No empty slot is listed: one is added for the new character.
                s_ctl->slots.push_back(Slot{});
                slot = int32_t(s_ctl->slots.size() - 1);
            }
        }
        s_ctl->creationSlot = slot;
        Slot& target = s_ctl->slots[size_t(slot)];
        // The new model goes into the slot without HandleObjectAddRef, unlike in AddSlot: the
        // reference from its creation is the slot's.
        target.model = UiChModelCreate();
        PlaceAtAnchor(target.model);
        target.name.clear();
    }
    // With nothing selected FramedSlot falls back to the creation slot, so the camera frames the
    // new character, while SceneView does not pass it on until UI_PREGAME_MSG_SHOW_CREATION
    // selects it.
    s_ctl->selectedSlot = -1;
}

void OnCreate(FrameId frame, const char16_t* email) {
    ASSERT(!s_ctl);  // one pre-game frame
    s_ctl = new Controller;
    s_ctl->frame = frame;
    s_pregame = frame;
    // Character previews draw in their pre-game material mode while this
    // frame exists.
    ModelSetPreviewMode(1);
    SndStopAll(500);
    FrameSetInputExempt(frame, false);
    FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
    FrameSetCacheNotice(frame, true);  // message 49 when the frame is drawn
    FrameSetStillNotice(frame, true);  // OnBeforeRender says when the scene moves
    FrameSetMouseMask(frame, 38, 0);
    // The scene comes first, because the anchor below is read from a link point of its model.
    UiPregameSceneCreate(&s_ctl->scene);
    const Vec3* points = nullptr;
    uint32_t    count = 0;
    if (s_ctl->models[kModelScene]) ModelGetLinkPoints(s_ctl->models[kModelScene], UI_PREGAME_LINK_ANCHOR, &points, &count);
    // The anchor must be known before the first screen is made: setting the camera mode frames
    // around it, and added slots are placed on it.
    if (count && points) {
        s_ctl->anchor = points[0];
        s_ctl->facing = Vec3{0, 1, 0};
    }
    if (s_ctl->models[kModelAnchor]) ModelSetPosition(s_ctl->models[kModelAnchor], s_ctl->anchor, s_ctl->facing);
    // Shown for a sign-in the frame carries the account e-mail (empty when
    // none is known yet) and starts with the login frame; back from the
    // world it carries none and goes straight to character select.
    if (email) CreateLogin(frame, email);
    else OnAccountData(frame);
    const FrameId status = FrameCreate(frame, 0, UI_PREGAME_CHILD_DOWNLOAD_STATUS, DnStatProc, 0, u"DnStat");
    FrameSetLayer(status, 1);
    FrameApplyForm(frame, u"UiPregame");
    const uint32_t prefetch = kPrefetch;
    DnRequestFiles(1, &prefetch, 17);
    // Even the first check for the music goes through the timer, so OnMusicTimer alone decides
    // when to play and when to try again.
    FrameSetTimer(frame, kTimerMusic, 0);
    FrameRegisterBroadcast(frame, UI_GAME_MSG_BACK_TO_SELECT);
    FrameRegisterBroadcast(frame, UI_GAME_MSG_EXIT_REQUEST);
}

void OnDestroy(FrameId frame) {
    if (s_pregame != frame || !s_ctl) return;
    // The slots go first: DropSlot works through s_ctl and has to release the models before the
    // controller is deleted.
    DropAllSlots();
    UiPregameSceneDestroy(&s_ctl->scene);
    delete s_ctl;
    s_ctl = nullptr;
    s_pregame = 0;
    ModelSetPreviewMode(0);
}

void PlaceShownModel(CUiChModel* m);

// The scene as the camera's springs show it now.
UiPregameSceneView SceneView() {
    const UiPregamePose pose = UiPregameCameraPlace(s_ctl->camera, s_ctl->anchor, false);
    // Only the selected slot's model is passed on, not the framed one. The movement test and the
    // drawing both use this view, so they judge and show the same picture.
    return UiPregameSceneView{pose.eye, pose.target, pose.up, s_ctl->camera.fov.current,
                              SlotModel(s_ctl->selectedSlot)};
}

void OnBeforeRender(float dt) {
    // A framed character whose height changed (a figure drawn for the first
    // time among them) is framed anew.
    if (CUiChModel* m = SlotModel(FramedSlot())) {
        float range[2], current = 0;
        UiChModelGetHeightRange(m, range, &current);
        // A difference of up to 1 is ignored: with the camera at 70, a height of 70.6 changes
        // nothing and 71.5 frames anew. A figure not yet measured reports 0 against the stored 70,
        // so it is tried again on each update until its height is known.
        if (std::fabs(current - s_ctl->camera.height) > 1) {
            PlaceShownModel(m);
            Reframe(true);
        }
    }
    UiPregameSceneRelight(&s_ctl->scene);
    // Steps after the reframing above, so that a new framing already counts in this frame's
    // movement.
    UiPregameCameraStep(&s_ctl->camera, dt);
    UiPregameSceneAdvance(dt);
    s_ctl->figures.clear();
    for (const Slot& slot : s_ctl->slots)
        if (slot.model) s_ctl->figures.push_back(slot.model);
    UiPregameSceneUpdateFigures(&s_ctl->scene, s_ctl->figures.data(), uint32_t(s_ctl->figures.size()), dt);
    // Whenever the scene has anything to show, its picture changes when the
    // camera or the post-processing moves or the figures change; what the
    // models draw the graphics engine counts.
    const bool moved =
        UiPregameSceneMoved(&s_ctl->scene, SceneView(), s_ctl->figures.data(), uint32_t(s_ctl->figures.size()));
    if (moved && (!s_ctl->figures.empty() || UiPregameSceneShowsAnything(s_ctl->scene))) FrameNoteChange();
}

// The music starts once its archive stream is present.
void OnMusicTimer(FrameId frame) {
    // While the stream is missing the timer is set again and nothing is played.
    if (!FileHasStream(nullptr, kMusic, 0)) return FrameSetTimer(frame, kTimerMusic, 1);
    FrameKillTimer(frame, kTimerMusic);
    char16_t name[4];
    FileNameFromId(kMusic, name);
    SndPlay(name, 65);
}

// The wind follows the drawing clock; the listener stands at the camera.
void OnDraw(float dt) {
    const UiPregamePose pose = UiPregameCameraPlace(s_ctl->camera, s_ctl->anchor, false);
    Vec3 f{pose.target.x - pose.eye.x, pose.target.y - pose.eye.y, pose.target.z - pose.eye.z};
    const float fl = std::sqrt(f.x * f.x + f.y * f.y + f.z * f.z);
    // The view direction is brought to length 1; when eye and target coincide it stays zero and no
    // division by zero takes place.
    if (fl > 0) f = Vec3{f.x / fl, f.y / fl, f.z / fl};
    SndSetListener(pose.eye, f);
    // The clock advances before the device check below, so the wind goes on while nothing can be
    // drawn.
    s_ctl->wind += dt;
    const float t = s_ctl->wind;
    // Two sines of different rates turn the wind's direction, and the scaling below fixes its
    // strength at 5.6. At t = 0 the pair is 0 and about 0.124, which gives a wind of (0, 5.6, 0).
    Vec3 w{std::sin(2.223f * t), std::sin(3.223f * t + 0.1243123f), 0};
    const float l = std::sqrt(w.x * w.x + w.y * w.y);
    if (l > 0) w = Vec3{w.x / l * 5.6f, w.y / l * 5.6f, 0};
    ModelSetWind(w);
    if (GrDeviceGetDefaultId() == GR_ID_INVALID) return;
    GrDeviceEndScene(nullptr);
    UiPregameSceneDraw(&s_ctl->scene, s_ctl->frame, SceneView());
}

// Model 301072 stands at the character's first link point.
void PlaceShownModel(CUiChModel* m) {
    const Vec3* points = nullptr;
    uint32_t    count = 0;
    UiChModelGetLinkPoints(m, UI_PREGAME_LINK_CHARACTER, &points, &count);
    // A figure without the link point gets a fixed place at z = -60. Heights are subtracted from z
    // in this code, so that lies 60 above z = 0.
    const Vec3 at = count && points ? points[0] : Vec3{0, 0, -60};
    if (s_ctl->models[kModelShown]) ModelSetPosition(s_ctl->models[kModelShown], at, Vec3{0, 1, 0});
}

void OnMouseDelta(const FrameMouseRecord& m) {
    // Bit 4 is tested first and wins when both bits are held, so a movement drives one kind of
    // drag at a time.
    if (m.held & 4) UiPregameCameraDrag(&s_ctl->camera, m.x, m.y, true);
    else if (m.held & 2) UiPregameCameraDrag(&s_ctl->camera, m.x, m.y, false);
}

}  // namespace

void UiPregameSetCameraMode(uint32_t mode) {
    ASSERT(s_ctl && mode <= UI_PREGAME_CAMERA_SELECT);
    // The mode is set before Reframe, which reads it to decide whether the character's heights
    // matter.
    UiPregameCameraSetModeTargets(&s_ctl->camera, mode);
    Reframe(true);
}

// Selects a slot, or none with -1. Choosing the current slot again does nothing, not even the
// notice. With notify set, a slot of 0 or more must be listed, because its name is read directly.
void UiPregameSelectSlot(int32_t slot, uint32_t notify) {
    ASSERT(s_ctl);
    if (slot == s_ctl->selectedSlot) return;
    s_ctl->selectedSlot = slot;
    if (CUiChModel* m = SlotModel(slot)) PlaceShownModel(m);
    // The heights are not read again here; when the new character's differs by more than 1,
    // OnBeforeRender picks it up at the next update.
    Reframe(false);
    if (notify)
        if (FrameId select = Child(s_ctl->frame, UI_PREGAME_CHILD_SELECT))
            FrameSendMessage(select, FRAME_MSG_FIRST_USER + 2,
                             reinterpret_cast<uintptr_t>(slot >= 0 ? s_ctl->slots[size_t(slot)].name.c_str() : nullptr),
                             0);
}

// The getters below may be called without a pre-game frame and then answer null, 0 or -1. A
// pointer they return is good only while the frame exists.
const UiPregameCamera* UiPregameGetCamera() { return s_ctl ? &s_ctl->camera : nullptr; }
uint32_t        UiPregameSlotCount() { return s_ctl ? uint32_t(s_ctl->slots.size()) : 0; }
// The text belongs to the slot, so the pointer does not outlast a rename, a removal or an addition
// of slots.
const char16_t* UiPregameSlotName(uint32_t slot) {
    return s_ctl && slot < s_ctl->slots.size() ? s_ctl->slots[slot].name.c_str() : nullptr;
}
int32_t UiPregameGetSelectedSlot() { return s_ctl ? s_ctl->selectedSlot : -1; }
int32_t UiPregameGetCreationSlot() { return s_ctl ? s_ctl->creationSlot : -1; }
float   UiPregameGetWindClock() { return s_ctl ? s_ctl->wind : 0; }
const UiPregameScene* UiPregameGetScene() { return s_ctl ? &s_ctl->scene : nullptr; }

// Cases that break go on to FrameCallNext at the end; cases that return 0 finish the message here.
uint32_t UiPregameProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const FrameId frame = rec->frame;
    switch (rec->msg) {
        case FRAME_MSG_CLASS_QUERY:
            *reinterpret_cast<FrameClassInfo*>(wparam)->style |= 0x40;
            break;
        case FRAME_MSG_CREATE: OnCreate(frame, reinterpret_cast<const char16_t*>(wparam)); break;
        case FRAME_MSG_DESTROY: OnDestroy(frame); break;
        case FRAME_MSG_BEFORE_RENDER:
            // The step is capped at 1, so after a long stall, say a frame time of 4, the springs
            // and figures advance by 1 only.
            if (wparam) OnBeforeRender(std::fmin(reinterpret_cast<const FrameRenderRecord*>(wparam)->frameTime, 1.0f));
            break;
        case FRAME_MSG_VIEWPORT:
            // The wind clock gets the frame time without the cap used for the update.
            if (wparam) OnDraw(reinterpret_cast<const FrameViewportRecord*>(wparam)->frameTime);
            break;
        case FRAME_MSG_MOUSE_DOWN: {
            const auto* m = reinterpret_cast<const FrameMouseRecord*>(wparam);
            // Button 1 is not captured while modifier bit 4 is set, nor button 2 while bit 2 is
            // set, and neither while the store screen is up.
            if (m && UiQueryScreen() != UI_SCREEN_STORE &&
                ((m->button == 1 && !(m->modifiers & 4)) || (m->button == 2 && !(m->modifiers & 2))))
                FrameCaptureMouseButton(m->button);
            break;
        }
        case FRAME_MSG_MOUSE_DELTA:
            if (wparam) OnMouseDelta(*reinterpret_cast<const FrameMouseRecord*>(wparam));
            break;
        case FRAME_MSG_MOUSE_WHEEL:
            // The wheel step travels in the record's button field and is read as signed, so
            // 0xFFFFFFFF means -1.
            if (wparam && UiQueryScreen() != UI_SCREEN_STORE)
                UiPregameCameraWheel(&s_ctl->camera,
                                     float(int32_t(reinterpret_cast<const FrameMouseRecord*>(wparam)->button)));
            break;
        // Only the shape of the view changed, so the character's heights are kept as they are.
        case FRAME_MSG_CLIENT_RECT: Reframe(false); break;
        case FRAME_MSG_TIMER:
            if (!wparam) break;
            if (reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId == kTimerMusic) OnMusicTimer(frame);
            if (reinterpret_cast<const FrameTimerInfo*>(wparam)->timerId == kTimerDownloads) OnDownloadTimer(frame);
            break;
        case FRAME_MSG_VISIBILITY:
            // Counts through the child ids, so the ids from login to download status must stay
            // contiguous.
            for (uint32_t id = UI_PREGAME_CHILD_LOGIN; id <= UI_PREGAME_CHILD_DOWNLOAD_STATUS; ++id)
                if (FrameId c = Child(frame, id)) FrameShow(c, wparam != 0);
            break;
        case FRAME_MSG_NOTIFY: OnChild(frame, *reinterpret_cast<const FrameNotifyRecord*>(wparam)); break;
        case UI_PREGAME_MSG_BACK_FROM_CREATION:
            if (FrameId choice = Child(frame, UI_PREGAME_CHILD_PVP_CHOICE)) {
                FrameShow(choice, true);
                FrameEnable(choice, true);
                if (CUiChModel* m = SlotModel(s_ctl->creationSlot)) {
                    // The slot stays in the list as an empty one: its reference is released and
                    // the pointer cleared, so that DropSlot does not release it again.
                    HandleObjectRelease(m);
                    s_ctl->slots[size_t(s_ctl->creationSlot)].model = nullptr;
                }
                s_ctl->creationSlot = -1;
            } else if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) {
                FrameShow(select, true);
                FrameEnable(select, true);
                UiPregameSetCameraMode(UI_PREGAME_CAMERA_SELECT);
            }
            // UI_PREGAME_MSG_SHOW_CREATION may have left the creation slot selected, and that slot
            // is empty by now.
            UiPregameSelectSlot(-1, 0);
            return 0;
        case UI_PREGAME_MSG_START_CREATION: StartCreation(frame); return 0;
        case UI_PREGAME_MSG_QUERY_SCREEN:
            if (wparam) *reinterpret_cast<uint32_t*>(wparam) = ScreenAnswer(frame);
            return 0;
        case UI_PREGAME_MSG_AUTO_LOGIN:
            if (FrameId login = Child(frame, UI_PREGAME_CHILD_LOGIN)) {
                const auto* a = reinterpret_cast<const UiPregameAutoLogin*>(wparam);
                // Without the interface the command line plays by itself.
                if (a && a->character && !ParamGetFlag(PARAM_NOUI)) s_ctl->autoPlay = a->character;
                // Sent after autoPlay is stored, because OnAccountData, which uses it up, can
                // follow from the login.
                FrameSendMessage(login, ACT_FR_LOGIN_MSG_AUTO_LOGIN, wparam, 0);
            }
            return 0;
        case UI_PREGAME_MSG_ACCOUNT_DATA: OnAccountData(frame); return 0;
        case UI_PREGAME_MSG_REFRESH_SELECT:
            if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) FrameSendMessage(select, 73, 0, 0);
            return 0;
        case UI_PREGAME_MSG_ENABLE_SCREEN: EnableScreen(frame, wparam != 0); return 0;
        case UI_PREGAME_MSG_CREATION_HEIGHT: {
            // Stays 0 when there is no character in creation or its heights are not known, and is
            // written to the caller in that case too.
            float h = 0;
            if (CUiChModel* m = SlotModel(s_ctl->creationSlot)) {
                float range[2], current = 0;
                UiChModelGetHeightRange(m, range, &current);
                if (range[0] != 0 || range[1] != 0) h = current;
            }
            if (wparam) *reinterpret_cast<float*>(wparam) = h;
            return 0;
        }
        case UI_PREGAME_MSG_CREATION_SCREEN_Y: {
            float y[2] = {0, 0};
            if (CUiChModel* m = SlotModel(s_ctl->creationSlot)) {
                float range[2], current = 0;
                UiChModelGetHeightRange(m, range, &current);
                const float low = range[0], high = range[1];
                if (low != 0 || high != 0) {
                    const Vec3& a = s_ctl->anchor;
                    // A height h lies at z = a.z - h: with the anchor at z = 0, a height of 70 is
                    // the point at z = -70.
                    const float y0 = UiPregameCameraScreenY(s_ctl->camera, a, Vec3{a.x, a.y, a.z - low});
                    const float y1 = UiPregameCameraScreenY(s_ctl->camera, a, Vec3{a.x, a.y, a.z - high});
                    // The smaller screen coordinate comes first, whichever end of the figure it
                    // belongs to. The caller's buffer must hold two floats.
                    y[0] = std::fmin(y0, y1);
                    y[1] = std::fmax(y0, y1);
                }
            }
            if (wparam) std::memcpy(reinterpret_cast<float*>(wparam), y, sizeof y);
            return 0;
        }
        case UI_PREGAME_MSG_SET_APPEARANCE:
            if (CUiChModel* m = SlotModel(s_ctl->creationSlot)) {
                UiChModelSetAppearance(m, uint32_t(wparam));
                // The new body is built and drawn once, so that its heights
                // are known to the framing.
                CpsUpdate(0);
                UiChModelUpdate(m, 0, nullptr);
                const uint32_t mode = s_ctl->camera.mode;
                // The wide and creation modes are not reframed at once; a height change of more
                // than 1 still reaches the camera through OnBeforeRender.
                if (mode != UI_PREGAME_CAMERA_WIDE && mode != UI_PREGAME_CAMERA_CREATION) Reframe(false);
                // The anchor model follows the new body's scale, so the two keep their proportion.
                if (s_ctl->models[kModelAnchor]) ModelSetScale(s_ctl->models[kModelAnchor], UiChModelGetScale(m));
            }
            return 0;
        case UI_PREGAME_MSG_SET_EQUIPMENT:
            if (CUiChModel* m = SlotModel(s_ctl->creationSlot)) UiChModelSetSlot(m, uint32_t(wparam), uint32_t(lparam));
            return 0;
        // Written directly without a reframe: FramedSlot answers the creation slot whether it is
        // selected or nothing is, so the camera's subject stays the same.
        case UI_PREGAME_MSG_SHOW_CREATION: s_ctl->selectedSlot = wparam ? s_ctl->creationSlot : -1; return 0;
        case UI_PREGAME_MSG_GET_CREATION_SLOT:
            if (wparam) *reinterpret_cast<int32_t*>(wparam) = s_ctl->creationSlot;
            return 0;
        case UI_PREGAME_MSG_CAMERA_MODE: UiPregameSetCameraMode(uint32_t(wparam)); return 0;
        case UI_GAME_MSG_EXIT_REQUEST:
            if (wparam) {
                // BackToLogin removes character select but not the choice screen, so the choice
                // has to be destroyed here.
                if (ScreenAnswer(frame) == UI_PREGAME_SCREEN_PVP_CHOICE) {
                    if (FrameId select = Child(frame, UI_PREGAME_CHILD_SELECT)) FrameDestroy(select);
                    if (FrameId choice = Child(frame, UI_PREGAME_CHILD_PVP_CHOICE)) FrameDestroy(choice);
                }
                BackToLogin(frame);
            }
            break;
        // Broadcast with a wparam of 0, which the exit case above ignores, so this frame does not
        // go back to login because of it.
        case UI_GAME_MSG_BACK_TO_SELECT: FrameBroadcast(UI_GAME_MSG_EXIT_REQUEST, 0, 0); break;
        default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Gives a panel its border image and insets. It does not touch s_ctl, so it does not depend on a
// pre-game frame.
uint32_t UiPregamePanelProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    switch (rec->msg) {
        case FRAME_MSG_PAINT: {
            const auto* c = reinterpret_cast<const FrameContentRecord*>(wparam);
            // Painted only when layer bit 1 is asked for, so a request for other layers adds no
            // second border.
            if (c && (c->layers & 1)) {
                char16_t name[4];
                FileNameFromId(kPanelBorder, name);
                const FrameRect r{c->client[0], c->client[1], c->client[2], c->client[3]};
                FrameAddBorderImageThirds(rec->frame, r, name, FrameImageSize{128, 128}, 0, 7, 0, nullptr);
            }
            break;
        }
        case FRAME_MSG_INSETS_QUERY: {
            // {left, bottom, right, top}
            float* in = reinterpret_cast<float*>(wparam);
            // Returning 0 right after keeps the next handler from being asked, so these four
            // values stand.
            in[0] = 8, in[1] = 10, in[2] = 16, in[3] = 14;
            return 0;
        }
        case FRAME_MSG_HIT_OUTER: return 0;
        default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}
