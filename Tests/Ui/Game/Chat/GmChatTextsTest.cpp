// The chat window's texts through the real text system while the game view
// runs: the view is what steps the text cache then (the UI root stops its
// own per-frame steps), so a text whose string file has not been read yet
// arrives in the world too. The string files are written to a scratch
// folder; only the frame ticks move the cache.
#include <gtest/gtest.h>
#include <sched.h>
#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/CtChat.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlTextMl.h"
#include "Engine/Controls/CtlView.h"
#include "Engine/Frame/FrText.h"
#include "Shell/Text.h"
#include "Tests/Shell/TextTestUtil.h"
#include "Tests/Ui/Game/GmWindowHarness.h"
#include "Ui/Game/Chat/GmChat.h"
#include "Ui/Game/Chat/GmChatLog.h"

namespace {

constexpr char16_t kSkillCode[] = u"OwcDjWgoTAgAwAQXNAQTA9BAE";
constexpr char16_t kEquipCode[] = u"PwgpehDgAaJCAYA6AF";

class ChatTexts : public gmwindowtest::WindowTest {
protected:
    // Every id the chat window asks for lies in one of these files.
    static constexpr uint32_t kPerFile = 8192, kFiles = 13;
    // The file of the log's labels comes only once the view is up, as a
    // download brings it: the cache's first look finds nothing.
    static constexpr uint32_t kLateFile = GM_CHAT_LOG_TEXT_SKILL_LABEL / kPerFile;
    static_assert(kLateFile == GM_CHAT_LOG_TEXT_EQUIP_LABEL / kPerFile && kLateFile != 0, "one late file");
    PropBlock*                   block = nullptr;
    std::vector<std::vector<std::u16string>> texts =
        std::vector<std::vector<std::u16string>>(kFiles, std::vector<std::u16string>(kPerFile));
    std::vector<std::u16string>  paths;
    std::vector<const char16_t*> pointers;

    void SetUp() override {
        gmwindowtest::WindowTest::SetUp();
        // The harness's view decodes through the stub: the view of the test
        // is made again in a context of its own, on the real text service.
        FrameDestroy(view);
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        ExeSetContext(block);
        if (TimeGetMode() == TIME_MODE_CONTEXT) TimeSet(1000, TIME_FILETIME_2001);
        static const FrameTextServices real{TextDecodeAsync, TextCancelDecode};
        FrameSetTextServices(&real);
        TextSetCacheCallback([](uint32_t) {}, kPerFile);
        const auto put = [&](uint32_t id, const char16_t* text) { texts[id / kPerFile][id % kPerFile] = text; };
        put(1, u"");
        put(8, u"%str1%");
        put(GM_CHAT_LOG_TEXT_SKILL_LABEL, u"Skill template: ");
        put(GM_CHAT_LOG_TEXT_EQUIP_LABEL, u"Equipment template: ");
        for (uint32_t f = 0; f < kFiles; ++f) {
            paths.push_back(texttest::Wide(Path(f)));
            if (f != kLateFile) Write(f);
        }
        for (const std::u16string& p : paths) pointers.push_back(p.c_str());
        TextSetLanguageFiles(0, kFiles, pointers.data());
        CtChatLogSetFlagQuery(PrGetFlag);
        CtChatLogOpen();
        view = NewView();
    }
    void TearDown() override {
        // The view's frames cancel their decodes as they go, before the
        // context and its text cache do.
        if (FrameIsValid(view)) FrameDestroy(view);
        CtChatLogClose();
        CtChatLogSetFlagQuery(nullptr);
        frtest::TextStub::Bind();
        ExeSetContext(nullptr);
        PropDestroy(block);
        gmwindowtest::WindowTest::TearDown();
    }
    std::string Path(uint32_t file) const { return scratch->Path("strings" + std::to_string(file)); }
    void Write(uint32_t file) const {
        std::vector<uint8_t> bytes;
        for (const std::u16string& t : texts[file]) {
            const auto r = texttest::PlainRecord(t);
            bytes.insert(bytes.end(), r.begin(), r.end());
        }
        FILE* out = std::fopen(Path(file).c_str(), "wb");
        ASSERT_TRUE(out);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
    // Ticks the frames until no decode is pending; the file layer reads on
    // its own threads, so this waits for the state (giving up after 20 s).
    static void TickUntilDecoded() {
        timespec start, now;
        clock_gettime(CLOCK_MONOTONIC, &start);
        while (FrameDecodePendingCount() != 0) {
            frtest::Tick();
            sched_yield();
            clock_gettime(CLOCK_MONOTONIC, &now);
            if (now.tv_sec - start.tv_sec > 20) break;
        }
    }
    FrameId Log() const { return FrameGetChild(FrameGetChild(view, GM_VIEW_CHILD_CHAT), GM_CHAT_CHILD_LOG); }
    // What the newest line of the log shows: its markup's text after the
    // rebuild.
    std::u16string Newest() const {
        const FrameId list = CtlViewGetContent(FrameGetChild(Log(), 0));
        FrameId       item = 0;
        uint32_t      id = 0;
        CtlFrameListEnumItem(list, CTL_FRAMELIST_ENUM_LAST, 0, &item, &id);
        if (!item) return u"";
        Array<char16_t> t;
        CtlTextMlGetText(FrameGetChild(item, 0), &t);
        std::u16string s = t.count ? std::u16string(t.data) : std::u16string();
        ArrayDestroy(&t);
        return s;
    }
};

// The log's link labels are asked for when the view makes the chat window,
// from a string file that is not there yet; once it is, the view's frame
// updates step the cache until they arrive, and the lines that come later
// show them in their template links.
TEST_F(ChatTexts, TheLogsLabelsArriveFromAFileThatCameLaterAndLinesShowThem) {
    ASSERT_NE(Log(), 0u) << "the view makes the chat window";
    frtest::Tick();
    EXPECT_NE(FrameDecodePendingCount(), 0u) << "the labels' file is not there yet";
    Write(kLateFile);
    TickUntilDecoded();
    EXPECT_EQ(FrameDecodePendingCount(), 0u) << "a text the chat window asked for never arrived";
    const struct {
        const char*    what;
        const char16_t* code;
        const char16_t* label;
    } cases[] = {{"skill template", kSkillCode, u"[Skill template: </a>"},
                 {"equipment template", kEquipCode, u"[Equipment template: </a>"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string said = u"<quote>try [my build;" + std::u16string(c.code) + u"] now";
        const ChatLineRecord r{0, TextEncodeIdArgs(8, TEXT_PARAM_STR1, said.c_str(), TEXT_PARAM_END)};
        FrameBroadcast(CT_UI_CHAT_TEXT, reinterpret_cast<uintptr_t>(&r), 0);
        TickUntilDecoded();
        EXPECT_EQ(FrameDecodePendingCount(), 0u);
        const std::u16string shown = Newest();
        EXPECT_NE(shown.find(c.label), std::u16string::npos) << texttest::Narrow(shown);
        EXPECT_NE(shown.find(u"<quote=8>my build</a>"), std::u16string::npos) << texttest::Narrow(shown);
    }
}

}  // namespace
