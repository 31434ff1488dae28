// Installation of the client: its settings in the registry (installed path,
// territory, chapters, disc folder), where user files go, the installer's
// texts, the start-up checks, and the undoable action list that installs
// and uninstalls the program.
//
// On this platform shortcuts are desktop entries (".desktop" files) in the
// user's applications folder and desktop folder; Game Explorer and Media
// Center have nothing to register.
#pragma once
#include <cstdint>

struct OsRegKeyObj;

// ----------------------------------------------------------------- settings
enum : uint32_t {
    IN_STRING_COUNT = 15,
    IN_SCOPE_NONE = 0,
    IN_SCOPE_MACHINE = 1,
    IN_SCOPE_USER = 2,
};

void        InInit(const char* const strings[IN_STRING_COUNT], const uint8_t* guid);
const char* InGetString(uint32_t index);
void        InGetStringW(uint32_t index, uint32_t n, char16_t* out);
const char16_t* InGetProductDirName();
const char16_t* InGetInstallKey();
const uint8_t*  InGetGuid();
// The GUID in its braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
void        InGuidToText(const uint8_t guid[16], char16_t out[39]);

void     InGetInstallPath(uint32_t n, char16_t* out);
void     InGetInstallPathScope(uint32_t n, char16_t* out, uint32_t* scope);
void     InGetCdPath(char16_t* out, uint32_t n);
void     InSetChapterInstalled(int32_t chapter);
int32_t  InGetTerritory();
void     InSetTerritory(int32_t territory);
void     InDeleteProductKeys();
void     InGetUserDir(char16_t* out, uint32_t n);

// Shell folders by their CSIDL numbers (CSIDL_FLAG_CREATE allowed).
enum : uint32_t {
    IN_CSIDL_PROGRAMS = 0x02,
    IN_CSIDL_DESKTOPDIRECTORY = 0x10,
    IN_CSIDL_COMMON_PROGRAMS = 0x17,
    IN_CSIDL_COMMON_DESKTOPDIRECTORY = 0x19,
    IN_CSIDL_LOCAL_APPDATA = 0x1C,
    IN_CSIDL_COMMON_APPDATA = 0x23,
    IN_CSIDL_FLAG_CREATE = 0x8000,
};
uint32_t InGetSpecialFolder(uint32_t csidl, uint32_t n, char16_t* out);

// ---------------------------------------------------------- start-up checks
uint32_t InCheckElevation();
void     InRelaunchElevated();
uint32_t InVerifyGameAccess();
void     OsRunMediaCenterShell();

// What InCheckElevation decides from what it asks the system.
enum InElevation : uint32_t {
    IN_ELEVATION_GO_ON = 0,    // rights enough: start-up goes on
    IN_ELEVATION_RESTART = 1,  // would restart elevated (refused here)
    IN_ELEVATION_ERROR = 2,    // error box, the client ends
};
InElevation InDecideElevation(bool admin, uint32_t installScope, bool uacOn, uint32_t major, uint32_t minor,
                              bool runningAsExe);

// ------------------------------------------------------------ shell execute
enum : uint32_t {
    IN_SEE_MASK_NOCLOSEPROCESS = 0x40,
    IN_SEE_MASK_FLAG_NO_UI = 0x400,
    IN_SEE_MASK_UNICODE = 0x4000,
    IN_SEE_MASK_NO_CONSOLE = 0x8000,
    IN_SW_HIDE = 0,
    IN_SW_SHOWNORMAL = 1,
};
struct InShellExecuteInfo {
    uint32_t        mask;
    const char16_t* verb;
    const char16_t* file;
    const char16_t* parameters;
    const char16_t* directory;
    uint32_t        show;
    int32_t         process;  // with IN_SEE_MASK_NOCLOSEPROCESS: the started process, else -1
};
// "open" of a web address, a file the program wrote or a program of its own;
// "runas" (and every other verb) is refused with a logged reason. 1 when
// something was started.
uint32_t InShellExecuteEx(InShellExecuteInfo* info);

// ------------------------------------------------------------------ actions
enum : uint32_t {
    IN_ACTION_MACHINE = 0x1,
    IN_ACTION_USER = 0x2,
    IN_ACTION_OPTIONAL = 0x4,
    IN_ACTION_SHORTCUT = 0x8,
};

struct InAction {
    InAction*  prev = nullptr;
    InAction*  next = nullptr;
    uint32_t   flags;
    explicit InAction(uint32_t f) : flags(f) {}
    virtual ~InAction() = default;
    virtual int  Do() = 0;
    virtual void Undo() = 0;
};

// The caller's ordered list of actions; it owns them.
struct InActionList {
    InAction* head = nullptr;
    InAction* tail = nullptr;
    void      Append(InAction* action);
    void      DestroyAll();
    ~InActionList() { DestroyAll(); }
};

InAction* InNewDirectoryAction(uint32_t flags, const char16_t* path);
InAction* InNewMakeDirectoryAction(uint32_t flags, const char16_t* path);
InAction* InNewImageFileAction(uint32_t flags, const char16_t* path, const void* bytes, uint32_t size);
// A desktop entry "<folder>/<name>.desktop" that starts target (with args).
InAction* InNewShortcutAction(uint32_t flags, const char16_t* folder, const char16_t* name, const char16_t* target,
                              const char16_t* arguments);
// A desktop entry of type Link that opens a web address.
InAction* InNewUrlShortcutAction(uint32_t flags, const char16_t* folder, const char16_t* name, const char* url);
InAction* InNewGameExplorerAction(uint32_t flags, const uint8_t* guid, const char16_t* exePath);
// Undo deletes exactly the named file (never a pattern).
InAction* InNewDeleteFileAction(uint32_t flags, const char16_t* path);
InAction* InNewRegStringAction(uint32_t flags, OsRegKeyObj* root, const char16_t* subKey, const char16_t* name,
                               const char16_t* text);
InAction* InNewRegDwordAction(uint32_t flags, OsRegKeyObj* root, const char16_t* subKey, const char16_t* name,
                              uint32_t value);

int  InRunActions(InActionList* list);
void InUndoActions(InActionList* list, InAction* from, uint32_t scope);
void InBuildActions(InActionList* list, const char16_t* exePath, const char16_t* imagePath, const void* image,
                    uint32_t size);
int  InInstallImage(const void* image, uint32_t size, const char16_t* targetExePath, const char16_t* asImage);
void InUninstall();
void InScheduleSelfDelete(const char16_t* exePath);
