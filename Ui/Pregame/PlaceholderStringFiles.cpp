// Placeholder of the file server's string files (see PlaceholderStringFiles.h).
#include "Ui/Pregame/PlaceholderStringFiles.h"

#include "Base/Os/OsStr.h"
#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Log.h"
#include "Client/Const/Const.h"
#include "Shell/Text.h"

#include <cstring>

namespace {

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
    for (const char16_t* p = wide; *p && k + 2 < n; ++p) {
        if (*p < 10 || (*p > 10 && *p < 32)) continue;
        if (*p == u'[' || *p == u']' || *p == u'\\') out[k++] = u'\\';
        else if (*p == u'%') out[k++] = u'%';
        out[k++] = *p;
    }
    return k;
}

}  // namespace

void PlaceholderStringFileBuild(uint32_t row, uint32_t index, Array<uint8_t>* out, const uint8_t* data,
                                uint32_t size) {
    ArrayTruncate(out, 0);
    const uint32_t first = index * TEXT_STRINGS_PER_FILE;
    uint32_t at = 0;  // the data's record of `id`, while its records hold
    for (uint32_t id = first; id < first + TEXT_STRINGS_PER_FILE; ++id) {
        const uint32_t held = data && at + 6 <= size ? uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 : 0;
        const bool     good = held >= 6 && at + held <= size && data[at + 4] >= 1 && data[at + 4] <= 16;
        if (data && !good) data = nullptr;
        char16_t text[4096];
        uint32_t count = 0;
        if (id >= CONST_TXT_EMB_FIRST_ID && id < CONST_TXT_EMB_FIRST_ID + CONST_TXT_EMB_COUNT)
            count = StringText(ConstTxtEmbGetVariant(id - CONST_TXT_EMB_FIRST_ID, row), text, 4096);
        // The data's record where the program has no text of its own.
        if (count == 0 && data) {
            std::memcpy(ArrayAppend(out, held), data + at, held);
            at += held;
            continue;
        }
        if (count == 0 && id == 8) {
            static const char16_t kLiteral[] = u"%str1%";
            for (; kLiteral[count]; ++count) text[count] = kLiteral[count];
        }
        if (data) at += held;
        PutRecord(out, text, count);
    }
}

namespace {

// Whether a string file holds the embedded texts: their file's first
// embedded record is not empty (a file from the data that lacks them gets
// them merged in).
bool HoldsEmbedded(uint32_t index, const uint8_t* data, uint32_t size) {
    const uint32_t first = index * TEXT_STRINGS_PER_FILE;
    if (CONST_TXT_EMB_FIRST_ID < first || CONST_TXT_EMB_FIRST_ID >= first + TEXT_STRINGS_PER_FILE) return true;
    uint32_t at = 0;
    for (uint32_t id = first; id < CONST_TXT_EMB_FIRST_ID; ++id) {
        if (at + 6 > size) return false;
        const uint32_t held = uint32_t(data[at]) | uint32_t(data[at + 1]) << 8;
        if (held < 6) return false;
        at += held;
    }
    return at + 6 <= size && (uint32_t(data[at]) | uint32_t(data[at + 1]) << 8) > 6;
}

}  // namespace

uint32_t PlaceholderStringFileProvide(uint32_t fileId) {
    uint32_t row, index;
    if (!ConstTxtFileOfId(fileId, &row, &index)) return 0;
    Array<uint8_t> content(4096);
    if (FileHasStream(nullptr, fileId, 0)) {
        // Written before, here or by the data's download: kept, but for the
        // embedded texts the data's file does not carry.
        HFile held = FileOpenArchiveId(fileId, FILE_FLAG_READ, nullptr);
        if (!held) return 1;
        uint32_t size = 0;
        // A local stream of a few kilobytes: read at once.
        auto* data = static_cast<uint8_t*>(FileReadAll(held, &size));
        const bool whole = !data || HoldsEmbedded(index, data, size);
        if (!whole) PlaceholderStringFileBuild(row, index, &content, data, size);
        if (data) FileFreeData(held, data);
        HandleClose(held);
        if (whole) return 1;
    } else {
        PlaceholderStringFileBuild(row, index, &content);
    }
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
