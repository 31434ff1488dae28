// Downloaded executable images and their signature footer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Client/Net/DnSig.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Built on the first input only, then shared by later runs.
    static const DnSigKey key = DnSigTestKey();
    uint32_t image = 0;
    DnSigVerify(data, uint32_t(size), key, &image);
    DnSigKey parsed;
    // The raw input carries no terminator; the copy adds the one a parser given no length needs.
    const std::string text(reinterpret_cast<const char*>(data), size);
    DnSigKeyFromText(text.c_str(), &parsed);
    return 0;
}
