// The option store: the process command line parsed once against the fixed
// table of the client's options, kept in flag, string and number slots that
// share one index space (flags 0..37, strings 38..49, numbers 50..53).
#pragma once
#include <cstdint>

enum ParamId : uint32_t {
    // Flags.
    PARAM_BMP          = 1,
    PARAM_DIAG         = 3,
    PARAM_DSOUND       = 4,
    PARAM_IMAGE        = 5,
    PARAM_DX8          = 6,
    PARAM_NET_CANCEL   = 7,   // no command-line name
    PARAM_NOFQDN       = 8,
    PARAM_FQDN         = 9,
    PARAM_LOOPBACK     = 11,  // no command-line name: login and portal at 127.0.0.1
    PARAM_LODFULL      = 12,
    PARAM_ARCHIVE_NUM  = 14,  // no command-line name: numbered data archive
    PARAM_MUTE         = 15,
    PARAM_OPTION_BIT0  = 16,  // no command-line name: start-up block option bit 0
    PARAM_NO_DOWNLOAD  = 17,  // "nodownload": downloader left disabled (no update at start)
    PARAM_NOSHADERS    = 18,
    PARAM_NOSOUND      = 19,
    PARAM_NOUI         = 20,
    PARAM_OLDFOV       = 21,
    PARAM_PERF         = 22,
    PARAM_OLDAUTH      = 23,
    PARAM_OPTION_BIT1  = 24,  // no command-line name: start-up block option bit 1
    PARAM_MCE          = 25,
    PARAM_REPAIR       = 26,
    PARAM_RESETMAP     = 27,
    PARAM_SNDASIO      = 28,
    PARAM_SNDFASTBUF   = 29,
    PARAM_SNDWINMM     = 30,
    PARAM_UNINSTALL    = 33,
    PARAM_UPDATE       = 34,
    PARAM_NEWAUTH      = 35,
    PARAM_WINDOWED     = 36,
    PARAM_EXIT         = 37,
    PARAM_FLAG_LAST    = 37,
    // Strings.
    PARAM_STRING_FIRST = 38,
    PARAM_AUTHSRV      = 39,
    PARAM_CHARACTER    = 40,
    PARAM_EMAIL        = 41,
    PARAM_MAP          = 42,
    PARAM_FILESRV      = 43,  // "filesrv": the file server's address in place of the host names
    PARAM_PASSWORD     = 44,
    PARAM_PLAYBACK     = 45,  // no command-line name: event record file to play back
    PARAM_STOP_EARLY   = 46,  // no command-line name: start-up stops before the preferences
    PARAM_PORTALDLL    = 47,
    PARAM_PORTAL       = 48,
    PARAM_RECORD       = 49,  // no command-line name: event record file to write
    PARAM_STRING_LAST  = 49,
    // Numbers.
    PARAM_NUMBER_FIRST = 50,
    PARAM_PORT         = 50,
    PARAM_PORTAL_NUM   = 51,  // no command-line name
    PARAM_FPS          = 52,
    PARAM_GAME_NUM     = 53,  // no command-line name
    PARAM_NUMBER_LAST  = 53,
};

constexpr uint32_t PARAM_STRING_SIZE  = 260;  // units per string slot
constexpr uint32_t PARAM_OPTION_COUNT = 37;

void            ParamParse();
// 1 when the parse reported a problem (an unknown or malformed option, a
// number out of range, a response file that cannot be read).
int             ParamHadProblems();
uintptr_t       ParamGetFlag(uint32_t index);
int             ParamSetFlag(uint32_t index, uintptr_t value);
const char16_t* ParamGetString(uint32_t index);
int             ParamSetString(uint32_t index, const char16_t* text);
uint32_t        ParamGetNumber(uint32_t index);

// Parses a given command text (without the program's path) the way
// ParamParse parses the process command line; returns the parser's result.
// Problems are reported on standard error and in the log.
int             ParamParseText(const char16_t* commandLine);
