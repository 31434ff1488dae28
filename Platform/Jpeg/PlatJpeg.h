#pragma once
// The platform's image encoder service, in the shape of the few flat calls
// the JPEG writer makes: start and stop the service, list its encoders
// (MIME type and class identifier), wrap 32-bit RGB rows in a bitmap, and
// save a bitmap through a caller's append-only stream.
#include <cstdint>

struct PlatJpegGuid {
    uint32_t data1;
    uint16_t data2, data3;
    uint8_t  data4[8];
};

struct PlatJpegCodecInfo {
    PlatJpegGuid    clsid;
    const char16_t* mimeType;
};

// The output stream: Write appends and returns 0 on success; the service
// never seeks or reads back.
struct PlatJpegStream {
    virtual int32_t Write(const void* data, uint32_t size, uint32_t* written) = 0;
    virtual int32_t Seek(int64_t offset, uint32_t origin, uint64_t* position) = 0;

protected:
    ~PlatJpegStream() = default;
};

struct PlatJpegBitmap;

// Encoder parameter: quality, one 32-bit integer value.
extern const PlatJpegGuid kPlatJpegQualityParam;  // {1D5BE4B5-FA4A-452D-9CDD-5DB35105E7EB}

// All calls return 0 on success.
int32_t PlatJpegStartup(uintptr_t* token);
void    PlatJpegShutdown(uintptr_t token);
int32_t PlatJpegGetImageEncodersSize(uint32_t* count, uint32_t* size);
int32_t PlatJpegGetImageEncoders(uint32_t count, uint32_t size, PlatJpegCodecInfo* encoders);
// Pixel format 0x22009: 32 bits per pixel RGB, the fourth byte ignored.
int32_t PlatJpegCreateBitmapFromScan0(int32_t width, int32_t height, int32_t stride, int32_t pixelFormat,
                                      const uint8_t* scan0, PlatJpegBitmap** bitmap);
int32_t PlatJpegSaveImageToStream(PlatJpegBitmap* bitmap, PlatJpegStream* stream, const PlatJpegGuid* encoder,
                                  const PlatJpegGuid* parameter, int32_t quality);
int32_t PlatJpegDisposeImage(PlatJpegBitmap* bitmap);
