// The portal sign-in library of the loopback test set-up: the twelve exports
// over an account table named by a setting. It signs in by e-mail and
// password digest, lists the account's game accounts and issues game
// tokens that the loopback login server can check. Every answer is given
// through the notification callback before the call returns, so it arrives
// on the caller's thread.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#define PORTAL_EXPORT extern "C" __attribute__((visibility("default")))

// The library's own view of its interface; the client's binding declares
// the same layouts (Platform/Portal/PortalApi.h), which the loopback tests
// exercise end to end.
extern "C" {
struct PortalNotifyRecord {
    uint16_t error;
    uint16_t detail[3];
    uint32_t value[4];
    const char16_t* const* names;
};
struct PortalAccountList {
    uint32_t reserved[2];
    const char16_t* const* names;
    uint32_t count;
};
typedef void (*PortalNotifyProc)(uint32_t code, uintptr_t user, const PortalNotifyRecord* record);
}
static_assert(sizeof(PortalNotifyRecord) == 32 && sizeof(PortalAccountList) == 24);

namespace {

enum : uint32_t {
    PORTAL_NOTIFY_SIGNED_IN  = 0,
    PORTAL_NOTIFY_STEP       = 1,
    PORTAL_NOTIFY_GAME_TOKEN = 2,
    PORTAL_NOTIFY_ACCOUNTS   = 4,
};
constexpr const char* kPortalAccountsEnv = "VELMORA_PORTAL_ACCOUNTS";
constexpr const char* kPortalSecretEnv = "VELMORA_PORTAL_SECRET";
constexpr const char* kPortalDefaultSecret = "velmora-loopback-portal-secret";

struct Account {
    std::string email;  // lower case
    std::string digestHex;
    std::vector<std::u16string> games;
    uint16_t error = 0;
    // A secondary question asked after the password: its kind (0 none) and
    // the SHA-1 of the answer's UTF-16 units.
    uint32_t    questionKind = 0;
    std::string answerHex;
};

PortalNotifyProc s_notify;
uintptr_t        s_user;
bool             s_signedIn;
bool             s_asking;  // the password was right, the question's answer is awaited
Account          s_account;
uint8_t          s_userId[16];
std::vector<const char16_t*> s_names;

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string Narrow(const char16_t* s) {
    std::string out;
    for (; s && *s; ++s) out.push_back(*s < 0x80 ? char(*s) : '?');
    return out;
}

std::string LowerAz(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return s;
}

// SHA-1 of the concatenated parts. The library is a separate product that
// cannot link the client's static runtime, so it carries its own.
struct Sha1 {
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    uint8_t  block[64];
    size_t   used = 0;
    uint64_t total = 0;
    static uint32_t Rol(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
    void Compress() {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
                   block[4 * i + 3];
        for (int i = 16; i < 80; ++i) w[i] = Rol(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f, k;
            if (i < 20) f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40) f = b ^ c ^ d, k = 0x6ED9EBA1;
            else if (i < 60) f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            else f = b ^ c ^ d, k = 0xCA62C1D6;
            const uint32_t t = Rol(a, 5) + f + e + k + w[i];
            e = d, d = c, c = Rol(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    void Update(const void* data, size_t n) {
        const auto* p = static_cast<const uint8_t*>(data);
        total += n;
        while (n--) {
            block[used++] = *p++;
            if (used == 64) Compress(), used = 0;
        }
    }
    void Final(uint8_t out[20]) {
        const uint64_t bits = total * 8;
        const uint8_t one = 0x80, zero = 0;
        Update(&one, 1);
        while (used != 56) Update(&zero, 1);
        uint8_t len[8];
        for (int i = 0; i < 8; ++i) len[i] = uint8_t(bits >> (56 - 8 * i));
        Update(len, 8);
        for (int i = 0; i < 20; ++i) out[i] = uint8_t(h[i / 4] >> (24 - 8 * (i % 4)));
    }
};

void Sha1Parts(std::initializer_list<std::pair<const void*, size_t>> parts, uint8_t out[20]) {
    Sha1 s;
    for (const auto& p : parts) s.Update(p.first, p.second);
    s.Final(out);
}

std::string Hex(const uint8_t* p, size_t n) {
    std::string s;
    char b[3];
    for (size_t i = 0; i < n; ++i) {
        std::snprintf(b, sizeof b, "%02x", p[i]);
        s += b;
    }
    return s;
}

bool FindAccount(const std::string& email, Account* out) {
    const char* path = std::getenv(kPortalAccountsEnv);
    if (!path || !*path) return false;
    std::ifstream f(path);
    for (std::string line; std::getline(f, line);) {
        if (auto h = line.find('#'); h != std::string::npos) line.resize(h);
        std::istringstream in(line);
        Account a;
        std::string games, characters;
        if (!(in >> a.email >> a.digestHex >> games >> characters)) continue;
        a.email = LowerAz(a.email);
        if (a.email != email) continue;
        // Then optional: a sign-in error number, "ask=KIND:SHA1" for a
        // question; other "key=value" fields belong to the login server.
        for (std::string field; in >> field;) {
            if (field.find('=') != std::string::npos && field.rfind("ask=", 0) != 0) continue;
            if (field.rfind("ask=", 0) == 0) {
                const size_t colon = field.find(':');
                if (colon == std::string::npos) continue;
                a.questionKind = uint32_t(std::strtoul(field.c_str() + 4, nullptr, 10));
                a.answerHex = field.substr(colon + 1);
            } else {
                a.error = uint16_t(std::strtoul(field.c_str(), nullptr, 10));
            }
        }
        if (games != "-") {
            std::istringstream g(games);
            for (std::string name; std::getline(g, name, ',');)
                if (!name.empty()) a.games.push_back(Wide(name));
        }
        *out = a;
        return true;
    }
    return false;
}

std::string Secret() {
    const char* s = std::getenv(kPortalSecretEnv);
    return s && *s ? s : kPortalDefaultSecret;
}

void Notify(uint32_t code, uint16_t error, const uint32_t* values = nullptr, const char16_t* const* names = nullptr) {
    PortalNotifyRecord r{};
    r.error = error;
    if (error) r.detail[0] = uint16_t(code);
    if (values) std::memcpy(r.value, values, sizeof r.value);
    r.names = names;
    if (s_notify) s_notify(code, s_user, &r);
}

}  // namespace

PORTAL_EXPORT int PortalInitialize(uint32_t) { return 0; }
PORTAL_EXPORT int PortalInitializeWithParams(uint32_t, uint32_t, uint32_t, uint32_t, const char*) { return 0; }
PORTAL_EXPORT void PortalStartCleanup() { s_notify = nullptr; }
PORTAL_EXPORT void PortalDestroy() {
    s_signedIn = false;
    s_asking = false;
    s_names.clear();
    s_account = Account{};
}

PORTAL_EXPORT void PortalRegisterNotify(PortalNotifyProc proc, uintptr_t user) {
    s_notify = proc;
    s_user = user;
}

PORTAL_EXPORT int PortalLogin(const char16_t* email, const char16_t* password, const char*) {
    s_signedIn = false;
    s_asking = false;
    const std::string lower = LowerAz(Narrow(email));
    Account a;
    if (!FindAccount(lower, &a)) {
        Notify(PORTAL_NOTIFY_SIGNED_IN, 3);
        return 0;
    }
    // The digest the table keeps: SHA-1 of the password's UTF-16 units and
    // then those of the lower-cased e-mail.
    std::u16string pw(password ? password : u"");
    const std::u16string em = Wide(lower);
    uint8_t d[20];
    Sha1Parts({{pw.data(), pw.size() * 2}, {em.data(), em.size() * 2}}, d);
    if (Hex(d, 20) != a.digestHex) {
        Notify(PORTAL_NOTIFY_SIGNED_IN, 3);
        return 0;
    }
    if (a.error) {
        Notify(PORTAL_NOTIFY_SIGNED_IN, a.error);
        return 0;
    }
    s_account = a;
    const char prefix[] = "portal-user:";
    const std::u16string p = Wide(prefix);
    uint8_t id[20];
    Sha1Parts({{p.data(), p.size() * 2}, {em.data(), em.size() * 2}}, id);
    std::memcpy(s_userId, id, 16);
    s_names.clear();
    for (const auto& g : s_account.games) s_names.push_back(g.c_str());
    if (s_account.questionKind) {
        // Signed in only once the question is answered.
        s_asking = true;
        const uint32_t values[4] = {s_account.questionKind, 0, 0, 0};
        Notify(PORTAL_NOTIFY_STEP, 0, values);
        return 0;
    }
    s_signedIn = true;
    Notify(PORTAL_NOTIFY_SIGNED_IN, 0);
    return 0;
}

PORTAL_EXPORT int PortalLoginSecondaryAuth(const char16_t* code, uint32_t) {
    if (!s_asking) {
        Notify(PORTAL_NOTIFY_STEP, s_signedIn ? 0 : 3);
        return 0;
    }
    // One answer per question: right, the sign-in completes; wrong, it
    // fails as a wrong password does.
    s_asking = false;
    const std::u16string answer(code ? code : u"");
    uint8_t d[20];
    Sha1Parts({{answer.data(), answer.size() * 2}}, d);
    if (Hex(d, 20) != s_account.answerHex) {
        Notify(PORTAL_NOTIFY_SIGNED_IN, 3);
        return 0;
    }
    s_signedIn = true;
    Notify(PORTAL_NOTIFY_SIGNED_IN, 0);
    return 0;
}

PORTAL_EXPORT const uint8_t* PortalGetUserId() { return s_userId; }

PORTAL_EXPORT int PortalListGameAccounts(const char16_t*) {
    const uint32_t values[4] = {0, uint32_t(s_names.size()), 0, 0};
    Notify(PORTAL_NOTIFY_ACCOUNTS, s_signedIn ? 0 : 3, values, s_names.empty() ? nullptr : s_names.data());
    return 0;
}

PORTAL_EXPORT int PortalRequestGameToken(const char16_t*, const char16_t* account) {
    if (!s_signedIn) {
        Notify(PORTAL_NOTIFY_GAME_TOKEN, 4);
        return 0;
    }
    const std::u16string name(account ? account : u"");
    bool known = false;
    for (const auto& g : s_account.games) known |= g == name;
    if (!known) {
        Notify(PORTAL_NOTIFY_GAME_TOKEN, 5);
        return 0;
    }
    const std::string secret = Secret();
    uint8_t t[20];
    Sha1Parts({{secret.data(), secret.size()}, {s_userId, 16}, {name.data(), name.size() * 2}}, t);
    uint32_t values[4];
    std::memcpy(values, t, 16);
    Notify(PORTAL_NOTIFY_GAME_TOKEN, 0, values);
    return 0;
}

PORTAL_EXPORT void PortalCancelLogin() {
    s_signedIn = false;
    s_asking = false;
}

PORTAL_EXPORT int PortalGetGameAccountList(PortalAccountList* list) {
    if (!list) return 1;
    list->names = s_names.empty() ? nullptr : s_names.data();
    list->count = uint32_t(s_names.size());
    return s_signedIn ? 0 : 1;
}
