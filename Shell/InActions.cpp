// The installer's undoable actions, the install and uninstall lists, and
// the self-delete of an uninstalled executable.
#include "Shell/InInstall.h"
#include "Shell/InInstallInternal.h"

#include "Base/Os/OsMessage.h"
#include "Base/Os/OsPatch.h"
#include "Base/Os/OsPath.h"
#include "Base/Os/OsReg.h"
#include "Base/Os/OsStr.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Platform/Os/PlatShell.h"
#include "Platform/Posix/PosixText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Installs the program as a list of undoable steps for folders, files, launchers and registry
// entries, and uninstalls it by walking a freshly built list of the same steps backwards.
// InBuildActions only fills the list; RunList then calls Do on each step that fits the scope.
// InUndoActions serves both a failed install, starting at the step that stopped it, and uninstall,
// where Do was never called, so each Undo must manage with what its constructor stored.
// InInstallImage saves the names of the folders it made in the registry, and InUninstall has to
// load them before it undoes anything.
constexpr mode_t kFileMode = 0600;
constexpr mode_t kLauncherMode = 0700;  // desktop launchers must be executable
constexpr mode_t kDirMode = 0700;

// The logs the program itself writes beside its executable; uninstall
// removes these by name, never by pattern.
const char16_t* const kOwnLogs[] = {u"Corvane.log", u"MemLeak.log", u"MemErr.log", u"NetworkDiag.log"};

// Folders that install made, so that uninstall removes exactly those:
// gathered while the actions run, stored with the uninstall entry, and read
// back by uninstall.
std::vector<std::string> s_createdDirs;
// Holds paths in the form Native gives, so that DirectoryAction::Undo can look them up by plain
// comparison.
std::set<std::string>    s_recordedDirs;
// Set once at least one folder name was read back; it tells DirectoryAction::Undo whether
// s_recordedDirs can be relied on for the answer.
bool                     s_haveRecord;
std::string              s_lastSelfDeleteFolder;

// Gives one spelling per path, with forward slashes and no slash at the end, because paths are
// compared as strings and Parent cuts at the last slash. "/opt/game//" becomes "/opt/game", while
// "/" alone is kept.
std::string Native(const char16_t* path) {
    std::string p = PlatPathToNative(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::u16string Wide(const std::string& utf8) {
    // The first call has no buffer and only asks for the length; the extra unit leaves room for
    // the terminator, which the resize below cuts off again.
    std::u16string out(OsStrToWideCp(nullptr, utf8.c_str(), 0, OS_CP_UTF8) + 1, u'\0');
    OsStrToWideCp(out.data(), utf8.c_str(), uint32_t(out.size()), OS_CP_UTF8);
    out.resize(StrLen(out.c_str()));
    return out;
}

bool IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Parent(const std::string& path) {
    size_t slash = path.rfind('/');
    // Answers "/" when there is nothing left to cut, which is what ends the loops that climb from
    // a folder to its parents.
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A file name from a title: no separators, no leading dot.
std::string FileNameOf(const std::string& title) {
    std::string name;
    for (char c : title) name.push_back(c == '/' || (unsigned char)c < 0x20 ? '_' : c);
    // The underscore goes in front, so ".x" becomes "_.x" and an empty title "_"; a separator was
    // replaced above, so "A/B" gives "A_B" and stays one name.
    if (name.empty() || name[0] == '.') name.insert(name.begin(), '_');
    return name;
}

// Also replaces the content of a file that already exists, despite the name. O_NOFOLLOW makes the
// open fail when the last part of the path is a symbolic link, so a link's target is not
// overwritten.
bool WriteNewFile(const std::string& path, const void* bytes, size_t size, mode_t mode) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) return false;
    // The umask may have taken bits from the mode given to open, and a file that existed kept its
    // old mode; this sets the wanted one in both cases.
    fchmod(fd, mode);
    const char* at = static_cast<const char*>(bytes);
    size_t left = size;
    bool ok = true;
    while (left) {
        ssize_t wrote = write(fd, at, left);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            ok = false;
            break;
        }
        at += wrote;
        left -= size_t(wrote);
    }
    if (close(fd) != 0) ok = false;
    return ok;
}

void RemoveFile(const std::string& path) {
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link is removed and not what it points to.
    // Folders, missing files and the empty path left by a failed Do are passed over.
    if (!path.empty() && lstat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) unlink(path.c_str());
}

// ---------------------------------------------------------------- folders

class DirectoryAction : public InAction {
public:
    DirectoryAction(uint32_t flags, const char16_t* path) : InAction(flags), m_path(Native(path)) {}
    int Do() override {
        // Each missing folder from the top down, owner-only, remembered.
        std::vector<std::string> missing;
        // Climbs from the target to the first folder that exists. With only "/home/u" present,
        // "/home/u/a/b" collects "/home/u/a/b" and then "/home/u/a"; the reversed loop below makes
        // "a" before "b".
        for (std::string p = m_path; !p.empty() && p != "/" && !IsDir(p); p = Parent(p)) missing.push_back(p);
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            // EEXIST is let through here even when a plain file has that name; the IsDir test at
            // the end turns that case into a failure.
            if (mkdir(it->c_str(), kDirMode) != 0 && errno != EEXIST) return 0;
            // Kept twice: the member serves an undo within the same run, while the shared list
            // outlives the actions, so StoreCreatedDirs can still read it after DestroyAll.
            m_created.push_back(*it);
            s_createdDirs.push_back(*it);
        }
        return IsDir(m_path) ? 1 : 0;
    }
    void Undo() override {
        // Only folders this installation made, deepest first, while empty; a
        // folder the user had before stays.
        std::vector<std::string> remove;
        if (!m_created.empty()) {
            remove.assign(m_created.rbegin(), m_created.rend());
        } else if (s_haveRecord) {
            // In an uninstall Do never ran and m_created is empty, so the stored names stand in
            // for it. Climbing from m_path yields the deepest folder first, as rmdir needs.
            for (std::string p = m_path; !p.empty() && p != "/"; p = Parent(p))
                if (s_recordedDirs.count(p)) remove.push_back(p);
        } else {
            remove.push_back(m_path);
        }
        // rmdir refuses a folder that still holds something, and then its parents cannot be empty
        // either, so the loop ends at the first refusal.
        for (const std::string& p : remove)
            if (rmdir(p.c_str()) != 0) break;
    }

private:
    std::string              m_path;
    std::vector<std::string> m_created;
};

// ------------------------------------------------------------------ files

class FileDataAction : public InAction {
public:
    // The bytes are copied, so the caller may release its buffer once the action exists;
    // ImageFileAction does not do this.
    FileDataAction(uint32_t flags, const char16_t* path, const void* bytes, uint32_t size)
        : InAction(flags), m_path(Native(path)),
          m_bytes(static_cast<const char*>(bytes), static_cast<const char*>(bytes) + size) {}
    int Do() override {
        if (!WriteNewFile(m_path, m_bytes.data(), m_bytes.size(), kFileMode)) {
            // A failed run undoes the failing action too; with the path cleared, its Undo does
            // nothing.
            m_path.clear();
            return 0;
        }
        return 1;
    }
    void Undo() override { RemoveFile(m_path); }

private:
    std::string       m_path;
    std::vector<char> m_bytes;
};

class ImageFileAction : public InAction {
public:
    ImageFileAction(uint32_t flags, const char16_t* path, const void* bytes, uint32_t size)
        : InAction(flags), m_path(path), m_bytes(bytes), m_size(size) {}
    int Do() override {
        // The running file is never written: it is renamed aside first.
        if (!OsPatch(m_path.c_str(), m_bytes, m_size, 0)) {
            m_path.clear();
            return 0;
        }
        return 1;
    }
    void Undo() override {
        if (m_path.empty()) return;
        const std::string native = Native(m_path.c_str());
        struct stat st;
        // Nothing is left to remove when the file is already gone.
        if (lstat(native.c_str(), &st) != 0) return;
        if (unlink(native.c_str()) == 0) return;
        char16_t self[OS_PATH_MAX];
        OsGetExePath(self, OS_PATH_MAX);
        // Only the running executable is handed to the script that deletes it after exit; another
        // file that cannot be unlinked is left where it is.
        if (Native(self) == native) InScheduleSelfDelete(m_path.c_str());
    }

private:
    std::u16string m_path;
    // Borrowed from the caller, so the buffer has to live until Do has run. Null when uninstall
    // builds the list, which works because only Undo is called then.
    const void*    m_bytes;
    uint32_t       m_size;
};

class ShortcutAction : public InAction {
public:
    ShortcutAction(uint32_t flags, const char16_t* folder, const char16_t* name, std::string text)
        : InAction(flags), m_text(std::move(text)) {
        // The name goes through FileNameOf so that a title with a slash cannot lead out of the
        // folder.
        m_path = Native(folder) + "/" + FileNameOf(PlatToUtf8(name)) + ".desktop";
    }
    int Do() override {
        // Empty text is how InNewUrlShortcutAction marks an address it refused, so the action
        // fails without touching the disk.
        if (m_text.empty() || !WriteNewFile(m_path, m_text.data(), m_text.size(), kLauncherMode)) {
            m_path.clear();
            return 0;
        }
        return 1;
    }
    void Undo() override { RemoveFile(m_path); }

private:
    std::string m_path;
    std::string m_text;
};

class GameExplorerAction : public InAction {
public:
    explicit GameExplorerAction(uint32_t flags) : InAction(flags) {}
    // Game Explorer is always there and has nothing to register here.
    int  Do() override { return 1; }
    void Undo() override {}
};

// Acts only when undone. Do reports success without doing anything, so the action can stand in the
// list as a clean-up step for uninstall.
class DeleteFileAction : public InAction {
public:
    DeleteFileAction(uint32_t flags, const char16_t* path) : InAction(flags), m_path(Native(path)) {}
    int  Do() override { return 1; }
    void Undo() override { RemoveFile(m_path); }

private:
    std::string m_path;
};

// --------------------------------------------------------------- registry

class RegAction : public InAction {
public:
    // A null name is stored as an empty one, and then Do only creates the key and writes no value.
    RegAction(uint32_t flags, OsRegKey root, const char16_t* subKey, const char16_t* name)
        : InAction(flags), m_root(root), m_subKey(subKey), m_name(name ? name : u"") {
        // "Software\\Corvane\\" names the key "Software\\Corvane".
        while (!m_subKey.empty() && m_subKey.back() == u'\\') m_subKey.pop_back();
    }
    // The key opened by Do stays open for the life of the action, so an Undo in the same run can
    // use it.
    ~RegAction() override {
        if (m_key) OsRegCloseKey(m_key);
    }
    int Do() override {
        m_key = OsRegCreateKey(m_root, m_subKey.c_str(), KEY_ALL_ACCESS);
        if (!m_key) {
            // An empty subkey makes the later Undo return at once, so a key this action could not
            // open is not deleted.
            m_subKey.clear();
            return 0;
        }
        if (!m_name.empty()) Write();
        return 1;
    }
    void Undo() override {
        if (m_subKey.empty()) return;
        if (!m_name.empty()) {
            // After a Do in this run the open key is used again; in an uninstall m_key is null and
            // the key is opened just for this. Only a key opened here is closed here, since the
            // destructor closes m_key.
            OsRegKey key = m_key ? m_key : OsRegOpenKey(m_root, m_subKey.c_str(), KEY_ALL_ACCESS);
            if (key) {
                OsRegDeleteValue(key, m_name.c_str());
                if (key != m_key) OsRegCloseKey(key);
            }
        }
        OsRegDeleteKey(m_root, m_subKey.c_str());
        // Parents made for this key go too once they are empty; a parent
        // that holds anything else stays.
        std::u16string parent = m_subKey;
        for (;;) {
            // For "Software\\A\\B" this tries "Software\\A" and then "Software". An answer of
            // OS_REG_ACCESS_DENIED ends the climb early.
            size_t cut = parent.rfind(u'\\');
            if (cut == std::u16string::npos) {
                OsRegDeleteKeyIfEmpty(m_root, parent.c_str());
                break;
            }
            parent.resize(cut);
            if (OsRegDeleteKeyIfEmpty(m_root, parent.c_str()) == OS_REG_ACCESS_DENIED) break;
        }
    }

protected:
    // Called by Do only, with m_key open and m_name not empty.
    virtual void   Write() = 0;
    OsRegKey       m_root;
    OsRegKey       m_key = nullptr;
    std::u16string m_subKey;
    std::u16string m_name;
};

class RegStringAction : public RegAction {
public:
    RegStringAction(uint32_t flags, OsRegKey root, const char16_t* subKey, const char16_t* name, const char16_t* text)
        : RegAction(flags, root, subKey, name), m_text(text ? text : u"") {}

private:
    void           Write() override { OsRegWriteString(m_key, m_name.c_str(), m_text.c_str()); }
    std::u16string m_text;
};

class RegDwordAction : public RegAction {
public:
    RegDwordAction(uint32_t flags, OsRegKey root, const char16_t* subKey, const char16_t* name, uint32_t value)
        : RegAction(flags, root, subKey, name), m_value(value) {}

private:
    void     Write() override { OsRegWriteDword(m_key, m_name.c_str(), m_value); }
    uint32_t m_value;
};

// ------------------------------------------------------------ text forms

bool IsReservedInExec(char c) {
    // strchr also matches the terminator of the list, so a zero character counts as reserved.
    return std::strchr(" \t\n\"'\\><~|&;$*?#()`", c) != nullptr;
}

// A desktop-entry string value: backslash and control characters escaped.
std::string EscapeValue(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        // Control characters without an escape of their own become spaces, so no value can break
        // its line and start another key in the entry.
        default: out.push_back((unsigned char)c < 0x20 ? ' ' : c);
        }
    }
    return out;
}

// One Exec argument: quoted when it holds a reserved character, with '"',
// '`', '$' and '\\' escaped inside the quotes; '%' doubled (no field codes).
std::string ExecArgument(const std::string& arg) {
    std::string body;
    // An empty argument has to be written as a pair of quotes, or it would vanish from the command
    // line.
    bool quote = arg.empty();
    for (char c : arg) {
        if (IsReservedInExec(c)) quote = true;
        if (c == '%') {
            body += "%%";
            continue;
        }
        // Each of these four is also in the reserved list, so a backslash is added only where
        // quotes will surround the text. The path "/opt/my game/100%" comes out as "/opt/my
        // game/100%%" within quotes.
        if (c == '"' || c == '`' || c == '$' || c == '\\') body.push_back('\\');
        body.push_back(c);
    }
    return quote ? "\"" + body + "\"" : body;
}

std::u16string Join(const std::u16string& dir, const std::u16string& name) {
    char16_t out[OS_PATH_MAX];
    PathJoin(out, OS_PATH_MAX, dir.c_str(), name.c_str());
    return out;
}

std::u16string DirOf(const char16_t* path) {
    char16_t out[OS_PATH_MAX];
    PathGetDir(out, path, OS_PATH_MAX);
    return out;
}

std::u16string WithExt(const char16_t* path, const char16_t* ext) {
    char16_t out[OS_PATH_MAX];
    PathSetExt(out, path, ext, OS_PATH_MAX);
    return out;
}

std::u16string InstallKey() { return InGetInstallKey(); }

std::u16string UninstallKey() {
    return std::u16string(u"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + GetProductName();
}

// Every scope other than the machine's, IN_SCOPE_NONE included, maps to the current user's root.
OsRegKey RootOf(uint32_t scope) { return scope == IN_SCOPE_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER; }

// The folders install made, stored as "Folder0", "Folder1", ... with the
// uninstall entry of the installation's scope.
void StoreCreatedDirs(uint32_t scope) {
    // Opens the key and does not create it, so this has to come after the actions that made the
    // uninstall entry; without that key nothing is stored.
    OsRegKey key = OsRegOpenKey(RootOf(scope), UninstallKey().c_str(), KEY_ALL_ACCESS);
    if (!key) return;
    for (size_t i = 0; i < s_createdDirs.size(); ++i) {
        char16_t name[32];
        // Numbers must run from 0 without a gap, because LoadCreatedDirs stops at the first name
        // that has no text.
        StrPrintf(name, 32, u"Folder%u", uint32_t(i));
        OsRegWriteString(key, name, Wide(s_createdDirs[i]).c_str());
    }
    OsRegCloseKey(key);
}

void LoadCreatedDirs(uint32_t scope) {
    // Reset before the key is opened, so a failed load leaves no names from an earlier one behind.
    s_recordedDirs.clear();
    s_haveRecord = false;
    OsRegKey key = OsRegOpenKey(RootOf(scope), UninstallKey().c_str(), KEY_READ);
    if (!key) return;
    for (uint32_t i = 0;; ++i) {
        char16_t name[32], value[OS_PATH_MAX];
        StrPrintf(name, 32, u"Folder%u", i);
        OsRegReadString(key, name, OS_PATH_MAX, value);
        if (!value[0]) break;
        // Normalised again, because Undo looks these names up with paths that went through Native.
        s_recordedDirs.insert(Native(value));
        s_haveRecord = true;
    }
    OsRegCloseKey(key);
}

// Starts a list run: the folders of the previous run are forgotten.
void BeginRecord() { s_createdDirs.clear(); }

}  // namespace

// ------------------------------------------------------------- action list

void InActionList::Append(InAction* action) {
    // The list owns the action from here on and deletes it in DestroyAll. The back link is what
    // InUndoActions walks.
    action->prev = tail;
    action->next = nullptr;
    if (tail) tail->next = action;
    else head = action;
    tail = action;
}

void InActionList::DestroyAll() {
    InAction* a = head;
    while (a) {
        // Read before the delete, as the link lives inside the action.
        InAction* next = a->next;
        delete a;
        a = next;
    }
    head = tail = nullptr;
}

InAction* InNewDirectoryAction(uint32_t flags, const char16_t* path) { return new DirectoryAction(flags, path); }
InAction* InNewMakeDirectoryAction(uint32_t flags, const char16_t* path) { return new DirectoryAction(flags, path); }
InAction* InNewImageFileAction(uint32_t flags, const char16_t* path, const void* bytes, uint32_t size) {
    return new ImageFileAction(flags, path, bytes, size);
}
InAction* InNewShortcutAction(uint32_t flags, const char16_t* folder, const char16_t* name, const char16_t* target,
                              const char16_t* arguments) {
    std::vector<std::string> args;
    // The whole string becomes a single Exec argument; it is not split at spaces.
    if (arguments && arguments[0]) args.push_back(PlatToUtf8(arguments));
    return new ShortcutAction(flags, folder, name,
                              InDesktopEntryForProgram(PlatToUtf8(name), Native(target), args));
}
InAction* InNewUrlShortcutAction(uint32_t flags, const char16_t* folder, const char16_t* name, const char* url) {
    // Only a web address becomes a link; anything else makes the action fail.
    std::string text = PlatIsWebAddress(url) ? InDesktopEntryForLink(PlatToUtf8(name), url) : std::string();
    return new ShortcutAction(flags, folder, name, text);
}
InAction* InNewGameExplorerAction(uint32_t flags, const uint8_t*, const char16_t*) {
    return new GameExplorerAction(flags);
}
InAction* InNewDeleteFileAction(uint32_t flags, const char16_t* path) { return new DeleteFileAction(flags, path); }
InAction* InNewRegStringAction(uint32_t flags, OsRegKeyObj* root, const char16_t* subKey, const char16_t* name,
                               const char16_t* text) {
    return new RegStringAction(flags, root, subKey, name, text);
}
InAction* InNewRegDwordAction(uint32_t flags, OsRegKeyObj* root, const char16_t* subKey, const char16_t* name,
                              uint32_t value) {
    return new RegDwordAction(flags, root, subKey, name, value);
}

namespace {

bool Skipped(const InAction* a, uint32_t scope) {
    // An action with neither flag runs in every scope, and with IN_SCOPE_NONE nothing is skipped,
    // since the scope is still open.
    return (scope == IN_SCOPE_MACHINE && (a->flags & IN_ACTION_USER)) ||
           (scope == IN_SCOPE_USER && (a->flags & IN_ACTION_MACHINE));
}

// Runs the list from the given scope (none: the first per-machine or
// per-user action decides); the scope chosen and the action it stopped at
// (or null).
InAction* RunList(InActionList* list, uint32_t scope, uint32_t* scopeOut) {
    InAction* stop = nullptr;
    for (InAction* a = list->head; a; a = a->next) {
        if (Skipped(a, scope)) continue;
        if (a->Do()) {
            // Relies on the scope values being the same bits as the action flags. The first scoped
            // action that succeeds fixes the scope, and from then on Skipped drops the actions of
            // the other one.
            scope |= a->flags & (IN_ACTION_MACHINE | IN_ACTION_USER);
            continue;
        }
        // While no scope is chosen, a failing scoped action switches to the other scope and does
        // not end the run. If the machine's key cannot be written, the user's entries are tried
        // instead; a failure after that stops the list unless the action is optional.
        if ((a->flags & (IN_ACTION_MACHINE | IN_ACTION_USER)) && scope == IN_SCOPE_NONE) {
            scope = (a->flags & IN_ACTION_MACHINE) ? IN_SCOPE_USER : IN_SCOPE_MACHINE;
            continue;
        }
        if (a->flags & IN_ACTION_OPTIONAL) continue;
        stop = a;
        break;
    }
    *scopeOut = scope;
    return stop;
}

}  // namespace

// Lets the list find its own scope and leaves it empty whether the run succeeded or not. Unlike
// InInstallImage it does not store the folders it made.
int InRunActions(InActionList* list) {
    uint32_t scope;
    BeginRecord();
    InAction* stop = RunList(list, IN_SCOPE_NONE, &scope);
    // A failed run undoes everything up to where it stopped; a good one only
    // forgets its actions.
    if (stop) InUndoActions(list, stop, scope);
    else list->DestroyAll();
    return stop ? 0 : 1;
}

// Starts with the given action itself and goes back to the head, so files go before the folder
// that was made for them. The scope has to be the one the run ended with, or entries of the wrong
// scope would be undone. A null start only destroys the list.
void InUndoActions(InActionList* list, InAction* from, uint32_t scope) {
    for (InAction* a = from; a; a = a->prev)
        if (!Skipped(a, scope)) a->Undo();
    list->DestroyAll();
}

// The order of the list is its logic: a folder comes before what goes into it, and a key before
// its values, since undoing runs the other way. Entries that depend on the scope are added in
// pairs, one for the machine and one for the user, and Skipped leaves one of each pair. A null
// image asks for the uninstall form, which adds the delete-only actions at the end.
void InBuildActions(InActionList* list, const char16_t* exePath, const char16_t* imagePath, const void* image,
                    uint32_t size) {
    const std::u16string title = InGetProductDirName();
    const std::u16string installKey = InstallKey();
    const std::u16string uninstallKey = UninstallKey();
    const std::u16string exeDir = DirOf(exePath);
    char16_t self[OS_PATH_MAX];
    OsGetExePath(self, OS_PATH_MAX);

    // First in the list and so undone last, when the files inside have already been removed and
    // rmdir can succeed.
    list->Append(InNewDirectoryAction(0, exeDir.c_str()));
    list->Append(InNewImageFileAction(0, imagePath, image, size));
    // The first scoped pair in the list, so it decides the scope when the run starts with none.
    list->Append(InNewRegStringAction(IN_ACTION_MACHINE, HKEY_LOCAL_MACHINE, u"Software\\Corvane\\", nullptr, nullptr));
    list->Append(InNewRegStringAction(IN_ACTION_USER, HKEY_CURRENT_USER, u"Software\\Corvane\\", nullptr, nullptr));
    list->Append(InNewRegStringAction(IN_ACTION_MACHINE, HKEY_LOCAL_MACHINE, installKey.c_str(), u"Path", exePath));
    list->Append(InNewRegStringAction(IN_ACTION_USER, HKEY_CURRENT_USER, installKey.c_str(), u"Path", exePath));
    // "Src" keeps the path of the executable now running, while "Path" above names the installed
    // one.
    list->Append(InNewRegStringAction(IN_ACTION_MACHINE, HKEY_LOCAL_MACHINE, installKey.c_str(), u"Src", self));
    list->Append(InNewRegStringAction(IN_ACTION_USER, HKEY_CURRENT_USER, installKey.c_str(), u"Src", self));

    // Shell actions: Game Explorer answers that it has nothing to register
    // (per machine and per user); there is no Media Center here.
    list->Append(InNewGameExplorerAction(IN_ACTION_MACHINE | IN_ACTION_OPTIONAL | IN_ACTION_SHORTCUT, InGetGuid(),
                                         exePath));
    list->Append(InNewGameExplorerAction(IN_ACTION_USER | IN_ACTION_OPTIONAL | IN_ACTION_SHORTCUT, InGetGuid(),
                                         exePath));

    struct Row {
        uint32_t csidl, flags;
        bool     subFolder, webLinks;
    };
    const Row rows[4] = {
        {IN_CSIDL_COMMON_PROGRAMS | IN_CSIDL_FLAG_CREATE, 5, true, true},
        {IN_CSIDL_PROGRAMS | IN_CSIDL_FLAG_CREATE, 6, true, true},
        {IN_CSIDL_COMMON_DESKTOPDIRECTORY | IN_CSIDL_FLAG_CREATE, 13, false, false},
        {IN_CSIDL_DESKTOPDIRECTORY | IN_CSIDL_FLAG_CREATE, 14, false, false},
    };
    char16_t name9[OS_PATH_MAX], name10[OS_PATH_MAX];
    InGetStringW(9, OS_PATH_MAX, name9);
    InGetStringW(10, OS_PATH_MAX, name10);
    for (const Row& row : rows) {
        char16_t folder[OS_PATH_MAX];
        // A folder the system cannot name drops its whole row without failing the installation.
        if (!InGetSpecialFolder(row.csidl, OS_PATH_MAX, folder)) continue;
        std::u16string at = row.subFolder ? Join(folder, title) : std::u16string(folder);
        list->Append(InNewMakeDirectoryAction(row.flags, at.c_str()));
        list->Append(InNewShortcutAction(row.flags, at.c_str(), title.c_str(), exePath, nullptr));
        if (row.webLinks) {
            list->Append(InNewUrlShortcutAction(row.flags, at.c_str(), name9, InGetString(11)));
            list->Append(InNewUrlShortcutAction(row.flags, at.c_str(), name10, InGetString(12)));
        }
    }

    char16_t command[OS_PATH_MAX + 16];
    // The quotes keep a path with spaces in one piece. The 16 extra units cover both quotes and
    // the 11 units of " -uninstall".
    StrPrintf(command, OS_PATH_MAX + 16, u"\"%s\" -uninstall", exePath);
    // A null name creates the bare key. StoreCreatedDirs later opens this same key to add the
    // folder names.
    list->Append(InNewRegStringAction(IN_ACTION_MACHINE, HKEY_LOCAL_MACHINE, uninstallKey.c_str(), nullptr, nullptr));
    list->Append(InNewRegStringAction(IN_ACTION_USER, HKEY_CURRENT_USER, uninstallKey.c_str(), nullptr, nullptr));
    list->Append(InNewRegStringAction(IN_ACTION_MACHINE, HKEY_LOCAL_MACHINE, uninstallKey.c_str(), u"DisplayName",
                                      title.c_str()));
    list->Append(InNewRegStringAction(IN_ACTION_USER, HKEY_CURRENT_USER, uninstallKey.c_str(), u"DisplayName",
                                      title.c_str()));
    list->Append(InNewRegStringAction(IN_ACTION_MACHINE, HKEY_LOCAL_MACHINE, uninstallKey.c_str(),
                                      u"UninstallString", command));
    list->Append(InNewRegStringAction(IN_ACTION_USER, HKEY_CURRENT_USER, uninstallKey.c_str(), u"UninstallString",
                                      command));

    // Only for uninstall. These stand at the end of the list and are undone first, so the
    // program's own files are out of the way before its folder is tried.
    if (!image) {
        list->Append(InNewDeleteFileAction(0, WithExt(exePath, u".dat").c_str()));
        list->Append(InNewDeleteFileAction(0, WithExt(exePath, u".tmp").c_str()));
        for (const char16_t* log : kOwnLogs) list->Append(InNewDeleteFileAction(0, Join(exeDir, log).c_str()));
        // Side files a patch may have left ("Vy.000" to "Vy.999").
        for (uint32_t n = 0; n < 1000; ++n) {
            char16_t side[OS_PATH_MAX];
            OsPatchSideName(side, OS_PATH_MAX, exePath, n);
            // One action for each possible number, whether or not the file exists; RemoveFile
            // ignores the missing ones.
            list->Append(InNewDeleteFileAction(0, side));
        }
    }
}

int InInstallImage(const void* image, uint32_t size, const char16_t* targetExePath, const char16_t* asImage) {
    char16_t self[OS_PATH_MAX];
    OsGetExePath(self, OS_PATH_MAX);
    // The running executable is not chosen as the target for the new image: when it is the one
    // being replaced, the image goes beside it, so "/a/game.exe" gives "/a/game.tmp". The registry
    // still gets the real target path.
    const std::u16string imagePath =
        StrCompareNI(self, targetExePath, OS_PATH_MAX) != 0 ? std::u16string(targetExePath)
                                                             : WithExt(targetExePath, u".tmp");
    InActionList list;
    InBuildActions(&list, targetExePath, imagePath.c_str(), image, size);
    uint32_t scope;
    BeginRecord();
    // The client installs itself for the user who runs it, also when that
    // user may write the machine's settings (root): a copy that is not
    // installed never writes a file shared by all users. An installation
    // for all users is the system's package manager's to make.
    InAction* stop = RunList(&list, IN_SCOPE_USER, &scope);
    // The scope was given, so RunList neither switches it nor runs machine actions; a failing
    // action that is not optional ends up here.
    if (stop) {
        InUndoActions(&list, stop, scope);
        return 0;
    }
    list.DestroyAll();
    // Has to follow a successful run, which created the uninstall key. The names are still there
    // after DestroyAll because they are kept outside the actions.
    StoreCreatedDirs(scope);
    OsPatchApply(image, size, imagePath.c_str(), asImage);
    return 1;
}

void InUninstall() {
    char16_t path[OS_PATH_MAX];
    uint32_t scope;
    InGetInstallPathScope(OS_PATH_MAX, path, &scope);
    // No recorded path means there is no installation to remove, so nothing is touched and no
    // message appears.
    if (!path[0]) return;
    // Needed before the undo below, which otherwise has no record of which parent folders install
    // made.
    LoadCreatedDirs(scope);
    InActionList list;
    InBuildActions(&list, path, path, nullptr, 0);
    // Starting from the tail undoes the whole list, though none of its actions were run in this
    // process.
    InUndoActions(&list, list.tail, scope);
    // Forgotten afterwards, so that a later undo in the same process does not act on these names.
    s_recordedDirs.clear();
    s_haveRecord = false;
    InDeleteProductKeys();
    OsMessageBoxA(0, InGetString(14), InGetString(0), OS_MB_OK);
}

// -------------------------------------------------------------- text forms

std::string InDesktopEntryForProgram(const std::string& name, const std::string& program,
                                     const std::vector<std::string>& arguments) {
    std::string exec = ExecArgument(program);
    for (const std::string& a : arguments) exec += " " + ExecArgument(a);
    // The command is escaped twice, first as an Exec argument and then as a string value. The
    // program "a$b" becomes "a\$b" in quotes, and the file then holds "a\\$b".
    return "[Desktop Entry]\nType=Application\nVersion=1.4\nName=" + EscapeValue(name) + "\nExec=" +
           EscapeValue(exec) + "\nTerminal=false\nCategories=Game;\n";
}

std::string InDesktopEntryForLink(const std::string& name, const std::string& url) {
    return "[Desktop Entry]\nType=Link\nVersion=1.4\nName=" + EscapeValue(name) + "\nURL=" + EscapeValue(url) + "\n";
}

// Nothing is special to the shell inside single quotes except the quote itself, so each one closes
// the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
std::string InShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += "'\\''";
        else out.push_back(c);
    }
    return out + "'";
}

// kill -0 sends no signal and only tests whether the process still exists, so the script waits for
// it to exit. It then deletes the program, its folder if that is empty, and last the script with
// its own folder.
std::string InSelfDeleteScript(const std::string& exe, int pid, const std::string& scriptPath) {
    const std::string folder = Parent(exe), own = Parent(scriptPath);
    return "#!/bin/sh\n"
           "# Removes an uninstalled program once it has exited.\n"
           "# The paths are single-quoted on purpose: nothing in them expands.\n"
           "# shellcheck disable=SC2016\n"
           "pid=" + std::to_string(pid) + "\n"
           "while kill -0 \"$pid\" 2>/dev/null; do\n"
           "    sleep 1\n"
           "done\n"
           "rm -f -- " + InShellQuote(exe) + "\n"
           "rmdir -- " + InShellQuote(folder) + " 2>/dev/null\n"
           "rm -f -- " + InShellQuote(scriptPath) + "\n"
           "rmdir -- " + InShellQuote(own) + "\n";
}

std::string InLastSelfDeleteFolder() { return s_lastSelfDeleteFolder; }

void InScheduleSelfDelete(const char16_t* exePath) {
    // A private folder of its own: no other user can swap the script.
    char16_t temp[OS_PATH_MAX];
    OsGetTempDir(temp, OS_PATH_MAX);
    std::string pattern = Native(temp) + "/velmora-uninstall-XXXXXX";
    std::vector<char> dir(pattern.begin(), pattern.end());
    // mkdtemp needs a writable, zero-terminated buffer, because it replaces the X characters in
    // place with the name it chose.
    dir.push_back(0);
    if (!mkdtemp(dir.data())) {
        LogMsgA(LOG_LEVEL_ERROR, "InScheduleSelfDelete: no private folder for the script [%u]", unsigned(errno));
        return;
    }
    s_lastSelfDeleteFolder = dir.data();
    const std::string script = s_lastSelfDeleteFolder + "/_uninvy.sh";
    // The process waited for is this one, so the deletion begins only after the uninstaller itself
    // has ended.
    const std::string text = InSelfDeleteScript(Native(exePath), int(getpid()), script);
    if (!WriteNewFile(script, text.data(), text.size(), 0700)) {
        LogMsgA(LOG_LEVEL_ERROR, "InScheduleSelfDelete: cannot write %s", script.c_str());
        // The folder was made just for the script, so it goes too when the script cannot be
        // written.
        rmdir(s_lastSelfDeleteFolder.c_str());
        return;
    }
    // Kept in named variables because info stores only pointers to the text, which must stay valid
    // until the call below returns.
    const std::u16string wscript = Wide(script), wdir = Wide(s_lastSelfDeleteFolder);
    InShellExecuteInfo info{};
    info.mask = IN_SEE_MASK_NO_CONSOLE | IN_SEE_MASK_UNICODE | IN_SEE_MASK_FLAG_NO_UI;
    info.verb = u"open";
    info.file = wscript.c_str();
    info.directory = wdir.c_str();
    info.show = IN_SW_HIDE;
    InShellExecuteEx(&info);
}
