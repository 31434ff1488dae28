// Path helpers over the platform's path splitting and joining.
#include "Base/rtl/Path.h"

#include "Base/Os/OsPath.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Str.h"

namespace {

// Assertions here report under this name with fixed numbers given by hand, not with __LINE__.
const char kSource[] = "Path";

struct PathParts {
    char16_t drive[OS_PATH_PART_MAX];
    char16_t dir[OS_PATH_PART_MAX];
    char16_t name[OS_PATH_PART_MAX];
    char16_t ext[OS_PATH_PART_MAX];
};

// The caller errors every helper checks: null output, input or size.
void CheckArgs(const char16_t* out, const char16_t* path, uint32_t n, int line) {
    // The three checks take consecutive numbers: PathGetDir passes 60, so a null path reports 61
    // and a zero size 62.
    ASSERT_AT(out, kSource, line);
    ASSERT_AT(path, kSource, line + 1);
    ASSERT_AT(n, kSource, line + 2);
}

// Splits a path and rebuilds it from the parts selected; the parts are
// separate buffers, so the output may be the path itself.
enum : uint32_t { KEEP_DIR = 1, KEEP_NAME = 2, KEEP_EXT = 4 };

void Rebuild(char16_t* out, uint32_t n, const char16_t* path, uint32_t keep, const char16_t* newExt) {
    PathParts p;
    OsPathSplit(path, p.drive, p.dir, p.name, p.ext);
    // Null parts are left out of the result. Drive and folder go together, and newExt wins over
    // KEEP_EXT.
    OsPathMake(out, n, (keep & KEEP_DIR) ? p.drive : nullptr, (keep & KEEP_DIR) ? p.dir : nullptr,
               (keep & KEEP_NAME) ? p.name : nullptr, newExt ? newExt : (keep & KEEP_EXT) ? p.ext : nullptr);
}

}  // namespace

void PathGetExeDir(char16_t* out, uint32_t n) {
    ASSERT_AT(out, kSource, 25);
    ASSERT_AT(n, kSource, 26);
    // The full path passes through out before it is cut to the folder, so n has to fit the whole
    // executable path.
    OsGetExePath(out, n);
    PathGetDir(out, out, n);
}

void PathJoin(char16_t* out, uint32_t n, const char16_t* dir, const char16_t* file) {
    CheckArgs(out, dir, n, 40);
    ASSERT_AT(file, kSource, 43);
    char16_t dirCopy[OS_PATH_MAX], fileCopy[OS_PATH_MAX];
    // The join may write out while it still reads dir and file, so an input that is the output
    // buffer is copied first.
    if (dir == out) {
        StrCopy(dirCopy, dir, OS_PATH_MAX);
        dir = dirCopy;
    }
    if (file == out) {
        StrCopy(fileCopy, file, OS_PATH_MAX);
        file = fileCopy;
    }
    OsPathMake(out, n, nullptr, dir, file, nullptr);
}

void PathGetDir(char16_t* out, const char16_t* path, uint32_t n) {
    CheckArgs(out, path, n, 60);
    Rebuild(out, n, path, KEEP_DIR, nullptr);
}

void PathStripExt(char16_t* out, const char16_t* path, uint32_t n) {
    CheckArgs(out, path, n, 75);
    Rebuild(out, n, path, KEEP_DIR | KEEP_NAME, nullptr);
}

void PathSetExt(char16_t* out, const char16_t* path, const char16_t* ext, uint32_t n) {
    CheckArgs(out, path, n, 92);
    ASSERT_AT(ext, kSource, 95);
    // The path is split into separate buffers before out is written, but ext is read straight from
    // the caller's memory, so it must not be out.
    ASSERT_AT(out != ext, kSource, 97);
    Rebuild(out, n, path, KEEP_DIR | KEEP_NAME, ext);
}

void PathSetDefaultExt(char16_t* out, const char16_t* path, const char16_t* ext, uint32_t n) {
    CheckArgs(out, path, n, 110);
    ASSERT_AT(ext, kSource, 113);
    char16_t own[OS_PATH_PART_MAX];
    OsPathSplit(path, nullptr, nullptr, nullptr, own);
    // A path with its own extension passes null here and keeps it through KEEP_EXT; otherwise ext
    // is put in.
    Rebuild(out, n, path, KEEP_DIR | KEEP_NAME | KEEP_EXT, own[0] ? nullptr : ext);
}

void PathGetFileName(char16_t* out, const char16_t* path, uint32_t n) {
    CheckArgs(out, path, n, 128);
    Rebuild(out, n, path, KEEP_NAME | KEEP_EXT, nullptr);
}
