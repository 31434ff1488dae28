// Fuzz target of the validation of encoded strings from outside. The input
// is a run of 16-bit words (little-endian) in an exact-size heap buffer;
// the last word is replaced by 0 so that the string ends inside the buffer
// and the sanitizer sees any read past it. TextIsValid must answer without
// asserting; a string it accepts must pass the asserting parse and the
// parameter replacement, which must again give a valid string.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Shell/TextInt.h"

namespace {

const TextWord* Name(uint32_t value) {
    if (value % 3 == 0) return nullptr;
    return TextEncodeIdArgs(8, TEXT_PARAM_STR1, u"Name", TEXT_PARAM_END);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t count = size / 2;
    std::vector<TextWord> words(count);
    std::memcpy(words.data(), data, count * 2);
    words[count - 1] = 0;
    auto* text = static_cast<TextWord*>(std::malloc(count * 2));
    std::memcpy(text, words.data(), count * 2);
    if (TextIsValid(text)) {
        TextContext* c = TextTestContext();
        uint32_t n = 0;
        while (text[n]) ++n;
        if (TextParseValidate(c, text, text + n + 1, 1) != text + n + 1) std::abort();
        if (!TextIsValid(TextReplaceParams(text, 13, 15, Name))) std::abort();
    }
    TextFreeTempBuffers();
    std::free(text);
    return 0;
}
