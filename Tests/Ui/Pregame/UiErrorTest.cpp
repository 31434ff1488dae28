// Error boxes: the code tables against the rows extracted from the design
// text (Tools/Refs/Ui/Pregame/error-table-extract), the restriction texts, the message each
// result record gives (strings and fields read within the record only, a
// territory outside the seven login territories taking the generic text),
// the server addresses, and what each box tells its parent.
#include <array>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Base/Exe/ExeAddr.h"
#include "Base/rtl/Array.h"
#include "Client/State/MsCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrFont.h"
#include "Shell/Url.h"
#include "Tests/Engine/Frame/FrameCycleHarness.h"
#include "Tests/Engine/Frame/TextStub.h"
#include "Tests/Shell/PrTestStore.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Controls/DlgMsg.h"
#include "Ui/Pregame/UiError.h"
#include "Ui/Pregame/UiServices.h"

using namespace frtest;

namespace {

// Each line of the fixture is a kind followed by numbers: "base" carries a code, its text and a
// parameter text, while "portal" carries a sub-code and its text. Both tables are then swept over
// a whole range of codes, so a row too many in the code fails just as a missing or wrong one does.
TEST(UiErrorTable, BaseAndPortalTablesMatchTheExtractedRowsAndNothingElseIsListed) {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Ui/Pregame/error-table.txt");
    ASSERT_TRUE(in) << "error-table.txt";
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> base;
    std::map<uint32_t, uint32_t> portal;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string kind;
        // Only base rows have a third number, so c is read after the kind is known and a portal
        // row leaves it at 0.
        uint32_t a, b, c = 0;
        s >> kind >> a >> b;
        if (kind == "base") {
            s >> c;
            base[a] = {b, c};
        } else {
            ASSERT_EQ(kind, "portal") << line;
            portal[a] = b;
        }
    }
    // The exact sizes guard the comparison below: a shortened fixture would otherwise just move
    // its missing codes to the default, and a code listed twice would overwrite its own map entry
    // and leave the count short.
    ASSERT_EQ(base.size(), 65u);
    ASSERT_EQ(portal.size(), 287u);
    for (uint32_t code = 0; code < 1000; ++code) {
        const UiErrorRow row = UiErrorTextRow(code);
        const auto it = base.find(code);
        // A code without a row is expected to give the default text with no parameter text.
        const std::pair<uint32_t, uint32_t> want = it != base.end() ? it->second : std::pair{UI_ERROR_TEXT_DEFAULT, 0u};
        EXPECT_EQ(std::pair(row.textId, row.paramTextId), want) << "code " << code;
    }
    // Here an unlisted sub-code gives 0 and not a default text, so the caller has to choose the
    // replacement. The box test below shows it: code 179 with sub-code 1050 ends up as text 1272.
    for (uint32_t sub = 900; sub < 1500; ++sub) {
        const auto it = portal.find(sub);
        EXPECT_EQ(UiErrorPortalTextId(sub), it != portal.end() ? it->second : 0u) << "sub-code " << sub;
    }
    // The largest code lies far beyond the sweep and must still fall back to the default instead
    // of indexing past a table.
    EXPECT_EQ(UiErrorTextRow(0xFFFFFFFFu).textId, UI_ERROR_TEXT_DEFAULT);
}

// Minutes become hours by rounding up, so 61 gives 2 and 525540 gives exactly 8759. From 8760
// hours (365 days of 24) the text changes to the permanent one and the hours come back as 0.
TEST(UiErrorTable, RestrictionTextsByLengthAndReason) {
    struct Case {
        uint32_t minutes, reason, text, hours, param;
    };
    // The last row protects the rounding: adding 59 to 0xFFFFFFFF in 32 bits wraps to 58, which
    // divided by 60 is 0 hours, and the longest restriction would read as a short one.
    const Case cases[] = {
        {0, 4, 1271, 0, 0},
        {1, 1, 1319, 1, 0},
        {59, 1, 1319, 1, 0},          // rounded up to one hour
        {61, 2, 1321, 2, 0},
        {120, 3, 1323, 2, 0},         // unlisted reason
        {120, 25, 79423, 2, 81877},
        {300, 29, 88053, 5, 0},
        {525540, 4, 1322, 8759, 0},   // just under a year
        {525541, 4, 1315, 0, 0},      // 8760 hours once rounded up: permanent
        {525541, 30, 88053, 0, 0},
        {525541, 3, 1310, 0, 0},
        {0xFFFFFFFFu, 20, 81870, 0, 0},  // rounding must not wrap to a short ban
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minutes) + " minutes, reason " + std::to_string(c.reason));
        // Both outputs start at 99 so that an expected 0 proves the function wrote it, and did not
        // merely leave the variable alone.
        uint32_t hours = 99, param = 99;
        EXPECT_EQ(UiErrorRestrictionTextId(c.minutes, c.reason, &hours, &param), c.text);
        EXPECT_EQ(hours, c.hours);
        EXPECT_EQ(param, c.param);
    }
}

using pregametest::Words;
// Plain characters are wrapped as the string parameter of text 8, which lets them stand where an
// encoded segment is expected, as the server addresses do below.
const TextWord* Lit(const char16_t* s) { return TextEncodeIdArgs(8, TEXT_PARAM_STR1, s, TEXT_PARAM_END); }
// The box's text: the message with its number.
std::u16string Numbered(const TextWord* message, const char16_t* number) {
    // Text 1240 joins the message and its number. The number is a string because it is padded to
    // three digits (8 gives "008") and a sub-code is simply appended: 175 with 1131 gives
    // "1751131".
    return Words(TextEncodeIdArgs(1240, TEXT_PARAM_SEG1, message, TEXT_PARAM_STR2, number, TEXT_PARAM_END));
}

// The port is stored with its bytes swapped, so 6112 (0x17E0) becomes 0xE017, and the four address
// bytes are copied in the order they are written, a first.
SockAddr Addr(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint16_t port) {
    SockAddr s{};
    s.family = SOCK_ADDR_FAMILY_INET;
    s.port = uint16_t((port >> 8) | (port << 8));
    const uint8_t bytes[4] = {uint8_t(a), uint8_t(b), uint8_t(c), uint8_t(d)};
    std::memcpy(&s.addr, bytes, 4);
    return s;
}

// A result record built field by field at the offsets the login layer uses.
struct Rec {
    // The vector is exactly as long as the record, so the size handed to the box is also the true
    // end of the memory.
    std::vector<uint8_t> bytes;
    // Everything starts as zero and the code goes to offset 0, which means a record needs at least
    // four bytes. Fields a case does not set therefore read as 0.
    explicit Rec(uint32_t size, uint32_t code) : bytes(size, 0) { U32(0, code); }
    // The setters return the record so that cases can chain them. This one, U16 and Address copy
    // without a bounds check, so the offset plus the field's size must stay within the size given
    // to the constructor.
    Rec& U32(uint32_t at, uint32_t v) {
        std::memcpy(bytes.data() + at, &v, 4);
        return *this;
    }
    Rec& U16(uint32_t at, uint16_t v) {
        std::memcpy(bytes.data() + at, &v, 2);
        return *this;
    }
    Rec& Str(uint32_t at, const std::u16string& s) {  // unterminated when it reaches the end
        // A character is copied only if both its bytes fit. With 10 bytes and offset 4, "abcdef"
        // is cut after "abc", whose last byte is the record's last, so no terminator follows.
        for (size_t i = 0; i < s.size() && at + 2 * i + 2 <= bytes.size(); ++i)
            std::memcpy(bytes.data() + at + 2 * i, &s[i], 2);
        return *this;
    }
    Rec& Address(uint32_t at, const SockAddr& a) {
        std::memcpy(bytes.data() + at, &a, sizeof a);
        return *this;
    }
};

// Every box is opened as child 5 of one owner frame, which records what the box reports and which
// links are opened. Tests press buttons by sending the message box's notifications themselves and
// then look at those two lists.
class UiErrorBoxTest : public CycleTest {
protected:
    prtest::ScratchArchive archive;  // the preferences the re-authentication dialog reads
    FrameId owner = 0;
    std::vector<uint32_t> told;
    std::vector<std::string> opened;
    void SetUp() override {
        CycleTest::SetUp();
        S().quiet = true;
        TextStub::Bind();
        // Preferences left by an earlier test are dropped before loading, so each test starts from
        // its own scratch archive.
        PrResetForTest();
        PrLoad();
        // An all-zero address means that no game server is known. Without this reset a box could
        // name an address left from another test, and the expected texts would not match.
        MsCliTestSetGameServerAddress(std::array<uint8_t, 24>{}.data());
        owner = Box("owner", root, 0, 0, 1000, 700);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            // Only user codes from child 5 are kept, so the framework's own notifications and
            // other children cannot disturb the exact comparisons of this list.
            if (n->childId == 5 && n->code >= FRAME_NOTIFY_FIRST_USER) told.push_back(n->code);
            // The handler only listens. The notification goes on to the next handler as it would
            // without the test.
            return FrameCallNext(r, w, l);
        });
        // The owner has to be registered for the broadcast, or the handler set next would not be
        // reached by it.
        FrameRegisterBroadcast(owner, UI_MSG_OPEN_URL);
        On(owner, UI_MSG_OPEN_URL, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            opened.emplace_back(reinterpret_cast<const char*>(w));
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        // The address outlives the fixture, so it is cleared here too and not left to whichever
        // test runs next.
        MsCliTestSetGameServerAddress(std::array<uint8_t, 24>{}.data());
        PrResetForTest();
        TextStub::Unbind();
        FrameFontsReset();
        CycleTest::TearDown();
    }
    // The encoded words the box's message box shows (the test text service
    // turns each word into a character).
    static std::u16string Shown(FrameId box) {
        // Outstanding text requests of the stub are completed first, because the source read below
        // is empty or old until the text has arrived.
        TextStub::CompleteAll();
        const FrameId msgBox = FrameGetChild(box, 0);
        // A visible marker is returned here since an empty string could pass for a box that is
        // there but shows nothing.
        if (!msgBox) return u"<no message box>";
        const FrameId text = CtlViewGetContent(FrameGetChild(msgBox, DLG_MSG_CHILD_TEXT));
        Array<char16_t> got(16);
        CtlTextMlGetSource(text, &got);
        return got.count ? std::u16string(got.data) : std::u16string();
    }
};

// The cases fix the record layouts as well as the texts. For kind 14 the server address is at 212,
// the territory at 236, four 16-bit portal values from 240, and the restriction's minutes and
// reason at 320 and 324. Other kinds keep their string at 4, 24 or 132.
TEST_F(UiErrorBoxTest, EachResultKindGivesItsMessageFromFieldsInsideTheRecord) {
    struct Case {
        const char* what;
        uint32_t kind;
        Rec rec;
        std::u16string want;
    };
    const SockAddr server = Addr(10, 1, 2, 3, 6112);
    const std::u16string addr = u"10.1.2.3:6112";
    // Some rows sit right on an edge. The portal value 0xFFFF is shown as -1, so these values are
    // signed. A record of 200 bytes ends before the territory at 236 and shows text 2576 in its
    // place, while a territory that is present but too large changes the whole message to 1272.
    const Case cases[] = {
        {"login, territory 2", 14, Rec(344, 8).U32(236, 2),
         Numbered(TextEncodeIdArgs(1295, TEXT_PARAM_SEG1, TextEncodeId(2578), TEXT_PARAM_SEG2, TextEncodeId(17),
                                   TEXT_PARAM_END), u"008")},
        {"login, territory 2 with the server", 14, Rec(344, 8).U32(236, 2).Address(212, server),
         Numbered(TextEncodeIdArgs(1296, TEXT_PARAM_SEG1, TextEncodeId(2578), TEXT_PARAM_SEG2, Lit(addr.c_str()),
                                   TEXT_PARAM_SEG3, TextEncodeId(17), TEXT_PARAM_END), u"008")},
        {"login, territory outside the table", 14, Rec(344, 8).U32(236, 7), Numbered(TextEncodeId(1272), u"008")},
        {"login, huge territory", 14, Rec(344, 8).U32(236, 0xFFFFFFFEu), Numbered(TextEncodeId(1272), u"008")},
        {"login, record ends before the territory", 14, Rec(200, 8), Numbered(TextEncodeIdArgs(1295,
             TEXT_PARAM_SEG1, TextEncodeId(2576), TEXT_PARAM_SEG2, TextEncodeId(17), TEXT_PARAM_END), u"008")},
        {"login, restricted 59 minutes", 14, Rec(344, 45).U32(320, 59).U32(324, 1),
         Numbered(TextEncodeIdArgs(1319, TEXT_PARAM_NUM1, 1u, TEXT_PARAM_END), u"045")},
        {"login, name string cut at the record's end", 14, Rec(10, 21).Str(4, u"abcdef"),
         Numbered(TextEncodeIdArgs(1277, TEXT_PARAM_STR1, u"abc", TEXT_PARAM_END), u"021")},
        {"login, portal values appended", 14, Rec(344, 32).U16(240, 0xFFFF).U16(242, 2).U16(244, 3).U16(246, 4),
         Numbered(TextConcat(TextEncodeId(1261), Lit(u"\n\n[-1:2:3:4]")), u"032")},
        {"login, zero first portal value: no appendix", 14, Rec(344, 32).U16(242, 2),
         Numbered(TextEncodeId(1261), u"032")},
        {"login, unknown code with the server", 14, Rec(344, 5).Address(212, server),
         Numbered(TextEncodeIdArgs(1241, TEXT_PARAM_SEG1, TextEncodeId(1258), TEXT_PARAM_SEG2, Lit(addr.c_str()),
                                   TEXT_PARAM_END), u"005")},
        {"account created, address in use", 13, Rec(184, 22).Str(24, u"a@b.test"),
         Numbered(TextEncodeIdArgs(1270, TEXT_PARAM_STR1, u"a@b.test", TEXT_PARAM_END), u"022")},
        {"e-mail change, string cut", 16, Rec(138, 22).Str(132, u"xyzw"),
         Numbered(TextEncodeIdArgs(1270, TEXT_PARAM_STR1, u"xyz", TEXT_PARAM_END), u"022")},
        {"e-mail change, record without the string", 16, Rec(100, 22),
         Numbered(TextEncodeIdArgs(1270, TEXT_PARAM_STR1, u"", TEXT_PARAM_END), u"022")},
        {"enter map, flag set", 29, Rec(84, 19).U32(12, 1), Numbered(TextEncodeId(1290), u"019")},
        {"rename, name taken", 37, Rec(84, 29).Str(4, u"Name"),
         Numbered(TextEncodeIdArgs(1274, TEXT_PARAM_STR1, u"Name", TEXT_PARAM_END), u"029")},
        {"paid rename", 203, Rec(84, 235).Str(4, u"N"),
         Numbered(TextEncodeIdArgs(87738, TEXT_PARAM_STR1, u"N", TEXT_PARAM_END), u"235")},
        {"portal sub-code", 55, Rec(8, 175).U32(4, 1131), Numbered(TextEncodeId(38529), u"1751131")},
        {"portal sub-code unlisted", 59, Rec(8, 179).U32(4, 1050), Numbered(TextEncodeId(1272), u"1791050")},
        {"code 128 with its parameter text", 99, Rec(4, 128),
         Numbered(TextEncodeIdArgs(81872, TEXT_PARAM_SEG1, TextEncodeId(81862), TEXT_PARAM_END), u"128")},
        {"record too short for a code", 14, Rec(4, 0).U32(0, 0), Numbered(TextEncodeId(1272), u"000")},
    };
    uint32_t child = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rec cannot be built shorter than its four-byte code, so this one case passes a size of 2
        // by hand. The box must then go by the size and show 000.
        const uint32_t size = std::string(c.what) == "record too short for a code" ? 2 : uint32_t(c.rec.bytes.size());
        const FrameId box = UiErrorShow(owner, child, c.kind, c.rec.bytes.data(), size);
        ASSERT_TRUE(FrameIsValid(box));
        EXPECT_EQ(Shown(box), c.want);
        FrameDestroy(box);
        // The expected texts are strings of their own, made before the loop, so the temporary text
        // buffers can be released after each case.
        TextFreeTempBuffers();
    }
}

// Code 7 is shown with three combinations of addresses: only the game server known, both known and
// different, and both the same. Text 1241 names one address and 38864 names two, the record's
// first and the game server's second.
TEST_F(UiErrorBoxTest, ALostGameServerIsNamedEvenWhenTheRecordHasNoAddress) {
    // The addresses differ in the last byte alone, so a comparison that stops early would wrongly
    // merge them into one.
    const SockAddr record = Addr(10, 0, 0, 1, 6112), game = Addr(10, 0, 0, 2, 6112);
    const std::u16string r = u"10.0.0.1:6112", g = u"10.0.0.2:6112";
    const std::u16string one = Numbered(TextEncodeIdArgs(1241, TEXT_PARAM_SEG1, TextEncodeId(1257), TEXT_PARAM_SEG2,
                                                         Lit(g.c_str()), TEXT_PARAM_END), u"007");
    const std::u16string two =
        Numbered(TextEncodeIdArgs(38864, TEXT_PARAM_SEG1, TextEncodeId(1257), TEXT_PARAM_SEG2, Lit(r.c_str()),
                                  TEXT_PARAM_SEG3, Lit(g.c_str()), TEXT_PARAM_END), u"007");
    const std::u16string same = Numbered(TextEncodeIdArgs(1241, TEXT_PARAM_SEG1, TextEncodeId(1257), TEXT_PARAM_SEG2,
                                                          Lit(r.c_str()), TEXT_PARAM_END), u"007");
    MsCliTestSetGameServerAddress(reinterpret_cast<const uint8_t*>(&game));
    // The temporary record lives until the end of this statement, so its bytes are valid only
    // during the call. The later check passes only if the box took what it needed by then.
    FrameId box = UiErrorShow(owner, 5, 30, Rec(48, 7).bytes.data(), 48);
    EXPECT_EQ(Shown(box), one);
    FrameDestroy(box);
    box = UiErrorShow(owner, 5, 30, Rec(48, 7).Address(12, record).bytes.data(), 48);
    EXPECT_EQ(Shown(box), two);
    FrameDestroy(box);
    // With both addresses equal the box must return to the one-address text and not print the same
    // server twice.
    MsCliTestSetGameServerAddress(reinterpret_cast<const uint8_t*>(&record));
    box = UiErrorShow(owner, 5, 30, Rec(48, 7).Address(12, record).bytes.data(), 48);
    EXPECT_EQ(Shown(box), same);
    FrameDestroy(box);
}

TEST_F(UiErrorBoxTest, TheErrorBoxTellsItsParentOnceAndGoesAndItsLinksOpenTheirWebLinks) {
    const FrameId box = UiErrorShowCode(owner, 5, 300);
    EXPECT_EQ(Shown(box), Numbered(TextEncodeId(1272), u"300"));
    EXPECT_TRUE(FrameTestStyle(box, 0xFFFFFFFFu) & UI_ERROR_STYLE);
    const FrameId msgBox = FrameGetChild(box, 0);
    ASSERT_NE(msgBox, 0u);
    EXPECT_NE(FrameGetChild(msgBox, DLG_MSG_CHILD_BUTTON5), 0u);
    EXPECT_NE(FrameGetChild(msgBox, DLG_MSG_CHILD_ICON), 0u);
    // Link 2 of the message opens web link 8; link 10 nothing.
    FrameNotifyParent(msgBox, DLG_MSG_RESULT_LINK, 2, 0);
    // Nothing is checked right after this call. The comparison of the opened list below, which
    // allows exactly one entry, shows that link 10 did nothing.
    FrameNotifyParent(msgBox, DLG_MSG_RESULT_LINK, 10, 0);
    char link[URL_LINK_BUFFER];
    UrlBuildLink(8, sizeof link, link);
    EXPECT_EQ(opened, std::vector<std::string>{link});
    // Following a link leaves the box open. Only the button reports the dismissal, and the box is
    // already gone when that notification returns.
    EXPECT_TRUE(FrameIsValid(box));
    FrameNotifyParent(msgBox, DLG_MSG_RESULT_BUTTON5, 0, 0);
    EXPECT_EQ(told, std::vector<uint32_t>{UI_ERROR_DISMISSED});
    EXPECT_FALSE(FrameIsValid(box));

    // Modal boxes lose the icon; the extra flag makes the message box wide.
    const FrameId modal = UiErrorCreateBox(owner, 5, UiErrorText(5), 1, 1);
    EXPECT_EQ(FrameGetChild(FrameGetChild(modal, 0), DLG_MSG_CHILD_ICON), 0u);
    EXPECT_TRUE(FrameTestStyle(FrameGetChild(modal, 0), DLG_MSG_WIDE));
    EXPECT_EQ(Shown(modal), Words(UiErrorText(5)));  // no number on a box made from a text
}

TEST_F(UiErrorBoxTest, Code104AsksYesOrNoAndCode14OpensTheReauthenticationBox) {
    struct Case {
        uint32_t pressed, want;
    };
    // Button 5 means yes here, while in the ordinary box above the same button only dismisses. The
    // parent tells the two apart by the code it receives.
    for (const Case& c : {Case{DLG_MSG_RESULT_BUTTON5, UI_ERROR_YES}, Case{DLG_MSG_RESULT_BUTTON2, UI_ERROR_DISMISSED}}) {
        told.clear();
        const FrameId box = UiErrorShowCode(owner, 5, 104);
        // The question is compared without Numbered, because code 104 shows text 1246 with no
        // number added.
        EXPECT_EQ(Shown(box), Words(TextEncodeId(1246)));
        const FrameId msgBox = FrameGetChild(box, 0);
        ASSERT_NE(FrameGetChild(msgBox, DLG_MSG_CHILD_BUTTON2), 0u);
        ASSERT_NE(FrameGetChild(msgBox, DLG_MSG_CHILD_BUTTON5), 0u);
        FrameNotifyParent(msgBox, c.pressed, 0, 0);
        EXPECT_EQ(told, std::vector<uint32_t>{c.want});
        EXPECT_FALSE(FrameIsValid(box));
    }
    told.clear();
    const FrameId reauth = UiErrorShowCode(owner, 5, 14);
    // Only the low 16 style bits are compared, so bits above them may differ.
    EXPECT_EQ(FrameTestStyle(reauth, 0xFFFFFFFFu) & 0xFFFF, UI_ERROR_STYLE_NUMBERED);
    // Child 0 is the re-authentication dialog in this case, not a message box, so Shown cannot be
    // used on it.
    const FrameId dialog = FrameGetChild(reauth, 0);
    ASSERT_NE(dialog, 0u);
    FrameNotifyParent(dialog, 7, 0, 0);  // the dialog gave up
    EXPECT_EQ(told, std::vector<uint32_t>{UI_ERROR_DISMISSED});
    EXPECT_FALSE(FrameIsValid(reauth));
}

}  // namespace
