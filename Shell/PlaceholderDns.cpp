// Placeholder of the server host names: the one composition the login
// layer needs, over the deployment's domain (Net/Msg/MsgDeploy). The
// web-link and host-name module replaces this file.
#include "Shell/PlaceholderDns.h"
#include "Net/Msg/MsgDeploy.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Str.h"

void DnsBuildHostName(uint32_t entry, const char16_t* prefix, uint32_t number, uint32_t variant, uint32_t size,
                      char16_t* out, uint32_t flags) {
    ASSERT(entry == 0);
    char16_t suffix[8] = u"";
    if (variant != 1) StrPrintf(suffix, 5, u".%u", variant);
    StrPrintf(out, size, u"%s%u%s.%s.%s%s", prefix, number, suffix, kNetDomain, kNetTopLevel,
              (flags & 1) ? u"." : u"");
}
