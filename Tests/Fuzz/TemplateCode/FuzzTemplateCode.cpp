// Fuzz target of the template code decoders: the bytes are a template
// file's text. Whatever it holds, decoding stays inside it; a text that
// decodes is a record the encoder accepts, and its code decodes to the same
// record again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Client/State/AcctCliTemplateCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return 0;
    std::vector<char> text(data, data + size);  // exact size for the sanitizer
    const char*       p = text.empty() ? "" : text.data();
    const uint32_t    n = uint32_t(size);

    SkillTemplate skills;
    if (AcctTemplateDecodeSkills(p, n, &skills)) {
        Array<char> code;
        if (!AcctTemplateEncodeSkills(&skills, &code)) abort();
        SkillTemplate again;
        if (!AcctTemplateDecodeSkills(code.data, code.count, &again) || std::memcmp(&again, &skills, sizeof again))
            abort();
    }
    EquipTemplate equipment;
    if (AcctTemplateDecodeEquipment(p, n, &equipment)) {
        Array<char> code;
        if (!AcctTemplateEncodeEquipment(&equipment, &code)) abort();
        EquipTemplate again;
        if (!AcctTemplateDecodeEquipment(code.data, code.count, &again) ||
            std::memcmp(&again, &equipment, sizeof again))
            abort();
    }
    std::vector<char16_t> wide(text.begin(), text.end());
    wide.push_back(0);
    (void)AcctTemplateCodeKind(wide.data());
    return 0;
}
