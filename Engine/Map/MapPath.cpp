/*
 * Converts dependency lists between their stored payload and a flat run of zero-terminated UTF-16
 * names. Reading checks the five-byte head, then scans, checks and appends one name at a time; a
 * refused name also drops those this call added before it. Writing emits the current signature and
 * version, then copies names until it meets an empty one.
 */
#include "Engine/Map/MapPath.h"

#include <cstring>

#include "Base/rtl/Array.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/File.h"
#include "Base/rtl/Log.h"
#include "Base/rtl/Str.h"
#include "Engine/Map/MapData.h"

namespace {

const char kSource[] = "MapPath";
constexpr uint32_t kHead = 5;

// Copies the bytes, because a position in a payload need not be aligned for a 32-bit read.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Logs a refused name; `name` holds `length` units (not terminated).
void LogInvalid(const char16_t* format, const uint8_t* name, uint32_t length) {
    char16_t text[kMapPathMaxName + 1];
    // Cuts the logged text to 259 units, so that an overlong name still fits with its terminator.
    const uint32_t n = length < kMapPathMaxName ? length : kMapPathMaxName;
    std::memcpy(text, name, n * 2);
    text[n] = 0;
    char16_t display[kMapPathMaxName + 1];
    MapDisplayName(text, display, kMapPathMaxName + 1);
    LogMsg(LOG_LEVEL_ERROR, format, display);
}

}  // namespace

bool MapPathRead(uint32_t size, const void* payload, Array<char16_t>* names) {
    ASSERT_AT(size != 0 && payload && names, kSource, __LINE__);
    const auto* p = static_cast<const uint8_t*>(payload);
    if (size < kHead) {
        LogMsgA(LOG_LEVEL_ERROR, "MapPath: Invalid size");
        return false;
    }
    const uint32_t signature = Load32(p);
    if (signature != kMapPathSignature && signature != kMapPathSignatureOld) {
        LogMsgA(LOG_LEVEL_ERROR, "MapPath: Invalid signature (expected %x, found %x)", kMapPathSignature, signature);
        return false;
    }
    if (p[4] != kMapPathVersion) {
        LogMsgA(LOG_LEVEL_ERROR, "MapPath: Invalid version (found %u, expected %u)", p[4], kMapPathVersion);
        return false;
    }
    const uint32_t entry = names->count;
    uint32_t at = kHead;
    for (;;) {
        // A name counts only when its terminating unit lies wholly before the end.
        uint32_t length = 0;
        bool complete = false;
        // The subtraction cannot wrap: u starts no higher than size and advances by 2 only while
        // at least 2 bytes remain.
        for (uint32_t u = at; size - u >= 2; u += 2, ++length) {
            if (p[u] == 0 && p[u + 1] == 0) {
                complete = true;
                break;
            }
        }
        // This is also the normal end of the list; an unterminated tail is dropped without an
        // error. In a 13-byte payload holding "a.b", the name takes 8 bytes from offset 5 and the
        // next scan finds none left.
        if (!complete) break;
        if (length == 0 || length > kMapPathMaxName) {
            LogInvalid(u"MapPath: Invalid filename '%s'", p + at, length);
            ArrayTruncate(names, entry);
            return false;
        }
        char16_t* dst = ArrayAppend(names, length + 1);
        std::memcpy(dst, p + at, (length + 1) * 2);
        if (!FileIdFromName(dst) && !MapDiskPathsAllowed()) {
            // Names from map data open files later: only archive entries, so
            // that a map cannot make the client read or write local files.
            LogInvalid(u"MapPath: Refusing disk file name '%s'", p + at, length);
            ArrayTruncate(names, entry);
            return false;
        }
        at += (length + 1) * 2;
    }
    return true;
}

void MapPathWrite(const char16_t* names, Array<uint8_t>* out) {
    ASSERT_AT(names && out, kSource, __LINE__);
    uint8_t* head = ArrayAppend(out, kHead);
    const uint32_t signature = kMapPathSignature;
    std::memcpy(head, &signature, 4);
    head[4] = kMapPathVersion;
    // The closing empty name is not written, since the reader refuses a zero length. An empty list
    // therefore becomes the head alone, which reads back as no names.
    for (const char16_t* name = names; *name;) {
        const uint32_t length = StrLen(name);
        ASSERT_AT(length <= kMapPathMaxName, kSource, __LINE__);
        std::memcpy(ArrayAppend(out, (length + 1) * 2), name, (length + 1) * 2);
        name += length + 1;
    }
}
