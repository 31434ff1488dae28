// The character being created: the step the player is on, PvP or PvE, the
// chapter, profession and sex, a complete appearance for every chapter slot,
// sex and profession, the dye of every equipment piece, and whether the
// typed name is valid. The creation screen owns one and hands it to every
// step frame. The context asks the game server to switch the creation
// character's profession and to dye its starting equipment, spaces those
// requests out, and tells the step frames about every change by broadcasts
// 0x20000000 + n. Main thread only.
#pragma once
#include <cstdint>

#include "Engine/Frame/Frame.h"

enum CrSlot : uint32_t {
    CR_SLOT_HEAD      = 0,
    CR_SLOT_TORSO     = 1,
    CR_SLOT_LEGS      = 2,
    CR_SLOT_HANDS     = 3,
    CR_SLOT_FEET      = 4,
    CR_SLOT_MAIN_HAND = 5,
    CR_SLOT_OFF_HAND  = 6,
    CR_SLOT_COUNT     = 9,  // 7 and 8 have no equipment slot
};
constexpr uint32_t CR_NO_EQUIP_SLOT = 9;

// Broadcasts of the context.
enum : uint32_t {
    CR_MSG_FIELD_CHANGED      = 0x20000000,  // wparam: the appearance field
    CR_MSG_SEX_CHANGED        = 0x20000001,
    CR_MSG_CHAPTER_SET        = 0x20000002,  // wparam: the chapter
    CR_MSG_CAN_CREATE_CHANGED = 0x20000003,
    CR_MSG_SLOT_ITEM_CHANGED  = 0x20000004,  // wparam: the creation slot
    CR_MSG_FLAGS_CHANGED      = 0x20000005,
    CR_MSG_PROFESSION_CHANGED = 0x20000006,
    CR_MSG_STATE_CHANGED      = 0x20000008,
};

enum : uint32_t { CR_FLAG_SHOW_HELM = 0x1, CR_FLAG_PVP = 0x2 };

constexpr uint32_t CR_STATE_NONE            = 6;
constexpr uint32_t CR_NO_PROFESSION         = 11;
constexpr uint32_t CR_PROFESSION_SPACING_MS = 50;
constexpr uint32_t CR_SLOT_SPACING_MS       = 500;
// A profession or dye request the server has not answered in this time is
// given up: the busy mark goes and the player is told.
constexpr uint32_t CR_REQUEST_TIMEOUT_MS    = 30000;
constexpr uint32_t CR_REQUEST_TIMEOUT_ERROR = 4;  // error code of the box
constexpr uint32_t CR_TIMEOUT_BOX_CHILD     = 0x4352;
// Chapter slot of a chapter that has no appearance column.
constexpr uint32_t CR_NO_CHAPTER_SLOT       = 0xFFFFFFFFu;

// Where the requests go: the character and item clients unless a test says
// otherwise.
struct CrRequestSink {
    void (*profession)(uint32_t chapter, uint32_t profession);
    void (*dye)(uint32_t equipSlot, uint32_t dye);
};
void CrContextSetRequestSink(const CrRequestSink* sink);  // null: the clients

// A random complete appearance word for a chapter slot, profession and sex
// (0 when the tables offer no face, hair style or allowed colour).
uint32_t CrContextRandomAppearance(uint32_t chapterSlot, uint32_t profession, uint32_t sex);
// The appearance column of a chapter: chapter 0 (or -1) takes the first
// chapter the server's mask opens. Chapters without a column (4 and 5) give
// CR_NO_CHAPTER_SLOT, logged; a mask whose bits name only such chapters
// gives slot 0.
uint32_t CrContextChapterSlot(uint32_t pvp, int32_t chapter);

class CrContext {
public:
    explicit CrContext(FrameId sceneFrame);
    CrContext(const CrContext&)            = delete;
    CrContext& operator=(const CrContext&) = delete;

    // Reading.
    uint32_t GetState() const { return state_; }
    uint32_t GetChapter() const { return chapter_; }
    uint32_t GetChapterSlot() const { return chapterSlot_; }
    uint32_t GetProfession() const { return profession_; }
    uint32_t GetSex() const { return sex_; }
    uint32_t GetAppearance() const { return appearance_[chapterSlot_][sex_][profession_]; }
    uint32_t GetAppearanceForSex(uint32_t sex) const;
    uint32_t GetAppearanceField(uint32_t field) const;
    FrameId  GetSceneFrame() const { return sceneFrame_; }
    bool     IsPvp() const { return (flags_ & CR_FLAG_PVP) != 0; }
    uint32_t GetSlotDye(uint32_t slot) const;
    uint32_t GetSlotItem(uint32_t slot) const;  // the item the inventory shows
    uint32_t StoredSlotItem(uint32_t slot) const;
    static uint32_t GetEquipSlot(uint32_t slot);
    bool     IsSlotBusy(uint32_t slot) const;
    bool     IsProfessionOpen(uint32_t profession) const;
    bool     CanCreate() const { return nameValid_ && IsIdle(); }
    bool     IsIdle() const { return !busy_ && !deferredSlots_ && pendingProfession_ == CR_NO_PROFESSION; }
    bool     IsBusy() const { return busy_; }
    bool     IsCreated() const { return created_; }
    bool     TestFlags(uint32_t bits) const { return (flags_ & bits) == bits; }
    uint32_t PendingProfession() const { return pendingProfession_; }
    uint32_t DeferredSlots() const { return deferredSlots_; }
    uint32_t PendingSlots() const { return pendingSlots_; }
    FrameId  TimeoutBox() const { return timeoutBox_; }

    // Changing.
    void SetState(uint32_t state);
    void SetPvp();
    void SetPve();
    // False (logged, nothing changed) for a chapter without a column.
    bool SetChapter(uint32_t chapter);
    void SetSex(uint32_t sex);
    void SetAppearanceField(uint32_t field, uint32_t option);
    void SetNameValid(uint32_t valid);
    void SetFlags(uint32_t bits);
    void ClearFlags(uint32_t bits);
    void SetSlotDye(uint32_t slot, uint32_t dye);
    void RequestProfession(uint32_t profession);
    void RequestProfessionSoon(uint32_t profession);
    void MarkCreated() { created_ = true; }
    // Where the time-out box goes (the creation screen); the scene frame
    // until set.
    void SetErrorParent(FrameId parent) { errorParent_ = parent; }
    // The clock the spacing and time-outs use (TimeGetMs unless set).
    void SetClock(uint32_t (*now)()) { now_ = now; }

    // Server notifications.
    void OnProfessionSet(uint32_t profession);
    void OnItemAdded(uint32_t item);
    void OnItemRemoved(uint32_t item);

    // The creation screen's frame tick: sends one deferred request when due
    // and gives up a request the server left unanswered.
    void Tick();

private:
    uint32_t Now() const;
    void     SetBusy();
    void     ClearBusy();
    void     SendProfessionRequest(uint32_t profession);
    void     ScheduleSlotRequest(uint32_t slot);
    void     SendSlotRequest(uint32_t slot);
    void     SetWordChapter();
    void     PlayProfessionMusic() const;
    void     ChangedCanCreate(bool before);
    uint32_t SlotOfItem(uint32_t item) const;

    uint32_t appearance_[3][2][11] = {};
    bool     nameValid_   = false;
    bool     created_     = false;
    bool     busy_        = false;
    uint32_t busySince_   = 0;
    uint32_t flags_       = 0;
    uint32_t chapterSlot_ = 0;
    FrameId  sceneFrame_  = 0;
    FrameId  errorParent_ = 0;
    FrameId  timeoutBox_  = 0;
    uint32_t sex_         = 0;
    uint32_t state_       = CR_STATE_NONE;
    uint32_t slotItems_[CR_SLOT_COUNT] = {};
    uint32_t slotDyes_[CR_SLOT_COUNT]  = {};
    uint32_t pendingSlots_       = 0;
    uint32_t deferredSlots_      = 0;
    uint32_t lastSlotRequest_    = 0;
    uint32_t chapter_            = 0;
    uint32_t profession_         = 1;
    uint32_t lastProfessionTime_ = 0;
    uint32_t pendingProfession_  = CR_NO_PROFESSION;
    uint32_t (*now_)()           = nullptr;
};
