// File-backed registry store.
//
// Hive file format (UTF-8 text, one record per line):
//   VelmoraRegistry 1
//   K "Software\\Velmora"
//   V "Path" 1 2f006f0070007400000000
// K names a key by its path from the hive's root; V gives a value of the last
// key: its name, its type number and its bytes in hexadecimal. In quoted
// names \\ and \" stand for themselves and \xHH for a byte.
#include "Platform/Os/PlatReg.h"
#include "Platform/Os/PlatUser.h"
#include "Base/rtl/Log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t kMaxFileBytes = 16u << 20;
const char kHeader[] = "VelmoraRegistry 1";

struct Value {
    std::u16string name;
    uint32_t type = 0;
    std::string bytes;
};

struct Key {
    std::u16string name;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Key>> subkeys;
};

char16_t Fold(char16_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 192 && c <= 222 && c != 215))
        return char16_t(c + 32);
    return c;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i]))
            return false;
    return true;
}

Key* FindChild(Key* key, const std::u16string& name) {
    for (auto& k : key->subkeys)
        if (SameName(k->name, name))
            return k.get();
    return nullptr;
}

Value* FindValue(Key* key, const std::u16string& name) {
    for (auto& v : key->values)
        if (SameName(v.name, name))
            return &v;
    return nullptr;
}

// Splits a key path into names; false for an invalid path.
bool SplitPath(const char16_t* path, std::vector<std::u16string>* names) {
    names->clear();
    if (!path)
        return false;
    std::u16string cur;
    const char16_t* p = path;
    if (!*p)
        return true;
    for (;; ++p) {
        if (*p == u'\\' || *p == 0) {
            if (cur.empty() || cur.size() > PLAT_REG_MAX_KEY_NAME)
                return false;
            names->push_back(cur);
            cur.clear();
            if (!*p)
                return true;
        } else {
            if (*p < 32)
                return false;
            cur.push_back(*p);
        }
    }
}

// ------------------------------------------------------------ text form
void AppendUtf8(std::string* out, const std::u16string& s) {
    for (char16_t c : s) {
        uint32_t u = c;
        if (u < 0x80) out->push_back(char(u));
        else if (u < 0x800) { out->push_back(char(0xC0 | (u >> 6))); out->push_back(char(0x80 | (u & 0x3F))); }
        else {
            out->push_back(char(0xE0 | (u >> 12)));
            out->push_back(char(0x80 | ((u >> 6) & 0x3F)));
            out->push_back(char(0x80 | (u & 0x3F)));
        }
    }
}

void AppendQuoted(std::string* out, const std::u16string& s) {
    std::string utf8;
    AppendUtf8(&utf8, s);
    out->push_back('"');
    for (unsigned char c : utf8) {
        if (c == '\\' || c == '"') {
            out->push_back('\\');
            out->push_back(char(c));
        } else if (c < 32 || c == 127) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            *out += buf;
        } else {
            out->push_back(char(c));
        }
    }
    out->push_back('"');
}

void WriteKey(std::string* out, const Key& key, const std::u16string& path) {
    if (!path.empty() || !key.values.empty()) {
        *out += "K ";
        AppendQuoted(out, path);
        *out += "\n";
    }
    static const char hex[] = "0123456789abcdef";
    for (const Value& v : key.values) {
        *out += "V ";
        AppendQuoted(out, v.name);
        *out += " " + std::to_string(v.type) + " ";
        for (unsigned char b : v.bytes) {
            out->push_back(hex[b >> 4]);
            out->push_back(hex[b & 15]);
        }
        *out += "\n";
    }
    for (const auto& sub : key.subkeys)
        WriteKey(out, *sub, path.empty() ? sub->name : path + u'\\' + sub->name);
}

// Strict UTF-8 decoding of units below 0x10000 (what the writer produces).
bool DecodeUtf8(const std::string& in, std::u16string* out) {
    out->clear();
    for (size_t i = 0; i < in.size();) {
        unsigned char c = in[i];
        uint32_t u;
        size_t len;
        if (c < 0x80) { u = c; len = 1; }
        else if ((c & 0xE0) == 0xC0) { u = c & 0x1F; len = 2; }
        else if ((c & 0xF0) == 0xE0) { u = c & 0x0F; len = 3; }
        else return false;
        if (i + len > in.size()) return false;
        for (size_t k = 1; k < len; ++k) {
            unsigned char cc = in[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            u = (u << 6) | (cc & 0x3F);
        }
        out->push_back(char16_t(u));
        i += len;
    }
    return true;
}

// Reads one quoted name at *p; false when malformed.
bool ParseQuoted(const char** p, std::u16string* out) {
    const char* s = *p;
    if (*s != '"') return false;
    ++s;
    std::string bytes;
    while (*s != '"') {
        if (!*s) return false;
        if (*s == '\\') {
            ++s;
            if (*s == '\\' || *s == '"') bytes.push_back(*s++);
            else if (*s == 'x' && isxdigit((unsigned char)s[1]) && isxdigit((unsigned char)s[2])) {
                char h[3] = {s[1], s[2], 0};
                bytes.push_back(char(std::strtoul(h, nullptr, 16)));
                s += 3;
            } else return false;
        } else {
            bytes.push_back(*s++);
        }
    }
    *p = s + 1;
    return DecodeUtf8(bytes, out);
}

// Parses a hive file; on failure *error names the fault and *line its line.
bool Parse(const std::string& text, Key* root, std::string* error, unsigned* lineNo) {
    size_t pos = 0;
    *lineNo = 0;
    Key* current = nullptr;
    std::vector<std::u16string> names;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) { *error = "unterminated line"; ++*lineNo; return false; }
        std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        ++*lineNo;
        if (*lineNo == 1) {
            if (line != kHeader) { *error = "not a registry file"; return false; }
            continue;
        }
        const char* p = line.c_str();
        if (line.rfind("K ", 0) == 0) {
            p += 2;
            std::u16string path;
            if (!ParseQuoted(&p, &path) || *p || !SplitPath(path.c_str(), &names)) {
                *error = "bad key";
                return false;
            }
            current = root;
            for (auto& n : names) {
                Key* child = FindChild(current, n);
                if (!child) {
                    current->subkeys.push_back(std::make_unique<Key>());
                    child = current->subkeys.back().get();
                    child->name = n;
                }
                current = child;
            }
        } else if (line.rfind("V ", 0) == 0) {
            p += 2;
            Value v;
            if (!current || !ParseQuoted(&p, &v.name) || *p != ' ' || v.name.size() > PLAT_REG_MAX_VALUE_NAME) {
                *error = "bad value name";
                return false;
            }
            ++p;
            char* after = nullptr;
            errno = 0;
            unsigned long type = std::strtoul(p, &after, 10);
            if (after == p || *after != ' ' || errno || type > 0xFFFFFFFFul) { *error = "bad value type"; return false; }
            v.type = uint32_t(type);
            p = after + 1;
            size_t hexLen = std::strlen(p);
            if (hexLen % 2 || hexLen / 2 > PLAT_REG_MAX_DATA) { *error = "bad value data"; return false; }
            for (size_t i = 0; i < hexLen; i += 2) {
                if (!isxdigit((unsigned char)p[i]) || !isxdigit((unsigned char)p[i + 1])) {
                    *error = "bad value data";
                    return false;
                }
                char h[3] = {p[i], p[i + 1], 0};
                v.bytes.push_back(char(std::strtoul(h, nullptr, 16)));
            }
            if (FindValue(current, v.name)) { *error = "duplicate value"; return false; }
            current->values.push_back(std::move(v));
        } else {
            *error = "unknown record";
            return false;
        }
    }
    if (*lineNo == 0) { *error = "not a registry file"; return false; }
    return true;
}

// ------------------------------------------------------------ hives
struct Hive {
    std::string path;           // the hive file; empty: default not yet chosen
    bool explicitPath = false;
    bool requireRootOwner = false;
    Key root;
    bool loaded = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    struct timespec mtime {};
};

std::mutex s_mutex;
Hive s_hives[2];

void ChooseDefaultPath(PlatRegHive which, Hive* hive) {
    if (hive->explicitPath || !hive->path.empty())
        return;
    if (which == PLAT_REG_MACHINE) {
        hive->path = "/etc/Velmora/registry";
        hive->requireRootOwner = true;
    } else {
        char dir[4096];
        if (PlatUserFolderUtf8(PLAT_FOLDER_CONFIG, dir, sizeof dir))
            hive->path = std::string(dir) + "/Velmora/registry";
    }
}

// Brings the cached tree up to date with the file; under s_mutex.
void Refresh(PlatRegHive which, Hive* hive) {
    ChooseDefaultPath(which, hive);
    struct stat st;
    if (hive->path.empty() || stat(hive->path.c_str(), &st) != 0) {
        hive->root = Key{};
        hive->loaded = true;
        hive->size = -1;
        return;
    }
    if (hive->loaded && st.st_dev == hive->dev && st.st_ino == hive->ino && st.st_size == hive->size &&
        st.st_mtim.tv_sec == hive->mtime.tv_sec && st.st_mtim.tv_nsec == hive->mtime.tv_nsec)
        return;
    hive->root = Key{};
    hive->loaded = true;
    hive->dev = st.st_dev;
    hive->ino = st.st_ino;
    hive->size = st.st_size;
    hive->mtime = st.st_mtim;
    if (hive->requireRootOwner && (st.st_uid != 0 || (st.st_mode & 022))) {
        LogMsgA(LOG_LEVEL_ERROR, "Registry file '%s' is not owned by root or is writable by others; ignored", hive->path.c_str());
        return;
    }
    if (!S_ISREG(st.st_mode) || size_t(st.st_size) > kMaxFileBytes) {
        // Unreadable as a hive: the next save would replace it and lose
        // every value in it, so the user's file is kept aside first.
        if (which == PLAT_REG_USER) {
            std::string aside = hive->path + ".bad";
            if (rename(hive->path.c_str(), aside.c_str()) == 0) {
                LogMsgA(LOG_LEVEL_ERROR, "Registry file '%s' is not a regular file of at most %u bytes; kept as '%s'",
                        hive->path.c_str(), unsigned(kMaxFileBytes), aside.c_str());
                hive->size = -1;
                return;
            }
        }
        LogMsgA(LOG_LEVEL_ERROR, "Registry file '%s' is not a regular file of at most %u bytes; ignored", hive->path.c_str(),
                unsigned(kMaxFileBytes));
        return;
    }
    std::string text;
    int fd = open(hive->path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        LogMsgA(LOG_LEVEL_ERROR, "Registry file '%s' cannot be read (%d)", hive->path.c_str(), errno);
        return;
    }
    char buf[65536];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0 && text.size() <= kMaxFileBytes)
        text.append(buf, size_t(n));
    close(fd);
    std::string error;
    unsigned line = 0;
    if (Parse(text, &hive->root, &error, &line))
        return;
    hive->root = Key{};
    if (which == PLAT_REG_USER) {
        // Keep the damaged file for the user; the hive starts again empty.
        std::string aside = hive->path + ".bad";
        rename(hive->path.c_str(), aside.c_str());
        LogMsgA(LOG_LEVEL_ERROR, "Registry file '%s' is damaged (%s, line %u); kept as '%s'", hive->path.c_str(),
                error.c_str(), line, aside.c_str());
        hive->size = -1;
    } else {
        LogMsgA(LOG_LEVEL_ERROR, "Registry file '%s' is damaged (%s, line %u); ignored", hive->path.c_str(), error.c_str(), line);
    }
}

int32_t Save(Hive* hive) {
    if (hive->path.empty())
        return PLAT_REG_ACCESS_DENIED;
    std::string dir = hive->path.substr(0, hive->path.rfind('/'));
    if (!dir.empty()) {
        // Create missing parents, private to the user.
        for (size_t p = 1; p <= dir.size(); ++p)
            if (p == dir.size() || dir[p] == '/')
                mkdir(dir.substr(0, p).c_str(), 0700);
    }
    std::string text = std::string(kHeader) + "\n";
    WriteKey(&text, hive->root, u"");
    // The new text goes to a file of our own, made here and now: a name left
    // over (or planted as a link) is removed, never written through.
    std::string tmp = hive->path + ".tmp";
    unlink(tmp.c_str());
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  hive->requireRootOwner ? 0644 : 0600);
    if (fd < 0)
        return errno == EACCES || errno == EPERM || errno == EROFS ? PLAT_REG_ACCESS_DENIED : PLAT_REG_ACCESS_DENIED;
    size_t off = 0;
    bool ok = true;
    while (off < text.size()) {
        ssize_t w = write(fd, text.data() + off, text.size() - off);
        if (w <= 0) { ok = false; break; }
        off += size_t(w);
    }
    ok = ok && fsync(fd) == 0;
    close(fd);
    if (!ok || rename(tmp.c_str(), hive->path.c_str()) != 0) {
        unlink(tmp.c_str());
        LogMsgA(LOG_LEVEL_ERROR, "Registry file '%s' could not be written (%d)", hive->path.c_str(), errno);
        return PLAT_REG_ACCESS_DENIED;
    }
    struct stat st;
    if (stat(hive->path.c_str(), &st) == 0) {
        hive->dev = st.st_dev;
        hive->ino = st.st_ino;
        hive->size = st.st_size;
        hive->mtime = st.st_mtim;
    }
    return PLAT_REG_OK;
}

// Serialises read-modify-write cycles of one hive among processes. The lock
// is a regular file of that name: a link there (planted, or left over) is
// never followed, neither to create a file where it points nor to lock one;
// it is removed and a file of our own made in its place.
class FileLock {
public:
    explicit FileLock(const Hive& hive) {
        if (hive.path.empty()) return;
        const std::string lock = hive.path + ".lock";
        for (int attempt = 0; attempt < 2; ++attempt) {
            int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
            const int error = errno;
            struct stat st;
            if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
                m_fd = fd;
                break;
            }
            if (fd >= 0) close(fd);
            else if (error != ELOOP) break;  // not ours to make (a read-only folder): no lock
            if (attempt == 0)
                LogMsgA(LOG_LEVEL_ERROR, "Registry lock '%s' is not a regular file; replaced", lock.c_str());
            if (unlink(lock.c_str()) != 0) break;
        }
        if (m_fd >= 0) flock(m_fd, LOCK_EX);
    }
    ~FileLock() { if (m_fd >= 0) close(m_fd); }
private:
    int m_fd = -1;
};

Key* Walk(Key* root, const std::vector<std::u16string>& names, bool create) {
    Key* key = root;
    for (auto& n : names) {
        Key* child = FindChild(key, n);
        if (!child) {
            if (!create) return nullptr;
            key->subkeys.push_back(std::make_unique<Key>());
            child = key->subkeys.back().get();
            child->name = n;
        }
        key = child;
    }
    return key;
}

bool ValidValueName(const char16_t* name, std::u16string* out) {
    if (!name) return false;
    out->assign(name);
    return out->size() <= PLAT_REG_MAX_VALUE_NAME;
}

}  // namespace

namespace {

constexpr int32_t kUnchanged = -1;

// Runs one change of a hive under both locks and saves the result; a change
// that answers kUnchanged (nothing to do) or an error saves nothing.
template <class Change>
int32_t Modify(PlatRegHive which, Change change) {
    std::lock_guard<std::mutex> guard(s_mutex);
    Hive* hive = &s_hives[which];
    ChooseDefaultPath(which, hive);
    FileLock lock(*hive);
    Refresh(which, hive);
    int32_t rc = change(&hive->root);
    if (rc == kUnchanged)
        return PLAT_REG_OK;
    if (rc != PLAT_REG_OK)
        return rc;
    rc = Save(hive);
    if (rc != PLAT_REG_OK)
        hive->loaded = false;  // drop the unsaved change
    return rc;
}

}  // namespace

int32_t PlatRegKeyCreate(PlatRegHive which, const char16_t* path) {
    std::vector<std::u16string> names;
    if (!SplitPath(path, &names)) return PLAT_REG_INVALID;
    return Modify(which, [&](Key* root) {
        if (Walk(root, names, false)) return kUnchanged;
        Walk(root, names, true);
        return int32_t(PLAT_REG_OK);
    });
}

int32_t PlatRegKeyExists(PlatRegHive which, const char16_t* path) {
    std::vector<std::u16string> names;
    if (!SplitPath(path, &names)) return PLAT_REG_INVALID;
    std::lock_guard<std::mutex> guard(s_mutex);
    Hive* hive = &s_hives[which];
    Refresh(which, hive);
    return Walk(&hive->root, names, false) ? PLAT_REG_OK : PLAT_REG_NOT_FOUND;
}

int32_t PlatRegKeyDelete(PlatRegHive which, const char16_t* path) {
    std::vector<std::u16string> names;
    if (!SplitPath(path, &names) || names.empty()) return PLAT_REG_INVALID;
    std::u16string last = names.back();
    names.pop_back();
    return Modify(which, [&](Key* root) {
        Key* parent = Walk(root, names, false);
        Key* key = parent ? FindChild(parent, last) : nullptr;
        if (!key) return int32_t(PLAT_REG_NOT_FOUND);
        if (!key->subkeys.empty()) return int32_t(PLAT_REG_ACCESS_DENIED);
        for (size_t i = 0; i < parent->subkeys.size(); ++i) {
            if (parent->subkeys[i].get() == key) {
                parent->subkeys.erase(parent->subkeys.begin() + long(i));
                break;
            }
        }
        return int32_t(PLAT_REG_OK);
    });
}

int32_t PlatRegKeyDeleteIfEmpty(PlatRegHive which, const char16_t* path) {
    std::vector<std::u16string> names;
    if (!SplitPath(path, &names) || names.empty()) return PLAT_REG_INVALID;
    std::u16string last = names.back();
    names.pop_back();
    return Modify(which, [&](Key* root) {
        Key* parent = Walk(root, names, false);
        Key* key = parent ? FindChild(parent, last) : nullptr;
        if (!key) return int32_t(PLAT_REG_NOT_FOUND);
        if (!key->subkeys.empty() || !key->values.empty()) return int32_t(PLAT_REG_ACCESS_DENIED);
        for (size_t i = 0; i < parent->subkeys.size(); ++i) {
            if (parent->subkeys[i].get() == key) {
                parent->subkeys.erase(parent->subkeys.begin() + long(i));
                break;
            }
        }
        return int32_t(PLAT_REG_OK);
    });
}

int32_t PlatRegValueGet(PlatRegHive which, const char16_t* path, const char16_t* name, uint32_t* type, void* data,
                        uint32_t* size) {
    std::vector<std::u16string> names;
    std::u16string valueName;
    if (!SplitPath(path, &names) || !ValidValueName(name, &valueName)) return PLAT_REG_INVALID;
    std::lock_guard<std::mutex> guard(s_mutex);
    Hive* hive = &s_hives[which];
    Refresh(which, hive);
    Key* key = Walk(&hive->root, names, false);
    Value* v = key ? FindValue(key, valueName) : nullptr;
    if (!v) return PLAT_REG_NOT_FOUND;
    if (type) *type = v->type;
    uint32_t capacity = size ? *size : 0;
    if (size) *size = uint32_t(v->bytes.size());
    if (data) {
        if (v->bytes.size() > capacity) return PLAT_REG_MORE_DATA;
        std::memcpy(data, v->bytes.data(), v->bytes.size());
    }
    return PLAT_REG_OK;
}

int32_t PlatRegValueSet(PlatRegHive which, const char16_t* path, const char16_t* name, uint32_t type,
                        const void* data, uint32_t size) {
    std::vector<std::u16string> names;
    std::u16string valueName;
    if (!SplitPath(path, &names) || !ValidValueName(name, &valueName) || size > PLAT_REG_MAX_DATA ||
        (size && !data))
        return PLAT_REG_INVALID;
    return Modify(which, [&](Key* root) {
        Key* key = Walk(root, names, false);
        if (!key) return int32_t(PLAT_REG_NOT_FOUND);
        Value* v = FindValue(key, valueName);
        if (!v) {
            key->values.push_back(Value{});
            v = &key->values.back();
            v->name = valueName;
        }
        v->type = type;
        v->bytes.assign(static_cast<const char*>(data), size);
        return int32_t(PLAT_REG_OK);
    });
}

int32_t PlatRegValueDelete(PlatRegHive which, const char16_t* path, const char16_t* name) {
    std::vector<std::u16string> names;
    std::u16string valueName;
    if (!SplitPath(path, &names) || !ValidValueName(name, &valueName)) return PLAT_REG_INVALID;
    return Modify(which, [&](Key* root) {
        Key* key = Walk(root, names, false);
        if (!key) return int32_t(PLAT_REG_NOT_FOUND);
        for (size_t i = 0; i < key->values.size(); ++i) {
            if (SameName(key->values[i].name, valueName)) {
                key->values.erase(key->values.begin() + long(i));
                return int32_t(PLAT_REG_OK);
            }
        }
        return int32_t(PLAT_REG_NOT_FOUND);
    });
}

void PlatRegSetHiveFile(PlatRegHive which, const char* path, bool requireRootOwner) {
    std::lock_guard<std::mutex> guard(s_mutex);
    Hive* hive = &s_hives[which];
    *hive = Hive{};
    if (path) {
        hive->path = path;
        hive->explicitPath = true;
        hive->requireRootOwner = requireRootOwner;
    }
}
