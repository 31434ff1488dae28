// The definition tables of the preferences store. Ids are the entries' bit
// numbers in the preference blobs the servers keep, and names are the keys of
// the local profile section: neither may change.
#include "Shell/PrInternal.h"

namespace {
// Constant tables describe the stored preferences, one row per entry: choices, flags, strings,
// numeric values and windows. A row ties an entry to its id and its local, account or character
// group, and adds what its kind needs, such as a list of choices, a limit function with bounds, or
// a window's flags. Row position and id are separate numbers: flag row 0 has id 72, and window row
// 7 has id 0. Value rows limited by PrClampRange carry real bounds, while the other value rows
// leave both at 0. Nothing here runs; the tables are data for other code to read.
const int32_t kCharSortOrder[] = {0, 1, 2};
// A choice row holds a bare pointer to its list, so the length is written by hand beside it: the
// MultiSample row pairs 5 with these five entries. The compiler does not compare the two. Adding a
// sixth entry here without raising the count leaves it outside what the row describes, and
// removing one without lowering the count makes position 4 an out-of-bounds read for code that
// relies on the count. The contents equal those of kFiveLevels, but the separate array lets this
// list change without touching the rows that use the other one.
const int32_t kMultiSample[] = {0, 1, 2, 3, 4};
// Three choice rows share this list: Reflections, ShaderQuality and FpsLimit, each with a count of
// 4. An edit here therefore changes all three, and a change of length means updating three counts.
// To alter just one of them, give it an array of its own and change both the pointer and the count
// in its row. Position and value coincide, so position 2 holds 2. For FpsLimit too, the entries
// are the small numbers 0 to 3 and not frame rates, so code that applies the limit has to
// translate them.
const int32_t kFourLevels[] = {0, 1, 2, 3};
// ShadowQuality and TerrainQuality both point here with a count of 5, so their accepted values run
// from 0 to 4, one step further than the lists of four. A value of 4 is in this list but not in
// kFourLevels, which matters if a row is moved from one list to the other: its count must move
// with it. The unnamed namespace keeps the array's name private to this source file, yet its
// static storage lasts for the whole run, so the pointers kept in the exported choice table stay
// valid.
const int32_t kFiveLevels[] = {0, 1, 2, 3, 4};
// Here alone among the choice lists, position and value differ: position 0 holds -1, position 1
// holds 0 and position 3 holds 2. Code must not use one in place of the other. Value 1, for
// example, sits at position 2, while position 1 means value 0. The negative entry also needs a
// signed element type, because -1 converted to a 32-bit unsigned number becomes 4294967295 and
// would fail a simple upper-bound test. The count of 4 matches kFourLevels, but the ranges do not:
// 3 is a value there and is absent here.
const int32_t kUiScale[] = {-1, 0, 1, 2};
}  // namespace

// Choice ids are carried by no format.
const PrChoiceDef kPrChoiceDefs[PR_CHOICE_COUNT] = {
    {u"CharSortOrder", 3, kCharSortOrder, 7, PR_GROUP_LOCAL},
    {u"MultiSample", 5, kMultiSample, 3, PR_GROUP_LOCAL},
    {u"Reflections", 4, kFourLevels, 0, PR_GROUP_LOCAL},
    {u"ShaderQuality", 4, kFourLevels, 6, PR_GROUP_LOCAL},
    {u"ShadowQuality", 5, kFiveLevels, 2, PR_GROUP_LOCAL},
    {u"TerrainQuality", 5, kFiveLevels, 1, PR_GROUP_LOCAL},
    {u"UiScale", 4, kUiScale, 5, PR_GROUP_LOCAL},
    {u"FpsLimit", 4, kFourLevels, 8, PR_GROUP_LOCAL},
};

// {name (local flags only), id, group}
const PrFlagDef kPrFlagDefs[PR_FLAG_COUNT] = {
    {nullptr, 72, PR_GROUP_ACCOUNT},  // 0
    {nullptr, 73, PR_GROUP_ACCOUNT},  // 1
    {nullptr, 17, PR_GROUP_ACCOUNT},  // 2
    {nullptr, 16, PR_GROUP_ACCOUNT},  // 3
    {nullptr, 31, PR_GROUP_ACCOUNT},  // 4
    {nullptr, 35, PR_GROUP_ACCOUNT},  // 5
    {nullptr, 18, PR_GROUP_ACCOUNT},  // 6
    {nullptr, 19, PR_GROUP_ACCOUNT},  // 7
    {nullptr, 20, PR_GROUP_ACCOUNT},  // 8
    {nullptr, 21, PR_GROUP_ACCOUNT},  // 9
    {nullptr, 22, PR_GROUP_ACCOUNT},  // 10
    {nullptr, 36, PR_GROUP_CHARACTER},  // 11
    {nullptr, 58, PR_GROUP_CHARACTER},  // 12
    {nullptr, 10, PR_GROUP_CHARACTER},  // 13
    {nullptr, 11, PR_GROUP_CHARACTER},  // 14
    {nullptr, 12, PR_GROUP_CHARACTER},  // 15
    {nullptr, 13, PR_GROUP_CHARACTER},  // 16
    {nullptr, 48, PR_GROUP_ACCOUNT},  // 17
    {nullptr, 76, PR_GROUP_ACCOUNT},  // 18
    {u"LanguageAudioMatchText", 49, PR_GROUP_LOCAL},  // 19
    {u"AutoHideUi", 40, PR_GROUP_LOCAL},  // 20
    {nullptr, 9, PR_GROUP_ACCOUNT},  // 21
    {nullptr, 5, PR_GROUP_ACCOUNT},  // 22
    {nullptr, 3, PR_GROUP_ACCOUNT},  // 23
    {nullptr, 47, PR_GROUP_ACCOUNT},  // 24
    {nullptr, 38, PR_GROUP_ACCOUNT},  // 25
    {nullptr, 37, PR_GROUP_ACCOUNT},  // 26
    {nullptr, 63, PR_GROUP_ACCOUNT},  // 27
    {nullptr, 64, PR_GROUP_ACCOUNT},  // 28
    {nullptr, 65, PR_GROUP_ACCOUNT},  // 29
    {nullptr, 66, PR_GROUP_ACCOUNT},  // 30
    {nullptr, 67, PR_GROUP_ACCOUNT},  // 31
    {nullptr, 68, PR_GROUP_ACCOUNT},  // 32
    {nullptr, 69, PR_GROUP_ACCOUNT},  // 33
    {nullptr, 70, PR_GROUP_ACCOUNT},  // 34
    {nullptr, 71, PR_GROUP_ACCOUNT},  // 35
    {nullptr, 30, PR_GROUP_ACCOUNT},  // 36
    {nullptr, 79, PR_GROUP_ACCOUNT},  // 37
    {nullptr, 53, PR_GROUP_ACCOUNT},  // 38
    {nullptr, 54, PR_GROUP_ACCOUNT},  // 39
    {nullptr, 55, PR_GROUP_ACCOUNT},  // 40
    {nullptr, 56, PR_GROUP_ACCOUNT},  // 41
    {nullptr, 57, PR_GROUP_ACCOUNT},  // 42
    {nullptr, 52, PR_GROUP_ACCOUNT},  // 43
    {u"PostProcess", 1, PR_GROUP_LOCAL},  // 44
    {u"EmailAddress", 15, PR_GROUP_LOCAL},  // 45
    {u"Windowed", 2, PR_GROUP_LOCAL},  // 46
    {nullptr, 4, PR_GROUP_ACCOUNT},  // 47
    {nullptr, 6, PR_GROUP_CHARACTER},  // 48
    {nullptr, 7, PR_GROUP_CHARACTER},  // 49
    {nullptr, 77, PR_GROUP_ACCOUNT},  // 50
    {nullptr, 43, PR_GROUP_ACCOUNT},  // 51
    {nullptr, 42, PR_GROUP_ACCOUNT},  // 52
    {nullptr, 50, PR_GROUP_ACCOUNT},  // 53
    {u"SoundEax", 34, PR_GROUP_LOCAL},  // 54
    {u"SoundGlobalFocus", 39, PR_GROUP_LOCAL},  // 55
    {u"SoundHardware3d", 33, PR_GROUP_LOCAL},  // 56
    {nullptr, 60, PR_GROUP_ACCOUNT},  // 57
    {nullptr, 75, PR_GROUP_ACCOUNT},  // 58
    {nullptr, 14, PR_GROUP_ACCOUNT},  // 59
    {nullptr, 78, PR_GROUP_ACCOUNT},  // 60
    {nullptr, 25, PR_GROUP_ACCOUNT},  // 61
    {nullptr, 26, PR_GROUP_ACCOUNT},  // 62
    {nullptr, 27, PR_GROUP_ACCOUNT},  // 63
    {nullptr, 28, PR_GROUP_ACCOUNT},  // 64
    {u"VerticalSync", 29, PR_GROUP_LOCAL},  // 65
    {nullptr, 8, PR_GROUP_ACCOUNT},  // 66
    {u"WarnOnUrlLaunchGeneric", 61, PR_GROUP_LOCAL},  // 67
    {u"WarnOnUrlLaunchWiki", 62, PR_GROUP_LOCAL},  // 68
    {nullptr, 41, PR_GROUP_ACCOUNT},  // 69
    {nullptr, 74, PR_GROUP_ACCOUNT},  // 70
    {u"MarketplaceDelistWarning", 80, PR_GROUP_LOCAL},  // 71
    {u"MarketplaceOverdraftWarning", 81, PR_GROUP_LOCAL},  // 72
    {u"SealedC0", 82, PR_GROUP_LOCAL},  // 73
    {u"SealedC1", 83, PR_GROUP_LOCAL},  // 74
    {u"SealedC2", 84, PR_GROUP_LOCAL},  // 75
    {u"SealedC3", 85, PR_GROUP_LOCAL},  // 76
    {u"SealedC4", 86, PR_GROUP_LOCAL},  // 77
    {u"SoundOptimizeStereo", 87, PR_GROUP_LOCAL},  // 78
    {nullptr, 88, PR_GROUP_ACCOUNT},  // 79
    {u"PortalAuth", 89, PR_GROUP_LOCAL},  // 80
    {u"DisablePortal", 90, PR_GROUP_LOCAL},  // 81
    {u"PlayerResolution", 91, PR_GROUP_LOCAL},  // 82
    {u"WindowedFullscreen", 92, PR_GROUP_LOCAL},  // 83
    {u"NoLod", 93, PR_GROUP_LOCAL},  // 84
    {nullptr, 94, PR_GROUP_ACCOUNT},  // 85
    {nullptr, 95, PR_GROUP_ACCOUNT},  // 86
    {nullptr, 96, PR_GROUP_ACCOUNT},  // 87
    {nullptr, 97, PR_GROUP_ACCOUNT},  // 88
    {nullptr, 98, PR_GROUP_ACCOUNT},  // 89
    {nullptr, 99, PR_GROUP_ACCOUNT},  // 90
    {nullptr, 100, PR_GROUP_ACCOUNT},  // 91
    {nullptr, 101, PR_GROUP_ACCOUNT},  // 92
};

// The number just before the group matches the row position in this table, 0 to 2, unlike the
// flag, value and window tables, where the two mostly differ. Numbers are distinct only within a
// table: 0 is Email here and Language among the values. A new string goes at the end with an
// unused number, and PR_STRING_COUNT must grow with it. Too many rows fail to compile, but too few
// compile quietly: the remainder is zero-filled, giving a null name and a second number 0 that
// clashes with Email. Email is the one row without PR_STRING_CASE_SENSITIVE, and SlotOrder the one
// outside the local group.
const PrStringDef kPrStringDefs[PR_STRING_COUNT] = {
    {u"Email", 0, nullptr, 0, PR_GROUP_LOCAL},
    {u"SlotOrder", PR_STRING_CASE_SENSITIVE, nullptr, 1, PR_GROUP_ACCOUNT},
    {u"SecurityCharacterName", PR_STRING_CASE_SENSITIVE, nullptr, 2, PR_GROUP_LOCAL},
};

// {name, flags, id, group, limit, value list, minimum, maximum}. Rows 3 and
// 4, and 5 and 6, share a name; no format uses the names of account rows.
const PrValueDef kPrValueDefs[PR_VALUE_COUNT] = {
    {u"AutoTournPartySort", 0, 27, PR_GROUP_ACCOUNT, nullptr, PrValueList, 0, 0},  // 0
    {u"ChatState", 0, 16, PR_GROUP_LOCAL, nullptr, nullptr, 0, 0},  // 1
    {u"ChatTab", 0, 14, PR_GROUP_LOCAL, nullptr, nullptr, 0, 0},  // 2
    {u"DistrictLastVisitedLanguage", 0, 29, PR_GROUP_ACCOUNT, nullptr, nullptr, 0, 0},  // 3
    {u"DistrictLastVisitedLanguage", 0, 30, PR_GROUP_ACCOUNT, nullptr, nullptr, 0, 0},  // 4
    {u"DistrictLastVisitedNonInternationalLanguage", 0, 31, PR_GROUP_ACCOUNT, nullptr, nullptr, 0, 0},  // 5
    {u"DistrictLastVisitedNonInternationalLanguage", 0, 32, PR_GROUP_ACCOUNT, nullptr, nullptr, 0, 0},  // 6
    {u"FloaterScale", PR_VALUE_CHECKED, 21, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 100},  // 7
    {u"FullscreenGamma", 0, 15, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 229376},  // 8
    {u"InventoryBag", PR_VALUE_CHECKED, 12, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 5},  // 9
    {u"Language", PR_VALUE_CHECKED, 0, PR_GROUP_LOCAL, PrClampLanguage, nullptr, 0, 0},  // 10
    {u"LanguageAudio", PR_VALUE_CHECKED, 20, PR_GROUP_LOCAL, PrClampAudioLanguage, nullptr, 0, 0},  // 11
    {u"LastDevice", PR_VALUE_CHECKED, 13, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 65535},  // 12
    {u"Refresh", 0, 1, PR_GROUP_LOCAL, nullptr, nullptr, 0, 0},  // 13
    {u"ScreenSizeX", 0, 2, PR_GROUP_LOCAL, PrClampRange, nullptr, 640, 0xFFFFFFFFu},  // 14
    {u"ScreenSizeY", 0, 3, PR_GROUP_LOCAL, PrClampRange, nullptr, 480, 0xFFFFFFFFu},  // 15
    {u"SkillListFilterRarity", 0, 24, PR_GROUP_ACCOUNT, nullptr, PrValueList, 0, 0},  // 16
    {u"SkillListSortMethod", 0, 25, PR_GROUP_ACCOUNT, nullptr, PrValueList, 0, 0},  // 17
    {u"SkillListViewMode", 0, 26, PR_GROUP_ACCOUNT, nullptr, PrValueList, 0, 0},  // 18
    {u"SoundQuality", PR_VALUE_CHECKED, 17, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 4},  // 19
    {u"StorageBagPage", 0, 23, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 7},  // 20
    {u"Territory", 0, 22, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 6},  // 21
    {u"TextureLod", 0, 4, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 2},  // 22
    {u"TexFilterMode", 0, 28, PR_GROUP_LOCAL, nullptr, nullptr, 0, 0},  // 23
    {u"VolBackground", PR_VALUE_CHECKED, 9, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 100},  // 24
    {u"VolDialog", PR_VALUE_CHECKED, 18, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 100},  // 25
    {u"VolEffect", PR_VALUE_CHECKED, 10, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 100},  // 26
    {u"VolMusic", PR_VALUE_CHECKED, 11, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 100},  // 27
    {u"VolUi", PR_VALUE_CHECKED, 19, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 100},  // 28
    {u"Vote", 0, 33, PR_GROUP_ACCOUNT, nullptr, nullptr, 0, 0},  // 29
    {u"WindowPosX", 0, 5, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 2147483647},  // 30
    {u"WindowPosY", 0, 6, PR_GROUP_LOCAL, PrClampRange, nullptr, 0, 2147483647},  // 31
    {u"WindowSizeX", 0, 7, PR_GROUP_LOCAL, PrClampRange, nullptr, 20, 0xFFFFFFFFu},  // 32
    {u"WindowSizeY", 0, 8, PR_GROUP_LOCAL, PrClampRange, nullptr, 20, 0xFFFFFFFFu},  // 33
    {u"SealedSeed", 0, 34, PR_GROUP_LOCAL, nullptr, nullptr, 0, 0},  // 34
    {u"SealedCount", 0, 35, PR_GROUP_LOCAL, nullptr, nullptr, 0, 0},  // 35
    {u"CameraFov", 0, 36, PR_GROUP_LOCAL, PrClampRange, nullptr, 50, 100},  // 36
    {u"CameraRotationSpeed", 0, 37, PR_GROUP_LOCAL, PrClampRange, nullptr, 25, 175},  // 37
    {u"ScreenBorderless", 0, 38, PR_GROUP_LOCAL, nullptr, nullptr, 0, 0},  // 38
    {u"VolMaster", PR_VALUE_CHECKED, 39, PR_GROUP_LOCAL, nullptr, nullptr, 0, 0},  // 39
    {u"ClockMode", PR_VALUE_CHECKED, 40, PR_GROUP_ACCOUNT, PrClampRange, nullptr, 0, 2},  // 40
};

// {id, group, flags}: windows 0-50 open by default.
const PrWindowDef kPrWindowDefs[PR_WINDOW_COUNT] = {
    {49, PR_GROUP_ACCOUNT, 1},  // 0
    {50, PR_GROUP_ACCOUNT, 1},  // 1
    {55, PR_GROUP_ACCOUNT, 1},  // 2
    {44, PR_GROUP_ACCOUNT, 1},  // 3
    {3, PR_GROUP_ACCOUNT, 1},  // 4
    {58, PR_GROUP_ACCOUNT, 1},  // 5
    {103, PR_GROUP_ACCOUNT, 1},  // 6
    {0, PR_GROUP_ACCOUNT, 1},  // 7
    {77, PR_GROUP_ACCOUNT, 1},  // 8
    {78, PR_GROUP_ACCOUNT, 1},  // 9
    {7, PR_GROUP_ACCOUNT, 1},  // 10
    {82, PR_GROUP_ACCOUNT, 1},  // 11
    {5, PR_GROUP_ACCOUNT, 1},  // 12
    {48, PR_GROUP_ACCOUNT, 1},  // 13
    {56, PR_GROUP_ACCOUNT, 1},  // 14
    {76, PR_GROUP_ACCOUNT, 1},  // 15
    {54, PR_GROUP_ACCOUNT, 1},  // 16
    {53, PR_GROUP_ACCOUNT, 1},  // 17
    {57, PR_GROUP_ACCOUNT, 1},  // 18
    {59, PR_GROUP_ACCOUNT, 1},  // 19
    {10, PR_GROUP_ACCOUNT, 1},  // 20
    {6, PR_GROUP_ACCOUNT, 1},  // 21
    {60, PR_GROUP_ACCOUNT, 1},  // 22
    {4, PR_GROUP_ACCOUNT, 1},  // 23
    {45, PR_GROUP_ACCOUNT, 1},  // 24
    {61, PR_GROUP_ACCOUNT, 1},  // 25
    {29, PR_GROUP_ACCOUNT, 1},  // 26
    {62, PR_GROUP_ACCOUNT, 1},  // 27
    {11, PR_GROUP_ACCOUNT, 1},  // 28
    {13, PR_GROUP_ACCOUNT, 1},  // 29
    {12, PR_GROUP_ACCOUNT, 1},  // 30
    {8, PR_GROUP_ACCOUNT, 1},  // 31
    {63, PR_GROUP_ACCOUNT, 1},  // 32
    {9, PR_GROUP_ACCOUNT, 1},  // 33
    {1, PR_GROUP_ACCOUNT, 1},  // 34
    {14, PR_GROUP_ACCOUNT, 1},  // 35
    {15, PR_GROUP_ACCOUNT, 1},  // 36
    {28, PR_GROUP_ACCOUNT, 1},  // 37
    {18, PR_GROUP_ACCOUNT, 1},  // 38
    {19, PR_GROUP_ACCOUNT, 1},  // 39
    {20, PR_GROUP_ACCOUNT, 1},  // 40
    {90, PR_GROUP_ACCOUNT, 1},  // 41
    {21, PR_GROUP_ACCOUNT, 1},  // 42
    {22, PR_GROUP_ACCOUNT, 1},  // 43
    {23, PR_GROUP_ACCOUNT, 1},  // 44
    {47, PR_GROUP_ACCOUNT, 1},  // 45
    {24, PR_GROUP_ACCOUNT, 1},  // 46
    {25, PR_GROUP_ACCOUNT, 1},  // 47
    {80, PR_GROUP_ACCOUNT, 1},  // 48
    {26, PR_GROUP_ACCOUNT, 1},  // 49
    {27, PR_GROUP_ACCOUNT, 1},  // 50
    {68, PR_GROUP_ACCOUNT, 0},  // 51
    {69, PR_GROUP_ACCOUNT, 0},  // 52
    {70, PR_GROUP_ACCOUNT, 0},  // 53
    {31, PR_GROUP_ACCOUNT, 0},  // 54
    {17, PR_GROUP_ACCOUNT, 0},  // 55
    {39, PR_GROUP_ACCOUNT, 0},  // 56
    {81, PR_GROUP_ACCOUNT, 0},  // 57
    {32, PR_GROUP_ACCOUNT, 0},  // 58
    {33, PR_GROUP_ACCOUNT, 0},  // 59
    {93, PR_GROUP_ACCOUNT, 0},  // 60
    {89, PR_GROUP_ACCOUNT, 0},  // 61
    {34, PR_GROUP_ACCOUNT, 0},  // 62
    {42, PR_GROUP_ACCOUNT, 0},  // 63
    {35, PR_GROUP_ACCOUNT, 0},  // 64
    {46, PR_GROUP_ACCOUNT, 0},  // 65
    {36, PR_GROUP_ACCOUNT, 0},  // 66
    {91, PR_GROUP_ACCOUNT, 0},  // 67
    {51, PR_GROUP_ACCOUNT, 0},  // 68
    {65, PR_GROUP_ACCOUNT, 0},  // 69
    {66, PR_GROUP_LOCAL, 0},  // 70
    {85, PR_GROUP_ACCOUNT, 0},  // 71
    {30, PR_GROUP_ACCOUNT, 0},  // 72
    {16, PR_GROUP_ACCOUNT, 0},  // 73
    {84, PR_GROUP_ACCOUNT, 0},  // 74
    {86, PR_GROUP_ACCOUNT, 0},  // 75
    {87, PR_GROUP_ACCOUNT, 0},  // 76
    {88, PR_GROUP_ACCOUNT, 0},  // 77
    {79, PR_GROUP_ACCOUNT, 0},  // 78
    {37, PR_GROUP_ACCOUNT, 0},  // 79
    {64, PR_GROUP_ACCOUNT, 0},  // 80
    {38, PR_GROUP_ACCOUNT, 0},  // 81
    {92, PR_GROUP_ACCOUNT, 0},  // 82
    {52, PR_GROUP_ACCOUNT, 0},  // 83
    {83, PR_GROUP_ACCOUNT, 0},  // 84
    {71, PR_GROUP_ACCOUNT, 0},  // 85
    {72, PR_GROUP_ACCOUNT, 0},  // 86
    {73, PR_GROUP_ACCOUNT, 0},  // 87
    {74, PR_GROUP_ACCOUNT, 0},  // 88
    {75, PR_GROUP_ACCOUNT, 0},  // 89
    {40, PR_GROUP_ACCOUNT, 0},  // 90
    {67, PR_GROUP_ACCOUNT, 0},  // 91
    {43, PR_GROUP_ACCOUNT, 0},  // 92
    {94, PR_GROUP_CHARACTER, 0},  // 93
    {95, PR_GROUP_ACCOUNT, 0},  // 94
    {96, PR_GROUP_ACCOUNT, 0},  // 95
    {97, PR_GROUP_ACCOUNT, 0},  // 96
    {98, PR_GROUP_ACCOUNT, 0},  // 97
    {99, PR_GROUP_ACCOUNT, 0},  // 98
    {100, PR_GROUP_ACCOUNT, 0},  // 99
    {101, PR_GROUP_ACCOUNT, 0},  // 100
    {102, PR_GROUP_ACCOUNT, 0},  // 101
};
