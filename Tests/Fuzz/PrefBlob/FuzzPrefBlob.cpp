// Fuzz target of the preference blob reader, with the upgrades of older
// versions. The first byte chooses the kind (bit 0: character, else account);
// the rest is the blob as a server would deliver it, in an exact-size heap
// buffer so that the sanitizer sees any read past its end.
//
// Whatever the blob, applying it must stay inside it and never fail an
// assertion. The store it leaves is then written (an account blob must stay
// within the login server's 2048 bytes), that blob applied to a fresh store,
// and written again: the two writes must be equal. The key table an account
// blob leaves is what the key bindings page opens on: once repaired, every
// entry is its own slot or an action the key names cover, and a second
// repair changes nothing.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Base/rtl/Array.h"
#include "Base/rtl/File.h"
#include "Client/Const/Const.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Support/TestScratch.h"

namespace {

// The store reads its profile from the default data archive: an empty one
// in a scratch folder that goes with the process.
void OpenScratchArchive() {
    const std::string path = TestScratchForProcess("prblob") + "/Vy.dat";
    const std::u16string wide(path.begin(), path.end());
    uint32_t error = 0;
    HArchive archive = FileOpenArchive(wide.c_str(), 3, &error, nullptr);
    if (!archive) abort();
    FileSetDefaultArchive(archive);
}

void FreshStore() {
    PrResetForTest();
    PrLoad();
}

void Apply(uint32_t kind, uint32_t size, const uint8_t* bytes) {
    if (kind == PR_GROUP_ACCOUNT) PrApplyAccountBlob(size, bytes);
    else PrApplyCharacterBlob(size, bytes);
}

std::vector<uint8_t> Write(uint32_t kind) {
    Array<uint8_t> out(256);
    PrEncodeBlob(kind, &out);
    return std::vector<uint8_t>(out.data, out.data + out.count);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool opened = (OpenScratchArchive(), true);
    (void)opened;
    if (size < 1 || size > 4096) return 0;
    const uint32_t kind = data[0] & 1 ? PR_GROUP_CHARACTER : PR_GROUP_ACCOUNT;
    const uint32_t length = (uint32_t)(size - 1);
    uint8_t* blob = length ? static_cast<uint8_t*>(malloc(length)) : nullptr;
    if (length) memcpy(blob, data + 1, length);

    FreshStore();
    Apply(kind, length, blob);
    free(blob);
    if (kind == PR_GROUP_ACCOUNT) {
        uint32_t keys[CONST_KEY_MAP_COUNT];
        memcpy(keys, PrGetKeyBindings(), sizeof keys);
        ConstKeyRepairTable(keys);
        for (uint32_t k = 0; k < CONST_KEY_MAP_COUNT; ++k)
            if (keys[k] != k && (keys[k] < CONST_KEY_ACTION_FIRST || keys[k] > CONST_KEY_ACTION_LAST)) abort();
        if (ConstKeyRepairTable(keys) != 0) abort();
    }
    const std::vector<uint8_t> first = Write(kind);
    if (kind == PR_GROUP_ACCOUNT && first.size() > 2048) abort();

    FreshStore();
    Apply(kind, (uint32_t)first.size(), first.data());
    if (Write(kind) != first) abort();
    return 0;
}
