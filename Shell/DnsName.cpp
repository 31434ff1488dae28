// Server host names: "<prefix><number>[.<variant>].<domain>.<top>[.]".
#include "Shell/DnsName.h"

#include "Base/rtl/Assert.h"
#include "Base/rtl/Str.h"
#include "Net/Msg/MsgDeploy.h"

namespace {

// The one network-domain entry and the top-level label of the servers:
// deployment values, shared with the test servers.
const char16_t* const kDomains[] = {kNetDomain};
const char16_t* const kTopLevel = kNetTopLevel;

}  // namespace

void DnsBuildHostName(uint32_t entry, const char16_t* prefix, uint32_t number, uint32_t variant, uint32_t size,
                      char16_t* out, uint32_t flags) {
    ASSERT(entry == 0);
    ASSERT(prefix && out && size);
    char16_t suffix[4] = u"";
    if (variant != 1)
        StrPrintf(suffix, 4, u".%u", variant);
    char16_t top[16];
    StrPrintf(top, 16, (flags & DNS_FLAG_FQDN) ? u"%s." : u"%s", kTopLevel);
    StrPrintf(out, size, u"%s%u%s.%s.%s", prefix, number, suffix, kDomains[entry], top);
}
