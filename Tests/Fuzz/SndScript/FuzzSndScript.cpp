// Fuzz target of sound scripts (byte code from the archive's sound files).
// The input is a whole script file when it is one; any other input is the
// byte code of a file whose string table names two sounds. Loading and
// running it must stay inside the code and the stack, and every run must
// answer a wait the owner can schedule: a time of 1 to 300000 ms, 100 while
// children or music remain, 500 while waiting for them, or 0 when done.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/util/Riff.h"
#include "Engine/Sound/SndCategory.h"
#include "Engine/Sound/SndScript.h"

namespace {
void Chunk(std::vector<uint8_t>* file, uint32_t id, const uint8_t* data, size_t size) {
    for (uint32_t v : {id, uint32_t(size)})
        for (int i = 0; i < 4; ++i) file->push_back(uint8_t(v >> (8 * i)));
    file->insert(file->end(), data, data + size);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) return 0;
    std::vector<uint8_t> file;
    if (size && RiffGetType(uint32_t(size), data) == 8) {
        file.assign(data, data + size);
    } else {
        static const uint8_t strings[] = {'a', 0, '.', 0, 'w', 0, 0, 0, 'b', 0, 0, 0};
        file = {'f', 'f', 'c', 'v', 8};
        Chunk(&file, 1, strings, sizeof strings);
        Chunk(&file, 2, data, size);
    }
    char16_t name[4];
    FileNameFromId(0x4242, name);
    HSndScriptCode code = SndScriptLoad(file.data(), uint32_t(file.size()), name);
    if (!code) return 0;
    HSndScript context = SndScriptCreateContext(code, Vec3{0, 0, 0}, 1.0f, 0);
    for (int i = 0; i < 64; ++i) {
        const uint32_t wait = SndScriptRun(context);
        if (wait > 300000) std::abort();
        if (!wait) break;
    }
    HandleClose(context);
    HandleClose(code);
    SndCategoryDestroyAll();  // the default category a play made
    return 0;
}
