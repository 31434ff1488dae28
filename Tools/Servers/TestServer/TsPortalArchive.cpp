// Puts the portal sign-in library into a data archive under its file id
// (created when missing), as the loopback set-up carries it:
//   TsPortalArchive <archive> <library file>
#include "Base/rtl/File.h"
#include "Base/rtl/Handle.h"
#include "Base/rtl/Str.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

// Reads the whole library into memory before it opens the archive, so a source that cannot be
// opened leaves the archive untouched. The bytes then go into one stream entry, and the handles
// are closed from the inside out, entry first. Exit status 2 means a wrong argument count, 1 a
// source, archive or entry that could not be opened.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: TsPortalArchive <archive> <library file>\n");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open sets failbit without eofbit and ends here; an empty file opens normally and
    // passes with zero bytes.
    if (!in && !in.eof()) {
        std::fprintf(stderr, "TsPortalArchive: cannot read %s\n", argv[2]);
        return 1;
    }
    char16_t path[4096];
    StrFromUtf8(path, 4096, argv[1]);
    uint32_t error = 0;
    HArchive a = FileOpenArchive(path, FILE_FLAG_READ | FILE_FLAG_WRITE, &error, nullptr);
    if (!a) {
        std::fprintf(stderr, "TsPortalArchive: cannot open the archive %s (error %u)\n", argv[1], error);
        return 1;
    }
    HFile f = FileOpenStream(a, 376457, 0, FILE_FLAG_READ | FILE_FLAG_WRITE, &error);
    if (!f) {
        std::fprintf(stderr, "TsPortalArchive: cannot write the entry (error %u)\n", error);
        // The handle has no owner that closes it on return, so this early exit must do it.
        HandleClose(a);
        return 1;
    }
    FileWrite(f, bytes.data(), uint32_t(bytes.size()));
    HandleClose(f);
    FileArchiveSetMode(a, 1);
    HandleClose(a);
    return 0;
}
