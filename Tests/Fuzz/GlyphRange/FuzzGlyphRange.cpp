// Glyph range files as the font reads them: the records are entered into a
// glyph table, measured, counted into a histogram and drawn into a band.
#include <cstddef>
#include <cstdint>

#include "Engine/Gr/FntBand.h"
#include "Engine/Gr/FntRle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FntHash h;
    uint32_t count = 0;
    const uint32_t first = 0x20, end = 0x20 + 400;
    FntHist hist;
    bool histOk = FntHistBuild(&hist, data, size);
    if (!FntRangeParse(data, size, first, end, 0, &h, &count)) return 0;
    if (!histOk) __builtin_trap();  // a range the table takes must count
    FntLevels lv{0xFFFFFFFFu, 0, 255, 255, 255};
    const FntHist* hists[1] = {&hist};
    uint32_t ink = FntLevelsCompute(&lv, hists, 1);
    FntBandLayout band;
    const FntClip clip = {-1e6f, -1e6f, 1e6f, 1e6f};
    if (!FntBandLayoutInit(&band, {0, 0}, clip, 21.0f, 256, 21)) return 0;
    uint32_t index = 0;
    for (FntGlyph* g = FntHashNext(&h, &index); g; g = FntHashNext(&h, &index)) {
        FntGlyphMeasure(g, data, size, 21, ink, FntIsLetter(g->code));
        FntBandClear(&band);
        FntBandBlit(&band, int32_t(g->code % 300) - 40, 0, 21, band.W, data, size, g->offset);
    }
    return 0;
}
