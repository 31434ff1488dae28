// What the props modules share among themselves.
#pragma once
#include <cstdint>
#include <cstring>

#include "Engine/Props/Props.h"

// A bounded reader over a Props chunk's payload (both stages).
struct PrCursor {
    const uint8_t* at;
    const uint8_t* end;
    bool Has(uint64_t n) const { return uint64_t(end - at) >= n; }
    template <class T>
    bool Read(T* out) {
        if (!Has(sizeof(T))) return false;
        std::memcpy(out, at, sizeof(T));
        at += sizeof(T);
        return true;
    }
};

// The model file entry of a name, added when new.
PropModelFile* PropsFindModelFile(Props* props, const char16_t* name);
// A new prop at the end of the props array, placed in the partition or in
// the always list.
IProps::Prop* PropsAddProp(Props* props, uint32_t recordIndex, const char16_t* name, const PropRecord& record);
void PropsApplyColorAdjust(Props* props, IProps::Prop* prop);
void PropsApplyTextureProc(Props* props, IProps::Prop* prop);
