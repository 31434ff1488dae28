// The binding of the text system into the character client, which sits
// below it and reaches it only through these hooks.
#include "Shell/CharCliTextBinding.h"

#include "Client/State/CharCli.h"
#include "Shell/Text.h"

namespace {

// Encoded text crosses the hooks without conversion, so a size change in either type must stop the
// build here.
static_assert(sizeof(TextWord) == sizeof(CharCliText16), "encoded strings are one format");

const CharCliText16* EncodeIdLiteral(uint32_t id, const char16_t* literal) {
    return TextEncodeIdArgs(id, (uint32_t)TEXT_PARAM_STR1, literal, (uint32_t)TEXT_PARAM_END);
}

const CharCliText16* EncodeIdNumbers(uint32_t id, uint32_t number1, uint32_t number2) {
    return TextEncodeIdArgs(id, (uint32_t)TEXT_PARAM_NUM1, number1, (uint32_t)TEXT_PARAM_NUM2, number2,
                            (uint32_t)TEXT_PARAM_END);
}

// The tagged arguments handed to the builder as its (kind, operand) list
// ended by kind 0, each operand with the type its kind reads.
template <uint32_t N, class F, class... V>
const CharCliText16* Expand(const F& build, const CharCliTextArg* a, uint32_t count, V... v) {
    // Each step moves one argument from the array to the end of v as a tag and operand; {NUM1, 5},
    // {STR1, s} ends as build(NUM1, 5, STR1, s, END). Testing count before N lets a list of
    // exactly CHARCLI_TEXT_ARGS entries through.
    if (count == 0) return build(v..., (uint32_t)TEXT_PARAM_END);
    if constexpr (N == 0) {
        // N bounds the template recursion; a longer list gives null, not a shortened text.
        return nullptr;
    } else {
        const CharCliTextArg& x = a[0];
        if (x.tag >= TEXT_PARAM_STR1 && x.tag <= TEXT_PARAM_STR3)
            return x.literal ? Expand<N - 1>(build, a + 1, count - 1, v..., x.tag, x.literal) : nullptr;
        if (x.tag >= TEXT_PARAM_SEG1 && x.tag <= TEXT_PARAM_SEG3)
            return x.segment ? Expand<N - 1>(build, a + 1, count - 1, v..., x.tag, x.segment) : nullptr;
        // An END inside the list would cut off the arguments after it, so it is refused like an
        // unknown tag.
        if (x.tag == TEXT_PARAM_END || x.tag > TEXT_PARAM_REF3) return nullptr;
        return Expand<N - 1>(build, a + 1, count - 1, v..., x.tag, x.number);
    }
}

const CharCliText16* EncodeIdArgs(uint32_t id, const CharCliTextArg* args, uint32_t count) {
    // The lambda is generic because each mix of operand types makes a different call.
    return Expand<CHARCLI_TEXT_ARGS>([id](auto... v) { return TextEncodeIdArgs(id, v...); }, args, count);
}

const CharCliText16* ConcatIdArgs(const CharCliText16* text, uint32_t id, const CharCliTextArg* args,
                                  uint32_t count) {
    // A null from an earlier encoding step passes straight through a chain of calls.
    if (!text) return nullptr;
    return Expand<CHARCLI_TEXT_ARGS>([text, id](auto... v) { return TextConcatIdArgs(text, id, v...); }, args,
                                     count);
}

// Constructing this static object binds the hooks during static initialisation.
struct TextBinding {
    TextBinding() { CharCliBindTextSystem(); }
} s_textBinding;

}  // namespace

void CharCliBindTextSystem() {
    // Entries are positional and must follow the field order of CharCliTextHooks; static storage
    // keeps the table's address valid after the return.
    static const CharCliTextHooks hooks = {TextIsValid, TextReplaceParams, EncodeIdLiteral, TextConcatId,
                                           TextEncodeId, EncodeIdNumbers, EncodeIdArgs, ConcatIdArgs};
    CharCliSetTextHooks(&hooks);
}
