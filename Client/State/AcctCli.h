// The account client: what the game server says about the player's account
// as a whole (feature counts, unlocks, PvP upgrade data) and the saved build
// templates on disk, in one context per event context (slot 10). Server
// messages 16 to 30 change it and broadcast UI notifications; it sends
// nothing to the server.
#pragma once
#include <cstdint>
#include <vector>

#include "Client/State/AcctCliTemplateStore.h"

struct MsgRecvEntry;

constexpr uint32_t ACCTCLI_SLOT = 10;

enum : uint32_t {
    ACCTCLI_UPGRADE_COUNT = 390,  // PvP upgrade ids 0 to 389
    ACCTCLI_UPGRADE_WORDS_MAX = 64,

    ACCTCLI_NOTE_FEATURE = 0x10000001,         // {id, count, used}
    ACCTCLI_NOTE_TEXT = 0x100000C3,            // the text
    ACCTCLI_NOTE_UNLOCK_CLEARED = 0x100000A4,  // {id}
    ACCTCLI_NOTE_UNLOCK_SET = 0x100000BB,      // {id, three values}
    ACCTCLI_NOTE_UNLOCKS_REPLACED = 0x100000BC,
    ACCTCLI_NOTE_UPGRADE_DROPPED = 0x100000A5,  // {upgrade}
    ACCTCLI_NOTE_UPGRADE_SET = 0x100000BD,      // {upgrade, count, words, constant entry's first word}
    ACCTCLI_NOTE_UPGRADES_COMMITTED = 0x100000F9,
    ACCTCLI_NOTE_SKILL_CLEARED = 0x100000A6,  // {skill}
    ACCTCLI_NOTE_SKILL_SET = 0x100000C0,      // {skill, 0}
    ACCTCLI_NOTE_SKILLS_REPLACED = 0x100000C1,
};

struct AcctCliFeature {
    uint32_t id, count, used;
};

struct AcctCliUpgradeIndex {
    uint32_t id, offset, count;
};

struct AcctCliUpgradeData {
    std::vector<uint32_t>            pool;
    std::vector<AcctCliUpgradeIndex> index;
    std::vector<uint32_t>            hasData;  // bit per upgrade id
};

class AcctCliUnlockStore {
public:
    void ClearUnlock(uint32_t id);
    void SetUnlock(uint32_t id, const uint32_t values[3], uint32_t quiet);
    void ReplaceUnlocks(const uint32_t* words, uint32_t count);
    // The upgrade operations refuse ids of 390 and above (0 back, logged by
    // the caller).
    int  DropUpgrade(uint32_t id);
    int  SetUpgrade(uint32_t id, uint32_t quiet, const uint32_t* words, uint32_t count);
    int  StageUpgrade(uint32_t id, const uint32_t* words, uint32_t count);
    void Commit();
    void ClearSkill(uint32_t id);
    void SetSkill(uint32_t id, uint32_t quiet);
    void ReplaceSkills(const uint32_t* words, uint32_t count);
    void ResetStaging();

    const std::vector<uint32_t>& SkillBits() const { return skills_; }
    const std::vector<uint32_t>& UnlockBits() const { return unlocks_; }
    const AcctCliUpgradeData&    Committed() const { return committed_; }
    const AcctCliUpgradeData&    Staging() const { return staging_; }
    uint32_t                     Loaded() const { return loaded_; }
    // The committed words of an upgrade: null when it has none.
    const AcctCliUpgradeIndex* FindCommitted(uint32_t id) const;

private:
    std::vector<uint32_t> unlocks_;
    AcctCliUpgradeData    committed_;
    AcctCliUpgradeData    staging_;
    std::vector<uint32_t> skills_;
    uint32_t              loaded_ = 0;
};

struct AcctCliContext {
    std::vector<AcctCliFeature> features;
    AcctCliTemplateStore        templates;
    AcctCliUnlockStore          unlocks;
};

AcctCliContext* AcctCliGet();
void*           AcctCliCreate();
void            AcctCliDestroy(void* context);
void            AcctCliReset();

uint32_t AcctCliFeatureGetCount(uint32_t id);
uint32_t AcctCliFeatureGetAvailable(uint32_t id);

// Bit sets: {words, count}.
const std::vector<uint32_t>& AcctCliUnlockGetSkillBits();
const std::vector<uint32_t>& AcctCliUnlockGetUpgradeDataBits();
uint32_t                     AcctCliUnlockIsLoaded();
// The upgrade's description and name from its account data, or from its
// constant-table defaults when the account holds none.
// (A word of an encoded text is 16 bits.) An id of 390 or more gives nulls.
void AcctCliUnlockGetUpgradeData(uint32_t id, uint32_t flags, const uint16_t** description, const uint16_t** name);

const MsgRecvEntry* AcctCliMsgRecvTable(uint32_t* count);
void                AcctCliMsgRegister(uint32_t channel);

// The template store's operations, on the current context's store.
void            AcctCliTemplateLoadKind(uint32_t kind);
int             AcctCliTemplateIsKindLoaded(uint32_t kind);
void            AcctCliTemplateUnload(uint32_t kind);
int             AcctCliTemplateEnum(uint32_t kind, uint32_t folder, uint32_t* cursor);
int             AcctCliTemplateEnumFolders(uint32_t kind, const char16_t* name, uint32_t* cursor);
const char16_t* AcctCliTemplateGetFolderPath(uint32_t folder);
const char16_t* AcctCliTemplateGetName(uint32_t id);
uint32_t        AcctCliTemplateGetFlags(uint32_t id);
void            AcctCliTemplateGetRootPath(uint32_t kind, char16_t* out);
int             AcctCliTemplateDecodeSkills(uint32_t id, SkillTemplate* out, uint32_t* status);
int             AcctCliTemplateDecodeEquipment(uint32_t id, EquipTemplate* out, uint32_t* status);
int             AcctCliTemplateSaveSkills(uint32_t folder, const char16_t* name, const SkillTemplate* data,
                                          uint32_t* status);
int             AcctCliTemplateSaveEquipment(uint32_t folder, const char16_t* name, const EquipTemplate* data,
                                             uint32_t* status);
int             AcctCliTemplateRename(uint32_t id, const char16_t* newName, uint32_t* status);
int             AcctCliTemplateDelete(uint32_t id, uint32_t* status);
