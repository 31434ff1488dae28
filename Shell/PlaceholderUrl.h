// Operations of the web links the client main calls. Their own code replaces
// these declarations and Shell/PlaceholderUrl.cpp.
#pragma once
#include <cstdint>

void UrlSetLanguage(int32_t language);
