// Web links per kind and language, the encoder's cut rule, host names, and
// opening addresses: only http and https reach the opener, which gets the
// address as its one argument.
#include "Platform/Os/PlatShell.h"
#include "Shell/DnsName.h"
#include "Shell/Url.h"

#include <gtest/gtest.h>

#include "Tests/Support/TestScratch.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Builds one link with the language set just for this call. The language is state shared by the
// whole process, so it goes back to 0 afterwards and a later test doesn't inherit the last case's.
// The text is copied into the returned string before the local buffer ends.
std::string Link(uint32_t kind, int32_t language, const char* extra = "") {
    UrlSetLanguage(language);
    char out[URL_LINK_BUFFER];
    UrlBuild(kind, extra, sizeof out, out);
    UrlSetLanguage(0);
    return out;
}

// The whole content of a file once it exists (the recorder renames it into
// place when complete); empty after 30 s.
std::string WaitForFile(const std::string& path) {
    // The steady clock keeps the limit at 30 s even if the system time is changed meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(path);
        if (in) {
            std::string got;
            // With a NUL as the delimiter, getline reads across newlines, so a record of several
            // arguments comes back whole, not just its first line.
            std::getline(in, got, '\0');
            return got;
        }
        std::this_thread::yield();
    }
    return std::string();
}

}  // namespace

TEST(Url, LinksByKindAndLanguage) {
    struct Case {
        uint32_t    kind;
        int32_t     language;
        const char* address;
    };
    // Languages outside a kind's own set still give a link: kind 1 answers both 11 and -1 with the
    // "en-us" page, and kind 18 gives 7 and 9 the same general article, while 8 has a Japanese
    // page of its own.
    const Case cases[] = {
        {4, 2, "http://www.velmora.example/fr"},
        {4, 0, "http://www.velmora.example/en"},
        {1, 0, "https://help.corvane.example/hc/en-us/3d-init-failure"},
        {1, 3, "https://help.corvane.example/hc/de/3d-init-failure"},
        {1, 11, "https://help.corvane.example/hc/en-us/3d-init-failure"},
        {1, -1, "https://help.corvane.example/hc/en-us/3d-init-failure"},
        {39, 6, "https://help.corvane.example/hc/cht/articles/1000000039-Error-Code-45"},
        {11, 5, "https://account.corvane.example/password-reset"},
        {10, 1, "https://account.corvane.example"},
        {12, 0, "https://account.corvane.example/modals/change-pw"},
        {15, 4, "https://support.velmora.example/hc/en-us/articles/1000000015"},
        {17, 0, "https://support.velmora.example/hc"},
        {33, 0, "https://accounts.publisher.example/cgi-bin/accountManagement.pl"},
        {37, 0, "https://accounts.publisher.example/login"},
        {34, 0, "http://www.velmora.example/support/account_edit-halvorn.html"},
        {29, 0, "http://store.velmora.example"},
        {48, 0, "http://store.velmora.example"},
        {38, 0, "http://www.companion.example"},
        {21, 10, "http://www.velmora.example/news/default.php?id=2&lang=ru"},
        {51, 9, "http://www.velmora.example/news/default.php?id=23&lang=pl"},
        {3, 0, "http://wiki.velmora.example/wiki/List_of_fansites"},
        {20, 0, "http://wiki.velmora.example/wiki/Main_Page"},
        {18, 8, "http://www.velmora.example.jp/account/forget_pw.aspx"},
        {18, 9, "http://support.publisher.example/kb/article.php?faqid=1101"},
        {18, 7, "http://support.publisher.example/kb/article.php?faqid=1101"},
        {18, 2, "http://support.publisher.example.fr/kb/article.php?faqid=1102"},
        {18, 3, "http://support.publisher.example.de/kb/article.php?faqid=1103"},
        {18, 4, "http://support.publisher.example.it/kb/article.php?faqid=1104"},
        {18, 5, "http://support.publisher.example.es/kb/article.php?faqid=1105"},
    };
    for (const Case& c : cases) EXPECT_EQ(Link(c.kind, c.language), c.address) << "kind " << c.kind;
    // The wiki takes the extra path as its page; form 7 ignores it.
    EXPECT_EQ(Link(5, 0, "Trading"), "http://wiki.velmora.example/wiki/Trading");
    EXPECT_EQ(Link(40, 0, "ignored"), "http://www.velmora.example/news/default.php?id=11&lang=en");
    // Schemes of every kind: the fixed https sites and forms 1 and 4.
    for (uint32_t kind = 1; kind <= 51; ++kind) {
        // An empty link would fail here too, since the web address check refuses an empty string.
        std::string a = Link(kind, 0);
        EXPECT_TRUE(PlatIsWebAddress(a.c_str())) << kind << " " << a;
    }
}

TEST(Url, CutToTheBufferAndTerminated) {
    char out[16];
    std::memset(out, 'x', sizeof out);
    UrlBuildLink(4, 12, out);
    EXPECT_STREQ(out, "http://www.");
    EXPECT_EQ(out[12], 'x');
}

TEST(Url, EncodeAndWikiSearch) {
    char out[64];
    // Two letters and the terminator fit a size of 3 exactly; the size counts the terminator.
    UrlEncode(out, "ab", 3);
    EXPECT_STREQ(out, "ab");
    UrlEncode(out, "a-", 4);  // "%2D" needs 3 more units and a terminator
    EXPECT_STREQ(out, "a");
    // One unit for "a", three for "%2D" and one for the terminator make 5. One unit less, as
    // above, drops the escape whole and never leaves a partial "%2".
    UrlEncode(out, "a-", 5);
    EXPECT_STREQ(out, "a%2D");
    // A space becomes "+", letters, digits and the underscore stay, and the dot and tilde are
    // escaped.
    UrlEncode(out, "A z_9.~", sizeof out);
    EXPECT_STREQ(out, "A+z_9%2E%7E");
    // The size is a worst case, not the length of this result: three units for each of the 3
    // characters plus a terminator, 3 * 3 + 1 = 10, although plain letters encode to one unit
    // each.
    EXPECT_EQ(UrlEncodedSize("abc"), 10u);
    char link[URL_LINK_BUFFER];
    // The UTF-16 text is escaped as UTF-8 bytes, so the single unit U+00E9 becomes the two escapes
    // %C3%A9.
    UrlBuildWikiSearch(u"Caf\u00e9 au", sizeof link, link);
    EXPECT_STREQ(link, "http://wiki.velmora.example/wiki/?search=Caf%C3%A9+au");
}

TEST(Url, HostNames) {
    struct Case {
        const char16_t* prefix;
        uint32_t        number, variant, size, flags;
        const char16_t* name;
    };
    // Variant 1 adds no label, 2 adds ".2", and 1000 shows as ".10". The FQDN flag adds the
    // closing dot. A size of 6 leaves room for "Auth1" and its terminator, so the domain is cut
    // off.
    const Case cases[] = {
        {u"Auth", 1, 1, 128, 0, u"Auth1.velmora.example"},
        {u"Auth", 1, 1, 128, DNS_FLAG_FQDN, u"Auth1.velmora.example."},
        {u"File", 12, 2, 128, 0, u"File12.2.velmora.example"},
        {u"File", 3, 1000, 128, 0, u"File3.10.velmora.example"},
        {u"Auth", 1, 1, 6, 0, u"Auth1"},
    };
    for (const Case& c : cases) {
        char16_t out[128];
        DnsBuildHostName(0, c.prefix, c.number, c.variant, c.size, out, c.flags);
        EXPECT_EQ(std::u16string(out), std::u16string(c.name));
    }
}

TEST(Url, OnlyWebAddressesReachTheOpener) {
    struct Case {
        const char* address;
        bool        web;
    };
    const Case cases[] = {
        {"http://www.velmora.example/en", true}, {"HTTPS://x.example", true}, {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},          {"-http://x", false},        {"http://", false},
        {"http:///path", false},                 {"http://a b", false},       {"http://a\nb", false},
        {"ftp://x.example", false},              {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(PlatIsWebAddress(c.address), c.web) << c.address;

    // A recorder stands in for xdg-open and writes its arguments, one a line.
    const std::string dir = TestScratchMake("urlopen");
    ASSERT_FALSE(dir.empty());
    const std::string script = dir + "/opener", record = dir + "/args";
    {
        // The inner block closes the stream before the script is run; Linux refuses to execute a
        // file that is still open for writing.
        std::ofstream s(script);
        // "$@" in quotes keeps each argument whole, so an address that had been split would show
        // up as several lines.
        s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << record << ".part\"\nmv \""
          << record << ".part\" \"" << record << "\"\n";
    }
    // A file made by ofstream has no execute permission, so the script needs it set before it can
    // be started.
    chmod(script.c_str(), 0700);
    PlatSetWebOpener(script.c_str());
    EXPECT_EQ(UrlLaunch("file:///etc/passwd"), 0);
    EXPECT_EQ(UrlLaunchW(u"mailto:x@y"), 0);
    // A shell would act on the semicolon, the $( ), the ampersand and the backquotes; the record
    // shows whether they arrived as plain text.
    const std::string address = "https://x.example/a;b$(id)&c=`d`";
    ASSERT_EQ(UrlLaunch(address.c_str()), 1);
    EXPECT_EQ(WaitForFile(record), address + "\n");  // one argument, unchanged, not run by a shell
    // Without this the next wait would find the old record at once and return the web address
    // instead of the file's path.
    unlink(record.c_str());

    // A local file the program wrote opens; another path is refused.
    const std::string own = dir + "/NetworkDiag.log";
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the launch.
    std::ofstream(own) << "log";
    // Widening byte by byte gives the right UTF-16 only while the scratch path is ASCII.
    std::u16string own16(own.begin(), own.end());
    ASSERT_EQ(UrlLaunchFileW(own16.c_str()), 1);
    EXPECT_EQ(WaitForFile(record), own + "\n");
    EXPECT_EQ(UrlLaunchFileW(u"relative/file.log"), 0);
    EXPECT_EQ(UrlLaunchFileW(u"/nonexistent/file.log"), 0);
    // The override outlasts this test unless it is cleared, and the script it names goes away with
    // the folder.
    PlatSetWebOpener(nullptr);
    TestScratchRemove(dir);
}
