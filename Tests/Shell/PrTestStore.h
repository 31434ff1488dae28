// A fresh preferences store for each test, loaded with the defaults from a
// new, empty data archive in a scratch folder (the profile is its entry 3),
// and a record of the frame broadcasts it makes.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Engine/Dx/DxAdapter.h"
#include "Engine/Frame/FrSystem.h"
#include "Engine/Dx9/Dx9Bind.h"
#include "Engine/Frame/Frame.h"
#include "Platform/Gfx/GfxMachine.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Support/TestScratch.h"

namespace prtest {

struct Broadcast {
    uint32_t code, index, value;
    bool operator==(const Broadcast& o) const { return code == o.code && index == o.index && value == o.value; }
};

inline std::vector<Broadcast>& Broadcasts() {
    static std::vector<Broadcast> seen;
    return seen;
}

// The procedure of the frame that listens to the store's broadcasts.
inline uint32_t Listen(FrameMsgRecord* rec, uintptr_t wparam, uintptr_t lparam) {
    const uint32_t code = rec->msg;
    if (code != PR_MSG_CHOICE && code != PR_MSG_FLAG && code != PR_MSG_VALUE && code != PR_MSG_WINDOW) {
        return FrameCallNext(rec, wparam, lparam);
    }
    uint32_t words[2];
    std::memcpy(words, reinterpret_cast<const void*>(wparam), sizeof words);
    Broadcasts().push_back({code, words[0], code == PR_MSG_WINDOW ? 0u : words[1]});
    return 0;
}

// A root frame and one frame subscribed to the store's four broadcasts.
struct Listener {
    FrameId frame = 0;
    void Start() {
        FrameRootCreate();
        frame = FrameCreate(0, 0, 0, Listen, 0, nullptr);
        for (uint32_t code : {PR_MSG_CHOICE, PR_MSG_FLAG, PR_MSG_VALUE, PR_MSG_WINDOW}) {
            FrameRegisterBroadcast(frame, code);
        }
    }
    void Stop() {
        FrameRootDestroy();
        FrameReleaseDeadIds();
    }
};

// A data archive of its own in a scratch folder, made the default one while
// it is open.
struct ScratchArchive {
    TestScratch folder{"prefs"};
    std::string path = folder.Path("Vy.dat");
    HArchive archive = nullptr;

    ScratchArchive() { Open(); }
    ~ScratchArchive() { Close(); }
    void Open() {
        const std::u16string wide(path.begin(), path.end());
        uint32_t error = 0;
        archive = FileOpenArchive(wide.c_str(), 3, &error, nullptr);
        if (archive) FileSetDefaultArchive(archive);
    }
    void Close() {
        if (!archive) return;
        FileArchiveSetMode(archive, 1);
        HandleClose(archive);
        archive = nullptr;
    }
};

class Store : public ::testing::Test {
protected:
    ScratchArchive scratch;

    void SetUp() override {
        ASSERT_TRUE(scratch.archive) << scratch.path;
        // No graphics adapter to ask: the defaults are those of a machine
        // without Direct3D.
        GfxMachine none = GfxMachineUsual();
        none.hasD3D8 = none.hasD3D9 = false;
        Dx9BindShutdown();
        DxBindUnload();
        GfxSetMachine(none);
        PrResetForTest();
        PrLoad();
        Broadcasts().clear();
        listener.Start();
    }
    void TearDown() override {
        listener.Stop();
        PrResetForTest();
        Dx9BindShutdown();
        DxBindUnload();
        GfxSetMachine(GfxMachineUsual());
    }
    Listener listener;
};

inline std::u16string U(const char16_t* s) { return s; }

inline std::vector<uint8_t> Encode(uint32_t kind) {
    Array<uint8_t> out(256);
    PrEncodeBlob(kind, &out);
    return std::vector<uint8_t>(out.data, out.data + out.count);
}

// A record's payload in a current-version blob, or empty when absent.
inline std::vector<uint8_t> Record(const std::vector<uint8_t>& blob, char tag) {
    for (size_t at = 2; at + 3 <= blob.size();) {
        const size_t length = blob[at + 1] | blob[at + 2] << 8;
        if (blob[at] == (uint8_t)tag) return std::vector<uint8_t>(blob.begin() + at + 3, blob.begin() + at + 3 + length);
        at += 3 + length;
    }
    return {};
}

}  // namespace prtest
