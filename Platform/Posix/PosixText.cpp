/*
 * Turns null-terminated UTF-16 into UTF-8 one code point at a time, with a path variant that also
 * rewrites separators.
 */
#include "Platform/Posix/PosixText.h"

std::string PlatToUtf8(const char16_t* s) {
    std::string out;
    // A null pointer gives an empty string.
    for (size_t i = 0; s && s[i]; ++i) {
        uint32_t c = s[i];
        // Reading s[i + 1] stays inside the string: s[i] is not zero, so the next unit is at worst
        // the terminator, which fails the range test.
        if (c >= 0xD800 && c < 0xDC00 && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, written below as F0 9F 98 80.
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;  // an unpaired surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string PlatPathToNative(const char16_t* path) {
    std::string out = PlatToUtf8(path);
    // Bytewise replacement cannot split a character, as multi-byte sequences hold only bytes from
    // 0x80 up.
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}
