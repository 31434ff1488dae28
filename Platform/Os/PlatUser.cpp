// User folders and locale from the environment.
#include "Platform/Os/PlatUser.h"
#include "Base/rtl/Log.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsAbsolute(const char* path) {
    return path && path[0] == '/';
}

// A usable absolute path from the environment, else null (logged when set).
const char* EnvPath(const char* name) {
    const char* value = getenv(name);
    // An empty variable counts as unset and is not logged, so only a value that is present but
    // unusable produces an error line.
    if (!value || !*value)
        return nullptr;
    if (!IsAbsolute(value) || std::strlen(value) >= 4096) {
        LogMsgA(LOG_LEVEL_ERROR, "Environment variable %s is not an absolute path; ignored", name);
        return nullptr;
    }
    return value;
}

// Tries $HOME first and the password database second. pw.pw_dir points into the local buf, so it
// has to be copied into the returned string before the function ends. The result is empty when
// neither source gives an absolute path, and callers must check for that before appending to it.
std::string Home() {
    if (const char* home = EnvPath("HOME"))
        return home;
    passwd pw;
    passwd* result = nullptr;
    char buf[4096];
    if (getpwuid_r(getuid(), &pw, buf, sizeof buf, &result) == 0 && result && IsAbsolute(pw.pw_dir))
        return pw.pw_dir;
    return std::string();
}

// Callers promise a path without a trailing slash, so "/home/ann/docs//" becomes "/home/ann/docs".
std::string Trim(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// The fallback is appended as it stands and so must begin with '/': with home "/home/ann" and
// "/.cache" the result is "/home/ann/.cache". Without a home folder the result is empty rather
// than a path at the root.
std::string BaseFolder(const char* env, const char* fallback) {
    if (const char* value = EnvPath(env))
        return Trim(value);
    std::string home = Home();
    return home.empty() ? std::string() : home + fallback;
}

// A user folder: $NAME when it is an absolute path, else NAME from
// user-dirs.dirs (NAME="$HOME/sub" or NAME="/abs"), else the fallback below
// the home folder.
std::string UserDir(const char* name, const char* fallback) {
    if (const char* value = EnvPath(name))
        return Trim(value);
    std::string home = Home();
    std::string config = BaseFolder("XDG_CONFIG_HOME", "/.config");
    if (!config.empty()) {
        if (FILE* f = std::fopen((config + "/user-dirs.dirs").c_str(), "re")) {
            char line[4096];
            size_t nameLen = std::strlen(name);
            std::string found;
            while (std::fgets(line, sizeof line, f)) {
                // The '=' test keeps a longer name with the same beginning from matching.
                // line[nameLen] is read only after the name has matched, so the index stays within
                // the text that was read.
                if (std::strncmp(line, name, nameLen) != 0 || line[nameLen] != '=')
                    continue;
                std::string value = line + nameLen + 1;
                while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
                // A lone quote is both the first and the last character, hence the test for at
                // least two.
                if (value.size() < 2 || value.front() != '"' || value.back() != '"') {
                    LogMsgA(LOG_LEVEL_ERROR, "user-dirs.dirs: %s is malformed; ignored", name);
                    continue;
                }
                value = value.substr(1, value.size() - 2);
                // "$HOME/" has six characters and substr(5) keeps its slash: "$HOME/Docs" becomes
                // "/home/ann" + "/Docs". Other variables are not expanded, so any other value with
                // a '$' is refused. The loop goes on after a match, so the last usable entry wins.
                if (value.rfind("$HOME/", 0) == 0 && !home.empty())
                    found = home + value.substr(5);
                else if (IsAbsolute(value.c_str()) && value.find('$') == std::string::npos)
                    found = value;
                else
                    LogMsgA(LOG_LEVEL_ERROR, "user-dirs.dirs: %s is not an absolute path; ignored", name);
            }
            std::fclose(f);
            if (!found.empty())
                return Trim(found);
        }
    }
    return home.empty() ? std::string() : home + fallback;
}

// A runtime folder must be ours and reachable by nobody else.
bool PrivateFolder(const std::string& path) {
    struct stat st;
    // lstat looks at the entry itself, so a symbolic link is refused even when it leads to a
    // proper folder. The mask 077 covers all group and other bits: mode 0700 passes, 0750 does
    // not.
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() &&
           (st.st_mode & 077) == 0;
}

std::string RuntimeFolder() {
    if (const char* value = EnvPath("XDG_RUNTIME_DIR")) {
        if (PrivateFolder(value))
            return Trim(value);
        LogMsgA(LOG_LEVEL_ERROR, "XDG_RUNTIME_DIR '%s' is not a private folder of this user; ignored", value);
    }
    std::string fallback = "/tmp/velmora-" + std::to_string(unsigned(getuid()));
    // The result is ignored because the folder may be left from an earlier run. /tmp is shared and
    // the name may already belong to someone else, so the check after this decides, whoever made
    // the folder.
    mkdir(fallback.c_str(), 0700);
    if (PrivateFolder(fallback))
        return fallback;
    LogMsgA(LOG_LEVEL_ERROR, "Runtime folder '%s' is not a private folder of this user", fallback.c_str());
    return std::string();
}

}  // namespace

bool PlatUserFolderUtf8(PlatFolder folder, char* out, size_t n) {
    std::string path;
    // A value outside the enumeration matches no case and leaves path empty, which ends in the
    // false return below.
    switch (folder) {
    case PLAT_FOLDER_DOCUMENTS: path = UserDir("XDG_DOCUMENTS_DIR", "/Documents"); break;
    case PLAT_FOLDER_DESKTOP: path = UserDir("XDG_DESKTOP_DIR", "/Desktop"); break;
    case PLAT_FOLDER_DATA: path = BaseFolder("XDG_DATA_HOME", "/.local/share"); break;
    case PLAT_FOLDER_CONFIG: path = BaseFolder("XDG_CONFIG_HOME", "/.config"); break;
    case PLAT_FOLDER_CACHE: path = BaseFolder("XDG_CACHE_HOME", "/.cache"); break;
    case PLAT_FOLDER_RUNTIME: path = RuntimeFolder(); break;
    }
    if (n)
        out[0] = 0;
    // The extra byte is for the terminator: a path of 9 bytes needs n of at least 10. With n zero
    // this test also fails, so nothing is written.
    if (path.empty() || path.size() + 1 > n)
        return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

void PlatGetLocale(PlatLocale* locale) {
    locale->language[0] = locale->territory[0] = 0;
    const char* name = nullptr;
    const char* source = nullptr;
    // The first variable that is not empty decides alone. If its value turns out malformed, the
    // later ones are not tried.
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(var);
        if (value && *value) {
            name = value;
            source = var;
            break;
        }
    }
    if (!name || !std::strcmp(name, "C") || !std::strcmp(name, "POSIX") || !std::strncmp(name, "C.", 2))
        return;
    // language[_TERRITORY][.codeset][@modifier]
    const char* p = name;
    // Each step moves rest past one part of the name. For "pt_BR.UTF-8", lang is 2, terr is 2,
    // ".UTF-8" is skipped and rest stops at the terminator. "sr@latin" gives a language and no
    // territory.
    size_t lang = 0;
    while (p[lang] >= 'a' && p[lang] <= 'z') ++lang;
    const char* rest = p + lang;
    size_t terr = 0;
    // Two or three letters are accepted, which also guarantees that the text and its terminator
    // fit the four-byte fields.
    bool ok = (lang == 2 || lang == 3);
    if (ok && *rest == '_') {
        ++rest;
        while (rest[terr] >= 'A' && rest[terr] <= 'Z') ++terr;
        ok = terr == 2 || terr == 3;
        rest += terr;
    }
    if (ok && *rest == '.') {
        ++rest;
        while (*rest && *rest != '@' && (std::isalnum((unsigned char)*rest) || *rest == '-' || *rest == '_')) ++rest;
    }
    if (ok && *rest == '@') {
        ++rest;
        while (*rest && std::isalnum((unsigned char)*rest)) ++rest;
    }
    // Anything left over means the name did not follow the pattern. Both texts are still empty
    // here, since they are filled only after this test.
    if (!ok || *rest) {
        LogMsgA(LOG_LEVEL_ERROR, "Locale %s is malformed; English is used", source);
        return;
    }
    std::memcpy(locale->language, p, lang);
    locale->language[lang] = 0;
    if (terr) {
        std::memcpy(locale->territory, p + lang + 1, terr);
        locale->territory[terr] = 0;
    }
}
