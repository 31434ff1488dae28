/*
 * Copies the available width and height into the query's answer array, which the caller must
 * supply.
 */
#include "Ui/Controls/UiCtlSize.h"

#include "Engine/Frame/Frame.h"

void UiCtlSizeAccept(FrameSizeQuery* query) {
    query->answer[0] = query->availWidth;
    query->answer[1] = query->availHeight;
}
