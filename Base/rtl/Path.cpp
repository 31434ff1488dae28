// Path helpers over the platform's path splitting and joining.
#include "Base/rtl/Path.h"

#include "Base/Os/OsPath.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Str.h"

namespace {

const char kSource[] = "Path";

struct PathParts {
    char16_t drive[OS_PATH_PART_MAX];
    char16_t dir[OS_PATH_PART_MAX];
    char16_t name[OS_PATH_PART_MAX];
    char16_t ext[OS_PATH_PART_MAX];
};

void Split(const char16_t* path, PathParts* parts) {
    // The platform split refuses an output that is the input itself; the
    // parts are separate buffers here, so the output may alias the path.
    OsPathSplit(path, parts->drive, parts->dir, parts->name, parts->ext);
}

}  // namespace

void PathGetExeDir(char16_t* out, uint32_t n) {
    ASSERT_AT(out, kSource, 25);
    ASSERT_AT(n, kSource, 26);
    OsGetExePath(out, n);
    PathGetDir(out, out, n);
}

void PathJoin(char16_t* out, uint32_t n, const char16_t* dir, const char16_t* file) {
    ASSERT_AT(out, kSource, 40);
    ASSERT_AT(n, kSource, 41);
    ASSERT_AT(dir, kSource, 42);
    ASSERT_AT(file, kSource, 43);
    char16_t dirCopy[OS_PATH_MAX], fileCopy[OS_PATH_MAX];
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
    ASSERT_AT(out, kSource, 60);
    ASSERT_AT(path, kSource, 61);
    ASSERT_AT(n, kSource, 62);
    PathParts p;
    Split(path, &p);
    OsPathMake(out, n, p.drive, p.dir, nullptr, nullptr);
}

void PathStripExt(char16_t* out, const char16_t* path, uint32_t n) {
    ASSERT_AT(out, kSource, 75);
    ASSERT_AT(path, kSource, 76);
    ASSERT_AT(n, kSource, 77);
    PathParts p;
    Split(path, &p);
    OsPathMake(out, n, p.drive, p.dir, p.name, nullptr);
}

void PathSetExt(char16_t* out, const char16_t* path, const char16_t* ext, uint32_t n) {
    ASSERT_AT(out, kSource, 92);
    ASSERT_AT(path, kSource, 93);
    ASSERT_AT(ext, kSource, 94);
    ASSERT_AT(n, kSource, 95);
    ASSERT_AT(out != ext, kSource, 97);
    PathParts p;
    Split(path, &p);
    OsPathMake(out, n, p.drive, p.dir, p.name, ext);
}

void PathSetDefaultExt(char16_t* out, const char16_t* path, const char16_t* ext, uint32_t n) {
    ASSERT_AT(out, kSource, 110);
    ASSERT_AT(path, kSource, 111);
    ASSERT_AT(ext, kSource, 112);
    ASSERT_AT(n, kSource, 113);
    PathParts p;
    Split(path, &p);
    OsPathMake(out, n, p.drive, p.dir, p.name, p.ext[0] ? p.ext : ext);
}

void PathGetFileName(char16_t* out, const char16_t* path, uint32_t n) {
    ASSERT_AT(out, kSource, 128);
    ASSERT_AT(path, kSource, 129);
    ASSERT_AT(n, kSource, 130);
    PathParts p;
    Split(path, &p);
    OsPathMake(out, n, nullptr, nullptr, p.name, p.ext);
}
