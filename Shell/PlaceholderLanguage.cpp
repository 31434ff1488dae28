// Placeholder of the language module (see PlaceholderLanguage.h).
#include "Shell/PlaceholderLanguage.h"

#include "Base/Os/OsStr.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"
#include "Shell/Pr.h"
#include "Shell/Text.h"

namespace {

// Supplies the text cache with string files made from the compiled-in texts. Start-up registers
// the file names of each row in this list along with a request callback, then selects the
// language. When the cache asks for an archive id, the id is turned into a row and a file index,
// the file is built in memory and written to the archive under that same id. Records carry no text
// id, so position alone ties them to one, and an id without a text still gets an empty record.
constexpr uint32_t kRowOrder[] = {0, 1, 2, 3, 4, 5, 6, 8, 17, 7, 9, 10};

// The little-endian size counts the 6 header bytes too: the 6 units of "%str1%" give 6 + 12 = 18,
// stored as 18, 0.
void PutRecord(Array<uint8_t>* out, const char16_t* text, uint32_t count) {
    const uint32_t size = 6 + 2 * count;
    uint8_t* r = ArrayAppend(out, size);
    r[0] = uint8_t(size);
    r[1] = uint8_t(size >> 8);
    r[2] = r[3] = 0;  // plain UTF-16
    r[4] = 16;
    r[5] = 0;
    for (uint32_t i = 0; i < count; ++i) {
        r[6 + 2 * i] = uint8_t(text[i]);
        r[7 + 2 * i] = uint8_t(text[i] >> 8);
    }
}

// An embedded text as a string-file text: the markup characters escaped,
// percent signs doubled, units a text cannot hold left out.
uint32_t StringText(const char* narrow, char16_t* out, uint32_t n) {
    char16_t wide[2048];
    OsStrToWideCp(wide, narrow, 2048, OS_CP_1252);
    uint32_t k = 0;
    // One pass writes at most two units, so this bound never splits an escape pair and k stays
    // below n.
    for (const char16_t* p = wide; *p && k + 2 < n; ++p) {
        // Line feed (10) is the one control unit kept.
        if (*p < 10 || (*p > 10 && *p < 32)) continue;
        // "[50%]" becomes "\[50%%\]", 8 units from 5.
        if (*p == u'[' || *p == u']' || *p == u'\\') out[k++] = u'\\';
        else if (*p == u'%') out[k++] = u'%';
        out[k++] = *p;
    }
    // No terminator is written; the caller needs the count.
    return k;
}

}  // namespace

void UiLanguageBuildFile(uint32_t row, uint32_t index, Array<uint8_t>* out) {
    ArrayTruncate(out, 0);
    // With 1024 strings per file, index 2 covers ids 2048 to 3071.
    const uint32_t first = index * TEXT_STRINGS_PER_FILE;
    for (uint32_t id = first; id < first + TEXT_STRINGS_PER_FILE; ++id) {
        char16_t text[4096];
        uint32_t count = 0;
        if (id == 8) {
            static const char16_t kLiteral[] = u"%str1%";
            for (; kLiteral[count]; ++count) text[count] = kLiteral[count];
        } else if (id >= CONST_TXT_EMB_FIRST_ID && id < CONST_TXT_EMB_FIRST_ID + CONST_TXT_EMB_COUNT) {
            count = StringText(ConstTxtEmbGetVariant(id - CONST_TXT_EMB_FIRST_ID, row), text, 4096);
        }
        PutRecord(out, text, count);
    }
}

void UiLanguageRequestFile(uint32_t fileId) {
    uint32_t row, index;
    // An id that belongs to no string file is ignored.
    if (!ConstTxtFileOfId(fileId, &row, &index)) return;
    if (FileHasStream(nullptr, fileId, 0)) return;  // downloaded before
    Array<uint8_t> content(4096);
    UiLanguageBuildFile(row, index, &content);
    uint32_t error = 0;
    HFile file = FileOpenArchiveId(fileId, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
    if (!file) {
        LogMsg(LOG_LEVEL_ERROR, u"Text: string file %u cannot be written to the archive (%u)", fileId, error);
        return;
    }
    FileWrite(file, content.data, content.count);
    HandleClose(file);
}

void UiLanguageRegisterFiles() {
    TextSetCacheCallback(UiLanguageRequestFile, TEXT_STRINGS_PER_FILE);
    for (uint32_t row : kRowOrder) TextSetLanguageFiles(row, CONST_TXT_FILE_COUNT, ConstTxtFileNames(row));
}

uint32_t UiLanguageFromPreference() {
    // The store keeps the value within its language rule (0..10 or 17, never 7).
    const uint32_t language = PrGetValue(PR_VALUE_LANGUAGE);
    // The range test runs first, so the row lookup never sees a number past the table.
    return language < TEXT_LANGUAGE_ROWS && ConstTxtRowHasFiles(language) ? language : 0;
}

void UiLanguageStart() {
    UiLanguageRegisterFiles();
    const uint32_t language = UiLanguageFromPreference();
    TextSetLanguage(language);
    LogMsg(LOG_LEVEL_NOTICE, u"Text: language %u", language);
}
