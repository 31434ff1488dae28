// Placeholder of the file server's string files (see PlaceholderStringFiles.h).
#include "Ui/Pregame/PlaceholderStringFiles.h"

#include "Base/Os/OsStr.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"
#include "Shell/Text.h"

namespace {

// Appends one record: a 6-byte header that starts with the whole record's size, low byte first,
// then the text's units in the same byte order. Three characters give a size of 12. The size has
// 16 bits, so count must stay at or below 32764; the 4096-unit buffers here keep it there.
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
    // Each pass may write two units, an escape and the character, and the bound still leaves one
    // unit free for the terminator a caller may add at the returned count.
    for (const char16_t* p = wide; *p && k + 2 < n; ++p) {
        // Of the control characters only the line feed (10) is kept.
        if (*p < 10 || (*p > 10 && *p < 32)) continue;
        if (*p == u'[' || *p == u']' || *p == u'\\') out[k++] = u'\\';
        else if (*p == u'%') out[k++] = u'%';
        out[k++] = *p;
    }
    return k;
}

}  // namespace

void PlaceholderStringFileBuild(uint32_t row, uint32_t index, Array<uint8_t>* out) {
    ArrayTruncate(out, 0);
    const uint32_t first = index * TEXT_STRINGS_PER_FILE;
    // Every id gets a record, even an empty one, so that record n of the file belongs to id first
    // + n.
    for (uint32_t id = first; id < first + TEXT_STRINGS_PER_FILE; ++id) {
        char16_t text[4096];
        uint32_t count = 0;
        // This text bypasses StringText, which would double its percent signs and so break the
        // parameter mark.
        if (id == 8) {
            static const char16_t kLiteral[] = u"%str1%";
            for (; kLiteral[count]; ++count) text[count] = kLiteral[count];
        } else if (id >= CONST_TXT_EMB_FIRST_ID && id < CONST_TXT_EMB_FIRST_ID + CONST_TXT_EMB_COUNT) {
            count = StringText(ConstTxtEmbGetVariant(id - CONST_TXT_EMB_FIRST_ID, row), text, 4096);
        }
        PutRecord(out, text, count);
    }
}

uint32_t PlaceholderStringFileProvide(uint32_t fileId) {
    uint32_t row, index;
    if (!ConstTxtFileOfId(fileId, &row, &index)) return 0;
    // A stream already in the archive is left as it is, so changed built-in texts do not replace
    // it.
    if (FileHasStream(nullptr, fileId, 0)) return 1;  // written before
    Array<uint8_t> content(4096);
    PlaceholderStringFileBuild(row, index, &content);
    uint32_t error = 0;
    HFile file = FileOpenArchiveId(fileId, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
    if (!file) {
        LogMsg(LOG_LEVEL_ERROR, u"Text: string file %u cannot be written to the archive (%u)", fileId, error);
        return 0;
    }
    FileWrite(file, content.data, content.count);
    HandleClose(file);
    return 1;
}

const char16_t* PlaceholderStringFileText(uint32_t language, uint32_t id) {
    if (id < CONST_TXT_EMB_FIRST_ID || id >= CONST_TXT_EMB_FIRST_ID + CONST_TXT_EMB_COUNT || !ConstTxtRowHasFiles(language))
        return nullptr;
    // One buffer serves all calls, so a caller must copy the text to keep it.
    static char16_t text[4096];
    const uint32_t count = StringText(ConstTxtEmbGetVariant(id - CONST_TXT_EMB_FIRST_ID, language), text, 4096);
    text[count] = 0;
    return text;
}
