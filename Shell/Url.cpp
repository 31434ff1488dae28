// The program's web links. Each link kind has a form (which site, how the
// address is put together) and a text; the selected language picks the
// language part of the address.
#include "Shell/Url.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Platform/Os/PlatShell.h"

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// Indexed by the language number, so the order is fixed: the password form in UrlBuild tests the
// same numbers (2 is fr, 8 is jpn). A new language needs a new entry here, the larger array size
// and the higher bound in UrlSetLanguage.
const char* const kLanguageCodes[11] = {"en", "kr", "fr", "de", "it", "es", "cht", "chs", "jpn", "pl", "ru"};

// The sites' base addresses (scheme and host).
constexpr const char kProductSite[] = "http://www.velmora.example";
// None of the sites ends in a slash. The format strings in UrlBuild, or the path of a fixed row,
// supply it.
constexpr const char kAccountSite[] = "https://account.corvane.example";
constexpr const char kMakerHelp[] = "https://help.corvane.example";
constexpr const char kProductHelp[] = "https://support.velmora.example";
constexpr const char kWikiSite[] = "http://wiki.velmora.example";
constexpr const char kStoreSite[] = "http://store.velmora.example";
constexpr const char kPublisherAccounts[] = "https://accounts.publisher.example";
constexpr const char kPublisherSupport[] = "http://support.publisher.example";
constexpr const char kSupportFr[] = "http://support.publisher.example.fr";
constexpr const char kSupportDe[] = "http://support.publisher.example.de";
constexpr const char kSupportIt[] = "http://support.publisher.example.it";
constexpr const char kSupportEs[] = "http://support.publisher.example.es";
constexpr const char kJapanPortal[] = "http://www.velmora.example.jp";
constexpr const char kCompanionSite[] = "http://www.companion.example";

// Selects the case in UrlBuild. The wiki form alone makes use of the caller's extra path; the
// news, fixed and help forms require it to be empty, and the others ignore it.
enum Form : uint8_t {
    FORM_PRODUCT_LANG = 0,
    FORM_ACCOUNT = 1,
    FORM_NEWS = 2,
    FORM_FIXED = 3,
    FORM_HELP = 4,
    FORM_WIKI = 5,
    FORM_PASSWORD = 6,
    FORM_NEWS_ANY = 7,
};

// What `text` means depends on the form: a page, a news id, or the whole site. A fixed row needs a
// non-null `path`, because UrlBuild compares it as a string.
struct Link {
    uint8_t     form;
    const char* text;   // the page, or for fixed addresses the site
    const char* path;   // fixed addresses: the path behind the site
};

// Kinds 1..51; row 0 is kind 0, which is invalid.
const Link kLinks[52] = {
    {0, nullptr, nullptr},
    /* 1 */ {FORM_HELP, "3d-init-failure", nullptr},
    /* 2 */ {FORM_HELP, "unsupported-hardware", nullptr},
    /* 3 */ {FORM_WIKI, "List_of_fansites", nullptr},
    /* 4 */ {FORM_PRODUCT_LANG, "", nullptr},
    /* 5 */ {FORM_WIKI, "Category:Guides", nullptr},
    /* 6 */ {FORM_HELP, "graphics-driver-failure", nullptr},
    /* 7 */ {FORM_HELP, "hardware-failure", nullptr},
    /* 8 */ {FORM_HELP, "networknews", nullptr},
    /* 9 */ {FORM_HELP, "new-player-faq", nullptr},
    /* 10 */ {FORM_FIXED, kAccountSite, "/"},
    /* 11 */ {FORM_ACCOUNT, "password-reset", nullptr},
    /* 12 */ {FORM_FIXED, kAccountSite, "/modals/change-pw"},
    /* 13 */ {FORM_HELP, "blocked-region", nullptr},
    /* 14 */ {FORM_HELP, "gold-buying", nullptr},
    /* 15 */ {FORM_FIXED, kProductHelp, "/hc/en-us/articles/1000000015"},
    /* 16 */ {FORM_HELP, "open-proxy", nullptr},
    /* 17 */ {FORM_FIXED, kProductHelp, "/hc"},
    /* 18 */ {FORM_PASSWORD, "", nullptr},
    /* 19 */ {FORM_WIKI, "Game_updates", nullptr},
    /* 20 */ {FORM_WIKI, "", nullptr},
    /* 21 */ {FORM_NEWS, "2", nullptr},
    /* 22 */ {FORM_NEWS, "4", nullptr},
    /* 23 */ {FORM_NEWS, "5", nullptr},
    /* 24 */ {FORM_NEWS, "1", nullptr},
    /* 25 */ {FORM_NEWS, "3", nullptr},
    /* 26 */ {FORM_FIXED, kProductSite, "/support/account_create-chs.html"},
    /* 27 */ {FORM_FIXED, kProductSite, "/support/account_create-jpn.html"},
    /* 28 */ {FORM_FIXED, kProductSite, "/support/account_create-kr.html"},
    /* 29 */ {FORM_FIXED, kStoreSite, "/"},
    /* 30 */ {FORM_FIXED, kProductSite, "/support/account_create-cht.html"},
    /* 31 */ {FORM_FIXED, kProductSite, "/support/account_edit-chs.html"},
    /* 32 */ {FORM_FIXED, kProductSite, "/support/account_edit-jpn.html"},
    /* 33 */ {FORM_FIXED, kPublisherAccounts, "/cgi-bin/accountManagement.pl"},
    /* 34 */ {FORM_FIXED, kProductSite, "/support/account_edit-halvorn.html"},
    /* 35 */ {FORM_FIXED, kProductSite, "/support/account_edit-cht.html"},
    /* 36 */ {FORM_FIXED, kProductSite, "/support/account_edit_password-cht.html"},
    /* 37 */ {FORM_FIXED, kPublisherAccounts, "/login"},
    /* 38 */ {FORM_FIXED, kCompanionSite, "/"},
    /* 39 */ {FORM_HELP, "articles/1000000039-Error-Code-45", nullptr},
    /* 40 */ {FORM_NEWS_ANY, "11", nullptr},
    /* 41 */ {FORM_NEWS_ANY, "12", nullptr},
    /* 42 */ {FORM_NEWS_ANY, "13", nullptr},
    /* 43 */ {FORM_NEWS_ANY, "14", nullptr},
    /* 44 */ {FORM_NEWS_ANY, "15", nullptr},
    /* 45 */ {FORM_NEWS_ANY, "16", nullptr},
    /* 46 */ {FORM_NEWS_ANY, "17", nullptr},
    /* 47 */ {FORM_NEWS_ANY, "18", nullptr},
    /* 48 */ {FORM_FIXED, kStoreSite, "/"},
    /* 49 */ {FORM_NEWS_ANY, "20", nullptr},
    /* 50 */ {FORM_NEWS_ANY, "21", nullptr},
    /* 51 */ {FORM_NEWS_ANY, "23", nullptr},
};

// Stays within 0..10, since UrlSetLanguage is its one writer; UrlBuild relies on that when it
// indexes the language codes.
std::atomic<int32_t> s_language{0};

}  // namespace

// A number outside the table, such as -1 or 11, selects language 0 (en) and is not reported.
void UrlSetLanguage(int32_t language) { s_language = language >= 0 && language <= 10 ? language : 0; }

int32_t UrlGetLanguage() { return s_language; }

// Looks the kind up in kLinks and lets the row's form decide how site, text and language are
// joined into `out`. `extraPath` must not be null; callers with nothing to add pass an empty
// string.
void UrlBuild(uint32_t kind, const char* extraPath, uint32_t size, char* out) {
    ASSERT(kind >= URL_KIND_FIRST && kind <= URL_KIND_LAST);
    ASSERT(extraPath);
    ASSERT(size);
    ASSERT(out);
    const Link& link = kLinks[kind];
    // Read once, so the code and the later tests on the number agree even if another thread
    // changes the language during the build.
    const int32_t language = s_language;
    const char* code = kLanguageCodes[language];
    switch (link.form) {
    case FORM_PRODUCT_LANG:
        // An empty text drops its path segment, which avoids a double slash: kind 4 in language 2
        // ends in "/fr". Row 0 has this same form value but a null text, so kind 0 must not get
        // here.
        if (link.text[0])
            StrPrintfA(out, size, "%s/%s/%s", kProductSite, link.text, code);
        else
            StrPrintfA(out, size, "%s/%s", kProductSite, code);
        break;
    case FORM_ACCOUNT:
        StrPrintfA(out, size, "%s/%s", kAccountSite, link.text);
        break;
    // Differs from FORM_NEWS_ANY just in requiring an empty extra path. Kind 21 in language 3
    // gives id=2 and lang=de.
    case FORM_NEWS:
        ASSERT(!extraPath[0]);
        [[fallthrough]];
    case FORM_NEWS_ANY:
        StrPrintfA(out, size, "%s/news/default.php?id=%s&lang=%s", kProductSite, link.text, code);
        break;
    case FORM_FIXED: {
        ASSERT(!extraPath[0]);
        // "/" stands for the site's root: the address is the site alone.
        const char* path = std::strcmp(link.path, "/") == 0 ? "" : link.path;
        StrPrintfA(out, size, "%s%s", link.text, path);
        break;
    }
    case FORM_HELP:
        ASSERT(!extraPath[0]);
        // English needs the longer code "en-us" here; other languages use their table code, so
        // kind 9 in language 5 gives "/hc/es/new-player-faq".
        StrPrintfA(out, size, "%s/hc/%s/%s", kMakerHelp, language == 0 ? "en-us" : code, link.text);
        break;
    case FORM_WIKI: {
        // The caller's page wins over the row's text, and "Main_Page" is used when both are empty,
        // as for kind 20 without an extra path.
        const char* page = extraPath[0] ? extraPath : link.text[0] ? link.text : "Main_Page";
        StrPrintfA(out, size, "%s/wiki/%s", kWikiSite, page);
        break;
    }
    // Four languages have their own site and article number, and language 8 has an address of
    // another shape, so it returns early. The rest, for example 1 or 10, share the default site
    // and article 1101.
    case FORM_PASSWORD: {
        const char* site = kPublisherSupport;
        uint32_t article = 1101;
        switch (language) {
        case 2: site = kSupportFr; article = 1102; break;
        case 3: site = kSupportDe; article = 1103; break;
        case 4: site = kSupportIt; article = 1104; break;
        case 5: site = kSupportEs; article = 1105; break;
        case 8: StrPrintfA(out, size, "%s/account/forget_pw.aspx", kJapanPortal); return;
        default: break;
        }
        StrPrintfA(out, size, "%s/kb/article.php?faqid=%u", site, article);
        break;
    }
    default:
        FATAL("Url: link kind %u has the unknown form %u", kind, unsigned(link.form));
    }
}

void UrlBuildLink(uint32_t kind, uint32_t size, char* out) { UrlBuild(kind, "", size, out); }

// Worst case: every byte becomes a three-character escape, plus the terminator. "a b" reserves 10
// bytes although its encoded form "a+b" takes 4.
uint32_t UrlEncodedSize(const char* text) { return 3 * StrLenA(text) + 1; }

// Keeps letters, digits and underscores, turns a space into '+', and escapes every other byte,
// including '-' and '.'. Text that does not fit is cut without a report; a buffer of
// UrlEncodedSize bytes holds it all.
void UrlEncode(char* out, const char* text, uint32_t size) {
    ASSERT(size);
    uint32_t o = 0;
    // Unsigned bytes keep `c >> 4` within 0..15 for values from 0x80 up; a negative char would
    // index before the digit string.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        const unsigned char c = *p;
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
        const uint32_t need = plain || c == ' ' ? 1 : 3;
        // The extra 1 keeps room for the terminator, and testing the whole unit means an escape is
        // never split. With size 3, a leading '/' needs 3 + 1 bytes, so the result is empty.
        if (o + need + 1 > size)
            break;
        if (plain) {
            out[o++] = char(c);
        } else if (c == ' ') {
            out[o++] = '+';
        } else {
            out[o++] = '%';
            // High half first: '/' is 0x2F and becomes "%2F".
            out[o++] = "0123456789ABCDEF"[c >> 4];
            out[o++] = "0123456789ABCDEF"[c & 15];
        }
    }
    out[o] = 0;
}

// The term becomes UTF-8 first because UrlEncode works on single bytes; a non-ASCII character then
// yields one escape per UTF-8 byte.
void UrlBuildWikiSearch(const char16_t* term, uint32_t size, char* out) {
    ASSERT(term && term[0]);
    const uint32_t utf8Size = StrUtf8Size(term, 0xFFFFFFFFu);
    std::vector<char> utf8(utf8Size + 1);
    StrToUtf8(utf8.data(), uint32_t(utf8.size()), term);
    std::vector<char> encoded(UrlEncodedSize(utf8.data()));
    UrlEncode(encoded.data(), utf8.data(), uint32_t(encoded.size()));
    char extra[256];
    // The prefix is added after encoding, since UrlEncode would escape its '?' and '='.
    StrPrintfA(extra, sizeof extra, "?search=%s", encoded.data());
    // Kind 20 is the wiki row with an empty text; the query takes the place of the page name,
    // directly behind "/wiki/".
    UrlBuild(20, extra, size, out);
}

// The launch result is dropped, so a caller that must know whether the browser started has to use
// UrlBuildLink and UrlLaunch itself.
void UrlOpenLink(uint32_t kind) {
    char address[URL_LINK_BUFFER];
    UrlBuildLink(kind, sizeof address, address);
    UrlLaunch(address);
}

int UrlLaunch(const char* address) {
    ASSERT(address && address[0]);
    return PlatOpenWebAddress(address) ? 1 : 0;
}

int UrlLaunchW(const char16_t* address) {
    ASSERT(address && address[0]);
    const uint32_t size = StrUtf8Size(address, 0xFFFFFFFFu) + 1;
    std::vector<char> utf8(size);
    StrToUtf8(utf8.data(), size, address);
    return UrlLaunch(utf8.data());
}

// Takes a file path, not a web address, so it goes to PlatOpenLocalFile instead of through
// UrlLaunch.
int UrlLaunchFileW(const char16_t* path) {
    ASSERT(path && path[0]);
    const uint32_t size = StrUtf8Size(path, 0xFFFFFFFFu);
    std::vector<char> utf8(size);
    StrToUtf8(utf8.data(), size, path);
    // Replacing byte by byte is correct in UTF-8: the bytes of a multi-byte character are all 0x80
    // or above and cannot match a backslash.
    for (char& c : utf8)
        if (c == '\\') c = '/';
    return PlatOpenLocalFile(utf8.data()) ? 1 : 0;
}
