// Placeholder of the character client's requests, until they are built; and
// the binding of the text system into the character client, which sits below
// it and reaches it only through these hooks.
#include "Shell/PlaceholderAgent.h"

#include "Client/State/CharCli.h"
#include "Shell/Text.h"

void CharCliSendPrefs(uint32_t, const uint8_t*) {}  // no character is ever present

namespace {

static_assert(sizeof(TextWord) == sizeof(CharCliText16), "encoded strings are one format");

const CharCliText16* EncodeIdLiteral(uint32_t id, const char16_t* literal) {
    return TextEncodeIdArgs(id, (uint32_t)TEXT_PARAM_STR1, literal, (uint32_t)TEXT_PARAM_END);
}

const CharCliText16* EncodeIdNumbers(uint32_t id, uint32_t number1, uint32_t number2) {
    return TextEncodeIdArgs(id, (uint32_t)TEXT_PARAM_NUM1, number1, (uint32_t)TEXT_PARAM_NUM2, number2,
                            (uint32_t)TEXT_PARAM_END);
}

struct TextBinding {
    TextBinding() { CharCliBindTextSystem(); }
} s_textBinding;

}  // namespace

void CharCliBindTextSystem() {
    static const CharCliTextHooks hooks = {TextIsValid, TextReplaceParams, EncodeIdLiteral, TextConcatId,
                                           TextEncodeId, EncodeIdNumbers};
    CharCliSetTextHooks(&hooks);
}
