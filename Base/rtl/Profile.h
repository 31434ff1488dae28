// Profiles: sections of keys with lists of string values, read from and
// written to INI-style UTF-16 text files. Section and key names compare
// without regard to the case of A-Z; values keep their case.
#pragma once
#include <cstdint>

#include "Base/rtl/Handle.h"

template <class T> struct Array;

using HProfile = Handle;

HProfile ProfileCreate();
int      ProfileLoad(HProfile profile, const char16_t* fileName);
int      ProfileSave(HProfile profile, const char16_t* fileName);

Handle          ProfileSectionEnumOpen(HProfile profile);
const char16_t* ProfileSectionEnumNext(Handle sections);
Handle          ProfileKeyEnumOpen(HProfile profile, const char16_t* section);
const char16_t* ProfileKeyEnumNext(Handle keys);

int32_t         ProfileGetInt(HProfile profile, const char16_t* section, const char16_t* key, int32_t def, uint32_t index);
uint32_t        ProfileGetUnsigned(HProfile profile, const char16_t* section, const char16_t* key, uint32_t def, uint32_t index);
float           ProfileGetFloat(HProfile profile, const char16_t* section, const char16_t* key, float def, uint32_t index);
const char16_t* ProfileGetString(HProfile profile, const char16_t* section, const char16_t* key, const char16_t* def,
                                 uint32_t index);
void            ProfileSetInt(HProfile profile, const char16_t* section, const char16_t* key, uint32_t value, uint32_t index);
void            ProfileSetString(HProfile profile, const char16_t* section, const char16_t* key, const char16_t* value,
                                 uint32_t index);

// Value `index` of the key, or null when the section, key or value is missing.
const char16_t* ProfileFindValue(HProfile profile, const char16_t* section, const char16_t* key, uint32_t index);

// The text forms behind ProfileLoad and ProfileSave: parses text that begins
// with U+FEFF (`units` 16-bit units) into the profile, and appends the
// profile's text, U+FEFF first, to an array.
void ProfileParseText(HProfile profile, const char16_t* text, uint32_t units);
void ProfileWriteText(HProfile profile, Array<char16_t>* text);
