#include "Engine/Sound/SndAddon.h"

#include "Base/Os/OsReg.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Engine/Sound/SndDevice.h"
#include "Platform/Portal/PlatPortal.h"
#include "Platform/Posix/PosixText.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>

namespace {

constexpr uint32_t kPathUnits = 512;

using InitFn = int (*)();
using DestroyFn = void (*)();
using SetLoggingFn = void (*)(int);
using StartFn = int (*)(const uint32_t*);
using StopFn = void (*)();
using GetFormatFn = int (*)(SndWaveFormat*);
using GetDataFn = uint32_t (*)(void*, uint32_t);
using GetVolumeFn = int32_t (*)();

const char* const kExports[8] = {"SonarisInitialize", "SonarisDestroy",   "SonarisSetLogging", "SonarisStart",
                                 "SonarisStop",       "SonarisGetFormat", "SonarisGetData",    "SonarisGetVolume"};

// The entry points change only while the decode thread does not run; the
// stream number and the status are read on it too.
struct Module {
    std::atomic<uint32_t> status{SND_ADDON_NONE};
    void*                 library = nullptr;
    void*                 entry[8] = {};
    std::atomic<uint32_t> current{0};
    uint32_t              owner = 0;
    // The parameter block the add-on is given: a copy taken at each start,
    // at an address that stays the same for the process. The add-on may read
    // it on the decode thread, while the game changes the music module's own
    // block on the main thread; the copy changes only at a start.
    uint32_t              handed[6] = {};
    std::mutex            handedLock;
};

Module& M() {
    static Module m;
    return m;
}

template <class F>
F Entry(uint32_t i) {
    return reinterpret_cast<F>(M().entry[i]);
}

bool Current(uint32_t serial) { return serial != 0 && serial == M().current; }

// The folder the machine-wide setting names, or empty.
std::u16string ConfiguredFolder() {
    char16_t folder[kPathUnits] = {};
    if (OsRegKey key = OsRegOpenKey(HKEY_LOCAL_MACHINE, u"Software\\Sonaris", KEY_READ)) {
        OsRegReadString(key, u"MusicPath", kPathUnits, folder);
        OsRegCloseKey(key);
    }
    return folder;
}

}  // namespace

int SndAddonInit() {
    Module& m = M();
    m.status = SND_ADDON_NONE;
    const std::u16string folder = ConfiguredFolder();
    if (folder.empty()) {
        SndAddonUnload();
        return 0;
    }
    m.status = SND_ADDON_FAILED;
    std::u16string file = u"sn_Velmora";
    for (const char* c = PLAT_LIB_SUFFIX; *c; ++c) file += char16_t(*c);
    char16_t joined[kPathUnits];
    PathJoin(joined, kPathUnits, folder.c_str(), file.c_str());
    const std::string path = PlatPathToNative(joined);
    const char* why = nullptr;
    if (path.empty() || path[0] != '/') {
        LogMsgA(LOG_LEVEL_ERROR, "Sound: music add-on '%s' not loaded: the setting must name an absolute folder",
                path.c_str());
    } else if (!PlatLibFileTrusted(path.c_str(), m.owner, &why)) {
        LogMsgA(LOG_LEVEL_ERROR, "Sound: music add-on '%s' not loaded: %s", path.c_str(), why);
    } else if ((m.library = PlatLibLoad(path.c_str()))) {
        for (uint32_t i = 0; i < 8; ++i)
            if (!(m.entry[i] = PlatLibSymbol(m.library, kExports[i]))) break;
    } else {
        LogMsgA(LOG_LEVEL_NOTICE, "Sound: music add-on '%s' did not load: %s", path.c_str(), PlatLibLastError());
    }
    if (m.entry[7] && Entry<InitFn>(0)()) {
        m.status = SND_ADDON_READY;
        return 1;
    }
    SndAddonUnload();
    return 0;
}

void SndAddonUnload() {
    Module& m = M();
    if (m.entry[1]) Entry<DestroyFn>(1)();
    for (void*& e : m.entry) e = nullptr;
    m.current = 0;
    if (m.library) PlatLibFree(m.library);
    m.library = nullptr;
    if (m.status != SND_ADDON_FAILED) m.status = SND_ADDON_NONE;
}

uint32_t SndAddonStart(const uint32_t* block) {
    Module& m = M();
    if (!m.entry[3]) return 0;
    {
        std::lock_guard<std::mutex> hold(m.handedLock);
        std::copy(block, block + 6, m.handed);
    }
    if (!Entry<StartFn>(3)(m.handed)) return 0;
    m.status = SND_ADDON_PLAYING;
    return ++m.current;
}

void SndAddonStop(uint32_t serial) {
    if (!Current(serial)) return;
    ASSERT(M().entry[4]);
    Entry<StopFn>(4)();
    M().current = 0;
    M().status = SND_ADDON_READY;
}

int SndAddonGetFormat(uint32_t serial, SndWaveFormat* format) {
    if (!Current(serial)) return 0;
    ASSERT(M().entry[5]);
    return Entry<GetFormatFn>(5)(format) ? 1 : 0;
}

uint32_t SndAddonGetData(uint32_t serial, void* buffer, uint32_t count) {
    if (!Current(serial)) return 0;
    ASSERT(M().entry[6]);
    auto*    bytes = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    while (got < count) {
        // The add-on cannot make more of the buffer than was asked.
        const uint32_t n = std::min(Entry<GetDataFn>(6)(bytes + got, count - got), count - got);
        if (!n) break;
        got += n;
    }
    return got;
}

int32_t SndAddonGetVolume(uint32_t serial) {
    if (!Current(serial)) return 0;
    ASSERT(M().entry[7]);
    return Entry<GetVolumeFn>(7)();
}

uint32_t SndAddonGetStatus() { return M().status; }

void SndAddonSetTrustedOwnerForTests(uint32_t uid) { M().owner = uid; }
const uint32_t* SndAddonHandedBlockForTests() { return M().handed; }
