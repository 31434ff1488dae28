// Build template store: template files below the user folder.
#include "Client/State/AcctCliTemplateStore.h"

#include <cstddef>
#include <cstring>

#include "Base/Exe/ExeFile.h"
#include "Base/Os/OsAnsi.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Mem.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Engine/Frame/Frame.h"

namespace {

// Keeps the build templates of two kinds as text files below the user folder, with an index in
// memory. LoadKind walks a kind's folder and records names only; a file is read and decoded when
// its build is asked for, and the result is kept in the entry. Saving and deleting touch the disk
// first and the index after, then broadcast what changed. Names are paths below the kind folder
// without the .txt, compared without regard to case. The id tables and hash tables point at the
// same heap objects, which the store owns.
AcctCliTemplateHooks g_hooks{};

// Indexed by kind, so the order has to match ACCT_TEMPLATE_SKILLS and ACCT_TEMPLATE_EQUIPMENT.
const char16_t* const kKindFolders[2] = {u"Templates/Skills", u"Templates/Equipment"};
constexpr uint32_t    kNameMax = OS_PATH_MAX;
constexpr uint32_t    kAll = 0xFFFFFFFFu;

// The backslash is left out because it separates folders in a name. A dot is dropped wherever it
// stands, so "v1.2" becomes "v12" and no part can be "..".
bool IsStripped(char16_t c) {
    switch (c) {
        case u'.': case u'*': case u':': case u'/': case u'<': case u'>': case u'|': case u'"': case u'?':
            return true;
        default:
            return false;
    }
}

// Lookups compare text with StrCompareNI, so names that differ only in case must hash alike, or
// the duplicate checks would miss them. Kind is mixed in because both kinds share a table.
uint32_t KeyHash(const char16_t* text, uint32_t folder, uint32_t kind) {
    return StrHashI(text) ^ (folder * 0x9E3779B1u) ^ (kind * 0x85EBCA77u);
}

void Narrow(const char16_t* s, char* out, uint32_t n) { StrToUtf8(out, n, s); }

// Every part of `rel` (a '\\' separated path below the kind folder) must be
// a real folder, the last one a plain file or nothing when `lastIsFile`;
// a symbolic link anywhere below the kind folder is not followed.
bool PlainBelow(const char16_t* kindPath, const char16_t* rel, bool lastIsFile) {
    char16_t path[OS_PATH_MAX];
    StrCopy(path, kindPath, OS_PATH_MAX);
    const char16_t* p = rel;
    while (*p) {
        const char16_t* end = p;
        while (*end && *end != u'\\') ++end;
        uint32_t len = StrLen(path);
        // The 6 covers the separator, .txt and the terminator, reserved for each part though just
        // the last may take the extension.
        if (len + 6 + uint32_t(end - p) > OS_PATH_MAX) return false;
        path[len++] = u'\\';
        std::memcpy(path + len, p, size_t(end - p) * sizeof(char16_t));
        path[len + uint32_t(end - p)] = 0;
        bool last = *end == 0;
        if (last && lastIsFile && !StrAppend(path, u".txt", OS_PATH_MAX)) return false;
        const char* refusal = OsFilePlainRefusal(path);
        // A middle part may draw no refusal, which lets Save test a path whose folders it has yet
        // to create. The text "is a folder" is matched by content, so it must stay the wording
        // OsFilePlainRefusal returns.
        bool ok = last && lastIsFile ? refusal == nullptr
                                     : (refusal == nullptr && !last) || (refusal && std::strcmp(refusal, "is a folder") == 0);
        if (!ok) {
            char narrow[4 * OS_PATH_MAX];
            Narrow(path, narrow, sizeof narrow);
            LogMsgA(LOG_LEVEL_ERROR, "Template path %s not used: %s", narrow, refusal ? refusal : "is not a folder");
            return false;
        }
        p = *end ? end + 1 : end;
    }
    return true;
}

bool FilePath(uint32_t kind, const char16_t* name, char16_t* out) {
    AcctCliTemplateStore::GetKindPath(kind, out);
    uint32_t need = StrLen(out) + 1 + StrLen(name) + 5;
    if (need > OS_PATH_MAX) return false;
    StrAppend(out, u"\\", OS_PATH_MAX);
    StrAppend(out, name, OS_PATH_MAX);
    StrAppend(out, u".txt", OS_PATH_MAX);
    return true;
}

// The part of a listed path below the kind folder (the listing names every
// entry from the folder it was asked for); false when it is not below it.
bool BelowRoot(const char16_t* root, const char16_t* path, char16_t* out) {
    auto sep = [](char16_t c) { return c == u'\\' || c == u'/'; };
    uint32_t i = 0;
    for (; root[i]; ++i) {
        // Either slash matches the other, the rest must match exactly. A path shorter than root
        // fails at its terminator, so the loop does not run past it.
        if (root[i] != path[i] && !(sep(root[i]) && sep(path[i]))) return false;
    }
    // Without this a sibling such as SkillsOld would pass for a part of Skills.
    if (!sep(path[i])) return false;
    StrCopy(out, path + i + 1, OS_PATH_MAX);
    for (char16_t* c = out; *c; ++c)
        if (*c == u'/') *c = u'\\';
    return true;
}

}  // namespace

// The struct is copied, so the caller's need not outlive the call; null clears the hooks, and each
// use tests its hook first.
void AcctCliTemplateSetHooks(const AcctCliTemplateHooks* hooks) { g_hooks = hooks ? *hooks : AcctCliTemplateHooks{}; }

// State 0 means not loaded, 1 a load under way, 2 loaded. Taking id 0 out of use lets a cursor of
// 0 mean the start.
AcctCliTemplateStore::AcctCliTemplateStore() : state_{0, 0} {
    IdMgrAlloc(&folderIds_, nullptr);    // id 0 is never used
    IdMgrAlloc(&templateIds_, nullptr);
    HashInit(&folders_, offsetof(AcctCliTemplateFolder, link), 16);
    HashInit(&templates_, offsetof(AcctCliTemplateEntry, link), 64);
}

// Each release takes its object out of the table, so HashFirst moves on and the loop ends. No
// notices are sent here.
AcctCliTemplateStore::~AcctCliTemplateStore() {
    while (auto* e = static_cast<AcctCliTemplateEntry*>(HashFirst(&templates_))) ReleaseEntry(e, false);
    while (auto* f = static_cast<AcctCliTemplateFolder*>(HashFirst(&folders_))) ReleaseFolder(f);
}

// Cleans a name in one pass and returns 0 when nothing is left. For example "  ..\Mo\\He*al. "
// loses its leading spaces, dots and backslash, the second of the doubled backslashes, the star,
// the later dot and the trailing space, and becomes "Mo\Heal".
int AcctCliTemplateStore::SanitizeName(char16_t* out, const char16_t* name, uint32_t n) {
    ASSERT(out && name && n);
    const char16_t* p = name;
    while (*p && *p <= 32) ++p;
    while (*p == u'.') ++p;
    uint32_t len = 0;
    for (; *p && len + 1 < n; ++p) {
        char16_t c = *p;
        if (c < 32 || IsStripped(c)) continue;
        // Folder separators: none leading, none doubled, so that the name is
        // the one the file is listed under again.
        if (c == u'\\' && (len == 0 || out[len - 1] == u'\\')) continue;
        out[len++] = c;
    }
    while (len && (out[len - 1] <= 32 || out[len - 1] == u'\\')) --len;
    out[len] = 0;
    return len != 0;
}

void AcctCliTemplateStore::GetKindPath(uint32_t kind, char16_t* out) {
    ASSERT(kind <= 1 && out);
    char16_t user[OS_PATH_MAX];
    user[0] = 0;
    // The hook is asked on every call, so a changed user folder moves later reads and saves while
    // entries already listed stay as they are.
    if (g_hooks.getUserDir) g_hooks.getUserDir(user, OS_PATH_MAX);
    PathJoin(out, OS_PATH_MAX, user, kKindFolders[kind]);
}

uint32_t AcctCliTemplateStore::CodeKind(const char16_t* code) {
    ASSERT(code);
    return AcctTemplateCodeKind(code);
}

int AcctCliTemplateStore::IsLoaded(uint32_t kind) const {
    ASSERT(kind <= 1);
    return state_[kind] == 2;
}

void AcctCliTemplateStore::LoadKind(uint32_t kind) {
    ASSERT(kind <= 1);
    if (state_[kind] != 0) return;
    // Set before the walk, so a nested LoadKind returns at once; IsLoaded stays 0 until the lists
    // are complete. The notice comes last, when listeners can already enumerate.
    state_[kind] = 1;
    // One walk lists both: the folders, then the template files, each in
    // the order the walk met them.
    char16_t root[OS_PATH_MAX], pattern[OS_PATH_MAX];
    GetKindPath(kind, root);
    PathJoin(pattern, OS_PATH_MAX, root, u"*");
    Array<PathFindRecord> found;
    PathFindFiles(&found, pattern, PATH_FIND_FILES | PATH_FIND_DIRS | PATH_FIND_RECURSE);
    LoadFolders(kind, root, found);
    LoadTemplates(kind, root, found);
    state_[kind] = 2;
    FrameBroadcast(ACCT_TPL_MSG_LOADED, kind, 0);
}

void AcctCliTemplateStore::LoadFolders(uint32_t kind, const char16_t* root, const Array<PathFindRecord>& found) {
    for (const PathFindRecord& record : found) {
        if ((record.kind & 3) != 2) continue;
        char16_t rel[OS_PATH_MAX], clean[kNameMax];
        if (!BelowRoot(root, record.path, rel)) continue;
        // The cleaned name itself must exist on disk: a folder "v1.2" cleans to "v12" and is
        // passed over unless a real folder "v12" exists.
        if (!SanitizeName(clean, rel, kNameMax) || !PlainBelow(root, clean, false)) continue;
        uint32_t hash = KeyHash(clean, 0, kind);
        if (HashFind<AcctCliTemplateFolder>(&folders_, hash, [&](AcctCliTemplateFolder* f) {
                return f->kind == kind && StrCompareNI(f->path, clean, kAll) == 0;
            }))
            continue;
        auto* folder = new AcctCliTemplateFolder{};
        folder->path = StrClone(clean);
        folder->kind = kind;
        folder->id = IdMgrAlloc(&folderIds_, folder);
        HashAdd(&folders_, folder, hash);
    }
}

void AcctCliTemplateStore::LoadTemplates(uint32_t kind, const char16_t* root, const Array<PathFindRecord>& found) {
    for (const PathFindRecord& record : found) {
        if ((record.kind & 3) != 1) continue;
        char16_t rel[OS_PATH_MAX], clean[kNameMax];
        if (!BelowRoot(root, record.path, rel)) continue;
        uint32_t len = StrLen(rel);
        // The length test keeps rel + len - 4 inside the text. "Mo\Heal.TXT" passes and is cut to
        // "Mo\Heal".
        if (len < 4 || StrCompareNI(rel + len - 4, u".txt", kAll) != 0) continue;
        rel[len - 4] = 0;
        if (!SanitizeName(clean, rel, kNameMax)) continue;
        if (!PlainBelow(root, clean, true)) continue;
        if (AcctCliTemplateEntry* held = FindByName(clean, 0, kind)) {
            char a[4 * OS_PATH_MAX], b[4 * OS_PATH_MAX];
            Narrow(record.path, a, sizeof a);
            Narrow(held->name, b, sizeof b);
            LogMsgA(LOG_LEVEL_NOTICE, "Template file %s skipped: its name is template %s in another case", a, b);
            continue;
        }
        AddEntry(clean, kind);
    }
}

AcctCliTemplateEntry* AcctCliTemplateStore::AddEntry(const char16_t* name, uint32_t kind) {
    // The braces zero the data, which GetSkills and GetEquipment take as not read yet. Folder
    // stays 0, the value hashed below, so FindByName can find the entry. Callers look for a
    // duplicate first.
    auto* entry = new AcctCliTemplateEntry{};
    entry->name = StrClone(name);
    entry->kind = kind;
    entry->id = IdMgrAlloc(&templateIds_, entry);
    HashAdd(&templates_, entry, KeyHash(name, 0, kind));
    return entry;
}

AcctCliTemplateEntry* AcctCliTemplateStore::FindByName(const char16_t* name, uint32_t folder, uint32_t kind) const {
    return HashFind<AcctCliTemplateEntry>(&templates_, KeyHash(name, folder, kind), [&](AcctCliTemplateEntry* e) {
        return e->folder == folder && e->kind == kind && StrCompareNI(e->name, name, kAll) == 0;
    });
}

AcctCliTemplateEntry* AcctCliTemplateStore::Entry(uint32_t id) const {
    ASSERT(id != 0 && id < IdMgrCount(&templateIds_));
    auto* entry = static_cast<AcctCliTemplateEntry*>(IdMgrPeek(&templateIds_, id));
    ASSERT(entry);
    return entry;
}

void AcctCliTemplateStore::ReleaseEntry(AcctCliTemplateEntry* entry, bool broadcast) {
    // Copied out because the entry is gone by the time of the notice. The broadcast comes last so
    // that listeners find the template already out of both tables.
    uint32_t id = entry->id;
    IdMgrFree(&templateIds_, id);
    HashRemove(&templates_, entry);
    MemFree(entry->name);
    delete entry;
    if (broadcast) FrameBroadcast(ACCT_TPL_MSG_REMOVED, id, 0);
}

void AcctCliTemplateStore::ReleaseFolder(AcctCliTemplateFolder* folder) {
    IdMgrFree(&folderIds_, folder->id);
    HashRemove(&folders_, folder);
    MemFree(folder->path);
    delete folder;
}

void AcctCliTemplateStore::UnloadKind(uint32_t kind) {
    ASSERT(kind <= 1);
    for (auto* f = static_cast<AcctCliTemplateFolder*>(HashFirst(&folders_)); f;) {
        auto* next = static_cast<AcctCliTemplateFolder*>(HashNext(&folders_, f));
        if (f->kind == kind) ReleaseFolder(f);
        f = next;
    }
    for (auto* e = static_cast<AcctCliTemplateEntry*>(HashFirst(&templates_)); e;) {
        auto* next = static_cast<AcctCliTemplateEntry*>(HashNext(&templates_, e));
        if (e->kind == kind && e->folder == 0) ReleaseEntry(e, true);
        e = next;
    }
    // Back to 0, or the next LoadKind would return without walking the disk.
    state_[kind] = 0;
}

void AcctCliTemplateStore::Clear() {
    while (auto* f = static_cast<AcctCliTemplateFolder*>(HashFirst(&folders_))) ReleaseFolder(f);
    while (auto* e = static_cast<AcctCliTemplateEntry*>(HashFirst(&templates_))) ReleaseEntry(e, true);
    state_[0] = state_[1] = 0;
}

int AcctCliTemplateStore::NextEntry(uint32_t kind, uint32_t folder, uint32_t* cursor) const {
    ASSERT(kind <= 1 && cursor);
    if (*cursor) {
        // The entry at the cursor must still be alive, so delete a template after moving on from
        // it or start again from 0.
        const AcctCliTemplateEntry* at = Entry(*cursor);
        ASSERT(at->kind == kind && at->folder == folder);
    }
    // Ids rise from the cursor and freed ones peek as null, so removed templates are stepped over.
    for (uint32_t id = *cursor + 1; id < IdMgrCount(&templateIds_); ++id) {
        auto* e = static_cast<const AcctCliTemplateEntry*>(IdMgrPeek(&templateIds_, id));
        if (e && e->kind == kind && e->folder == folder) {
            *cursor = id;
            return 1;
        }
    }
    *cursor = 0;
    return 0;
}

namespace {
// The name occurs in the text, and no backslash follows its first occurrence.
bool NameMatches(const char16_t* text, const char16_t* name) {
    // Searching "Mo" matches "PvE\Mo" but not "Mo\Heal", where a backslash follows. "Mo\Mo" fails
    // as well, since only the first occurrence is tried.
    const char16_t* at = StrFind(text, name);
    return at && !StrFindCharN(at + StrLen(name), u'\\', kAll);
}
}  // namespace

int AcctCliTemplateStore::FindFolder(uint32_t kind, const char16_t* name, uint32_t* cursor) const {
    ASSERT(kind <= 1 && name && cursor);
    if (*cursor) {
        ASSERT(*cursor < IdMgrCount(&folderIds_));
        auto* at = static_cast<const AcctCliTemplateFolder*>(IdMgrPeek(&folderIds_, *cursor));
        ASSERT(at && at->kind == kind);
    }
    for (uint32_t id = *cursor + 1; id < IdMgrCount(&folderIds_); ++id) {
        auto* f = static_cast<const AcctCliTemplateFolder*>(IdMgrPeek(&folderIds_, id));
        if (f && f->kind == kind && NameMatches(f->path, name)) {
            *cursor = id;
            return 1;
        }
    }
    *cursor = 0;
    return 0;
}

int AcctCliTemplateStore::FindEntry(uint32_t kind, const char16_t* name, uint32_t* cursor) const {
    ASSERT(name);
    while (NextEntry(kind, 0, cursor)) {
        if (NameMatches(Entry(*cursor)->name, name)) return 1;
    }
    return 0;
}

const char16_t* AcctCliTemplateStore::GetFolderPath(uint32_t folder) const {
    ASSERT(folder != 0 && folder < IdMgrCount(&folderIds_));
    auto* f = static_cast<const AcctCliTemplateFolder*>(IdMgrPeek(&folderIds_, folder));
    ASSERT(f);
    return f->path;
}

const char16_t* AcctCliTemplateStore::GetName(uint32_t id) const {
    // For "Mo\Heal" this gives "Heal", a pointer into the stored name that is good only as long as
    // the entry.
    const char16_t* name = Entry(id)->name;
    const char16_t* slash = StrFindLastChar(name, u'\\');
    return slash ? slash + 1 : name;
}

uint32_t AcctCliTemplateStore::GetFolder(uint32_t id) const { return Entry(id)->folder; }
uint32_t AcctCliTemplateStore::GetKind(uint32_t id) const { return Entry(id)->kind; }

int AcctCliTemplateStore::ReadFile(AcctCliTemplateEntry* entry, uint32_t* status) {
    char16_t root[OS_PATH_MAX], path[OS_PATH_MAX];
    GetKindPath(entry->kind, root);
    if (!FilePath(entry->kind, entry->name, path) || !PlainBelow(root, entry->name, true)) {
        *status = ACCT_TPL_STATUS_FILE_ERROR;
        return 0;
    }
    // Read whole at once on this thread: a bigger file is not read at all.
    uint32_t length = 0, error = 0;
    void*    bytes = ExeFileReadSmall(path, ACCT_TPL_FILE_MAX_BYTES, &length, &error);
    // No bytes but a length above the limit marks a file that was too big, reported as a bad code;
    // other failures to read count as file errors.
    if (!bytes && length > ACCT_TPL_FILE_MAX_BYTES) {
        char narrow[4 * OS_PATH_MAX];
        Narrow(path, narrow, sizeof narrow);
        LogMsgA(LOG_LEVEL_ERROR, "Template file %s refused: %u bytes, more than a template code holds", narrow, length);
        std::memset(&entry->data, 0, sizeof entry->data);
        *status = ACCT_TPL_STATUS_BAD_CODE;
        return 0;
    }
    if (!bytes) {
        *status = ACCT_TPL_STATUS_FILE_ERROR;
        return 0;
    }
    const char* text = static_cast<const char*>(bytes);
    int ok = entry->kind == 0 ? AcctTemplateDecodeSkills(text, length, &entry->data.skills)
                              : AcctTemplateDecodeEquipment(text, length, &entry->data.equipment);
    // Freed before ok is tested, so both outcomes release the buffer; the decoded record does not
    // point into it.
    ExeFileFreeData(bytes);
    if (!ok) {
        std::memset(&entry->data, 0, sizeof entry->data);
        *status = ACCT_TPL_STATUS_BAD_CODE;
        return 0;
    }
    // Skills the hook refuses become 0, the empty slot, in the cached record; the file is not
    // rewritten here.
    if (entry->kind == 0 && g_hooks.skillAllowed) {
        for (uint32_t& skill : entry->data.skills.skills)
            if (skill && !g_hooks.skillAllowed(skill)) skill = 0;
    }
    return 1;
}

int AcctCliTemplateStore::GetSkills(uint32_t id, SkillTemplate* out, uint32_t* status) {
    ASSERT(out && status);
    AcctCliTemplateEntry* entry = Entry(id);
    ASSERT(entry->kind == 0 && entry->folder == 0);
    *status = ACCT_TPL_STATUS_OK;
    std::memset(out, 0, sizeof *out);
    // A decoded build has a primary of at least 1, so 0 means not read yet. A failed read leaves 0
    // and is tried again next time.
    if (entry->data.skills.primary == 0 && !ReadFile(entry, status)) return 0;
    *out = entry->data.skills;
    return 1;
}

int AcctCliTemplateStore::GetEquipment(uint32_t id, EquipTemplate* out, uint32_t* status) {
    ASSERT(out && status);
    AcctCliTemplateEntry* entry = Entry(id);
    ASSERT(entry->kind == 1 && entry->folder == 0);
    *status = ACCT_TPL_STATUS_OK;
    std::memset(out, 0, sizeof *out);
    // An equipment set with no items is valid, so such a file is read again on each call.
    if (entry->data.equipment.itemCount == 0 && !ReadFile(entry, status)) return 0;
    *out = entry->data.equipment;
    return 1;
}

int AcctCliTemplateStore::Save(uint32_t kind, uint32_t folder, const char16_t* name, const void* data,
                               uint32_t overwrite, uint32_t* status) {
    ASSERT(name && data && status && folder == 0);
    *status = ACCT_TPL_STATUS_OK;
    char16_t clean[kNameMax];
    if (!SanitizeName(clean, name, kNameMax)) {
        *status = ACCT_TPL_STATUS_EMPTY_NAME;
        return 0;
    }
    Array<char> code;
    // Encoding comes before any disk work, so a record out of range leaves the old file untouched.
    int encoded = kind == 0 ? AcctTemplateEncodeSkills(static_cast<const SkillTemplate*>(data), &code)
                            : AcctTemplateEncodeEquipment(static_cast<const EquipTemplate*>(data), &code);
    if (!encoded) {
        *status = ACCT_TPL_STATUS_BAD_CODE;
        return 0;
    }
    // Names compare without regard to case: a template the store holds in
    // another spelling is saved over under that spelling.
    AcctCliTemplateEntry* held = FindByName(clean, 0, kind);
    const char16_t*       spelled = held ? held->name : clean;
    char16_t root[OS_PATH_MAX], path[OS_PATH_MAX];
    GetKindPath(kind, root);
    // Checked again after the folders are created, because the first check accepts folders that
    // did not exist yet.
    if (!FilePath(kind, spelled, path) || !PlainBelow(root, spelled, true) ||
        PathCreateDirectory(path, PATH_CREATE_PARENTS | PATH_CREATE_DIR_PART) != 0 ||
        !PlainBelow(root, spelled, true)) {
        *status = ACCT_TPL_STATUS_FILE_ERROR;
        return 0;
    }
    // Looked up without opening it: an open would keep the file busy for a
    // moment and make a delete right after fail.
    if (!overwrite && (OsFileExists(path) || ExeFileIsOpen(path))) {
        *status = ACCT_TPL_STATUS_FILE_ERROR;
        return 0;
    }
    HFile file = FileOpen(path, FILE_FLAG_WRITE | FILE_FLAG_SAFE, nullptr);  // replaced whole
    if (!file) {
        *status = ACCT_TPL_STATUS_FILE_ERROR;
        return 0;
    }
    FileWrite(file, code.data, code.count);
    HandleClose(file);
    size_t bytes = kind == 0 ? sizeof(SkillTemplate) : sizeof(EquipTemplate);
    // A held template keeps its id and is announced as changed; a new name gets a new id. The
    // record is stored as given, without the skillAllowed filter.
    if (held) {
        std::memcpy(&held->data, data, bytes);
        FrameBroadcast(ACCT_TPL_MSG_CHANGED, held->id, 0);
    } else {
        AcctCliTemplateEntry* entry = AddEntry(clean, kind);
        std::memcpy(&entry->data, data, bytes);
        FrameBroadcast(ACCT_TPL_MSG_ADDED, entry->id, 0);
    }
    return 1;
}

int AcctCliTemplateStore::SaveSkills(uint32_t folder, const char16_t* name, const SkillTemplate* data,
                                     uint32_t overwrite, uint32_t* status) {
    return Save(0, folder, name, data, overwrite, status);
}

int AcctCliTemplateStore::SaveEquipment(uint32_t folder, const char16_t* name, const EquipTemplate* data,
                                        uint32_t overwrite, uint32_t* status) {
    return Save(1, folder, name, data, overwrite, status);
}

// A rename is a save under the new name followed by a delete, so the template gets a new id and
// listeners see an addition, then a removal. The new name counts from the kind folder: "Mo\Heal"
// renamed to "Smite" leaves Mo. If the delete fails, both templates stay.
int AcctCliTemplateStore::Rename(uint32_t id, const char16_t* newName, uint32_t* status) {
    ASSERT(newName && status);
    AcctCliTemplateEntry* entry = Entry(id);
    // The data comes from the file when it has not been read yet, so that a
    // rename never writes an empty template in place of the user's build.
    int ok;
    if (entry->kind == 0) {
        SkillTemplate data;
        // Overwrite 0 makes an existing file of the new name a file error. That includes a change
        // of case alone, because FindByName returns the entry being renamed.
        ok = GetSkills(id, &data, status) && SaveSkills(0, newName, &data, 0, status);
    } else {
        EquipTemplate data;
        ok = GetEquipment(id, &data, status) && SaveEquipment(0, newName, &data, 0, status);
    }
    if (!ok) return 0;
    return Delete(id, status);
}

int AcctCliTemplateStore::Delete(uint32_t id, uint32_t* status) {
    ASSERT(status);
    AcctCliTemplateEntry* entry = Entry(id);
    ASSERT(entry->kind <= 1);
    *status = ACCT_TPL_STATUS_OK;
    if (entry->folder == 0) {
        char16_t root[OS_PATH_MAX], path[OS_PATH_MAX];
        GetKindPath(entry->kind, root);
        // A save of this template just before may still be writing on the
        // disk thread: the file layer deletes the file after that write.
        if (!FilePath(entry->kind, entry->name, path) || !PlainBelow(root, entry->name, true) ||
            !FileDelete(path, nullptr)) {
            *status = ACCT_TPL_STATUS_FILE_ERROR;
            return 0;
        }
    }
    // The entry goes only after the file does, so a failed delete keeps the template listed and
    // its id valid.
    ReleaseEntry(entry, true);
    return 1;
}
