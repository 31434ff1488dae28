// Placeholder of the web links, until they are built; their own code
// replaces this file. It keeps the selected language.
#include "Shell/PlaceholderUrl.h"

namespace {
int32_t s_language;
}

void UrlSetLanguage(int32_t language) { s_language = language >= 0 && language <= 10 ? language : 0; }
