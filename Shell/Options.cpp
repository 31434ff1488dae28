// The option store: the client's command-line options in flag, string and
// number slots.
#include "Shell/Options.h"

#include "Base/Exe/EdError.h"
#include "Base/Exe/ExeThread.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Cmd.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"

#include <cstdio>
#include <cstring>

namespace {

const char kSource[] = "Param";

constexpr uint32_t kFlagCount = PARAM_FLAG_LAST + 1;
constexpr uint32_t kStringCount = PARAM_STRING_LAST - PARAM_STRING_FIRST + 1;
constexpr uint32_t kNumberCount = PARAM_NUMBER_LAST - PARAM_NUMBER_FIRST + 1;

constexpr uint32_t kFlag = CMD_KIND_FLAG, kString = CMD_KIND_STRING, kNumber = CMD_KIND_UNSIGNED;

const CmdOption kOptions[PARAM_OPTION_COUNT] = {
    {kString, u"authsrv", PARAM_AUTHSRV},
    {kFlag, u"bmp", PARAM_BMP},
    {kString, u"character", PARAM_CHARACTER},
    {kFlag, u"diag", PARAM_DIAG},
    {kFlag, u"dsound", PARAM_DSOUND},
    {kFlag, u"dx8", PARAM_DX8},
    {kString, u"email", PARAM_EMAIL},
    {kFlag, u"exit", PARAM_EXIT},
    {kNumber, u"fps", PARAM_FPS},
    {kFlag, u"fqdn", PARAM_FQDN},
    {kFlag, u"lodfull", PARAM_LODFULL},
    {kFlag, u"image", PARAM_IMAGE},
    {kString, u"map", PARAM_MAP},
    {kFlag, u"mce", PARAM_MCE},
    {kFlag, u"mute", PARAM_MUTE},
    {kFlag, u"newauth", PARAM_NEWAUTH},
    {kFlag, u"oldauth", PARAM_OLDAUTH},
    {kFlag, u"oldfov", PARAM_OLDFOV},
    {kString, u"password", PARAM_PASSWORD},
    {kFlag, u"perf", PARAM_PERF},
    {kNumber, u"port", PARAM_PORT},
    {kString, u"portal", PARAM_PORTAL},
    {kString, u"portaldll", PARAM_PORTALDLL},
    {kFlag, u"repair", PARAM_REPAIR},
    {kFlag, u"resetmap", PARAM_RESETMAP},
    {kFlag, u"nofqdn", PARAM_NOFQDN},
    {kFlag, u"noshaders", PARAM_NOSHADERS},
    {kFlag, u"nosound", PARAM_NOSOUND},
    {kFlag, u"noui", PARAM_NOUI},
    {kFlag, u"sndasio", PARAM_SNDASIO},
    {kFlag, u"sndfastbuf", PARAM_SNDFASTBUF},
    {kFlag, u"sndwinmm", PARAM_SNDWINMM},
    {kFlag, u"uninstall", PARAM_UNINSTALL},
    {kFlag, u"update", PARAM_UPDATE},
    {kFlag, u"windowed", PARAM_WINDOWED},
    // Two options of this build: the downloader switched off, and a file
    // server named by address (the loopback test servers).
    {kFlag, u"nodownload", PARAM_NO_DOWNLOAD},
    {kString, u"filesrv", PARAM_FILESRV},
};

// Numbers the client can use, by option. A value outside is refused like a
// malformed one, naming the option and its range.
struct NumberRange {
    uint32_t        id;
    const char16_t* name;
    uint32_t        low, high;
};
const NumberRange kNumberRanges[] = {
    {PARAM_FPS, u"fps", 0, 400},     // the frame-rate cap is clamped to 400 anyway; 0 = no cap
    {PARAM_PORT, u"port", 1, 65535},
};

bool s_parsed;
bool s_problems;  // the last parse reported a problem
uintptr_t s_flags[kFlagCount];
char16_t s_strings[kStringCount][PARAM_STRING_SIZE];
uint32_t s_numbers[kNumberCount];

// Whether the command line being parsed may carry the password (it names the
// option, or a response file): then a stray word may be a piece of it and is
// not repeated.
bool s_lineHasPassword;

// The text of a problem, with whatever could be a secret left out: the value
// after '=' or ':' of an option token, and stray words when a password is
// on the command line.
void MaskText(const char16_t* text, char16_t* out, uint32_t n) {
    if (text[0] == u'-' || text[0] == u'/') {
        uint32_t i = 0;
        while (text[i] && text[i] != u'=' && text[i] != u':' && i + 1 < n) {
            out[i] = text[i];
            ++i;
        }
        out[i] = 0;
        if (text[i]) StrAppend(out, u"=...", n);
    } else if (text[0] == u'@' || !s_lineHasPassword) {
        StrCopy(out, text, n);
    } else {
        StrCopy(out, u"(word not shown)", n);
    }
}

// Problems with the command line go to standard error and the log, in the
// parser's words.
void ReportProblem(const char16_t* message, uint32_t kind, const char16_t* text1, const char16_t*,
                   void*) {
    char16_t shown[512];
    StrCopy(shown, message, sizeof shown / 2);
    // An unknown name is reported without what follows it; a surplus token
    // is the whole token as given.
    if (kind == CMD_ERROR_TOO_MANY) {
        const uint32_t length = StrLen(message), textLength = StrLen(text1);
        if (textLength <= length) {
            char16_t masked[300];
            MaskText(text1, masked, sizeof masked / 2);
            StrCopy(shown, message, length - textLength + 1 < sizeof shown / 2 ? length - textLength + 1 : sizeof shown / 2);
            StrAppend(shown, masked, sizeof shown / 2);
        }
    }
    LogMsg(LOG_LEVEL_ERROR, u"Command line: %s", shown);
    char narrow[1024];
    StrToUtf8(narrow, sizeof narrow, shown);
    std::fprintf(stderr, "Vy: %s\n", narrow);
}

int ParseInto(const char16_t* commandLine) {
    HCmdParser parser = CmdParserCreate(kOptions, PARAM_OPTION_COUNT);
    ASSERT_AT(parser, kSource, 95);
    const char16_t* line = commandLine ? commandLine : ExeGetCommandLine();
    s_lineHasPassword = StrFindI(line, u"password") || StrFindCharN(line, u'@', 0xFFFFFFFFu);
    int result = CmdParserParse(parser, nullptr, ReportProblem, commandLine, nullptr);
    for (const NumberRange& r : kNumberRanges) {
        const uint32_t value = CmdParserGetNumber(parser, r.id);
        if (!CmdParserWasSeen(parser, r.id) || (value >= r.low && value <= r.high)) continue;
        char16_t message[128];
        StrPrintf(message, 128, u"Argument %s out of range: %u (from %u to %u)", r.name, value, r.low, r.high);
        ReportProblem(message, CMD_ERROR_INVALID_VALUE, r.name, nullptr, nullptr);
        result = 0;
    }
    s_problems = result == 0;
    for (const CmdOption& o : kOptions) {
        switch (o.word & CMD_KIND_MASK) {
            case CMD_KIND_FLAG:
                ASSERT_AT(o.id <= PARAM_FLAG_LAST, kSource, 110);
                s_flags[o.id] = CmdParserGetFlag(parser, o.id);
                break;
            case CMD_KIND_STRING:
                ASSERT_AT(o.id >= PARAM_STRING_FIRST && o.id <= PARAM_STRING_LAST, kSource, 114);
                StrCopy(s_strings[o.id - PARAM_STRING_FIRST], CmdParserGetString(parser, o.id),
                        PARAM_STRING_SIZE);
                break;
            case CMD_KIND_UNSIGNED:
                ASSERT_AT(o.id >= PARAM_NUMBER_FIRST && o.id <= PARAM_NUMBER_LAST, kSource, 118);
                s_numbers[o.id - PARAM_NUMBER_FIRST] = CmdParserGetNumber(parser, o.id);
                break;
            default:
                EdAssertFail("unknown option kind", kSource, 122);
        }
    }
    CmdParserClose(parser);
    // The crash report masks the password as the store holds it, whatever
    // carried it: "--password x", a value attached to the name, a response
    // file.
    if (const char16_t* password = s_strings[PARAM_PASSWORD - PARAM_STRING_FIRST]; password[0]) {
        char narrow[4 * PARAM_STRING_SIZE];
        StrToUtf8(narrow, sizeof narrow, password);
        EdAddSecret(narrow);
        explicit_bzero(narrow, sizeof narrow);
    }
    return result;
}

}  // namespace

void ParamParse() {
    if (s_parsed) return;
    s_parsed = true;
    ParseInto(nullptr);
}

int ParamHadProblems() { return s_problems ? 1 : 0; }

int ParamParseText(const char16_t* commandLine) {
    s_parsed = true;
    return ParseInto(commandLine ? commandLine : u"");
}

uintptr_t ParamGetFlag(uint32_t index) {
    ASSERT_AT(index <= PARAM_FLAG_LAST, kSource, 140);
    return index <= PARAM_FLAG_LAST ? s_flags[index] : 0;
}

int ParamSetFlag(uint32_t index, uintptr_t value) {
    ASSERT_AT(index <= PARAM_FLAG_LAST, kSource, 146);
    if (index > PARAM_FLAG_LAST) return 0;
    s_flags[index] = value;
    return 1;
}

const char16_t* ParamGetString(uint32_t index) {
    ASSERT_AT(index >= PARAM_STRING_FIRST && index <= PARAM_STRING_LAST, kSource, 153);
    if (index < PARAM_STRING_FIRST || index > PARAM_STRING_LAST) return nullptr;
    return s_strings[index - PARAM_STRING_FIRST];
}

int ParamSetString(uint32_t index, const char16_t* text) {
    ASSERT_AT(index >= PARAM_STRING_FIRST && index <= PARAM_STRING_LAST, kSource, 159);
    if (index < PARAM_STRING_FIRST || index > PARAM_STRING_LAST) return 0;
    StrCopy(s_strings[index - PARAM_STRING_FIRST], text ? text : u"", PARAM_STRING_SIZE);
    return 1;
}

uint32_t ParamGetNumber(uint32_t index) {
    ASSERT_AT(index >= PARAM_NUMBER_FIRST && index <= PARAM_NUMBER_LAST, kSource, 166);
    if (index < PARAM_NUMBER_FIRST || index > PARAM_NUMBER_LAST) return 0;
    return s_numbers[index - PARAM_NUMBER_FIRST];
}
