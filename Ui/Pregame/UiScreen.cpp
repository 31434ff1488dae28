/*
 * Takes a screenshot in two steps joined by two static flags. The begin step hides the pointer
 * and, on request, the interface; the take step runs later, once a frame without them has been
 * drawn. It picks a numbered file name, reads the screen into memory, encodes and writes it, posts
 * the outcome to chat and then restores what was hidden. Each helper reports failure by its return
 * value, so the restoring runs whether or not a file was written.
 */
#include "Ui/Pregame/UiScreen.h"

#include "Base/Os/OsAnsi.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Path.h"
#include "Base/rtl/Str.h"
#include "Client/State/CommCli.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Engine/AgentView/AvManager.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/Frame.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Platform/Posix/PlatThread.h"
#include "Shell/InInstall.h"
#include "Shell/Options.h"
#include "Shell/Text.h"

namespace {

constexpr uint32_t kLastNumber = 999;

// Set by the begin and cleared as the last act of the take, so a second begin in between changes
// nothing and cannot push the view hiding twice.
bool s_pending;
// Remembers whether this shot hid the interface, so that the take pops the agent views only when
// the begin pushed them.
bool s_interfaceHidden;

// The file's name part (after the last separator).
const char16_t* NamePart(const char16_t* path) {
    const char16_t* name = path;
    for (const char16_t* p = path; *p; ++p)
        if (*p == u'/' || *p == u'\\') name = p + 1;
    return name;
}

// Writes a new file with the bytes; an existing file or link of the name
// is left alone and the write fails.
bool WriteNew(const char16_t* path, const Array<uint8_t>& bytes) {
    // Used for the log lines only; the file calls take the wide path.
    char narrow[4 * UI_SCREEN_PATH_UNITS];
    StrToUtf8(narrow, sizeof narrow, path);
    const OsFileHandle file = OsCreateFile(path, OS_GENERIC_WRITE, 0, nullptr, OS_CREATE_NEW, 0, OS_INVALID_FILE);
    if (file == OS_INVALID_FILE) {
        LogMsgA(LOG_LEVEL_ERROR, "Ui: screenshot %s not written: the file cannot be created (%u)", narrow,
                PlatGetLastError());
        return false;
    }
    const bool written = OsWriteFile(file, bytes.data, bytes.count);
    // The error is fetched before the file is closed, since closing may replace it.
    const uint32_t error = written ? 0 : PlatGetLastError();
    OsCloseFile(file);
    if (!written) {
        LogMsgA(LOG_LEVEL_ERROR, "Ui: screenshot %s not written (%u)", narrow, error);
        // A partly written picture is removed, so that a broken file does not keep its number
        // occupied.
        OsDeleteFile(path);
    }
    return written;
}

bool Encode(const char16_t* path, const ImgLevels* image, ImgFormat format, const ImgSize& size) {
    Array<uint8_t> bytes(4096);
    // The picture is encoded in memory first, so a failed encoding creates no file.
    if (!GrImageEncode(&bytes, path, image, nullptr, format, size, 1)) return false;
    return WriteNew(path, bytes);
}

}  // namespace

void UiScreenBegin(uint32_t hideInterface) {
    if (s_pending) return;
    if (hideInterface) {
        s_interfaceHidden = true;
        FrameEnableInput(false);
        AvHideViewsPush();
    }
    FrameShowCursor(false);
    s_pending = true;
}

uint32_t UiScreenIsPending() { return s_pending ? 1 : 0; }

void UiScreenTake() {
    ASSERT(s_pending);
    char16_t path[UI_SCREEN_PATH_UNITS];
    if (UiScreenMakeFileName(path) && UiScreenSave(path)) {
        CommCliPostText(UI_SCREEN_CHAT_CHANNEL, TextEncodeIdArgs(UI_SCREEN_TEXT_SAVED, TEXT_PARAM_STR1, path,
                                                                  TEXT_PARAM_END));
    } else {
        // No folder, no free number or no file written: all say the same.
        CommCliPostText(UI_SCREEN_CHAT_CHANNEL, TextEncodeId(UI_SCREEN_TEXT_FAILED));
    }
    if (s_interfaceHidden) {
        s_interfaceHidden = false;
        FrameEnableInput(true);
        AvHideViewsPop();
    }
    FrameShowCursor(true);
    s_pending = false;
}

uint32_t UiScreenMakeFileName(char16_t* path) {
    char16_t user[UI_SCREEN_PATH_UNITS];
    InGetUserDir(user, UI_SCREEN_PATH_UNITS);
    char16_t folder[UI_SCREEN_PATH_UNITS];
    PathJoin(folder, UI_SCREEN_PATH_UNITS, user, u"Screens");
    if (const uint32_t error = PathCreateDirectory(folder, PATH_CREATE_PARENTS)) {
        LogMsg(LOG_LEVEL_ERROR, u"PathCreateDirectory() failed: %u", error);
        return 0;
    }
    // The extension is left open so that ".jpg" and ".bmp" files share one numbering.
    char16_t pattern[UI_SCREEN_PATH_UNITS];
    PathJoin(pattern, UI_SCREEN_PATH_UNITS, folder, u"vy???.???");
    Array<PathFindRecord> found(16);
    PathFindFiles(&found, pattern, PATH_FIND_FILES);
    bool     used[kLastNumber + 1] = {};
    uint32_t highest = 0;
    for (uint32_t i = 0; i < found.count; ++i) {
        const char16_t* name = NamePart(found.data[i].path);
        const char16_t* dot = nullptr;
        for (const char16_t* p = name; *p; ++p)
            if (*p == u'.') dot = p;
        // Three characters must stand before the last dot, because the next line reads them as the
        // number: "vy042.jpg" gives "042", hence 42.
        if (!dot || dot - name < 3) continue;
        const char16_t digits[4] = {dot[-3], dot[-2], dot[-1], 0};
        const uint32_t n = StrParseUnsigned(digits, nullptr, 10);
        if (n > highest) highest = n;
        if (n <= kLastNumber) used[n] = true;
    }
    // Numbering goes on after the highest file: with 1 and 7 present the next is 8, and an empty
    // folder gives 1. Gaps are filled only once 999 is taken, lowest first; 0 is never handed out
    // and here means that nothing was found.
    uint32_t number = highest + 1;
    if (number > kLastNumber) {
        number = 0;
        for (uint32_t n = 1; n <= kLastNumber && !number; ++n)
            if (!used[n]) number = n;
        if (!number) return 0;
    }
    char16_t name[16];
    StrPrintf(name, 16, u"vy%03u.jpg", number);
    PathJoin(path, UI_SCREEN_PATH_UNITS, folder, name);
    return 1;
}

uint32_t UiScreenSave(const char16_t* path) {
    if (!GrDeviceIsCreated()) return 0;
    const uint32_t width = GrDeviceGetActiveProp(nullptr, 10), height = GrDeviceGetActiveProp(nullptr, 11);
    if (!width || !height) return 0;
    const ImgSize size{width, height};
    const uint32_t dims[2] = {width, height};
    ImgLevels* image = GrImageAllocBits(IMG_FMT_ARGB8888, size, 1, nullptr);
    if (!GrDeviceReadPixels(nullptr, IMG_FMT_ARGB8888, dims, image[0])) {
        // Nothing was read: the buffer holds no picture, and must not reach a file.
        LogMsg(LOG_LEVEL_ERROR, u"Ui: the screen could not be read back for a screenshot");
        GrImageFreeBits(image);
        return 0;
    }
    uint32_t written = 0;
    // With the flag set the JPEG attempt is skipped and `written` stays 0, which leads into the
    // same bitmap branch as a failed JPEG.
    if (!ParamGetFlag(PARAM_BMP)) written = Encode(path, image, IMG_FMT_XRGB8888, size) ? 1 : 0;
    if (!written) {
        // The same name with ".bmp" for its extension.
        char16_t bmp[UI_SCREEN_PATH_UNITS];
        StrCopy(bmp, path, UI_SCREEN_PATH_UNITS);
        const uint32_t nameAt = uint32_t(NamePart(bmp) - bmp);
        // The search ends where the name begins, so a dot in a folder's name is never cut:
        // "vy007.jpg" becomes "vy007" and then "vy007.bmp".
        for (uint32_t i = StrLen(bmp); i > nameAt; --i)
            if (bmp[i - 1] == u'.') {
                bmp[i - 1] = 0;
                break;
            }
        // Four characters and the terminator must fit, so a stem of up to 255 units passes; a
        // longer one leaves the shot unwritten.
        if (StrLen(bmp) + 4 < UI_SCREEN_PATH_UNITS) {
            StrCopy(bmp + StrLen(bmp), u".bmp", 5);
            // The bitmap is encoded from a converted copy without the alpha channel.
            ImgLevels* rgb = GrImageAllocBits(IMG_FMT_RGB888, size, 1, nullptr);
            GrImageBlt(rgb, nullptr, IMG_FMT_RGB888, image, nullptr, IMG_FMT_ARGB8888, size, 1, 0);
            written = Encode(bmp, rgb, IMG_FMT_RGB888, size) ? 1 : 0;
            GrImageFreeBits(rgb);
        }
    }
    GrImageFreeBits(image);
    return written;
}
