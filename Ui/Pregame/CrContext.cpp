/*
 * Holds the character being created: chapter, sex, profession, an appearance word for each
 * combination of these, and a dye per slot. Sex and appearance change at once, while professions
 * and dyes go to the game server as requests, with one send outstanding at a time under busy_. The
 * server's answers come in through OnProfessionSet, OnItemAdded and OnItemRemoved, which end the
 * busy time. Tick has to be called regularly, because it sends what had to wait and gives up on a
 * request that stays unanswered. Frames learn of changes by broadcast.
 */
#include "Ui/Pregame/CrContext.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Rand.h"
#include "Base/rtl/Time.h"
#include "Client/Const/ConstItem.h"
#include "Client/State/CharCliQuery.h"
#include "Client/State/CharCliRequest.h"
#include "Client/State/ItemCli.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Sound/Snd.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"
#include "Ui/Pregame/CrAppearance.h"
#include "Ui/Pregame/PlaceholderCrTables.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Controls/UiIcon.h"

namespace {

// Equipment slot by creation slot: slot 0 is equipment slot 4, and the last two slots have none.
constexpr uint32_t kEquipSlots[CR_SLOT_COUNT] = {4, 2, 3, 6, 5, 0, 1, CR_NO_EQUIP_SLOT, CR_NO_EQUIP_SLOT};

// Music track by profession - 1.
constexpr uint32_t kProfessionTracks[10] = {0xBD8403A2, 0xBFC032E8, 0x84342CB6, 0x4362D1C8, 0xC7B94686,
                                            0x57339EEC, 0xA068CDB1, 0xD22A5138, 0xBD6A64DC, 0xBEC4444D};

void SendProfessionToClient(uint32_t chapter, uint32_t profession) {
    CharCliSendCreationProfession(chapter, profession);
}
void SendDyeToClient(uint32_t equipSlot, uint32_t dye) { ItemCliSendCreationDye(equipSlot, dye); }

const CrRequestSink kClientSink{SendProfessionToClient, SendDyeToClient};
// Shared by all contexts and never null, so the senders call through it without a check.
const CrRequestSink* g_sink = &kClientSink;

// A random entry among those whose flag bit 0 is set; false when none is.
bool RandomAllowed(const ConstColorEntry* list, uint32_t count, uint32_t* option) {
    uint32_t allowed = 0;
    for (uint32_t i = 0; i < count; ++i) allowed += list[i].flags & 1;
    // Leaves `option` untouched, and keeps the modulo below from dividing by zero.
    if (!allowed) return false;
    // Picks the n-th allowed entry. With flags {1, 0, 1} two are allowed; pick 1 counts down at
    // entry 0, skips entry 1 and stops at entry 2.
    uint32_t pick = RandGet() % allowed;
    for (uint32_t i = 0; i < count; ++i) {
        if (!(list[i].flags & 1)) continue;
        if (pick-- == 0) {
            *option = i;
            return true;
        }
    }
    return false;
}

uint32_t Field(uint32_t field, uint32_t value) { return CharCliAppearanceMakeField(field, value); }

}  // namespace

// Null brings back the client's own sink. The pointer is kept, so a sink must live as long as it
// is set.
void CrContextSetRequestSink(const CrRequestSink* sink) { g_sink = sink ? sink : &kClientSink; }

// Draws option indexes and turns each into its field value with CrOptionToValue. Returns 0 when
// faces, hair styles or allowed colours are lacking, a check that also protects the two modulos
// below.
uint32_t CrContextRandomAppearance(uint32_t slot, uint32_t profession, uint32_t sex) {
    const uint32_t faces  = CrOptionCount(CR_FIELD_FACE, slot, sex, profession);
    const uint32_t styles = CrOptionCount(CR_FIELD_HAIR_STYLE, slot, sex, profession);
    uint32_t       hairCount = 0, skinCount = 0;
    const ConstColorEntry* hair = ConstColorHairGetList(slot, sex, profession, &hairCount);
    const ConstColorEntry* skin = ConstColorSkinGetList(slot, sex, profession, &skinCount);
    uint32_t hairOption = 0, skinOption = 0;
    if (!faces || !styles || !RandomAllowed(hair, hairCount, &hairOption) ||
        !RandomAllowed(skin, skinCount, &skinOption))
        return 0;
    const uint32_t face   = RandGet() % faces;
    const uint32_t style  = RandGet() % styles;
    // The low four bits minus 8 give -8..7. A draw of 3 becomes -5, which as unsigned is
    // 0xFFFFFFFB and keeps its sign in the low four bits, 0xB.
    const int32_t  height = int32_t(RandGet() & 15) - 8;
    return Field(CR_FIELD_HEIGHT, uint32_t(height)) |
           Field(CR_FIELD_SKIN_COLOR, CrOptionToValue(CR_FIELD_SKIN_COLOR, skinOption, slot, sex, profession)) |
           Field(CR_FIELD_HAIR_COLOR, CrOptionToValue(CR_FIELD_HAIR_COLOR, hairOption, slot, sex, profession)) |
           Field(CR_FIELD_HAIR_STYLE, CrOptionToValue(CR_FIELD_HAIR_STYLE, style, slot, sex, profession)) |
           Field(CR_FIELD_FACE, CrOptionToValue(CR_FIELD_FACE, face, slot, sex, profession)) |
           Field(CR_FIELD_CHAPTER, slot) | Field(CR_FIELD_PROFESSION, profession) | Field(CR_FIELD_SEX, sex);
}

// The appearance column of a chapter, chapter - 1 for 1..3. With 0 or -1 it is that of the lowest
// open chapter: mask 0x14 (bits 2 and 4) gives column 1. Other chapters give CR_NO_CHAPTER_SLOT,
// which the caller must test before using it as an index.
uint32_t CrContextChapterSlot(uint32_t pvp, int32_t chapter) {
    if (chapter == 0 || chapter == -1) {
        const uint32_t mask = pvp ? MsCliGetPvpChapterMask() : MsCliGetChapterMask();
        for (uint32_t n = 1; n <= 5; ++n) {
            if (!(mask & (1u << n))) continue;
            if (n <= 3) return n - 1;
            // The server opens a chapter the creation screen has no
            // appearance column for: passed over.
            LogMsgA(LOG_LEVEL_ERROR, "CrContext: chapter %u of the %s chapter mask has no appearance column", n,
                    pvp ? "PvP" : "PvE");
        }
        // No open chapter has a column, so the first one serves.
        return 0;
    }
    if (chapter >= 1 && chapter <= 3) return uint32_t(chapter) - 1;
    LogMsgA(LOG_LEVEL_ERROR, "CrContext: chapter %d has no appearance column", chapter);
    return CR_NO_CHAPTER_SLOT;
}

// ---------------------------------------------------------------- context

CrContext::CrContext(FrameId sceneFrame) : sceneFrame_(sceneFrame), errorParent_(sceneFrame) {
    // All 3 * 2 * 11 looks are drawn up front, so a change of chapter, sex or profession finds one
    // ready and coming back finds it unchanged. Professions index directly, hence 11 entries with
    // 0 included.
    for (uint32_t s = 0; s < 3; ++s)
        for (uint32_t x = 0; x < 2; ++x)
            for (uint32_t p = 0; p < 11; ++p) appearance_[s][x][p] = CrContextRandomAppearance(s, p, x);
    sex_ = RandGet() & 1;
    for (uint32_t& dye : slotDyes_) dye = ConstItemColorGetDyeChoice(RandGet() % 8);
    PrSetFlag(13, 1);
    PrSetFlag(15, 0);
    PrSetFlag(16, 0);
}

// Milliseconds, from now_ if one is set. Time checks subtract unsigned values and so survive the
// counter's wrap: 5 - 0xFFFFFFFB is 10.
uint32_t CrContext::Now() const { return now_ ? now_() : TimeGetMs(); }

uint32_t CrContext::GetAppearanceForSex(uint32_t sex) const {
    ASSERT(sex < 2);
    return appearance_[chapterSlot_][sex][profession_];
}

uint32_t CrContext::GetAppearanceField(uint32_t field) const {
    return CharCliAppearanceGetField(field, GetAppearance());
}

uint32_t CrContext::GetSlotDye(uint32_t slot) const {
    ASSERT(slot < CR_SLOT_COUNT);
    return slotDyes_[slot];
}

uint32_t CrContext::StoredSlotItem(uint32_t slot) const {
    ASSERT(slot < CR_SLOT_COUNT);
    return slotItems_[slot];
}

// Asks the inventory each time, while StoredSlotItem returns what the item events recorded. The
// answer is 0 for a slot without equipment, with no inventory or agent, or when the reported state
// is 0.
uint32_t CrContext::GetSlotItem(uint32_t slot) const {
    const uint32_t equip = GetEquipSlot(slot);
    if (equip == CR_NO_EQUIP_SLOT || !ItemCliHasInventory()) return 0;
    const AgentId agent = ItemCliGetInventoryAgent();
    if (!agent) return 0;
    uint32_t       state = 0;
    const uint32_t item  = ItemCliAgentGetEquipped(agent, equip, &state);
    return state ? item : 0;
}

uint32_t CrContext::GetEquipSlot(uint32_t slot) {
    ASSERT(slot < CR_SLOT_COUNT);
    return kEquipSlots[slot];
}

// Busy covers both a dye still waiting to be sent and one sent but not yet answered.
bool CrContext::IsSlotBusy(uint32_t slot) const {
    ASSERT(slot < CR_SLOT_COUNT);
    return ((deferredSlots_ | pendingSlots_) >> slot) & 1;
}

// A profession with chapter 0 is open in every chapter; the others only in their own.
bool CrContext::IsProfessionOpen(uint32_t profession) const {
    const uint32_t chapter = ConstCharGetProfessionChapter(profession);
    return chapter == 0 || chapter == chapter_;
}

// Callers take CanCreate() before their change and pass it here afterwards, so the broadcast goes
// out only when the answer flips.
void CrContext::ChangedCanCreate(bool before) {
    if (before != CanCreate()) FrameBroadcast(CR_MSG_CAN_CREATE_CHANGED, 0, 0);
}

void CrContext::SetState(uint32_t state) {
    ASSERT(state < CR_STATE_NONE);
    state_ = state;
    FrameBroadcast(CR_MSG_STATE_CHANGED, 0, 0);
    // The music depends on state_, so it is started after the new state is stored.
    PlayProfessionMusic();
}

void CrContext::SetPvp() {
    // The mode is set before SetState broadcasts, so listeners already read the new one.
    flags_ |= CR_FLAG_PVP;
    PrSetFlag(14, 1);
    SetState(0);
}

void CrContext::SetPve() {
    flags_ &= ~CR_FLAG_PVP;
    PrSetFlag(14, 0);
    SetState(0);
}

// Writes chapterSlot_ into the current word, so chapterSlot_ must be set first. Field() with all
// bits set serves as the field's mask: the old value is cleared, then the new one is put in.
void CrContext::SetWordChapter() {
    uint32_t& word = appearance_[chapterSlot_][sex_][profession_];
    word = (word & ~Field(CR_FIELD_CHAPTER, 0xFFFFFFFFu)) | Field(CR_FIELD_CHAPTER, chapterSlot_);
}

// Returns false with nothing changed for a chapter without an appearance column, such as 4 or 5.
// Chapter 0 clears the choice and drops a waiting profession, but keeps the last column, so the
// appearance lookups stay valid.
bool CrContext::SetChapter(uint32_t chapter) {
    ASSERT(chapter <= 5);
    if (chapter != 0) {
        const uint32_t slot = CrContextChapterSlot(IsPvp(), int32_t(chapter));
        if (slot == CR_NO_CHAPTER_SLOT) return false;
        chapter_     = chapter;
        chapterSlot_ = slot;
        SetWordChapter();
    } else {
        chapter_ = 0;
    }
    const bool before = CanCreate();
    if (chapter == 0) {
        pendingProfession_ = CR_NO_PROFESSION;
    } else {
        // The current profession is asked for again only if it belongs to this very chapter;
        // otherwise, also for one open to all chapters, profession 1 is requested.
        RequestProfessionSoon(ConstCharGetProfessionChapter(profession_) == chapter ? profession_ : 1);
    }
    ChangedCanCreate(before);
    FrameBroadcast(CR_MSG_CHAPTER_SET, chapter, 0);
    return true;
}

void CrContext::SetSex(uint32_t sex) {
    ASSERT(sex < 2);
    sex_ = sex;
    // The text gender changes before the broadcast, so texts that listeners rebuild already use
    // it.
    TextSetGender(sex == 1 ? 1 : 0);
    FrameBroadcast(CR_MSG_SEX_CHANGED, 0, 0);
}

void CrContext::SetAppearanceField(uint32_t field, uint32_t option) {
    // Chapter, profession and sex choose which word is current and have their own ways to change,
    // so they may not be set here. Other combinations keep their looks.
    ASSERT(field <= 7 && field != CR_FIELD_PROFESSION && field != CR_FIELD_CHAPTER && field != CR_FIELD_SEX);
    const uint32_t value = CrOptionToValue(field, option, chapterSlot_, sex_, profession_);
    uint32_t&      word  = appearance_[chapterSlot_][sex_][profession_];
    word = (word & ~Field(field, 0xFFFFFFFFu)) | Field(field, value);
    FrameBroadcast(CR_MSG_FIELD_CHANGED, field, 0);
}

void CrContext::SetNameValid(uint32_t valid) {
    const bool before = CanCreate();
    nameValid_        = valid != 0;
    ChangedCanCreate(before);
}

void CrContext::SetFlags(uint32_t bits) {
    const uint32_t before = flags_;
    flags_ |= bits;
    if (flags_ != before) FrameBroadcast(CR_MSG_FLAGS_CHANGED, 0, 0);
}

void CrContext::ClearFlags(uint32_t bits) {
    const uint32_t before = flags_;
    flags_ &= ~bits;
    if (flags_ != before) FrameBroadcast(CR_MSG_FLAGS_CHANGED, 0, 0);
}

void CrContext::SetSlotDye(uint32_t slot, uint32_t dye) {
    ASSERT(slot < CR_SLOT_COUNT);
    if (slotDyes_[slot] == dye) return;
    // Stored before the request, which reads the dye from here. If the slot has to wait, later
    // changes overwrite this value and only the last one is sent.
    slotDyes_[slot] = dye;
    const bool before = CanCreate();
    ScheduleSlotRequest(slot);
    ChangedCanCreate(before);
}

// ---------------------------------------------------------------- requests

void CrContext::SetBusy() {
    // One send at a time: callers test busy_ before they get here. The time stored below starts
    // the timeout that Tick checks.
    ASSERT(!busy_);
    busy_      = true;
    busySince_ = Now();
}

void CrContext::ClearBusy() {
    const bool before = CanCreate();
    busy_             = false;
    ChangedCanCreate(before);
}

// Like RequestProfession but without the spacing, for a chapter change that should not wait for
// the last click to age. Once created, or while a request is out, it waits for Tick all the same.
void CrContext::RequestProfessionSoon(uint32_t profession) {
    ASSERT(profession >= 1 && profession <= 10);
    const bool before = CanCreate();
    if (!created_ && !busy_) {
        SendProfessionRequest(profession);
    } else {
        pendingProfession_  = profession;
        lastProfessionTime_ = Now();
    }
    ChangedCanCreate(before);
}

void CrContext::RequestProfession(uint32_t profession) {
    ASSERT(profession >= 1 && profession <= 10);
    const bool before = CanCreate();
    const uint32_t now = Now();
    // The first click after a pause is sent at once. Quicker ones replace the waiting profession
    // and restart the wait, so going through several cards sends only the last, after
    // CR_PROFESSION_SPACING_MS without a click.
    if (!created_ && !busy_ && now - lastProfessionTime_ >= CR_PROFESSION_SPACING_MS) {
        SendProfessionRequest(profession);
    } else {
        pendingProfession_  = profession;
        lastProfessionTime_ = now;
    }
    ChangedCanCreate(before);
}

void CrContext::SendProfessionRequest(uint32_t profession) {
    pendingProfession_  = CR_NO_PROFESSION;
    lastProfessionTime_ = Now();
    SetBusy();
    // PvP sends chapter 0. The dyes of all slots with equipment follow the profession under the
    // same busy mark, without being marked in pendingSlots_.
    g_sink->profession(IsPvp() ? 0 : chapter_, profession);
    for (uint32_t slot = 0; slot < CR_SLOT_COUNT; ++slot)
        if (kEquipSlots[slot] != CR_NO_EQUIP_SLOT) g_sink->dye(kEquipSlots[slot], slotDyes_[slot]);
}

// In PvP an empty slot has nothing to dye, and a waiting request for it is dropped. Otherwise the
// dye is sent now or, when created, busy or too soon after the last one, left to Tick with the
// wait started again.
void CrContext::ScheduleSlotRequest(uint32_t slot) {
    if (GetSlotItem(slot) || !IsPvp()) {
        const uint32_t now = Now();
        if (created_ || busy_ || now - lastSlotRequest_ < CR_SLOT_SPACING_MS) {
            deferredSlots_ |= 1u << slot;
            lastSlotRequest_ = now;
        } else {
            SendSlotRequest(slot);
        }
    } else {
        deferredSlots_ &= ~(1u << slot);
    }
}

void CrContext::SendSlotRequest(uint32_t slot) {
    // Stays set until the item event for this slot or the timeout.
    pendingSlots_ |= 1u << slot;
    lastSlotRequest_ = Now();
    SetBusy();
    g_sink->dye(kEquipSlots[slot], slotDyes_[slot]);
}

void CrContext::PlayProfessionMusic() const {
    // In other states, or without a valid profession, the music is left as it is.
    if (state_ == 1 && profession_ >= 1 && profession_ <= 10) SndSetMusic(4, kProfessionTracks[profession_ - 1]);
}

// The current profession changes here, on the server's answer, and not when the request is sent.
void CrContext::OnProfessionSet(uint32_t profession) {
    if (profession < 1 || profession > 10) {
        // The server's word: refused rather than used as a table index.
        LogMsgA(LOG_LEVEL_ERROR, "CrContext: the server set profession %u, which does not exist", profession);
        // A refused answer is still an answer: without this the context would stay busy until the
        // timeout.
        ClearBusy();
        return;
    }
    profession_ = profession;
    FrameBroadcast(CR_MSG_PROFESSION_CHANGED, 0, 0);
    FrameBroadcast(CR_MSG_FIELD_CHANGED, CR_FIELD_PROFESSION, 0);
    ClearBusy();
    PlayProfessionMusic();
}

// CR_SLOT_COUNT means no slot. CR_NO_EQUIP_SLOT is ruled out because it would match the table's
// entries without equipment.
uint32_t CrContext::SlotOfItem(uint32_t item) const {
    if (!ItemCliItemExists(item)) return CR_SLOT_COUNT;
    const uint32_t equip = ItemCliItemGetEquipSlot(item);
    for (uint32_t slot = 0; slot < CR_SLOT_COUNT; ++slot)
        if (kEquipSlots[slot] == equip && equip != CR_NO_EQUIP_SLOT) return slot;
    return CR_SLOT_COUNT;
}

void CrContext::OnItemAdded(uint32_t item) {
    UiIconForget(item);
    const uint32_t slot = SlotOfItem(item);
    if (slot < CR_SLOT_COUNT) {
        slotItems_[slot] = item;
        pendingSlots_ &= ~(1u << slot);
        FrameBroadcast(CR_MSG_SLOT_ITEM_CHANGED, slot, 0);
    }
    // Also reached by an item that fits no slot, so any added item ends the busy time.
    ClearBusy();
}

void CrContext::OnItemRemoved(uint32_t item) {
    UiIconForget(item);
    for (uint32_t slot = 0; slot < CR_SLOT_COUNT; ++slot) {
        // Empty slots hold 0, so item 0 would match each of them. The search goes by the stored id
        // and doesn't need the item to exist any more.
        if (slotItems_[slot] != item || !item) continue;
        slotItems_[slot] = 0;
        pendingSlots_ &= ~(1u << slot);
        FrameBroadcast(CR_MSG_SLOT_ITEM_CHANGED, slot, 0);
    }
    ClearBusy();
}

// The timeout comes first, then a waiting profession, then at most one dye per call. The
// profession goes ahead because its request carries all the dyes anyway.
void CrContext::Tick() {
    const uint32_t now = Now();
    if (busy_ && now - busySince_ >= CR_REQUEST_TIMEOUT_MS) {
        // No answer: the request is given up so that the player can go on
        // (the create button shows again) and is told why.
        LogMsgA(LOG_LEVEL_ERROR, "CrContext: the game server did not answer a %s request in %u ms",
                pendingSlots_ ? "dye" : "profession", CR_REQUEST_TIMEOUT_MS);
        // Reset after the log line, which reads it to name the request. Deferred dyes and a
        // waiting profession are kept and can go out on a later call.
        pendingSlots_ = 0;
        ClearBusy();
        // A box that is still open is not doubled when the next request times out too.
        if (errorParent_ && !FrameIsValid(timeoutBox_))
            timeoutBox_ = UiErrorShowCode(errorParent_, CR_TIMEOUT_BOX_CHILD, CR_REQUEST_TIMEOUT_ERROR);
        return;
    }
    if (created_ || busy_) return;
    if (pendingProfession_ != CR_NO_PROFESSION) {
        if (now - lastProfessionTime_ >= CR_PROFESSION_SPACING_MS) {
            const bool before = CanCreate();
            SendProfessionRequest(pendingProfession_);
            ChangedCanCreate(before);
        }
        // Dyes wait as long as a profession does, even if its spacing has not yet passed.
        return;
    }
    if (deferredSlots_ && now - lastSlotRequest_ > CR_SLOT_SPACING_MS - 1) {
        // Finds the lowest waiting slot; the test above guarantees a set bit, so the loop ends.
        // With 0b1100 slot 2 is sent and 0b1000 remains for a later call.
        uint32_t slot = 0;
        while (!((deferredSlots_ >> slot) & 1)) ++slot;
        const bool before = CanCreate();
        // The slot moves from deferred to pending, so IsSlotBusy stays true until it is answered.
        deferredSlots_ &= ~(1u << slot);
        SendSlotRequest(slot);
        ChangedCanCreate(before);
    }
}
