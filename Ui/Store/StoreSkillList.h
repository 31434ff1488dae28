// The store skill list: the pop-up panel of a skill pack's details page. It
// lists every skill the pack unlocks, grouped by campaign and profession
// under a header row, two skills per row; a group is sorted by the skills'
// decoded names once its last name has arrived. It also counts the pack's
// core and campaign skills for the details page's description.
#pragma once
#include <cstdint>
#include <vector>

#include "Engine/Frame/Frame.h"
#include "Ui/Controls/UiCtlInstance.h"

struct StoreSkillEntry {
    uint32_t campaign;
    char16_t name[128];
    uint32_t profession;
    uint32_t skill;
};
static_assert(sizeof(StoreSkillEntry) == 268);

constexpr uint32_t STORE_SKILL_GROUPS = 66, STORE_SKILL_PROFESSIONS = 11;
enum : uint32_t { STORE_SKILL_CHILD_LIST = 0, STORE_SKILL_CHILD_CAPTION = 1 };
// Message 70 of the list: fill it for a store item.
struct StoreSkillFillRecord {
    uint32_t item;
    uint32_t core, campaign;  // out
};
constexpr uint32_t STORE_SKILL_MSG_FILL = 70, STORE_SKILL_MSG_SET_PAIR = 70, STORE_SKILL_MSG_GET_PAIR = 71;
// The list answers it with its controller (wparam: the pointer to fill).
constexpr uint32_t STORE_SKILL_MSG_GET_CONTROLLER = 90;

// The profession name text of profession 0..10.
uint32_t StoreSkillProfessionText(uint32_t profession);
// The decode cookie of a skill's name.
constexpr uint32_t StoreSkillCookie(uint32_t campaign, uint32_t profession, uint32_t skill) {
    return campaign << 24 | profession << 16 | (skill & 0xFFFF);
}

class CStoreSkillList final : public CUiFrame {
  public:
    void OnCreate(uintptr_t w) override;
    void OnRect(uintptr_t w) override;
    void OnText(uintptr_t w) override;
    bool Handle(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam, uint32_t* result);

    void Fill(StoreSkillFillRecord* r);
    const std::vector<StoreSkillEntry>& Group(uint32_t index) const { return m_groups[index]; }
    bool HasHeader(uint32_t index) const { return m_flags[index]; }
    uint32_t Rows() const { return m_rows; }

  private:
    uint32_t AddGroup(uint32_t campaign, uint32_t profession, bool withCore, uint32_t* core);
    uint32_t Enumerate(uint32_t from, uint32_t campaign, uint32_t profession);
    void     AddRow(FrameProc proc, uintptr_t param);
    void     Refill();
    FrameId  RowsFrame() const;

    uint32_t                     m_rows = 0;
    bool                         m_flags[STORE_SKILL_GROUPS] = {};
    std::vector<StoreSkillEntry> m_groups[STORE_SKILL_GROUPS];
};

uint32_t StoreSkillListProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreSkillGroupHeaderProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// A pair row: message 70 with a pointer to two consecutive entries (a second
// skill id 0 is an empty half).
uint32_t StoreSkillPairRowProc(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam);
// The skill ids a pair row shows (tests).
void StoreSkillPairRowSkills(FrameId row, uint32_t out[2]);
