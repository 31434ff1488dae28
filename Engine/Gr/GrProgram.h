// Material programs (pixel and vertex shader programs handed to the back
// ends as opaque bytes, with the names of the constants they use) and the
// process-wide registry of named shader constants. Equal programs and equal
// name lists are interned: creating one again returns the first.
#pragma once
#include <cstdint>

#include "Base/rtl/Array.h"
#include "Base/rtl/Hash.h"
#include "Engine/Gr/grint.h"

using HGrMaterialProgram = Handle;

// An interned list of constant names, in the creator's order.
class GrConstantNameList : public HandleObject {
public:
    ~GrConstantNameList() override;
    Array<char*> names{8};
    HashLink     link{};
    bool         interned = false;
};

// A pixel (kind flag 0, id kind 9) or vertex (kind flag 1, id kind 10) program.
class GrMaterialProgram : public GrIdObject {
public:
    ~GrMaterialProgram() override;
    Array<uint8_t>      bytes{64};
    int32_t             kindFlag = 0;
    GrConstantNameList* names = nullptr;
    HashLink            link{};
    bool                interned = false;
};

HGrMaterialProgram GrMaterialProgramCreate(int32_t kind, uint32_t byteCount, const void* bytes,
                                           uint32_t constantCount, const char* const* names);
// The program behind a handle (either kind; a wrong handle is fatal).
GrMaterialProgram* GrMaterialProgramFromHandle(HGrMaterialProgram program);

uint32_t    GrMatConstRegister(const char* name, uint32_t registers);
uint32_t    GrMatConstLookup(const char* name);
// The register count stored for a name, 0 when it was never registered.
uint32_t    GrMatConstRegisters(const char* name);

// Device callbacks 24 (GrMatConstRegister), 25, 27 and 28.
const char* DdiMatConstGetName(uint32_t index);
void        DdiPixelProgramGetData(uint32_t id, uint32_t* byteCount, const void** bytes, uint32_t* constantCount,
                                   const char* const** names);
void        DdiVertexProgramGetData(uint32_t id, uint32_t* byteCount, const void** bytes, uint32_t* constantCount,
                                    const char* const** names);
