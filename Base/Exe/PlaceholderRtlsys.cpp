// Temporary stand-ins; see PlaceholderRtlsys.h.
#include "Base/Exe/PlaceholderRtlsys.h"

#include <cstdio>

int PhPathFull(char16_t* out, const char16_t* in, uint32_t n) {
    // Absolute paths without "." or ".." components and without repeated
    // separators are their own full form.
    if (!in || in[0] != u'/') {
        if (n) out[0] = 0;
        return 0;
    }
    uint32_t o = 0;
    for (uint32_t i = 0; in[i]; ++i) {
        if (o + 1 >= n) {
            out[0] = 0;
            return 0;
        }
        bool sep = in[i] == u'/';
        if (sep && o > 0 && out[o - 1] == u'/') continue;
        if (in[i] == u'.' && out[o - 1] == u'/' &&
            (in[i + 1] == 0 || in[i + 1] == u'/' ||
             (in[i + 1] == u'.' && (in[i + 2] == 0 || in[i + 2] == u'/')))) {
            out[0] = 0;  // not resolved here: the caller sees a mismatch
            return 0;
        }
        out[o++] = in[i];
    }
    out[o] = 0;
    return 1;
}

void PhDumpThreads(const EdThreadEntry*, uint32_t count) { std::fprintf(stderr, "Check Deadlock: %u threads\n", count); }
