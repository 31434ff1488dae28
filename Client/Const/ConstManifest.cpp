// The manifests: lists of archive file ids fetched as a whole.
#include "Client/Const/Const.h"

#include "Base/rtl/Assert.h"

namespace {

// The start-up manifest holds the data files the start itself reads before
// any screen exists: the composite data (13290), and the sound categories
// (175192) and environments (175191). The prefetch lists of the published
// data set are not carried by this build, so lists 1 and 2 are empty and
// asking for them fetches nothing.
const uint32_t kStartup[] = {13290, 175191, 175192};

}  // namespace

const uint32_t* ConstManifestGet(uint32_t list, uint32_t* outCount) {
    ASSERT(outCount);
    switch (list) {
        case 0: *outCount = sizeof kStartup / sizeof kStartup[0]; return kStartup;
        case 1:
        case 2: *outCount = 0; return kStartup;
        default: FATAL("ConstManifestGet: no manifest %u", list);
    }
}

uint32_t ConstExeFileId() { return CONST_EXE_FILE_ID; }
