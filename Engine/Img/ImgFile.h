#pragma once
// Image files: the reader and writer interfaces, the order in which readers
// are offered a file, the writers chosen by file extension, and every
// reader and writer of the library.
#include "Engine/Img/ImgFmt.h"
#include "Engine/Img/ImgMem.h"
#include <cstdint>

template <class T> struct Array;

// A reader test recognises a file from its bytes: 1 with the format, the
// level-0 size and the number of levels it holds, 0 when the bytes are not
// such a file or are damaged. Everything the decode relies on is checked
// here, so a decode never reads outside the bytes its test accepted.
using ImgReaderTest = uint32_t (*)(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                                   uint32_t* levelCountOut);
// Decodes levels 0 to levelCount - 1 into prepared storage and, when a
// palette is given, its 256 entries. Returns 1, or 0 when the data turn out
// unusable after all (the caller then drops the image).
using ImgReaderDecode = uint32_t (*)(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                                     uint32_t levelCount, ImgLevels* levels, uint32_t* palette);
// Encodes image levels into the output array (written from offset 0, its
// count left at the file's size). 1 written, 0 refused.
using ImgWriter = uint32_t (*)(const ImgLevels* levels, const uint32_t* palette, ImgFormat format,
                               const ImgSize& imageSize, uint32_t levelCount, Array<uint8_t>* output);

struct ImgReader {
    const char*     name;
    ImgReaderTest   test;
    ImgReaderDecode decode;
};

// The readers in the order they are offered a file; the first whose test
// accepts wins. ATEX, DDS, BMP, DCX, PCX, PSD, TGA.
const ImgReader* ImgFileGetReaders(uint32_t* countOut);
// Offers the data to the tests in order and returns the reader that accepts
// (null when none does; that is logged).
const ImgReader* ImgFileFindReader(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                                   uint32_t* levelCountOut);
// The writer of a file extension without its dot ("tga", "JPG", ...),
// compared without regard to the case of A to Z; null when there is none.
ImgWriter ImgFileFindWriter(const char16_t* extension);
ImgWriter ImgFileFindWriterA(const char* extension);

// Reads an image file into full-chain storage (ImgMemAlloc with level count
// 0, palette room for "P 8"). Without paletteOut a "P 8" image is converted
// to "ARGB 8888" (some entry not opaque) or "RGB 888". Returns the storage
// or null when no reader accepts the data or its decode refuses them.
ImgLevels* ImgFileDecode(const void* data, uint32_t size, uint32_t** paletteOut, ImgFormat* formatOut,
                         ImgSize* sizeOut, uint32_t* levelCountOut);
// Prepares the output array (growth step 0x10000, size 0), lowers the level
// count to the full chain (0: the full chain) and calls the writer of the
// extension. 0 when there is no such writer or it refuses.
uint32_t ImgFileEncode(Array<uint8_t>* output, const char16_t* extension, const ImgLevels* levels,
                       const uint32_t* palette, ImgFormat format, const ImgSize& size, uint32_t levelCount);

// Raw pixels of level 0, no header ("raw").
uint32_t ImgRawWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output);

// "ATEX" / "ATTX" texture containers.
uint32_t ImgAtexTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                     uint32_t* levelCountOut);
uint32_t ImgAtexDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                       uint32_t levelCount, ImgLevels* levels, uint32_t* palette);
uint32_t ImgAtexEncode(const ImgLevels* levels, ImgFormat format, const ImgSize& imageSize, uint32_t levelCount,
                       uint32_t magic, Array<uint8_t>* output);
uint32_t ImgAtexWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, Array<uint8_t>* output);
uint32_t ImgAttxWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, Array<uint8_t>* output);
struct ImgAtexExpandState;
// One step of rebuilding the full mip chain of a downloaded texture; see
// ImgAtex.cpp. 1 while the expansion goes on (state kept), else the result
// of the final encode with *state cleared.
uint32_t ImgAtexExpandStep(uint32_t size, const void* data, Array<uint8_t>* output, ImgAtexExpandState** state);
constexpr uint32_t kImgAtexMagic = 0x58455441;  // "ATEX"
constexpr uint32_t kImgAttxMagic = 0x58545441;  // "ATTX"

// DDS. kind: 0 plain, 1 volume, 2 cube.
uint32_t ImgDdsTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut, uint32_t* kindOut);
uint32_t ImgDdsTestPlain(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                         uint32_t* levelCountOut);
uint32_t ImgDdsDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette);
// 0 (nothing written) when the file does not hold six faces of that many levels.
uint32_t ImgDdsDecodeCube(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                          uint32_t levelCount, ImgLevels** cubeStorage);
uint32_t ImgDdsWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output);

// BMP ("bmp" uncompressed, "rle" run-length coded "P 8" when smaller).
uint32_t ImgBmpTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut);
uint32_t ImgBmpDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette);
uint32_t ImgBmpEncode(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, uint32_t runLength, Array<uint8_t>* output);
uint32_t ImgBmpWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output);
uint32_t ImgBmpWriteRle(const ImgLevels* levels, const uint32_t* palette, ImgFormat format,
                        const ImgSize& imageSize, uint32_t levelCount, Array<uint8_t>* output);

// PCX and DCX (a table of PCX pages, one per level).
uint32_t ImgPcxTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut);
uint32_t ImgPcxDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette);
uint32_t ImgPcxWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output);
uint32_t ImgDcxTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut);
uint32_t ImgDcxDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette);
uint32_t ImgDcxWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output);

// PSD (flattened image of 8-bit grey, indexed or RGB documents).
uint32_t ImgPsdTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut);
uint32_t ImgPsdDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette);
uint32_t ImgPsdWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output);

// TGA (no magic at its start: offered last).
uint32_t ImgTgaTest(const void* data, uint32_t size, ImgFormat* formatOut, ImgSize* sizeOut,
                    uint32_t* levelCountOut);
uint32_t ImgTgaDecode(const void* data, uint32_t size, ImgFormat format, const ImgSize& imageSize,
                      uint32_t levelCount, ImgLevels* levels, uint32_t* palette);
uint32_t ImgTgaWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format, const ImgSize& imageSize,
                     uint32_t levelCount, Array<uint8_t>* output);

// JPEG, written only ("jpg"): "XRGB 8888", one level, quality 95.
uint32_t ImgJpegWrite(const ImgLevels* levels, const uint32_t* palette, ImgFormat format,
                      const ImgSize& imageSize, uint32_t levelCount, Array<uint8_t>* output);

// Largest side any reader accepts; larger headers are refused as damaged
// (no image of the system comes near it, and it keeps every byte count of a
// full chain within 32 bits).
constexpr uint32_t kImgFileMaxSide = 16384;
