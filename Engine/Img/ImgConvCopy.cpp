// Plain copies: same source and target format, and the blending converters
// of the formats where blending is a copy.
#include "Engine/Img/ImgConverter.h"

#include <cstring>

namespace {

// Moves `rows` rows of `rowBytes` bytes; a single move when both images
// store their rows without gaps.
inline void CopyRows(void* target, int32_t targetPitch, const void* source, int32_t sourcePitch,
                     uint32_t rowBytes, uint32_t rows) {
    if (rowBytes == 0 || rows == 0)
        return;
    // Both pitches must equal the row length: a larger pitch means padding that has to stay
    // untouched in the target, and a negative one means rows stored in descending order, which a
    // single move cannot follow.
    if (targetPitch == int32_t(rowBytes) && sourcePitch == int32_t(rowBytes)) {
        std::memmove(target, source, size_t(rowBytes) * rows);
        return;
    }
    auto* t = static_cast<uint8_t*>(target);
    auto* s = static_cast<const uint8_t*>(source);
    // The pitches are signed byte steps, so each image can advance in its own direction; memmove
    // tolerates overlap within a row.
    for (uint32_t y = 0; y < rows; ++y, t += targetPitch, s += sourcePitch)
        std::memmove(t, s, rowBytes);
}

inline void CopyPixels(IMG_SPAN_ARGS, uint32_t bytesPerPixel) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    CopyRows(target, targetPitch, source, sourcePitch, size->width * bytesPerPixel, size->height);
}

// Blocks of 4 x 4 pixels: ((width + 3) & ~3) x bytesPerBlock / 4 bytes per row of blocks.
inline void CopyBlocks(IMG_SPAN_ARGS, uint32_t bytesPerBlock) {
    (void)targetPalette, (void)targetIndex, (void)sourcePalette;
    // The pitch here steps over a row of blocks, not a row of pixels. A 5 x 5 area of 8-byte
    // blocks gives 8 * 2 = 16 bytes per row and (5 + 3) / 4 = 2 rows, so partly covered edge
    // blocks are copied whole.
    CopyRows(target, targetPitch, source, sourcePitch, ((size->width + 3) & ~3u) * (bytesPerBlock / 4),
             (size->height + 3) / 4);
}

}  // namespace

// Wraps a copy helper in a function with the common span signature, so that it can serve as the
// template argument of ImgSpanConverter.
#define IMG_COPY_ROUTINE(name, copy, bytes)                                                          \
    void name(IMG_SPAN_ARGS) {                                                                       \
        copy(target, targetPalette, targetIndex, targetPitch, source, sourcePalette, sourcePitch, size, bytes); \
    }
IMG_COPY_ROUTINE(ImgSpanCopy32, CopyPixels, 4)
IMG_COPY_ROUTINE(ImgSpanCopy24, CopyPixels, 3)
IMG_COPY_ROUTINE(ImgSpanCopy16, CopyPixels, 2)
IMG_COPY_ROUTINE(ImgSpanCopy8, CopyPixels, 1)
IMG_COPY_ROUTINE(ImgSpanCopyBlocks8, CopyBlocks, 8)
IMG_COPY_ROUTINE(ImgSpanCopyBlocks16, CopyBlocks, 16)
#undef IMG_COPY_ROUTINE

namespace {

#define SAME(fmt, flags) {IMG_FMT_##fmt, IMG_FMT_##fmt, flags}

// One routine serves all formats of the same pixel size, since the bytes are moved without being
// interpreted; constinit has these objects ready before any dynamic initialisation.
constinit ImgSpanConverter<ImgSpanCopy32> s_copy32[] = {
    SAME(ARGB8888, 0), SAME(XRGB8888, 0), SAME(R32F, 0),
};
constinit ImgSpanConverter<ImgSpanCopy16> s_copy16[] = {
    SAME(ARGB4444, 0), SAME(ARGB1555, 0), SAME(RGB565, 0), SAME(RGB555, 0), SAME(AL88, 0), SAME(VU88, 0),
    // Blending formats without alpha is a copy.
    SAME(RGB565, ImgBltBlend), SAME(RGB555, ImgBltBlend), SAME(VU88, ImgBltBlend),
};
constinit ImgSpanConverter<ImgSpanCopy24> s_copy24[] = {
    SAME(RGB888, 0), SAME(RGB888, ImgBltBlend),
};
constinit ImgSpanConverter<ImgSpanCopy8> s_copy8[] = {
    SAME(AL44, 0), SAME(AL8, 0), SAME(L8, 0), SAME(A8, 0), SAME(P8, 0), SAME(L8, ImgBltBlend),
};
constinit ImgSpanConverter<ImgSpanCopyBlocks8> s_copyBlocks8[] = {
    SAME(DXT1, 0), SAME(DXTA, 0), SAME(DXTA, ImgBltBlend),
};
// DXT2 to DXT5 have no blending entry here because their alpha takes part in the blend;
// ImgConvDxtBlend.cpp registers those keys.
constinit ImgSpanConverter<ImgSpanCopyBlocks16> s_copyBlocks16[] = {
    SAME(DXT2, 0), SAME(DXT3, 0), SAME(DXT4, 0), SAME(DXT5, 0), SAME(DXTL, 0), SAME(DXTN, 0),
    SAME(DXTL, ImgBltBlend),
};

#undef SAME

}  // namespace

IMG_CONVERTER_MODULE(ImgConvCopy) {
    ImgConverterAdd(s_copy32);
    ImgConverterAdd(s_copy16);
    ImgConverterAdd(s_copy24);
    ImgConverterAdd(s_copy8);
    ImgConverterAdd(s_copyBlocks8);
    ImgConverterAdd(s_copyBlocks16);
}
