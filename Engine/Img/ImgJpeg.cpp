// JPEG files, written only: "XRGB 8888" rows handed to the platform's image
// encoder, whose output goes through an append-only stream into the
// writer's output array.
#include "Base/rtl/Array.h"
#include "Base/rtl/Assert.h"
#include "Engine/Img/ImgFile.h"
#include "Platform/Jpeg/PlatJpeg.h"

#include <cstdlib>
#include <cstring>

namespace {

// Encodes one image level as JPEG through the platform encoder. ImgJpegWrite calls Start, which
// brings the encoder up once and remembers the outcome in g_jpeg, then wraps the pixels in a
// bitmap and saves it into an AppendStream that grows the caller's array.
constexpr int32_t kPixelFormat32bppRgb = 0x22009;
constexpr int32_t kQuality = 95;
constexpr uint32_t kMaxEncoderListBytes = 8192;
constexpr int32_t kNotImplemented = int32_t(0x80004001);

// The encoder binding, one per process: started on the first JPEG write;
// after a failed start it stays unusable.
struct JpegBinding {
    bool tried = false;
    bool usable = false;
    uintptr_t token = 0;
    PlatJpegGuid encoder{};
} g_jpeg;

// Clearing the flag makes a later Start report failure rather than use the closed encoder, because
// the tried flag stays set.
void ShutdownAtExit() {
    if (g_jpeg.usable) PlatJpegShutdown(g_jpeg.token);
    g_jpeg.usable = false;
}

// Only ASCII capitals are folded. The terminator is compared as well, so a shorter or longer name
// does not match and neither string is read past its end.
bool MimeIsJpeg(const char16_t* mime) {
    const char16_t* want = u"image/jpeg";
    for (uint32_t i = 0;; ++i) {
        char16_t a = mime[i], b = want[i];
        if (a >= u'A' && a <= u'Z') a = char16_t(a + 32);
        if (a != b) return false;
        if (!a) return true;
    }
}

bool Start() {
    if (g_jpeg.tried) return g_jpeg.usable;
    g_jpeg.tried = true;
    if (PlatJpegStartup(&g_jpeg.token) != 0) return false;
    uint32_t count = 0, size = 0;
    bool found = false;
    // A list above the byte limit, or too small for its own count of records, is treated as having
    // no JPEG encoder.
    if (PlatJpegGetImageEncodersSize(&count, &size) == 0 && size != 0 && size <= kMaxEncoderListBytes &&
        count != 0 && size >= count * sizeof(PlatJpegCodecInfo)) {
        auto* list = static_cast<PlatJpegCodecInfo*>(MemAlloc(size, 0, __FILE__, __LINE__));
        if (PlatJpegGetImageEncoders(count, size, list) == 0)
            for (uint32_t i = 0; i < count && !found; ++i)
                if (MimeIsJpeg(list[i].mimeType)) {
                    // Copied out because the list is freed before the encoder is used.
                    g_jpeg.encoder = list[i].clsid;
                    found = true;
                }
        MemFree(list);
    }
    if (!found) {
        // The exit handler is not registered yet, so the successful startup has to be undone here.
        PlatJpegShutdown(g_jpeg.token);
        return false;
    }
    g_jpeg.usable = true;
    atexit(ShutdownAtExit);
    return true;
}

// Appends everything written to the output array; cannot seek or read.
struct AppendStream final : PlatJpegStream {
    explicit AppendStream(Array<uint8_t>* out) : output(out) {}
    int32_t Write(const void* data, uint32_t size, uint32_t* written) override {
        if (size) memcpy(ArrayAppend(output, size), data, size);
        if (written) *written = size;
        return 0;
    }
    int32_t Seek(int64_t, uint32_t, uint64_t*) override { return kNotImplemented; }
    Array<uint8_t>* output;
};

}  // namespace

uint32_t ImgJpegWrite(const ImgLevels* levels, const uint32_t*, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, Array<uint8_t>* output) {
    if (format != IMG_FMT_XRGB8888 || levelCount != 1 || (imageSize.width == 0 && imageSize.height == 0)) return 0;
    if (!Start()) return 0;
    PlatJpegBitmap* bitmap = nullptr;
    if (PlatJpegCreateBitmapFromScan0(int32_t(imageSize.width), int32_t(imageSize.height),
                                      int32_t(imageSize.width * 4), kPixelFormat32bppRgb, levels[0], &bitmap) != 0)
        return 0;
    // Earlier failures leave the output untouched. From here its old contents are gone, so the
    // return value, not the array's size, tells success.
    ArrayTruncate(output, 0);
    AppendStream stream(output);
    int32_t status = PlatJpegSaveImageToStream(bitmap, &stream, &g_jpeg.encoder, &kPlatJpegQualityParam, kQuality);
    PlatJpegDisposeImage(bitmap);
    return status == 0 ? 1 : 0;
}
