// Names of the skin images.
#include "Ui/Controls/UiCtlArt.h"

#include "Base/rtl/File.h"

UiCtlArtName::UiCtlArtName(uint32_t id) { FileNameFromId(id, name); }
