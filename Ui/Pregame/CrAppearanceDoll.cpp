/*
 * Dresses a character in the pre-game scene from the creation context and shows download icons for
 * pieces whose files have not arrived. Context broadcasts reach CrDollProc, which sends the
 * appearance word at once and passes each slot through ApplySlot; a piece with missing files is
 * taken off, gets a bit in the doll's pending mask and an icon in the indicator child. Before each
 * render PreRender tries the pending slots again and ShowItem ends the wait. The table of
 * requested files is shared by all dolls and outlives each of them, until the last frame of the
 * doll procedure is gone.
 */
#include "Ui/Pregame/CrAppearanceDoll.h"

#include <unordered_map>
#include <vector>

#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Net/DnApi.h"
#include "Client/State/ItemCli.h"
#include "Engine/Controls/CtlImg.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrForm.h"
#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Model/PlaceholderCps.h"
#include "Shell/Text.h"
#include "Ui/Pregame/CrContext.h"
#include "Ui/Pregame/PlaceholderPregameParts.h"

namespace {

// Indexed by equipment slot. Slots 0 and 1 have no cell, so StartIcon makes no icon for them
// although their pending bits are set as usual; slots 2, 7 and 8 share cell 2.
constexpr uint32_t kIconCells[CR_EQUIP_SLOTS] = {CR_DOWNLOAD_NO_CELL, CR_DOWNLOAD_NO_CELL, 2, 3, 4, 5, 6, 2, 2};

// ---------------------------------------------------------------- files

struct FileEntry {
    // Open only between the first successful open and the moment the file is found available;
    // CrFileReady then closes it and relies on present alone.
    HFile handle  = nullptr;
    bool  present = false;
};
std::unordered_map<uint32_t, FileEntry>& Requested() {
    static std::unordered_map<uint32_t, FileEntry> m;
    return m;
}

// Closes the handles of files that never became available. With the table empty, the next
// CrFileReady for any id sends a fresh request.
void ForgetRequested() {
    for (auto& [id, e] : Requested())
        if (e.handle) HandleClose(e.handle);
    Requested().clear();
}

// ---------------------------------------------------------------- texture limit

// Dolls alive: the first lifts the limit, the last restores it.
uint32_t g_lifts = 0;

// Counts dolls, so that a second doll created before the first is destroyed does not switch the
// limit back on early: the count goes 1, 2, 1 and the limit returns only at 0. Each call needs
// exactly one RestoreTextureLimit.
void LiftTextureLimit() {
    if (g_lifts++ == 0) GrTextureSetThrottle(0);
}
void RestoreTextureLimit() {
    ASSERT(g_lifts > 0);
    if (--g_lifts == 0) GrTextureSetThrottle(1);
}

// ---------------------------------------------------------------- doll

struct Doll {
    CrContext* context;
    FrameId    frame;
    uint32_t   lastProfession = 0, lastChapterSlot = 3, lastSex = 2;
    // One bit per equipment slot, not per creation slot: a head piece (slot 4) that waits for
    // files sets 0x10.
    uint32_t   pending        = 0;
    // The show-helm flag as last applied. ShowItem reads this copy and not the context, so it has
    // to be updated before the head slot is applied.
    bool       helm           = false;
};
std::unordered_map<FrameId, Doll*>& Dolls() {
    static std::unordered_map<FrameId, Doll*> m;
    return m;
}
Doll* FindDoll(FrameId f) {
    const auto it = Dolls().find(f);
    return it == Dolls().end() ? nullptr : it->second;
}

// The answer comes back through the pointer in the broadcast; when no frame writes to it, the
// reply stays 0 and counts as not waiting.
bool ScreenWaitsForGame() {
    uint32_t reply = 0;
    FrameBroadcast(CR_QUERY_WAITING, reinterpret_cast<uintptr_t>(&reply), 0);
    return reply != 0;
}

FrameId Indicator(const Doll* d) { return FrameGetChild(d->frame, CR_DOLL_DOWNLOAD_CHILD); }

// Messages are dropped, not queued, while the context has no valid scene frame.
void SendScene(const Doll* d, uint32_t msg, uintptr_t w, uintptr_t l) {
    const FrameId scene = d->context->GetSceneFrame();
    if (scene && FrameIsValid(scene)) FrameSendMessage(scene, msg, w, l);
}

// Sends one piece to the scene after the visibility rules. A non-zero item ends the slot's wait,
// while item 0 leaves the pending bit alone; ApplySlot and PreRender manage the bit themselves in
// that case.
void ShowItem(Doll* d, uint32_t equip, uint32_t item) {
    if (item) {
        // Done before the rules below may hide the piece: a weapon whose files arrive in the
        // appearance state stops waiting even though the scene is sent 0 for it.
        d->pending &= ~(1u << equip);
        if (const FrameId ind = Indicator(d)) FrameSendMessage(ind, CR_DOWNLOAD_MSG_DONE, equip, 0);
    }
    const uint32_t state = d->context->GetState();
    // Equipment slots 0 and 1 show in the body state only. In state 3, for example, they are sent
    // as 0, and the state-change broadcast applies them again later.
    if (equip <= 1 && state != CR_DOLL_BODY_STATE) item = 0;
    if (equip == CR_EQUIP_HEAD && (state != CR_DOLL_BODY_STATE || !d->helm)) item = 0;
    if (item && !ItemCliItemExists(item)) {
        LogMsgA(LOG_LEVEL_ERROR, "Invalid item id %u set on slot %u", item, equip);
        item = 0;
    }
    SendScene(d, CR_SCENE_MSG_EQUIPMENT, item, equip);
}

// Turns a creation slot into an equipment slot and either shows its item or starts a wait.
// Creation slots that map to no equipment slot are ignored.
void ApplySlot(Doll* d, uint32_t slot) {
    if (d->context->IsSlotBusy(slot)) return;
    const uint32_t equip = CrContext::GetEquipSlot(slot);
    if (equip >= CR_EQUIP_SLOTS) return;
    const uint32_t item = d->context->GetSlotItem(slot);
    if (item && !CrItemFilesReady(item)) {
        // Takes the old piece off while the new one loads. Since item 0 does not touch the pending
        // mask, the bit can be set right after it.
        ShowItem(d, equip, 0);
        d->pending |= 1u << equip;
        if (const FrameId ind = Indicator(d)) FrameSendMessage(ind, CR_DOWNLOAD_MSG_START, equip, 0);
        return;
    }
    ShowItem(d, equip, item);
}

void ApplyAll(Doll* d) {
    for (uint32_t s = 0; s < CR_SLOT_COUNT && FrameIsValid(d->frame); ++s) ApplySlot(d, s);
}

// A change of sex, profession or chapter slot needs a new body and so a full redress; any other
// field, such as hair colour, only needs the new appearance word and leaves the equipment in
// place.
void OnAppearance(Doll* d) {
    const CrContext& c = *d->context;
    if (c.GetSex() != d->lastSex || c.GetProfession() != d->lastProfession || c.GetChapterSlot() != d->lastChapterSlot) {
        d->lastSex         = c.GetSex();
        d->lastProfession  = c.GetProfession();
        d->lastChapterSlot = c.GetChapterSlot();
        // Every piece off before the new body, then the pieces again.
        for (uint32_t e = 0; e < CR_EQUIP_SLOTS; ++e) SendScene(d, CR_SCENE_MSG_EQUIPMENT, 0, e);
        SendScene(d, CR_SCENE_MSG_APPEARANCE, c.GetAppearance(), 0);
        // Slots that are busy are skipped here, so their pieces stay off after the body change
        // until the slot is applied again.
        ApplyAll(d);
        return;
    }
    SendScene(d, CR_SCENE_MSG_APPEARANCE, c.GetAppearance(), 0);
}

// Polls the waiting slots once per frame and then advances the composite and model clocks. The
// clocks run even while the screen waits for the game; only the polling stops.
void PreRender(Doll* d, float t) {
    if (!ScreenWaitsForGame()) {
        for (uint32_t s = 0; s < CR_SLOT_COUNT; ++s) {
            const uint32_t e = CrContext::GetEquipSlot(s);
            if (e >= CR_EQUIP_SLOTS || !((d->pending >> e) & 1)) continue;
            const uint32_t item = d->context->GetSlotItem(s);
            if (!item) {
                // The slot was emptied while its files were loading. ShowItem does not clear the
                // bit for item 0, so the wait is ended by hand here.
                d->pending &= ~(1u << e);
                if (const FrameId ind = Indicator(d)) FrameSendMessage(ind, CR_DOWNLOAD_MSG_DONE, e, 0);
                ShowItem(d, e, 0);
            } else if (CrItemFilesReady(item)) {
                // No bit to clear here: ShowItem does that and ends the icon for a non-zero item.
                ShowItem(d, e, item);
            }
            if (!FrameIsValid(d->frame)) return;
        }
    }
    CpsUpdate(t);
    ModelAdvanceClock(t);
}

// ---------------------------------------------------------------- indicator

HFrameImageList g_icons = nullptr;

struct Indic {
    FrameId                     frame;
    FrameSize                   size{0, 0};
    // In display order from left to right; the index gives the target place and equipSlot + 1
    // gives the icon's child id.
    std::vector<CrDownloadIcon> icons;
};
std::unordered_map<FrameId, Indic*>& Indics() {
    static std::unordered_map<FrameId, Indic*> m;
    return m;
}

// Child 0 is the text. Icons use equipSlot + 1 as child id, so slot 0 could not collide with it.
FrameId Text(const Indic* in) { return FrameGetChild(in->frame, 0); }

// Gives each icon a new target after the list changes and starts its slide from where it stands
// now, so nothing jumps. With a text 100 wide, the icon at index 2 goes to 100 + 4 + 28 * 2 = 160.
void Relayout(Indic* in) {
    const FrameId text = Text(in);
    const float   w    = text ? FrameGetPreferredSize(text).width : 0;
    for (uint32_t k = 0; k < in->icons.size(); ++k) {
        CrDownloadIcon& i = in->icons[k];
        // Has to come before toX and fraction are overwritten. An icon halfway from 160 to 132
        // restarts from 146.
        i.fromX           = i.fromX + (i.toX - i.fromX) * i.fraction;
        i.toX             = w + CR_DOWNLOAD_ICON_GAP + CR_DOWNLOAD_ICON_PITCH * float(k);
        i.fraction        = 0;
    }
}

void PlaceIcons(Indic* in) {
    for (const CrDownloadIcon& i : in->icons)
        if (const FrameId f = FrameGetChild(in->frame, i.equipSlot + 1))
            FrameSetRect(f, {i.fromX + (i.toX - i.fromX) * i.fraction, 0},
                         {CR_DOWNLOAD_ICON_SIZE, CR_DOWNLOAD_ICON_SIZE});
}

// Adds an icon at the end of the row. A slot without a cell or one that already has an icon is
// ignored, so repeated start messages for a waiting slot are harmless.
void StartIcon(Indic* in, uint32_t e) {
    if (e >= CR_EQUIP_SLOTS || kIconCells[e] == CR_DOWNLOAD_NO_CELL) return;
    for (const CrDownloadIcon& i : in->icons)
        if (i.equipSlot == e) return;
    if (in->icons.empty())
        if (const FrameId text = Text(in)) FrameFade(text, 0, 1.0f, CR_DOWNLOAD_FADE_SECONDS, 0);
    in->icons.push_back({e, 0, 0, 0});
    // An earlier icon of the same slot may still be fading out under this child id, because
    // DoneIcon drops it from the list but leaves its frame. It must go before the id is used
    // again.
    if (const FrameId old = FrameGetChild(in->frame, e + 1)) FrameDestroy(old);
    const FrameId icon = FrameCreate(in->frame, 0, e + 1, CtlImgProc, 0, nullptr);
    FrameSetRect(icon, {0, 0}, {CR_DOWNLOAD_ICON_SIZE, CR_DOWNLOAD_ICON_SIZE});
    FrameFade(icon, 0, 1.0f, CR_DOWNLOAD_FADE_SECONDS, 4);
    // Without the image list the icon frame still exists and takes its place in the row, but no
    // picture is set on it.
    if (g_icons) {
        FrameCellCoords c{};
        if (Handle texture = FrameImageListGetCellCoords(g_icons, kIconCells[e], &c)) {
            const CtlImgImage img{texture, {c.extent.x, c.extent.y}, {c.origin.x, c.origin.y}, CR_DOWNLOAD_ICON_SIZE,
                                  CR_DOWNLOAD_ICON_SIZE};
            FrameSendMessage(icon, CTL_IMG_MSG_SET_IMAGE, reinterpret_cast<uintptr_t>(&img), 0);
            HandleClose(texture);
        }
    }
    Relayout(in);
    // A new icon starts where it will stand.
    CrDownloadIcon& added = in->icons.back();
    // The entry was pushed with x 0, so without this it would slide in from the left edge across
    // the text.
    added.fromX           = added.toX;
    PlaceIcons(in);
}

// Fades the slot's icon out and closes the gap. ShowItem sends this for every non-zero item,
// whether or not it had to wait, so finding no entry is the normal case.
void DoneIcon(Indic* in, uint32_t e) {
    for (auto it = in->icons.begin(); it != in->icons.end(); ++it) {
        if (it->equipSlot != e) continue;
        if (const FrameId f = FrameGetChild(in->frame, e + 1)) FrameFade(f, 1.0f, 0, CR_DOWNLOAD_FADE_SECONDS, 1);
        // Out of the list at once, so PlaceIcons no longer moves the fading frame. The iterator is
        // invalid from here on, hence the return below.
        in->icons.erase(it);
        Relayout(in);
        if (in->icons.empty())
            if (const FrameId text = Text(in)) FrameFade(text, 1.0f, 0, CR_DOWNLOAD_FADE_SECONDS, 0);
        return;
    }
}

}  // namespace


// Meant to be polled. The first call sends the request and records the id; later calls try to open
// the file, keep that handle and ask it for availability. Once the file is present the answer
// comes from the table alone.
bool CrFileReady(uint32_t fileId) {
    auto it = Requested().find(fileId);
    if (it == Requested().end()) {
        DnRequestFiles(1, &fileId, CR_DOWNLOAD_FLAGS);
        it = Requested().emplace(fileId, FileEntry{}).first;
    }
    FileEntry& e = it->second;
    if (e.present) return true;
    // A failed open is not remembered, so the next call tries again.
    if (!e.handle) e.handle = FileOpenArchiveId(fileId, FILE_FLAG_READ, nullptr);
    if (!e.handle || !FileIsAvailable(e.handle)) return false;
    e.present = true;
    HandleClose(e.handle);
    e.handle = nullptr;
    return true;
}

bool CrItemFilesReady(uint32_t item) {
    // While the screen waits for the game nothing is requested and every item counts as not ready.
    if (ScreenWaitsForGame() || !ItemCliItemExists(item)) return false;
    const ItemClient::ItemInfo* info = ItemCliItemGetInfo(item);
    std::vector<uint32_t>       files;
    if (info->itemFlags & CR_ITEM_INFO_MANIFEST) {
        CpsCollectManifestFiles(1, &info->fileId, &files);
    } else {
        files.push_back(info->fileId);
    }
    bool ready = true;
    for (uint32_t id : files) ready &= CrFileReady(id);  // every one asked for, not only up to the first missing
    return ready;
}

uint32_t CrDollRequestedFileCount() { return uint32_t(Requested().size()); }

uint32_t CrDollProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_LAST_FRAME_GONE) {
        ForgetRequested();
        return FrameCallNext(rec, wparam, lparam);
    }
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    Doll* d = FindDoll(frame);
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        auto* context = reinterpret_cast<CrContext*>(wparam);
        ASSERT(context != nullptr);
        d              = new Doll{context, frame};
        Dolls()[frame] = d;
        // Balanced by the restore in the destroy case, which runs only when a doll was registered
        // for the frame.
        LiftTextureLimit();
        // Created before any slot is applied, since ApplyAll may already send start messages to
        // this child.
        FrameCreate(frame, 0, CR_DOLL_DOWNLOAD_CHILD, CrDownloadProc, 0, u"Download");
        for (uint32_t code : {uint32_t(CR_MSG_FIELD_CHANGED), uint32_t(CR_MSG_SEX_CHANGED),
                              uint32_t(CR_MSG_SLOT_ITEM_CHANGED), uint32_t(CR_MSG_FLAGS_CHANGED),
                              uint32_t(CR_MSG_STATE_CHANGED), uint32_t(FRAME_MSG_BEFORE_RENDER)})
            FrameRegisterBroadcast(frame, code);
        // Recorded before any broadcast is handled, so the first field change does not count as a
        // new body and undress the character.
        d->lastSex         = context->GetSex();
        d->lastProfession  = context->GetProfession();
        d->lastChapterSlot = context->GetChapterSlot();
        SendScene(d, CR_SCENE_MSG_APPEARANCE, context->GetAppearance(), 0);
        // Must precede ApplyAll, because ShowItem hides the head piece while helm is false.
        d->helm = context->TestFlags(CR_FLAG_SHOW_HELM);
        ApplyAll(d);
        if (FrameIsValid(frame)) FrameApplyForm(frame, u"CharCreate-Doll");
        return 0;
    }
    case FRAME_MSG_DESTROY:
        if (d) {
            Dolls().erase(frame);
            delete d;
            RestoreTextureLimit();
        }
        return 0;
    default: break;
    }
    if (!d || FrameIsDestroying(frame)) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_ENABLED: SendScene(d, CR_SCENE_MSG_SHOW, wparam, 0); break;
    case FRAME_MSG_BEFORE_RENDER: PreRender(d, reinterpret_cast<const FrameRenderRecord*>(wparam)->frameTime); break;
    case CR_MSG_FIELD_CHANGED:
    case CR_MSG_SEX_CHANGED: OnAppearance(d); break;
    case CR_MSG_SLOT_ITEM_CHANGED:
        // wparam is the creation slot; values outside the slot range are ignored.
        if (wparam < CR_SLOT_COUNT) ApplySlot(d, uint32_t(wparam));
        break;
    case CR_MSG_FLAGS_CHANGED: {
        const bool helm = d->context->TestFlags(CR_FLAG_SHOW_HELM);
        // The broadcast covers all flags, so the head slot is applied again only if the helm flag
        // itself changed.
        if (helm != d->helm) {
            d->helm = helm;
            ApplySlot(d, CR_SLOT_HEAD);
        }
        break;
    }
    // Which pieces show depends on the state, so every slot is applied again.
    case CR_MSG_STATE_CHANGED: ApplyAll(d); break;
    default: break;
    }
    // Handling the message may have ended the frame, in which case it is not passed on.
    if (!FrameIsValid(frame)) return 0;
    return FrameCallNext(rec, wparam, lparam);
}

void CrDollApplySlot(FrameId doll, uint32_t slot) {
    ASSERT(slot < CR_SLOT_COUNT);
    if (Doll* d = FindDoll(doll)) ApplySlot(d, slot);
}

uint32_t CrDollPendingSlots(FrameId doll) {
    const Doll* d = FindDoll(doll);
    return d ? d->pending : 0;
}

uint32_t CrDownloadProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    if (rec->msg == FRAME_MSG_PROC_FIRST_USE) {
        char16_t name[4];
        FileNameFromId(CR_DOWNLOAD_ICONS, name);
        // One image list serves all indicators: made at the procedure's first use and closed when
        // its last frame is gone.
        g_icons = FrameImageListCreateNamed(17, 7, 18, 32, 32, 128, 64, name, 8);
        return FrameCallNext(rec, wparam, lparam);
    }
    if (rec->msg == FRAME_MSG_LAST_FRAME_GONE) {
        if (g_icons) HandleClose(g_icons);
        g_icons = nullptr;
        return FrameCallNext(rec, wparam, lparam);
    }
    const FrameId frame = rec->frame;
    if (!frame) return FrameCallNext(rec, wparam, lparam);
    const auto it = Indics().find(frame);
    Indic*     in = it == Indics().end() ? nullptr : it->second;
    switch (rec->msg) {
    case FRAME_MSG_CREATE: {
        in              = new Indic{frame, {0, 0}, {}};
        Indics()[frame] = in;
        const FrameId text = FrameCreate(frame, 0x22000, 0, CtlTextProc,
                                         reinterpret_cast<uintptr_t>(TextEncodeId(CR_DOWNLOAD_TEXT)), nullptr);
        // Invisible until StartIcon adds the first icon; DoneIcon fades it out again with the
        // last.
        FrameSetAlpha(text, 0);
        FrameRegisterBroadcast(frame, FRAME_MSG_BEFORE_RENDER);
        return 0;
    }
    case FRAME_MSG_DESTROY:
        Indics().erase(frame);
        delete in;
        return 0;
    default: break;
    }
    if (!in) return FrameCallNext(rec, wparam, lparam);
    switch (rec->msg) {
    case FRAME_MSG_CLIENT_RECT: {
        const auto* ci = reinterpret_cast<const FrameClientInfo*>(wparam);
        in->size       = {ci->width, ci->height};
        if (const FrameId text = Text(in)) FrameSetRect(text, {0, 0}, FrameGetPreferredSize(text));
        break;
    }
    case FRAME_MSG_BEFORE_RENDER: {
        const float t = reinterpret_cast<const FrameRenderRecord*>(wparam)->frameTime;
        // The fraction grows by the frame time and stops at 1, so a slide takes one second
        // whatever its distance: four frames of 0.25 s, for instance.
        for (CrDownloadIcon& i : in->icons) i.fraction = i.fraction + t < 1 ? i.fraction + t : 1;
        PlaceIcons(in);
        break;
    }
    case CR_DOWNLOAD_MSG_START: StartIcon(in, uint32_t(wparam)); return 0;
    case CR_DOWNLOAD_MSG_DONE: DoneIcon(in, uint32_t(wparam)); return 0;
    default: break;
    }
    return FrameCallNext(rec, wparam, lparam);
}

// Returns the number of icons copied, at most max, not the number the indicator holds; an unknown
// frame gives 0.
uint32_t CrDownloadIcons(FrameId indicator, CrDownloadIcon* out, uint32_t max) {
    const auto it = Indics().find(indicator);
    if (it == Indics().end()) return 0;
    uint32_t n = 0;
    for (const CrDownloadIcon& i : it->second->icons)
        if (n < max) out[n++] = i;
    return n;
}

FrameId CrAppearanceDollCreate(FrameId parent, uint32_t childId, CrContext* context) {
    return FrameCreate(parent, 0, childId, CrDollProc, reinterpret_cast<uintptr_t>(context), u"Doll");
}
