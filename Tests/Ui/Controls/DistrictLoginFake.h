// The login layer as the district counts store sees it, faked: always
// connected, every count query recorded as "map key", and the server's
// answers handed in as the application messages the store reads.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "Client/Net/GcApi.h"
#include "Client/Net/GcAppMsg.h"
#include "Client/State/PlaceholderCharSvc.h"
#include "Shell/Evt.h"
#include "Shell/Pr.h"
#include "Shell/PrInternal.h"
#include "Tests/Shell/InTestInit.h"
#include "Ui/Controls/UiDistrict.h"

namespace districtfake {

// The count queries sent, "map key" each, oldest first.
inline std::vector<std::string>& Queries() {
    static std::vector<std::string> q;
    return q;
}

inline int  Connected() { return 1; }
inline void SignIn() {}
inline void Query(uint32_t, uint32_t map, uint32_t key) {
    Queries().push_back(std::to_string(map) + " " + std::to_string(int32_t(key)));
}
inline const UiDistrictLoginCalls kLoginCalls = {Connected, SignIn, Query};

// The server's answer for (map, region) with counter[language] =
// counts[language]; with `error` the query failed (the server's code).
inline void Answer(int32_t map, int32_t region, const std::vector<uint32_t>& counts, uint32_t error = 0) {
    GcDistrictCounts d{};
    d.result = error;
    d.request[0] = 4;
    d.request[1] = uint32_t(map);
    d.request[2] = uint32_t(region);
    for (size_t i = 0; i < counts.size() && i < 11; ++i) d.count[i] = counts[i];
    const EvtAppMsgHeader h{GC_APP_DISTRICTS, 0, uint32_t(sizeof d)};
    std::vector<uint8_t> bytes(sizeof h + sizeof d);
    std::memcpy(bytes.data(), &h, sizeof h);
    std::memcpy(bytes.data() + sizeof h, &d, sizeof d);
    EvtDispatchInfo info{0, EVT_APP_MSG, uint32_t(bytes.size()), nullptr, nullptr};
    UiDistrictCountsOnAppMessage(&info, bytes.data());
}

// The services the district controls stand on, for a test on map `map`:
// territory and region 0, fresh preferences in language 0, the faked login
// layer and the map's district kind 4; Stop puts them back.
struct Services {
    int32_t map = 0, savedTerritory = 0, savedRegion = 0;
    void Start(int32_t onMap) {
        map = onMap;
        savedTerritory = GcApiCache()->territory;
        savedRegion = GcGetDistrictRegion();
        InTestEnsureInit();
        PrResetForTest();
        PrLoad();
        GcApiCache()->territory = 0;
        GcSetDistrictRegion(0);
        PrSetValue(PR_VALUE_LANGUAGE, 0);
        UiDistrictCountsSetLoginCalls(&kLoginCalls);
        MsCliPlaceholderSetDistrictQueryKind(map, 4);
    }
    void Stop() {
        UiDistrictCountsSetLoginCalls(nullptr);
        MsCliPlaceholderSetDistrictQueryKind(map, 17);
        GcApiCache()->territory = savedTerritory;
        GcSetDistrictRegion(savedRegion);
        PrResetForTest();
    }
};

}  // namespace districtfake
