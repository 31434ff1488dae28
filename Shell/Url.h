// Web links: the program's 51 fixed link kinds, built for the selected
// language, and opening an address in the user's browser (http and https
// only).
#pragma once
#include <cstdint>

enum : uint32_t {
    URL_KIND_FIRST = 1,
    URL_KIND_LAST = 51,
    URL_LINK_BUFFER = 256,
};

void     UrlSetLanguage(int32_t language);
int32_t  UrlGetLanguage();
void     UrlBuild(uint32_t kind, const char* extraPath, uint32_t size, char* out);
void     UrlBuildLink(uint32_t kind, uint32_t size, char* out);
void     UrlBuildWikiSearch(const char16_t* term, uint32_t size, char* out);
void     UrlOpenLink(uint32_t kind);
// 1 when the browser was started; 0 when the address was refused or no
// browser could be started (logged).
int      UrlLaunch(const char* address);
int      UrlLaunchW(const char16_t* address);
uint32_t UrlEncodedSize(const char* text);
void     UrlEncode(char* out, const char* text, uint32_t size);
// Opens a file the program wrote itself (an absolute path) in the desktop's
// viewer; 1 when started.
int      UrlLaunchFileW(const char16_t* path);
