// The user's folders (XDG base and user directories) and locale, read from
// the environment. Values that are not usable (relative paths, a runtime
// folder that others could reach, malformed locale names) are refused with
// a logged error and the documented fallback is used.
#pragma once
#include <cstddef>
#include <cstdint>

enum PlatFolder : uint32_t {
    PLAT_FOLDER_DOCUMENTS = 0,  // $XDG_DOCUMENTS_DIR, else that of user-dirs.dirs, else ~/Documents
    PLAT_FOLDER_DATA = 1,       // $XDG_DATA_HOME, else ~/.local/share
    PLAT_FOLDER_CONFIG = 2,     // $XDG_CONFIG_HOME, else ~/.config
    PLAT_FOLDER_RUNTIME = 3,    // $XDG_RUNTIME_DIR, else a private /tmp/velmora-<uid>
    PLAT_FOLDER_DESKTOP = 4,    // $XDG_DESKTOP_DIR, else that of user-dirs.dirs, else ~/Desktop
    PLAT_FOLDER_CACHE = 5,      // $XDG_CACHE_HOME, else ~/.cache
};

// UTF-8 path without a trailing '/'; false (empty output) when none is known
// or it does not fit.
bool PlatUserFolderUtf8(PlatFolder folder, char* out, size_t n);

// The user's locale: ISO 639 language and ISO 3166 territory in lower and
// upper case ("ko", "KR"); empty texts when the locale names none.
struct PlatLocale {
    char language[4];
    char territory[4];
};
void PlatGetLocale(PlatLocale* locale);
