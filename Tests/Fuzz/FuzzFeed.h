// Feeds fuzz input to a message decoder piece by piece, as a socket would
// hand it over: each piece as long as `nextPiece()` says (cut at the end of
// the input), `between()` after each, until the input ends or the decoder
// refuses a piece. Every piece is a copy of its own, so a read past it is
// caught by AddressSanitizer. Answers the decoder's last result.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Net/Msg/MsgDesc.h"

template <class NextPiece, class Between>
int FuzzFeedDecoder(MsgDecoder* decoder, const uint8_t* data, size_t size, NextPiece nextPiece, Between between) {
    uint32_t why = 0;
    int ok = 1;
    for (size_t at = 0; at < size && ok;) {
        const size_t want = nextPiece();
        const size_t n = want < size - at ? want : size - at;
        std::vector<uint8_t> piece(data + at, data + at + n);
        decoder->reader.cursor = piece.data();
        decoder->reader.end = piece.data() + piece.size();
        ok = MsgDecoderRun(decoder, nullptr, &why);
        at += n;
        between();
    }
    return ok;
}
