// The saved build templates: skill builds and equipment sets kept as
// template-code text files below the user folder, one ".txt" file per
// template in "Templates/Skills" or "Templates/Equipment" (or a sub-folder).
// Lists them, decodes them on demand, saves, renames and deletes them, and
// tells the templates windows of each change by frame broadcast. Main
// thread only.
#pragma once
#include <cstdint>

#include "Base/Os/OsPath.h"
#include "Base/rtl/Hash.h"
#include "Base/rtl/IdMgr.h"
#include "Client/State/AcctCliTemplateCodec.h"

enum : uint32_t {
    ACCT_TPL_STATUS_BAD_CODE = 0,   // the file's text is not a valid template code
    ACCT_TPL_STATUS_EMPTY_NAME = 1, // nothing left of the name after cleaning
    ACCT_TPL_STATUS_FILE_ERROR = 2, // the file could not be read, written or deleted
    ACCT_TPL_STATUS_OK = 3,

    ACCT_TPL_MSG_ADDED = 0x10000002,    // wparam: template id
    ACCT_TPL_MSG_REMOVED = 0x10000003,  // wparam: template id
    ACCT_TPL_MSG_LOADED = 0x10000004,   // wparam: kind
    ACCT_TPL_MSG_CHANGED = 0x10000005,  // wparam: template id

    // Template files are a few hundred characters; bigger files are not
    // read (status 0).
    ACCT_TPL_FILE_MAX_BYTES = 4096,
};

struct AcctCliTemplateFolder {
    HashLink  link;
    uint32_t  id;
    char16_t* path;  // relative to the kind folder, '\\' separated
    uint32_t  kind;
};

struct AcctCliTemplateEntry {
    HashLink  link;
    uint32_t  id;
    char16_t* name;    // relative to the kind folder, without ".txt"
    uint32_t  folder;  // 0 for every template file
    uint32_t  kind;
    union {            // first word 0: not decoded yet
        SkillTemplate skills;
        EquipTemplate equipment;
    } data;
};

// What the store needs from the shell and the game constants, bound at
// start-up: the user data folder, and whether a skill may stand in a saved
// build (null: every skill may).
struct AcctCliTemplateHooks {
    void (*getUserDir)(char16_t* out, uint32_t n);
    int (*skillAllowed)(uint32_t skillId);
};
void AcctCliTemplateSetHooks(const AcctCliTemplateHooks* hooks);

class AcctCliTemplateStore {
public:
    AcctCliTemplateStore();
    ~AcctCliTemplateStore();
    AcctCliTemplateStore(const AcctCliTemplateStore&) = delete;
    AcctCliTemplateStore& operator=(const AcctCliTemplateStore&) = delete;

    void LoadKind(uint32_t kind);
    int  IsLoaded(uint32_t kind) const;
    void UnloadKind(uint32_t kind);
    void Clear();
    int  NextEntry(uint32_t kind, uint32_t folder, uint32_t* cursor) const;
    int  FindFolder(uint32_t kind, const char16_t* name, uint32_t* cursor) const;
    int  FindEntry(uint32_t kind, const char16_t* name, uint32_t* cursor) const;
    const char16_t* GetFolderPath(uint32_t folder) const;
    const char16_t* GetName(uint32_t id) const;
    uint32_t GetFolder(uint32_t id) const;
    uint32_t GetKind(uint32_t id) const;
    static void     GetKindPath(uint32_t kind, char16_t* out);  // out: 260 units
    static uint32_t CodeKind(const char16_t* code);
    int  GetSkills(uint32_t id, SkillTemplate* out, uint32_t* status);
    int  GetEquipment(uint32_t id, EquipTemplate* out, uint32_t* status);
    int  SaveSkills(uint32_t folder, const char16_t* name, const SkillTemplate* data, uint32_t overwrite,
                    uint32_t* status);
    int  SaveEquipment(uint32_t folder, const char16_t* name, const EquipTemplate* data, uint32_t overwrite,
                       uint32_t* status);
    int  Rename(uint32_t id, const char16_t* newName, uint32_t* status);
    int  Delete(uint32_t id, uint32_t* status);
    static int SanitizeName(char16_t* out, const char16_t* name, uint32_t n);

private:
    AcctCliTemplateEntry* Entry(uint32_t id) const;
    AcctCliTemplateEntry* FindByName(const char16_t* name, uint32_t folder, uint32_t kind) const;
    AcctCliTemplateEntry* AddEntry(const char16_t* name, uint32_t kind);
    void ReleaseEntry(AcctCliTemplateEntry* entry, bool broadcast);
    void ReleaseFolder(AcctCliTemplateFolder* folder);
    void LoadFolders(uint32_t kind, const char16_t* root, const Array<PathFindRecord>& found);
    void LoadTemplates(uint32_t kind, const char16_t* root, const Array<PathFindRecord>& found);
    int  ReadFile(AcctCliTemplateEntry* entry, uint32_t* status);
    int  Save(uint32_t kind, uint32_t folder, const char16_t* name, const void* data, uint32_t overwrite,
              uint32_t* status);

    uint32_t state_[2];
    IdMgr    folderIds_;
    Hash     folders_;
    IdMgr    templateIds_;
    Hash     templates_;
};
