// Screenshots on a recording device whose read-back hands out a known
// picture: two shots write vy001.jpg and vy002.jpg, which Pillow decodes to
// within 35 dB of the picture; with `bmp` the file is the picture exactly;
// the numbering; files are never written through an existing name or a
// planted link; every failure is announced.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Base/Exe/ExeTime.h"
#include "Base/rtl/Prop.h"
#include "Base/rtl/Time.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Dx/Ddi.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/Frame.h"
#include "Shell/Options.h"
#include "Shell/Text.h"
#include "Tests/Client/State/CommCliCatch.h"
#include "Tests/Engine/Gr/GrTestBackend.h"
#include "Tests/Shell/InTestInit.h"
#include "Tests/Support/TestScratch.h"
#include "Ui/Pregame/UiScreen.h"

namespace {

// The expected "64x48" strings, the device size set in SetUp and ReadBack's buffer rest on these
// two, so they change together.
constexpr uint32_t kW = 64, kH = 48;

// The picture on screen: smooth colour ramps with a few hard edges.
uint32_t Pixel(uint32_t x, uint32_t y) {
    // The ramps end at 63 * 4 = 252 and 47 * 5 = 235, so red and green each stay within a byte; a
    // larger picture would carry into the next channel. Blue alternates in tiles of 16 by 12: (16,
    // 0) gives 1 + 0, odd, so 200, and (16, 12) gives 1 + 1, even, so 40.
    const uint32_t r = x * 4, g = y * 5, b = ((x / 16 + y / 12) & 1) ? 200 : 40;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// Answers the read-back command by calling the callback the command carries. The destination size
// comes from the command, the source size and the row stride of kW * 4 bytes from the fixed
// picture.
uint32_t ReadBack(DxDevice*, const DdiCommand* cmd) {
    auto* c = reinterpret_cast<const DdiCmdReadBack*>(cmd);
    auto  fn = reinterpret_cast<DdiReadBackFn>(DdiAddrGet(c->callback));
    static uint32_t src[kW * kH];
    for (uint32_t y = 0; y < kH; ++y)
        for (uint32_t x = 0; x < kW; ++x) src[y * kW + x] = Pixel(x, y);
    const uint32_t dst[2] = {c->width, c->height}, size[2] = {kW, kH};
    fn(DdiAddrGet(c->pixels), c->format, dst, src, 0, size, kW * 4);
    return DDI_OK;
}

// Keeps one character per text word, with '?' for words of 128 and up, so different words in that
// range compare equal.
std::string Narrow(const std::vector<uint16_t>& t) {
    std::string s;
    for (uint16_t u : t) s.push_back(u < 128 ? char(u) : '?');
    return s;
}

// A file that cannot be opened reads as empty.
std::vector<char> Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class UiScreen : public ::testing::Test {
protected:
    TestScratch scratch{"screens"};
    std::string folder, systemFolder;
    PropBlock*  block = nullptr;
    std::unique_ptr<grtest::TestDevice> device;

    void SetUp() override {
        InTestEnsureInit();
        // Set before the user folder is asked for, so that the shots land in this test's scratch
        // folder.
        setenv("XDG_DOCUMENTS_DIR", scratch.Path("docs").c_str(), 1);
        char16_t user[260];
        InGetUserDir(user, 260);
        // With an empty path the folder would become "/Screens" at the file system's root, where
        // the helpers below run mkdir and rm -rf.
        ASSERT_TRUE(user[0]);
        // The system's form uses '\\'; the file system's '/'.
        for (const char16_t* p = user; *p; ++p) systemFolder.push_back(char(*p));
        systemFolder += "\\Screens";
        // Both strings name one folder: systemFolder goes into paths handed to the screenshot
        // code, folder into the test's own file calls.
        for (char c : systemFolder) folder.push_back(c == '\\' ? '/' : c);
        block = PropCreate(PROP_FLAG_INTERACTIVE);
        // The context has to be current before TimeSet, which sets that context's clock.
        ExeSetContext(block);
        TimeSet(1, TIME_FILETIME_2001);
        device = std::make_unique<grtest::TestDevice>();
        DxDdiTestSetHandler(DDI_READ_BACK, ReadBack);
        Size(kW, kH);
        AvPlaceholderRecord(true);
        ParamSetFlag(PARAM_BMP, 0);
    }
    void TearDown() override {
        ParamSetFlag(PARAM_BMP, 0);
        AvPlaceholderRecord(false);
        // The device goes while its context is still current, and the context is unset before its
        // block is destroyed, so it does not point at freed memory.
        device.reset();
        ExeSetContext(nullptr);
        PropDestroy(block);
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    // Writes width and height into property set 2 and then makes that set the active one. The
    // failure test passes a width of 0.
    void Size(uint32_t w, uint32_t h) {
        GrDeviceSetProp(device->handle, 2, 10, w);
        GrDeviceSetProp(device->handle, 2, 11, h);
        GrDeviceSetActivePropSet(device->handle, 2);
    }
    CommCliCatch chat;
    // The chat lines of the shots, as "<channel> <text id> <literal>".
    std::vector<std::string> Chat() {
        std::vector<std::string> out;
        for (const CommCliCaughtLine& l : CommCliCatch::Lines()) {
            out.push_back(std::to_string(l.channel) + " " + Narrow(l.text));
        }
        // Emptied so that the next call returns just the lines caught since this one; the tests
        // count one line per shot.
        CommCliCatch::Lines().clear();
        return out;
    }
    // Pillow's reading of a written file against the picture.
    std::string Compare(const std::string& image) {
#ifndef VY_UI_PYTHON
        GTEST_SKIP() << "no system python";
#else
        const std::string ref = scratch.Path("ref.ppm");
        {
            // The inner scope closes the file before the script reads it; otherwise part of the
            // picture could still sit in the stream's buffer.
            std::ofstream out(ref, std::ios::binary);
            out << "P6\n" << kW << " " << kH << "\n255\n";
            for (uint32_t y = 0; y < kH; ++y)
                for (uint32_t x = 0; x < kW; ++x) {
                    const uint32_t p = Pixel(x, y);
                    // PPM wants red, green, blue and no alpha: pixel (1, 0) is 0xFF040028 and is
                    // written as 4, 0, 40.
                    out.put(char(p >> 16 & 255)).put(char(p >> 8 & 255)).put(char(p & 255));
                }
        }
        // Error output joins the result, so a script that fails shows its message in the failed
        // expectation.
        const std::string cmd = std::string(VY_UI_PYTHON) + " " + VY_SOURCE_DIR + "/Tools/Refs/Ui/Pregame/ui-screen-compare " + ref +
                                " " + image + " 2>&1";
        std::string out;
        if (FILE* p = popen(cmd.c_str(), "r")) {
            char buf[256];
            while (fgets(buf, sizeof buf, p)) out += buf;
            pclose(p);
        }
        return out;
#endif
    }
    void MakeFolder() { ASSERT_EQ(0, std::system(("mkdir -p '" + folder + "'").c_str())); }
    void Touch(uint32_t number, const char* ext = "jpg") {
        MakeFolder();
        char name[32];
        // Padded to three digits, so 6 becomes /vy006.jpg. The content is no picture, as the
        // numbering tests need just the name.
        std::snprintf(name, sizeof name, "/vy%03u.%s", number, ext);
        std::ofstream(folder + name) << "x";
    }
    std::string Next() {
        char16_t path[260];
        if (!UiScreenMakeFileName(path)) return "none";
        std::string s;
        for (const char16_t* p = path; *p; ++p) s.push_back(char(*p));
        return s.substr(s.find_last_of("/\\") + 1);
    }
};

TEST_F(UiScreen, TwoShotsWriteVy001AndVy002CloseToThePicture) {
    for (uint32_t shot = 1; shot <= 2; ++shot) {
        UiScreenBegin(1);
        UiScreenBegin(0);  // pending: ignored
        // Between Begin and Take input is off and the agent views are hidden; Take has to undo
        // both.
        EXPECT_TRUE(UiScreenIsPending());
        EXPECT_FALSE(FrameIsInputEnabled());
        EXPECT_FALSE(AvViewsShown());
        UiScreenTake();
        EXPECT_FALSE(UiScreenIsPending());
        EXPECT_TRUE(FrameIsInputEnabled());
        EXPECT_TRUE(AvViewsShown());
        const char* name = shot == 1 ? "vy001.jpg" : "vy002.jpg";
        const std::string file = folder + "/" + name;
        const std::vector<std::string> chat = Chat();
        // One line per shot also shows that the second Begin queued no shot of its own.
        ASSERT_EQ(1u, chat.size());
        // The path is the line's literal (its separators escaped).
        EXPECT_NE(std::string::npos, chat[0].find(std::string("Screens\\\\") + name)) << chat[0];
        EXPECT_EQ(0u, chat[0].rfind("10 ", 0));
        struct stat st;
        ASSERT_EQ(0, stat(file.c_str(), &st)) << file;
        EXPECT_EQ(0u, st.st_mode & 022u);  // no one else may write it
        const std::string got = Compare(file);
        float psnr = 0;
        ASSERT_EQ(1, std::sscanf(got.c_str(), "psnr %f format JPEG size 64x48", &psnr)) << got;
        EXPECT_GT(psnr, 35.0f) << got;
    }
}

TEST_F(UiScreen, TheBmpFlagWritesThePictureExactly) {
    ParamSetFlag(PARAM_BMP, 1);
    UiScreenBegin(0);
    UiScreenTake();
    EXPECT_EQ("psnr inf format BMP size 64x48\n", Compare(folder + "/vy001.bmp"));
    EXPECT_NE(0, access((folder + "/vy001.jpg").c_str(), F_OK));
}

TEST_F(UiScreen, NumbersContinueAfterTheHighestAndReuseGapsOnlyPast999) {
    struct Case {
        std::vector<uint32_t> present;
        const char*           next;
    };
    std::vector<uint32_t> all;
    for (uint32_t n = 1; n <= 999; ++n) all.push_back(n);
    std::vector<uint32_t> allBut17 = all;
    // Index 16 holds number 17, as the list starts at 1.
    allBut17.erase(allBut17.begin() + 16);
    const Case kCases[] = {
        {{}, "vy001.jpg"},
        {{1, 2, 4, 5}, "vy006.jpg"},  // vy003 gone: not reused
        {{999}, "vy001.jpg"},
        {{999, 1, 2}, "vy003.jpg"},
        {allBut17, "vy017.jpg"},
        {all, "none"},
    };
    for (const Case& c : kCases) {
        // Without this the files of the case before would count too. The first case then runs with
        // no folder at all.
        std::system(("rm -rf '" + folder + "'").c_str());
        // Odd numbers become JPEG and even ones BMP, so a number counts as taken under either
        // extension: {1, 2, 4, 5} has vy002.bmp and vy004.bmp.
        for (uint32_t n : c.present) Touch(n, n % 2 ? "jpg" : "bmp");
        EXPECT_EQ(c.next, Next()) << c.present.size() << " files";
    }
    // No free number: the shot says so and writes nothing.
    UiScreenBegin(0);
    // Relies on `all` being the last case, which leaves all 999 numbers taken on disk.
    UiScreenTake();
    EXPECT_EQ((std::vector<std::string>{"10 "}), std::vector<std::string>{Chat().at(0).substr(0, 3)});
}

TEST_F(UiScreen, AnExistingNameOrAPlantedLinkIsNeverWrittenThrough) {
    MakeFolder();
    const std::string outside = scratch.Path("victim");
    std::ofstream(outside) << "keep";
    // A link where the JPEG would go: the picture goes to the BMP name.
    ASSERT_EQ(0, symlink(outside.c_str(), (folder + "/vy005.jpg").c_str()));
    std::u16string path;
    for (char c : systemFolder + "\\vy005.jpg") path.push_back(char16_t(c));
    // Success is reported although the picture went to vy005.bmp and not to the name asked for.
    EXPECT_EQ(1u, UiScreenSave(path.c_str()));
    EXPECT_EQ("keep", std::string(Bytes(outside).data(), 4));
    EXPECT_EQ("psnr inf format BMP size 64x48\n", Compare(folder + "/vy005.bmp"));
    // Both names taken: nothing is written.
    EXPECT_EQ(0u, UiScreenSave(path.c_str()));
    EXPECT_EQ(4u, Bytes(outside).size());
}

TEST_F(UiScreen, EveryFailureIsAnnouncedWithTheFailureText) {
    // Builds the expected line through the same Narrow and channel prefix as Chat(), so the two
    // can be compared whole.
    auto failureLine = [] {
        const TextWord* t = TextEncodeId(UI_SCREEN_TEXT_FAILED);
        std::vector<uint16_t> w;
        for (; *t; ++t) w.push_back(*t);
        return "10 " + Narrow(w);
    };
    const std::string failed = failureLine();
    // The folder cannot be made: a file has its name.
    mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700);
    std::ofstream(folder) << "x";
    UiScreenBegin(0);
    UiScreenTake();
    EXPECT_EQ((std::vector<std::string>{failed}), Chat());
    // With the file left in place the next shot would fail on the folder again and say nothing
    // about the read-back.
    std::remove(folder.c_str());
    // A read-back that fails: no file of whatever the buffer held.
    DxDdiTestSetHandler(DDI_READ_BACK, [](DxDevice*, const DdiCommand*) -> uint32_t { return DDI_NOT_AVAILABLE; });
    UiScreenBegin(0);
    UiScreenTake();
    EXPECT_EQ((std::vector<std::string>{failed}), Chat());
    // Checks both names, since a failed JPEG could otherwise have left a BMP in its place.
    EXPECT_NE(0, access((folder + "/vy001.jpg").c_str(), F_OK));
    EXPECT_NE(0, access((folder + "/vy001.bmp").c_str(), F_OK));
    // The picture is back, so the next failure comes from the size alone.
    DxDdiTestSetHandler(DDI_READ_BACK, ReadBack);
    // A screen of no size: nothing to save.
    Size(0, kH);
    UiScreenBegin(0);
    UiScreenTake();
    EXPECT_EQ((std::vector<std::string>{failed}), Chat());
}

}  // namespace
