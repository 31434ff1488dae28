// Text conversion at the system call: the program's UTF-16 to the UTF-8 that
// POSIX names and paths use.
#pragma once
#include <string>

std::string PlatToUtf8(const char16_t* text);
// A path for the system call: UTF-8, with '\\' separators turned into '/'.
std::string PlatPathToNative(const char16_t* path);
