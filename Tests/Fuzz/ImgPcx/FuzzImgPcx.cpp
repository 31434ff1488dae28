// Fuzz target of the PCX reader: one input is one file, offered to the
// reader's test and decode directly (not through the dispatch, which offers
// it to other readers first). See Tests/Fuzz/ImgFile/ImgReaderFuzz.h for
// the rules checked.
#include "Tests/Fuzz/ImgFile/ImgReaderFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const imgfuzz::Reader kReader{"PCX", ImgPcxTest, ImgPcxDecode, ImgPcxWrite, imgfuzz::RoundTrip::kBytes};
    imgfuzz::FuzzReader(kReader, data, size);
    return 0;
}
