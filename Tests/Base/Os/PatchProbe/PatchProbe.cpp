// A small program that patches itself, for the self-patching test:
//   PatchProbe <record> [apply <image>]
// It runs the start-up cleanup first and exits at once when that started the
// real executable. Otherwise it appends "run <file name> <arguments>" to the
// record and, when asked to apply and not yet started as the new image,
// installs <image> over itself.
#include "Base/Os/OsPatch.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv) {
    if (!OsPatchCleanup())
        return 0;
    if (argc < 2)
        return 2;
    std::string line = "run";
    const char* name = std::strrchr(argv[0], '/');
    line += ' ';
    line += name ? name + 1 : argv[0];
    bool asImage = false;
    for (int i = 1; i < argc; ++i) {
        line += ' ';
        line += argv[i];
        asImage |= std::strcmp(argv[i], "-image") == 0;
    }
    line += '\n';
    int fd = open(argv[1], O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, line.data(), line.size()) != ssize_t(line.size()))
        return 3;
    close(fd);
    if (argc >= 4 && std::strcmp(argv[2], "apply") == 0 && !asImage) {
        FILE* f = std::fopen(argv[3], "rb");
        if (!f)
            return 4;
        std::vector<char> image;
        char buf[65536];
        size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0) image.insert(image.end(), buf, buf + got);
        std::fclose(f);
        OsPatchApply(image.data(), uint32_t(image.size()), nullptr, u"1");
    }
    return 0;
}
