// The agreement dialog in-process over a test archive holding a text file
// written by Python's codecs (UTF-16 LE with U+FEFF): which file a
// territory and language read, the lines laid out, accept appearing only
// once a text was laid out, one answer only, and a missing text or a
// territory past the table declined with an error box instead of an
// agreement nobody saw.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"
#include "Shell/Text.h"
#include "Tests/Ui/Pregame/PregameHarness.h"
#include "Ui/Pregame/UiEula.h"

using namespace frtest;
using namespace pregametest;

namespace {

// Binary mode keeps the UTF-16 bytes as they are; text mode on Windows would alter line ends
// inside the two-byte characters. A fixture that cannot be opened gives an empty vector.
std::vector<char> Fixture() {
    std::ifstream in(VY_SOURCE_DIR "/Tests/Ui/Pregame/data/eula-utf16le.txt", std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The dialog is opened as child 10 of an owner that records each answer and the version sent with
// it. A test stores a text, opens the dialog and then reads the two lists.
class UiEulaTest : public DialogTest {
protected:
    FrameId owner = 0;
    // Filled together with told, so entry i here is the version that came with answer i there.
    std::vector<uintptr_t> versions;
    UiEulaTest() : DialogTest("eula") {}
    void SetUp() override {
        DialogTest::SetUp();
        // A failed ASSERT in the base class only leaves its own SetUp, so without this check the
        // code would go on to use a root frame that may not exist.
        if (HasFatalFailure()) return;
        owner = Box("owner", root, 0, 0, 1000, 700);
        On(owner, FRAME_MSG_NOTIFY, [this](FrameMsgRecord* r, uintptr_t w, uintptr_t l) -> uint32_t {
            const auto* n = reinterpret_cast<const FrameNotifyRecord*>(w);
            if (n->childId == 10 && n->code >= FRAME_NOTIFY_FIRST_USER) {
                told.push_back(n->code);
                versions.push_back(n->wparam);
            }
            return FrameCallNext(r, w, l);
        });
    }
    void TearDown() override {
        // One test changes the language, which is global, so it is put back before the base class
        // tears down.
        TextSetLanguage(0);
        DialogTest::TearDown();
    }
    // The stream is closed before returning so that the dialog can open it. The text must be
    // stored before Open, since the dialog loads it there. On failure the ASSERT leaves only this
    // helper, not the test.
    void Store(uint32_t id, const std::vector<char>& bytes) {
        uint32_t error = 0;
        HFile f = FileOpenStream(archive, id, 0, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
        ASSERT_NE(f, nullptr) << error;
        FileWrite(f, bytes.data(), uint32_t(bytes.size()));
        HandleClose(f);
    }
    // The territory travels as the creation parameter. The size is set before Tick because the
    // line breaks depend on the width.
    FrameId Open(uintptr_t territory) {
        const FrameId d = FrameCreate(owner, 0, 10, UiEulaProc, territory, u"Eula");
        FrameSetRect(d, {100, 100}, {420, 400});
        Tick();
        return d;
    }
    static uint32_t Lines(FrameId d) {
        const FrameId list = CtlViewGetContent(FrameGetChild(d, EULA_TEXT));
        // Items are numbered from 0 without gaps, so the first missing index is the count.
        uint32_t n = 0;
        while (CtlFrameListGetItem(list, n)) ++n;
        return n;
    }
};

TEST(UiEulaFile, TerritoryAndLanguagePickTheFileAndTheTableDecidesWhoIsAsked) {
    struct FileCase {
        uint32_t territory, language, file;
    };
    // Territory 2 has a file of its own for language 3, but languages 6 and 17 fall back to
    // 144742, the file of language 0.
    const FileCase files[] = {{2, 0, 144742}, {2, 6, 144742}, {2, 3, 144744}, {2, 17, 144742},
                              {0, 5, 156337}, {0, 11, 144741}, {3, 9, 156332}};
    for (const FileCase& c : files) EXPECT_EQ(UiEulaFileId(c.territory, c.language), c.file) << c.territory << "/" << c.language;
    struct NeedCase {
        int32_t  territory;
        uint32_t accepted;
        bool     needed;
        uint32_t version;
    };
    // A version of 0 means the territory has no agreement, so nobody is asked whatever they
    // accepted. In territory 2, having accepted 5 is not enough because the version is 23. Values
    // outside the table (-1, 7, 1000) are answered like territories without an agreement.
    const NeedCase needs[] = {
        {2, 23, false, 23}, {2, 5, true, 23}, {0, 0, true, 17}, {4, 3, false, 0}, {5, 0, false, 0},
        {6, 9, false, 0},   {-1, 0, false, 0}, {7, 0, false, 0}, {1000, 1, false, 0},
    };
    for (const NeedCase& c : needs) {
        // Starting at 99 shows that the version is written even when the answer is no.
        uint32_t version = 99;
        EXPECT_EQ(UiEulaNeeded(c.territory, c.accepted, &version), c.needed) << c.territory << "/" << c.accepted;
        EXPECT_EQ(version, c.version) << c.territory;
    }
}

TEST_F(UiEulaTest, ALoadedTextIsLaidOutInLinesAndAcceptAnswersOnceWithTheVersion) {
    Store(144742, Fixture());
    TextSetLanguage(6);  // no file of its own in territory 2: the English one
    const FrameId d = Open(2);
    EXPECT_GT(Lines(d), 4u);  // four paragraphs, the long one broken
    const FrameId accept = FrameGetChild(d, EULA_ACCEPT), decline = FrameGetChild(d, EULA_DECLINE);
    EXPECT_TRUE(FrameIsShown(accept));
    // A narrower dialog breaks into more lines.
    const uint32_t wide = Lines(d);
    // Position and height stay the same, so the additional lines can come only from the width.
    FrameSetRect(d, {100, 100}, {220, 400});
    Tick();
    const uint32_t wide2 = Lines(d);
    EXPECT_GT(wide2, wide);
    // Three presses arrive, on both buttons, and only the first may count. The lists below would
    // hold more than one entry if a later press were still answered.
    FrameNotifyParent(accept, FRAME_NOTIFY_FIRST_USER, 0, 0);
    FrameNotifyParent(decline, FRAME_NOTIFY_FIRST_USER, 0, 0);
    FrameNotifyParent(accept, FRAME_NOTIFY_FIRST_USER, 0, 0);
    EXPECT_EQ(told, std::vector<uint32_t>{EULA_ACCEPTED});
    EXPECT_EQ(versions, std::vector<uintptr_t>{23});
    EXPECT_FALSE(FrameIsShown(accept));
    EXPECT_FALSE(FrameIsShown(decline));
    // A font-set change reloads and lays out again; no answer comes twice.
    FrameSetFontSet(FrameGetFontSet(), 0);
    Tick();
    // The same count as before the reload shows that the old lines were replaced and not added to.
    EXPECT_EQ(Lines(d), wide2);
    EXPECT_FALSE(FrameIsShown(accept));
    EXPECT_EQ(FrameGetChild(owner, EULA_ERROR_BOX), 0u);
}

TEST_F(UiEulaTest, WithoutATextToShowTheAgreementIsDeclinedNeverAccepted) {
    struct Case {
        const char*       name;
        uintptr_t         territory;
        std::vector<char> file;  // stored as 144742 unless empty
        const char*       log;
    };
    // The order matters: stored files stay in the archive, so the case without a file has to run
    // before the next one stores 144742.
    const Case cases[] = {
        {"no file", 2, {}, "cannot be opened"},
        {"only the byte-order mark", 2, {'\xff', '\xfe'}, "cannot be read"},
        {"territory past the table", 9, {}, "territory outside the table"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        told.clear();
        // The reader is opened before the dialog, because the message is logged while the dialog
        // is being created or first laid out.
        LogReader* logs = LogReaderOpen(0);
        if (!c.file.empty()) Store(144742, c.file);
        const FrameId d = Open(c.territory);
        // Open has already run one cycle. A second one gives a repeated answer the chance to show
        // up, and the list below allows just one.
        Tick();
        EXPECT_FALSE(FrameIsShown(FrameGetChild(d, EULA_ACCEPT)));
        EXPECT_EQ(told, std::vector<uint32_t>{EULA_DECLINED});
        EXPECT_NE(FrameGetChild(owner, EULA_ERROR_BOX), 0u);
        EXPECT_TRUE(LogsShow(logs, c.log));
        LogReaderClose(logs);
        // The error box belongs to the owner and would outlive the dialog. Left in place, it would
        // satisfy the next case's check without a new box.
        FrameDestroy(FrameGetChild(owner, EULA_ERROR_BOX));
        FrameDestroy(d);
    }
}

}  // namespace
