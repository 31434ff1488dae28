// The image encoder service on libjpeg-turbo: one encoder, "image/jpeg",
// writing baseline JPEG through the caller's stream as the bytes come.
#include "Platform/Jpeg/PlatJpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <new>

const PlatJpegGuid kPlatJpegQualityParam = {0x1D5BE4B5, 0xFA4A, 0x452D, {0x9C, 0xDD, 0x5D, 0xB3, 0x51, 0x05, 0xE7, 0xEB}};

namespace {

constexpr int32_t kOk = 0;
constexpr int32_t kInvalidParameter = 2;
constexpr int32_t kGenericError = 1;
constexpr int32_t kPixelFormat32bppRgb = 0x22009;

// The JPEG encoder's class identifier.
const PlatJpegGuid kJpegClsid = {0x557CF401, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

bool g_unavailable = false;
int g_started = 0;

struct Bitmap {
    int32_t width, height, stride;
    const uint8_t* scan0;
};

struct ErrorMgr {
    jpeg_error_mgr base;
    jmp_buf jump;
};

struct StreamDest {
    jpeg_destination_mgr base;
    PlatJpegStream* stream;
    bool failed;
    JOCTET buffer[16384];
};

void InitDest(j_compress_ptr c) {
    auto* d = reinterpret_cast<StreamDest*>(c->dest);
    d->base.next_output_byte = d->buffer;
    d->base.free_in_buffer = sizeof(d->buffer);
}

void Flush(StreamDest* d, size_t n) {
    uint32_t written = 0;
    if (n && (d->stream->Write(d->buffer, uint32_t(n), &written) != 0 || written != n)) d->failed = true;
}

boolean EmptyDest(j_compress_ptr c) {
    auto* d = reinterpret_cast<StreamDest*>(c->dest);
    Flush(d, sizeof(d->buffer));
    InitDest(c);
    return TRUE;
}

void TermDest(j_compress_ptr c) {
    auto* d = reinterpret_cast<StreamDest*>(c->dest);
    Flush(d, sizeof(d->buffer) - d->base.free_in_buffer);
}

void ErrorExit(j_common_ptr c) { longjmp(reinterpret_cast<ErrorMgr*>(c->err)->jump, 1); }
void OutputMessage(j_common_ptr) {}

}  // namespace

int32_t PlatJpegStartup(uintptr_t* token) {
    if (g_unavailable) return kGenericError;
    *token = uintptr_t(++g_started);
    return kOk;
}

void PlatJpegShutdown(uintptr_t) {
    if (g_started) --g_started;
}

int32_t PlatJpegGetImageEncodersSize(uint32_t* count, uint32_t* size) {
    *count = 1;
    *size = uint32_t(sizeof(PlatJpegCodecInfo));
    return kOk;
}

int32_t PlatJpegGetImageEncoders(uint32_t count, uint32_t size, PlatJpegCodecInfo* encoders) {
    if (count < 1 || size < sizeof(PlatJpegCodecInfo)) return kInvalidParameter;
    encoders[0].clsid = kJpegClsid;
    encoders[0].mimeType = u"image/jpeg";
    return kOk;
}

int32_t PlatJpegCreateBitmapFromScan0(int32_t width, int32_t height, int32_t stride, int32_t pixelFormat,
                                      const uint8_t* scan0, PlatJpegBitmap** bitmap) {
    if (width <= 0 || height <= 0 || width > 65500 || height > 65500 || pixelFormat != kPixelFormat32bppRgb ||
        stride < width * 4 || !scan0)
        return kInvalidParameter;
    auto* b = new (std::nothrow) Bitmap{width, height, stride, scan0};
    if (!b) return kGenericError;
    *bitmap = reinterpret_cast<PlatJpegBitmap*>(b);
    return kOk;
}

int32_t PlatJpegDisposeImage(PlatJpegBitmap* bitmap) {
    delete reinterpret_cast<Bitmap*>(bitmap);
    return kOk;
}

int32_t PlatJpegSaveImageToStream(PlatJpegBitmap* bitmap, PlatJpegStream* stream, const PlatJpegGuid* encoder,
                                  const PlatJpegGuid* parameter, int32_t quality) {
    if (!bitmap || !stream || !encoder || memcmp(encoder, &kJpegClsid, sizeof(kJpegClsid)) != 0)
        return kInvalidParameter;
    if (parameter && memcmp(parameter, &kPlatJpegQualityParam, sizeof(PlatJpegGuid)) != 0) return kInvalidParameter;
    const Bitmap* b = reinterpret_cast<const Bitmap*>(bitmap);
    jpeg_compress_struct c;
    ErrorMgr err;
    c.err = jpeg_std_error(&err.base);
    err.base.error_exit = ErrorExit;
    err.base.output_message = OutputMessage;
    StreamDest* dest = new (std::nothrow) StreamDest;
    if (!dest) return kGenericError;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        delete dest;
        return kGenericError;
    }
    jpeg_create_compress(&c);
    dest->base.init_destination = InitDest;
    dest->base.empty_output_buffer = EmptyDest;
    dest->base.term_destination = TermDest;
    dest->stream = stream;
    dest->failed = false;
    c.dest = &dest->base;
    c.image_width = JDIMENSION(b->width);
    c.image_height = JDIMENSION(b->height);
    // Rows are B, G, R, X in memory.
    c.in_color_space = JCS_EXT_BGRX;
    c.input_components = 4;
    jpeg_set_defaults(&c);
    const int q = parameter ? quality : 75;
    jpeg_set_quality(&c, q, TRUE);
    // Full-resolution colour at high quality: screenshots carry sharp edges
    // of interface text that halved chroma smears.
    if (q >= 90)
        for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(b->scan0 + size_t(c.next_scanline) * size_t(b->stride));
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    bool failed = dest->failed;
    delete dest;
    return failed ? kGenericError : kOk;
}
