// The input-method stand-in: contexts and their windows, what the IME
// answers, the messages it sends as it composes, lists and commits, and the
// window layer's text events that drive it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/Os/OsInput.h"
#include "Base/Os/OsWindow.h"
#include "Platform/Ime/PlatIme.h"
#include "Platform/Window/PlatWindow.h"

namespace {

// One message as the sink receives it. The defaulted comparison lets whole vectors be checked at
// once, order included, and the operator below prints mismatches in hexadecimal.
struct Sent {
    uint32_t window, message, wParam, lParam;
    bool operator==(const Sent&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Sent& s) {
    return os << std::hex << "{" << s.window << " " << s.message << " " << s.wParam << " " << s.lParam << "}";
}
// The sink lambda captures nothing, so its record lives here; SetUp empties it for each test.
std::vector<Sent> g_sent;

constexpr uint32_t kStart = 0x10D, kEnd = 0x10E, kComp = 0x10F, kNotify = 0x282;
// The lParam of a composition update. Its bits double as indexes for PlatImeGetCompositionString:
// the tests read the text under 0x8 and the cursor under 0x80. A commit carries 0x800 instead.
constexpr uint32_t kCompFlags = 0x8 | 0x10 | 0x20 | 0x80;

std::u16string CompString(uint32_t context, uint32_t index) {
    char16_t buffer[64] = {};
    // The size passed and the count returned are in bytes, hence the halving: "xy" returns 4 and
    // makes two units. A zero or negative count becomes an empty string.
    const int32_t n = PlatImeGetCompositionString(context, index, buffer, sizeof buffer);
    return n > 0 ? std::u16string(buffer, size_t(n) / 2) : std::u16string();
}

class PlatImeTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatImeReset();
        g_sent.clear();
        PlatImeSetSink([](uint32_t w, uint32_t m, uint32_t a, uint32_t b) { g_sent.push_back({w, m, a, b}); });
    }
    // Without this, input-method calls made after the fixture would still be recorded in g_sent.
    void TearDown() override { PlatImeSetSink(nullptr); }
};

TEST_F(PlatImeTest, WindowsOwnAContextUntilAnotherIsAssociated) {
    // A window has a context without anyone creating one. PlatImeAssociateContext returns the
    // context it replaces, which is how the next calls follow the chain from own to game to none.
    const uint32_t own = PlatImeGetContext(5);
    EXPECT_NE(0u, own);
    const uint32_t game = PlatImeCreateContext();
    EXPECT_EQ(own, PlatImeAssociateContext(5, game));
    EXPECT_EQ(game, PlatImeGetContext(5));
    EXPECT_EQ(game, PlatImeAssociateContext(5, 0));
    EXPECT_EQ(0u, PlatImeGetContext(5));
    // No context: typing does nothing.
    PlatImeCompose(5, u"a", 1, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(g_sent.empty());
    EXPECT_EQ(1u, PlatImeDestroyContext(game));
    // A second destroy reports 0, and a destroyed context reads as closed.
    EXPECT_EQ(0u, PlatImeDestroyContext(game));
    EXPECT_EQ(0u, PlatImeGetOpenStatus(game));
}

TEST_F(PlatImeTest, ComposingListingAndCommittingSendTheirMessages) {
    const uint32_t c = PlatImeGetContext(5);
    const uint8_t  attributes[2] = {1, 2};
    const uint32_t clauses[2] = {0, 2};
    PlatImeCompose(5, u"xy", 2, 1, attributes, clauses, 2);
    EXPECT_EQ(u"xy", CompString(c, 0x8));
    // With no buffer the call still answers: index 0x80 returns the cursor, 1 as passed to
    // PlatImeCompose, and 0x10 the size of the two attribute bytes.
    EXPECT_EQ(1, PlatImeGetCompositionString(c, 0x80, nullptr, 0));
    EXPECT_EQ(2, PlatImeGetCompositionString(c, 0x10, nullptr, 0));
    const char16_t* strings[] = {u"one", u"two", u"three"};
    // Three candidates in pages of two, with the first selected. The next page therefore starts at
    // candidate 2, "three".
    PlatImeShowCandidates(5, strings, 3, 2, 0);
    PlatImeKeyDown(0x22);  // the next page
    EXPECT_EQ(1u, PlatImeNotify(c, 0x12, 0, 2));
    EXPECT_EQ(0u, PlatImeNotify(c, 0x12, 0, 3));  // no such candidate
    // Asked twice: the first call, without a buffer, returns the size needed and the second fills
    // it. The 24 bytes required below are the six 32-bit numbers of the header.
    std::vector<uint8_t> list(PlatImeGetCandidateList(c, 0, nullptr, 0));
    ASSERT_GE(list.size(), 24u);
    PlatImeGetCandidateList(c, 0, list.data(), uint32_t(list.size()));
    uint32_t head[6];
    memcpy(head, list.data(), sizeof head);
    // In order: total size, style, candidate count, selection, first candidate of the page, page
    // size. Selection and page start are both 2 after the page key and the notify.
    EXPECT_EQ((std::vector<uint32_t>{uint32_t(list.size()), 1, 3, 2, 2, 2}), std::vector<uint32_t>(head, head + 6));
    PlatImeCommit(5);
    EXPECT_EQ(u"three", CompString(c, 0x800));
    EXPECT_EQ(u"", CompString(c, 0x8));
    // The two notifications with 3 come from the page key and the accepted selection; the refused
    // candidate 3 sends nothing. The list closes before the result is announced, and the result is
    // the selected candidate, not the typed "xy".
    EXPECT_EQ((std::vector<Sent>{{5, kStart, 0, 0},
                                 {5, kComp, u'y', kCompFlags},
                                 {5, kNotify, 5, 1},
                                 {5, kNotify, 3, 1},
                                 {5, kNotify, 3, 1},
                                 {5, kNotify, 4, 1},
                                 {5, kComp, u't', 0x800},
                                 {5, kEnd, 0, 0}}),
              g_sent);
}

TEST_F(PlatImeTest, CancellingEmptiesTheCompositionBeforeItEnds) {
    const uint32_t c = PlatImeGetContext(5);
    PlatImeCompose(5, u"q", 1, 1, nullptr, nullptr, 0);
    // Drops the start and first update, so the check below sees only what cancelling sends.
    g_sent.clear();
    PlatImeNotify(c, 0x15, 4, 0);
    EXPECT_EQ((std::vector<Sent>{{5, kComp, 0, kCompFlags}, {5, kEnd, 0, 0}}), g_sent);
    EXPECT_EQ(u"", CompString(c, 0x8));
}

TEST_F(PlatImeTest, Utf8BecomesUtf16AndMalformedBytesAreDropped) {
    // Some byte strings are written as two adjacent literals because a hex escape takes every hex
    // digit after it: "\x80b" would be read as one escape.
    struct Case {
        const char*    utf8;
        std::u16string utf16;
    } cases[] = {
        {"ab", u"ab"},
        {"\xea\xb0\x80", u"\uAC00"},
        {"\xf0\x9f\x98\x80", u"\xD83D\xDE00"},
        {"a\x80" "b", u"ab"},          // a stray continuation byte
        {"a\xea\xb0", u"a"},           // cut short at the end
        {"\xea" "b", u"b"},            // cut short by the next character
        {"Zo\xc3\xab", u"Zo\u00EB"},                        // Latin-1
        {"\xd0\xbf\xd0\xb0\xd1\x80", u"\u043F\u0430\u0440"},  // Cyrillic
        {"\xe6\x97\xa5\xe6\x9c\xac", u"\u65E5\u672C"},        // CJK
        {"a\xc0\x80" "b", u"ab"},      // an overlong NUL
        {"\xe0\x80\xaf", u""},          // an overlong "/"
        {"\xf0\x82\x82\xac", u""},      // an overlong euro sign
        {"\xed\xa0\x80" "a", u"a"},     // an encoded surrogate half
        {"\xf4\x90\x80\x80", u""},      // past U+10FFFF
        {"\xf7\xbf\xbf\xbf" "a", u"a"}, // past U+10FFFF
        {"\xf8\x88\x80\x80\x80", u""},  // five-byte forms do not exist
        {"\xf4\x8f\xbf\xbf", u"\xDBFF\xDFFF"},  // U+10FFFF itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        char16_t out[8];
        const uint32_t n = PlatImeUtf8ToUtf16(c.utf8, out, 8);
        // The string is built from the returned count, so a wrong length fails the comparison as
        // well as a wrong character.
        EXPECT_EQ(c.utf16, std::u16string(out, n));
    }
    char16_t one[1];
    // The capacity counts UTF-16 units, and the last one may hold text: a buffer of one still
    // receives the "a".
    EXPECT_EQ(1u, PlatImeUtf8ToUtf16("abc", one, 1));
    // A pair that does not fit whole is left out.
    char16_t two[2];
    EXPECT_EQ(1u, PlatImeUtf8ToUtf16("a\xf0\x9f\x98\x80", two, 2));
    EXPECT_EQ(0u, PlatImeUtf8ToUtf16("\xf0\x9f\x98\x80", one, 1));
}

// A simple window keeps the window layer's pump running; the game window is
// any other window.
struct Simple final : OsSimpleWindow {
    std::vector<uint32_t> chars;
    // Other record kinds are ignored, so chars holds just the characters delivered to this window,
    // in order.
    void OnInput(const OsInputRecord* r) override {
        if (r->kind == OS_INPUT_CHAR) chars.push_back(r->a);
    }
};

// Queues one SDL text event. Every type but SDL_TEXTEDITING is filled in as text input, and
// `start` is used for editing events alone. The zeroed event and the copy limit of one less than
// the array keep the text terminated.
void Push(uint32_t type, uint32_t window, const char* text, int32_t start = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_TEXTEDITING) {
        e.edit.windowID = window;
        std::strncpy(e.edit.text, text, sizeof e.edit.text - 1);
        e.edit.start = start;
    } else {
        e.text.windowID = window;
        std::strncpy(e.text.text, text, sizeof e.text.text - 1);
    }
    // A failure here ends Push but not the test that called it.
    ASSERT_EQ(1, SDL_PushEvent(&e));
}

TEST_F(PlatImeTest, TheWindowLayersTextEventsDriveTheGameWindowsInputMethod) {
    if (!PlatWindowInit()) GTEST_SKIP() << "no video driver";
    // Messages left by earlier tests would otherwise be counted among this test's characters.
    OsInputClearThreadQueue();
    Simple dialog;
    OsWindowCreate(&dialog, "t", 64, 64, 0);
    const uint32_t game = 0xFFFF0u;  // no simple window's id
    Push(SDL_TEXTEDITING, game, "\xea\xb0\x80", 1);
    // This text arrives while a composition is open, so it becomes the composition's result. The
    // "hi" that follows finds none open and is posted as plain characters.
    Push(SDL_TEXTINPUT, game, "\xea\xb0\x80");
    Push(SDL_TEXTINPUT, game, "hi");
    const uint32_t dialogId = OsWindowGetHandle(&dialog);
    Push(SDL_TEXTEDITING, dialogId, "x", 1);  // simple windows take no compositions
    Push(SDL_TEXTINPUT, dialogId, "ok");
    // Until SDL's queue is empty and the dialog has its characters (bounded).
    for (int i = 0; i < 64 && (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || dialog.chars.size() < 2); ++i)
        OsWindowPump(0);
    // Neither "hi" nor the dialog's two events add anything here: only the composed syllable goes
    // through the input method.
    EXPECT_EQ((std::vector<Sent>{{game, kStart, 0, 0},
                                 {game, kComp, 0xAC00, kCompFlags},
                                 {game, kComp, 0xAC00, 0x800},
                                 {game, kEnd, 0, 0}}),
              g_sent);
    EXPECT_EQ(u"\uAC00", CompString(PlatImeGetContext(game), 0x800));
    std::vector<uint32_t> gameChars;
    OsInputMsg m;
    // Peeking leaves the message queued and the get inside the loop removes it. The loop stops at
    // the first message that is not a character.
    while (OsInputPeekThreadMessage(&m) && m.message == WM_CHAR) {
        OsInputGetThreadMessage(&m);
        gameChars.push_back(m.wParam);
    }
    EXPECT_EQ((std::vector<uint32_t>{'h', 'i'}), gameChars);
    EXPECT_EQ((std::vector<uint32_t>{'o', 'k'}), dialog.chars);
    // The window layer was given a pointer to this local object, so it is released before the
    // object goes out of scope.
    OsWindowFree(&dialog);
    OsInputClearThreadQueue();
}

// The order an ibus engine sends its texts in under SDL: the composition
// emptied, then the result committed, then the next composition. The
// commit ends the composition with its result (no characters are posted);
// a composition emptied and followed by a key instead is cancelled.
TEST_F(PlatImeTest, AnEmptiedCompositionEndsWithTheCommitThatFollowsOrIsCancelledByAKey) {
    if (!PlatWindowInit()) GTEST_SKIP() << "no video driver";
    OsInputClearThreadQueue();
    Simple dialog;
    OsWindowCreate(&dialog, "t", 64, 64, 0);
    const uint32_t game = 0xFFFF1u;
    Push(SDL_TEXTEDITING, game, "\xea\xb0\x80", 1);
    Push(SDL_TEXTEDITING, game, "", 0);
    Push(SDL_TEXTINPUT, game, "\xea\xb0\x80");
    Push(SDL_TEXTEDITING, game, "\xeb\x82\x98", 1);
    // No text input follows this emptying; the key pressed next is what decides that the
    // composition is cancelled.
    Push(SDL_TEXTEDITING, game, "", 0);
    // Built by hand because Push makes text events only.
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.windowID = game;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    ASSERT_EQ(1, SDL_PushEvent(&key));
    for (int i = 0; i < 64 && SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT); ++i) OsWindowPump(0);
    std::vector<Sent> composition;
    // Notifications are left out, so the comparison covers only the start, update and end of each
    // composition.
    for (const Sent& m : g_sent)
        if (m.message == kStart || m.message == kComp || m.message == kEnd) composition.push_back(m);
    // The first emptying shows no update of its own: the result 0xAC00 comes straight after the
    // composition. The second shows as an update with wParam 0 just before the end. The bytes eb
    // 82 98 decode to 0xB098.
    EXPECT_EQ((std::vector<Sent>{{game, kStart, 0, 0},
                                 {game, kComp, 0xAC00, kCompFlags},
                                 {game, kComp, 0xAC00, 0x800},
                                 {game, kEnd, 0, 0},
                                 {game, kStart, 0, 0},
                                 {game, kComp, 0xB098, kCompFlags},
                                 {game, kComp, 0, kCompFlags},
                                 {game, kEnd, 0, 0}}),
              composition);
    EXPECT_FALSE(PlatImeComposing(game));
    OsInputMsg m;
    bool chars = false;
    // Drains the whole queue rather than stopping at the first other message, since the key may
    // have posted messages ahead of a character.
    while (OsInputPeekThreadMessage(&m)) {
        OsInputGetThreadMessage(&m);
        chars |= m.message == WM_CHAR;
    }
    EXPECT_FALSE(chars) << "the committed syllable came as characters";
    OsWindowFree(&dialog);
    OsInputClearThreadQueue();
}

}  // namespace
