// The client starts with its text system live: the UI start's language step
// chooses the language and registers every language row's string files,
// and the window title decodes, whose string file the start-up then holds in
// the data archive. Every embedded text then decodes, in every language
// row, from that archive (a row the archive lacks is fetched as the
// language module's file request would).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsStr.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Prop.h"
#include "Client/Const/Const.h"
#include "Ui/Pregame/UiLanguage.h"
#include "Shell/Text.h"
#include "Tests/Shell/ChildRun.h"

namespace {

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

struct Decoded {
    bool done = false;
    std::u16string text;
};

void OnDecoded(uintptr_t user, const char16_t* text) {
    auto* d = reinterpret_cast<Decoded*>(user);
    d->done = true;
    d->text = text;
}

// Steps the text cache until every decode called back (the file layer
// reads on its worker threads), giving up after 20 s.
void StepUntilDone(const std::vector<Decoded>& all) {
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        bool done = true;
        for (const Decoded& d : all) done &= d.done;
        if (done || childrun::ElapsedMs(start) > 20000) return;
        TextUpdate(16);
        sched_yield();
    }
}

class TextStartup : public ::testing::Test {
protected:
    std::string home, client;
    void SetUp() override { ASSERT_TRUE(childrun::MakeHome(VY_CLIENT_PATH, "vytext", &home, &client)); }
    void TearDown() override { childrun::RemoveTree(home); }

    // Runs the client until its standard error shows `text`, then asks it
    // to quit with SIGTERM. Returns its standard error.
    std::string RunUntil(const std::string& text, int* status) {
        int errFd = -1;
        const pid_t pid = childrun::Spawn({client, "-nosound", "-nodownload"}, childrun::Environment(home, {}), &errFd);
        EXPECT_NE(pid, 0);
        if (!pid) return "";
        const std::string err = childrun::ReadAndStopWhen(
            pid, errFd, 30000, [&](const std::string& e) { return e.find(text) != std::string::npos; });
        EXPECT_TRUE(childrun::Reap(pid, status));
        return err;
    }
};

TEST_F(TextStartup, EveryEmbeddedTextDecodesInEveryLanguageRow) {
    int status = -1;
    const std::string err = RunUntil("window title", &status);
    ASSERT_TRUE(WIFEXITED(status)) << err;
    EXPECT_EQ(0, WEXITSTATUS(status)) << err;
    EXPECT_NE(err.find("Vy: text system live, language 0, window title \"Velmora\""), std::string::npos) << err;

    // The client's archive now holds the English file of the embedded texts.
    const std::u16string path = Wide(home + "/bin/Vy.dat");
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(path.c_str(), 3, &error, nullptr);
    ASSERT_TRUE(archive) << error;
    FileSetDefaultArchive(archive);
    const uint32_t titleFile = CONST_TXT_EMB_FIRST_ID / TEXT_STRINGS_PER_FILE;
    EXPECT_TRUE(FileHasStream(archive, CONST_TXT_FILE_FIRST_ID + titleFile, 0));

    PropBlock* block = PropCreate(PROP_FLAG_INTERACTIVE);
    ExeSetContext(block);
    UiLanguageRegisterFiles();
    uint32_t rows = 0;
    for (uint32_t row = 0; row < TEXT_LANGUAGE_ROWS; ++row) {
        if (!ConstTxtRowHasFiles(row)) continue;
        ++rows;
        TextSetLanguage(row);
        std::vector<Decoded> all(CONST_TXT_EMB_COUNT);
        for (uint32_t i = 0; i < CONST_TXT_EMB_COUNT; ++i)
            TextDecodeAsync(TextEncodeId(CONST_TXT_EMB_FIRST_ID + i), OnDecoded, reinterpret_cast<uintptr_t>(&all[i]));
        StepUntilDone(all);
        for (uint32_t i = 0; i < CONST_TXT_EMB_COUNT; ++i) {
            char16_t expected[2048];
            OsStrToWideCp(expected, ConstTxtEmbGetVariant(i, row), 2048, OS_CP_1252);
            EXPECT_TRUE(all[i].done) << "row " << row << " text " << i;
            EXPECT_EQ(std::u16string(expected), all[i].text) << "row " << row << " text " << i;
            if (!all[i].done) TextCancelDecode(OnDecoded, reinterpret_cast<uintptr_t>(&all[i]));
        }
        TextFreeTempBuffers();
        EXPECT_TRUE(FileHasStream(archive, CONST_TXT_FILE_FIRST_ID + row * 100 + titleFile, 0)) << row;
    }
    EXPECT_EQ(12u, rows);
    ExeSetContext(nullptr);
    PropDestroy(block);
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

}  // namespace
