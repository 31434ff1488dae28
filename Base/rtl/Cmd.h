// Table-driven command-line parser. A module describes its options in a
// static table; the parser splits a command line into tokens, recognises
// option names by their longest prefix, converts values by kind, fills
// positional arguments, follows "@file" response files and reports problems
// through a caller-supplied procedure. Values are read back by option id.
#pragma once
#include <cstdint>

// Option table entry.
struct CmdOption {
    uint32_t        word;  // position class | value kind | flag default | case rule
    const char16_t* name;  // without the switch character; null for positional entries
    uint32_t        id;
};

enum : uint32_t {
    // Position class, bits 0..7.
    CMD_POS_NAMED      = 0x00,
    CMD_POS_REQUIRED   = 0x02,
    CMD_POS_OPTIONAL   = 0x01,  // any other non-zero value is optional too
    CMD_POS_MASK       = 0xFF,
    // Value kind, bits 8..15.
    CMD_KIND_FLAG      = 0x000,
    CMD_KIND_FLOAT     = 0x100,
    CMD_KIND_INT       = 0x200,
    CMD_KIND_STRING    = 0x300,
    CMD_KIND_UNSIGNED  = 0x400,
    CMD_KIND_MASK      = 0xFF00,
    // A flag whose default value is on (a bare mention turns it off).
    CMD_FLAG_DEFAULT_ON = 1u << 17,
    // The name is matched case-sensitively (otherwise A..Z fold).
    CMD_CASE_SENSITIVE  = 1u << 24,
};

// Error kinds reported to the error procedure.
enum : uint32_t {
    CMD_ERROR_INVALID_ARGUMENT = 0,  // "Invalid argument: %s"
    CMD_ERROR_INVALID_FILE     = 1,  // "Invalid file: %s"
    CMD_ERROR_INVALID_VALUE    = 2,  // "Argument %s invalid value: %s"
    CMD_ERROR_TOO_FEW          = 3,  // "Too few arguments"
    CMD_ERROR_TOO_MANY         = 4,  // "Too many arguments: %s"
    CMD_ERROR_NO_VALUE         = 5,  // "Argument %s needs a value"
};

// Access key of the parser's handles ('cmd').
constexpr uint32_t CMD_ACCESS_KEY = 0x00636D64u;

typedef struct HCmdParser__* HCmdParser;
struct CmdEntry;

typedef void (*CmdErrorProc)(const char16_t* message, uint32_t kind, const char16_t* text1,
                             const char16_t* text2, void* user);
typedef int (*CmdExtraArgProc)(const char16_t* token, void* user);

HCmdParser      CmdParserCreate(const CmdOption* table, uint32_t count);
// commandLine null = the process command line without the program's path.
int             CmdParserParse(HCmdParser parser, CmdExtraArgProc extraArgumentProc,
                               CmdErrorProc errorProc, const char16_t* commandLine, void* user);
CmdEntry*       CmdParserFindOption(HCmdParser parser, uint32_t id);
uint32_t        CmdParserGetFlag(HCmdParser parser, uint32_t id);
uint32_t        CmdParserGetNumber(HCmdParser parser, uint32_t id);  // integer, or float bits
const char16_t* CmdParserGetString(HCmdParser parser, uint32_t id);
// Closes the parser's handle; the parser goes with its string copies.
void            CmdParserClose(HCmdParser parser);
// Whether the option was given on any parsed command line.
int             CmdParserWasSeen(HCmdParser parser, uint32_t id);
