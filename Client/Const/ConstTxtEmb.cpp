// Texts compiled into the program: messages shown before the string files
// of the data archive can be read (installer, downloader, alerts, crash
// dialog). Each text has a variant per language; variants are narrow text in
// the code page of their language, and a missing variant falls back to
// variant 0 (English, code page 1252).
#include "Client/Const/Const.h"

#include "Base/Os/OsPath.h"
#include "Base/Os/OsStr.h"
#include "Base/rtl/Assert.h"

#include <cstring>
#include <mutex>
#include <string>

namespace {

// English, code page 1252.
const char* const kEnglish[CONST_TXT_EMB_COUNT] = {
    /*  0 */ "Velmora is currently installed at this location:",
    /*  1 */ "What would you like to do?",
    /*  2 */ "",
    /*  3 */ "> Run Velmora from its current location",
    /*  4 */ "> Reinstall Velmora to its current location",
    /*  5 */ "> Uninstall Velmora",
    /*  6 */ "",
    /*  7 */ "Repairing data archive...",
    /*  8 */ "Unable To Connect\n\nVelmora is unable to connect to the Corvane network. Please verify "
             "that your Internet connection is working, or try again in a few minutes.",
    /*  9 */ "Unable To Install\n\nThe installer could not write Velmora to the specified directory. "
             "Please check that you have administrative access, that you have permission to install "
             "programs in the specified directory, and that there is sufficient space available on "
             "the drive.",
    /* 10 */ "Unable To Open Archive File\n\nVelmora is unable to access its archive file %S. Please "
             "verify that this file is accessible and writeable, and that no other program is "
             "currently using it.",
    /* 11 */ "Already Running\n\nVelmora is unable to start because another copy is already running "
             "on this computer, or because the application has insufficient rights to successfully "
             "detect whether another copy is already running on this computer.",
    /* 12 */ "Change...",
    /* 13 */ "OK",
    /* 14 */ "Connecting to Corvane",
    /* 15 */ "Connecting to Corvane...",
    /* 16 */ "Downloading...",
    /* 17 */ "Downloading %u.%uMB (%uKB/sec)",
    /* 18 */ "Downloading %uKB (%uKB/sec)",
    /* 19 */ "Decompressing",
    /* 20 */ "Loading",
    /* 21 */ "Download failed!",
    /* 22 */ "%u file remaining",
    /* 23 */ "%u files remaining",
    /* 24 */ "Installing data archive...",
    /* 25 */ "Please insert disc %u.",
    /* 26 */ "Disable virus scanner if you experience installation issues.",
    // 27..41: the installer strings 0..14.
    /* 27 */ "Velmora",
    /* 28 */ "&Location",
    /* 29 */ "&Folders",
    /* 30 */ "Select installation folder",
    /* 31 */ "Invalid folder name",
    /* 32 */ "Error: unable to create folder.",
    /* 33 */ "OK",
    /* 34 */ "Cancel",
    /* 35 */ "C:\\Program Files",
    /* 36 */ "Velmora Web Site",
    /* 37 */ "Velmora Support Web Site",
    /* 38 */ "https://www.velmora.example/",
    /* 39 */ "https://support.velmora.example/",
    /* 40 */ "The location you've chosen to install Velmora is on a disk that doesn't have enough "
             "free space.\n    Required:  %u MB\n    Available: %u MB\n\nPlease choose an alternate "
             "location or free additional disk space to proceed with installation.",
    /* 41 */ "Uninstall Successful",
    // 42..51: the crash dialog texts 0..9.
    /* 42 */ "&Send report to Corvane",
    /* 43 */ "Don't send",
    /* 44 */ "A serious error has occurred that prevents the program from continuing to run; "
             "however, your help can help prevent this error from occurring in the future by "
             "reporting the error to Corvane. Please press the send button to report this error.",
    /* 45 */ "Your assistance in tracking this error is greatly appreciated, and your email address "
             "will not be used for any purpose other than in relation to this error report.",
    /* 46 */ "&Please enter any notes you think might be helpful to solving this problem.",
    /* 47 */ "&Include email reply address",
    /* 48 */ "Your error log has been sent to Corvane. Your help is appreciated!",
    /* 49 */ "An error prevented your email from being sent to Corvane!",
    /* 50 */ "Cancel send:%u",
    /* 51 */ "Sho&w details >>",
    // 52..60: the alert dialogs.
    /* 52 */ "Velmora",
    /* 53 */ "Yes",
    /* 54 */ "No",
    /* 55 */ "OK",
    /* 56 */ "Do you want to continue?",
    /* 57 */ "Velmora has detected that your System\x92s Video Card is an unsupported hardware "
             "device. Please be certain that your Video Card meets the minimum system requirements "
             "to play Velmora as intended.",
    /* 58 */ "Velmora has encountered an unrecoverable graphics driver error and must terminate.\n\n"
             "Clicking on the URL below will open a web page with more information.",
    /* 59 */ "Unable to initialize 3D output. Please verify that you have installed DirectX 8 and an "
             "updated video driver.\n\nClick the URL below to open a web page with more information.",
    /* 60 */ "",
    /* 61 */ "", /* 62 */ "", /* 63 */ "", /* 64 */ "", /* 65 */ "",
    /* 66 */ "", /* 67 */ "", /* 68 */ "", /* 69 */ "", /* 70 */ "", /* 71 */ "",
};

// Variant tables by language index (0 English .. 10 Russian, two spare);
// null = not translated.
const char* const* const kVariants[CONST_TXT_EMB_VARIANTS] = {kEnglish};
// The code page each variant is written in.
const uint32_t kCodePages[CONST_TXT_EMB_VARIANTS] = {OS_CP_1252, OS_CP_1252, OS_CP_1252, OS_CP_1252,
                                                     OS_CP_1252, OS_CP_1252, OS_CP_1252, OS_CP_1252,
                                                     OS_CP_1252, OS_CP_1252, OS_CP_1252, OS_CP_1252};

}  // namespace

// Gives the text as it is stored, in the code page of its variant and without conversion. The
// pointer leads to a string literal, so it stays valid and must not be freed. Use ConstTxtEmbGet
// for text in the ANSI code page.
const char* ConstTxtEmbGetVariant(uint32_t index, uint32_t variant) {
    ASSERT(index < CONST_TXT_EMB_COUNT);
    // The range test must come first, since it keeps the null test from reading past the table.
    // The fallback works on whole variants: variant 3 has no table and becomes 0, but an empty
    // text inside an existing table is returned empty.
    if (variant >= CONST_TXT_EMB_VARIANTS || !kVariants[variant]) variant = 0;
    return kVariants[variant][index];
}

// Picks the variant by the user's language and returns its text in the ANSI code page, either the
// literal itself or a converted copy kept for the life of the program. Callers own neither.
const char* ConstTxtEmbGet(uint32_t index) {
    ASSERT(index < CONST_TXT_EMB_COUNT);
    // The variant follows the user's language (whose texts come in that
    // language's code page); the callers draw and format narrow text of the
    // ANSI code page, so a variant in another code page is converted once.
    const int32_t language = OsGetUserLanguage();
    // A negative language is turned into 0 before the cast, which would otherwise make it a huge
    // index.
    uint32_t variant = language < 0 ? 0 : (uint32_t)language;
    // Every language without a table ends up at variant 0, so those languages also share its
    // converted copies below.
    if (variant >= CONST_TXT_EMB_VARIANTS || !kVariants[variant]) variant = 0;
    const char* raw = kVariants[variant][index];
    // Read after the fallback, so that it is the code page of the text really chosen: language 5
    // falls back to variant 0 and must use entry 0 here.
    const uint32_t codePage = kCodePages[variant];
    // With matching code pages the literal can go out directly, and this path takes no lock.
    if (codePage == OsStrAnsiCodePage()) return raw;
    // Guards both arrays below, as several threads may ask for texts at once.
    static std::mutex lock;
    static std::string converted[CONST_TXT_EMB_VARIANTS][CONST_TXT_EMB_COUNT];
    // A flag of its own is needed because an empty string in the cache proves nothing: text 2 is
    // empty and converts to an empty string.
    static bool done[CONST_TXT_EMB_VARIANTS][CONST_TXT_EMB_COUNT];
    // Held until the function returns, so the copy is also read under the lock. The returned
    // pointer outlives the lock because a finished entry is never written again.
    std::lock_guard<std::mutex> guard(lock);
    if (!done[variant][index]) {
        // There is no direct step between two narrow code pages here, so the text goes through
        // UTF-16. The call without a buffer gives the size, and the extra unit leaves room for a
        // terminator.
        std::u16string wide(OsStrToWideCp(nullptr, raw, 0, codePage) + 1, u'\0');
        OsStrToWideCp(wide.data(), raw, uint32_t(wide.size()), codePage);
        // Measured anew, because the narrow length can differ from that of the source: the byte
        // 0x92 in text 57 is U+2019 in code page 1252 and takes three bytes if the ANSI code page
        // is UTF-8.
        std::string narrow(OsStrToNarrowCp(nullptr, wide.c_str(), 0, OS_CP_ACP) + 1, '\0');
        OsStrToNarrowCp(narrow.data(), wide.c_str(), uint32_t(narrow.size()), OS_CP_ACP);
        // Cuts the spare zeros of the buffer, so that the stored length is that of the text.
        narrow.resize(std::strlen(narrow.c_str()));
        converted[variant][index] = std::move(narrow);
        // Set last: if an allocation above throws, the flag stays false and the next call converts
        // the text again. It is never cleared, so a text is converted at most once per variant.
        done[variant][index] = true;
    }
    return converted[variant][index].c_str();
}
