// Compiled-in game constants: the texts the program carries inside itself,
// the set of text ids stored enciphered, and the default key map.
#pragma once
#include <cstdint>

constexpr uint32_t CONST_TXT_EMB_COUNT      = 72;
constexpr uint32_t CONST_TXT_EMB_VARIANTS   = 12;
constexpr uint32_t CONST_TXT_ID_COUNT       = 100298;
constexpr uint32_t CONST_TXT_ID_WORDS       = (CONST_TXT_ID_COUNT + 31) / 32;
constexpr uint32_t CONST_KEY_MAP_COUNT      = 117;

// The embedded text of an index (0..71) in the variant of the user's code
// page and language; narrow text in that code page.
const char*     ConstTxtEmbGet(uint32_t index);
// The variant of a given language index (unknown variants fall back to 0).
const char*     ConstTxtEmbGetVariant(uint32_t index, uint32_t variant);
// One bit per text id (bit i % 32 of word i / 32), CONST_TXT_ID_COUNT bits.
const uint32_t* ConstTxtEncryptedIdBits();
// 117 key codes, one per physical key: the logical code it starts bound to.
const uint32_t* ConstKeyGetDefaultMap();
// Key codes 0..116 and input actions.
constexpr uint32_t CONST_KEY_ACTION_FIRST   = 128;
constexpr uint32_t CONST_KEY_ACTION_LAST    = 306;
// The encoded name of a key code 0..116 or an action 128..306 ("?" for any
// other code); the text lives as long as the process.
const uint16_t* ConstKeyGetName(uint32_t code);
// The encoded description of an action 128..306 ("?" for any other code).
const uint16_t* ConstKeyGetDescription(uint32_t action);
// The actions a player may bind; the key slot no action may take.
constexpr uint32_t CONST_KEY_BINDABLE_FIRST = 128;
constexpr uint32_t CONST_KEY_BINDABLE_LAST  = 297;
constexpr uint32_t CONST_KEY_NEVER_BOUND    = 116;
// A key table read from outside: every entry that is neither its own slot,
// a bindable action nor its default (and any action on the slot that can
// never be bound) gets its default back, each with a logged error. Returns
// the number of entries repaired.
uint32_t ConstKeyRepairTable(uint32_t table[CONST_KEY_MAP_COUNT]);

// String files of the localised texts: 99 archive files of 1024 strings per
// language row (rows 0..10 and 17 hold files), named by archive file id.
constexpr uint32_t CONST_TXT_FILE_COUNT     = 99;
constexpr uint32_t CONST_TXT_FILE_FIRST_ID  = 300000;  // + row * 100 + index
// The text ids that carry the embedded texts in the string files: embedded
// text i is text id CONST_TXT_EMB_FIRST_ID + i.
constexpr uint32_t CONST_TXT_EMB_FIRST_ID   = 100200;
// Whether a language row has string files.
bool            ConstTxtRowHasFiles(uint32_t row);
// The archive file-id names (four units each) of a row's 99 string files;
// null for a row without files.
const char16_t* const* ConstTxtFileNames(uint32_t row);
// The row and file index of a string-file archive id; false for any other id.
bool            ConstTxtFileOfId(uint32_t fileId, uint32_t* row, uint32_t* index);

// Compiled-in lists of archive file ids the downloader asks for as a whole:
// list 0 the start-up manifest (fetched by the start-up update), list 1 the
// loading screen's prefetch, list 2 the game root's background prefetch.
// Any other list number is a fatal assertion. The count goes to *outCount.
constexpr uint32_t CONST_MANIFEST_COUNT = 3;
const uint32_t* ConstManifestGet(uint32_t list, uint32_t* outCount);
// The archive file id under which this executable image is published.
constexpr uint32_t CONST_EXE_FILE_ID = 379771;
uint32_t        ConstExeFileId();

// The end-user agreement of each territory 0..6: the territory, its current
// version (0 = no agreement) and the archive text file of each game
// language 0..10. A territory above 6 is a fatal assertion.
constexpr uint32_t CONST_EULA_TERRITORIES = 7;
constexpr uint32_t CONST_EULA_LANGUAGES   = 11;
struct ConstEula {
    uint32_t territory;
    uint32_t version;
    uint32_t file[CONST_EULA_LANGUAGES];
};
static_assert(sizeof(ConstEula) == 13 * 4);
const ConstEula* ConstEulaGet(uint32_t territory);

// This week's featured event of the two weekly rotations (nine and six
// entries), by the minutes since 2001-01-01 of the current time.
uint32_t ConstWeeklyEventA();
uint32_t ConstWeeklyEventB();

// The address countries by index: the name text and the two-letter code;
// 0 and null past the end of the table.
uint32_t        ConstCountryGetNameId(uint32_t index);
const char16_t* ConstCountryGetCode(uint32_t index);
