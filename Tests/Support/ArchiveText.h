// Reads one stream-0 file of an open archive whole, as text: what tests
// compare a stored file with. A file the archive does not hold reads as
// `missing`.
#pragma once
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Base/Exe/ExeFile.h"

inline std::string ArchiveFileText(ArchiveFile* archive, uint32_t id, const char* missing = "<none>") {
    uint32_t handle = 0;
    if (!ExeFileStreamOpen(archive, id, 0, FILE_STREAM_READ, &handle)) return missing;
    uint32_t size = 0;
    auto* p = static_cast<char*>(ExeFileStreamRead(archive, id, 0, &size));
    std::string s(p ? p : "", p ? size : 0);
    ExeFileFreeData(p);
    ExeFileStreamClose(archive, id, 0, &handle);
    return s;
}

// What ArchiveFilesInChild read: whether the archive opened, how
// (ExeFileArchiveOpenedHow), and the text of each file asked for.
struct ArchiveRead {
    bool                            opened = false;
    uint32_t                        openedHow = 0;
    std::map<uint32_t, std::string> files;
};

// Reads stream-0 files of the archive at `path` in a forked child. The file
// layer keeps state of its own once used (its threads among it), and a
// child forked from a process that used it inherits that state without the
// threads: a test process that forks clients later leaves it untouched.
inline ArchiveRead ArchiveFilesInChild(const std::u16string& path, const std::vector<uint32_t>& ids,
                                       const char* missing = "<none>") {
    ArchiveRead r;
    int fds[2];
    if (pipe(fds) != 0) return r;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string out;
        auto put = [&out](const std::string& s) {
            const uint32_t n = uint32_t(s.size());
            out.append(reinterpret_cast<const char*>(&n), 4);
            out += s;
        };
        uint32_t error = 0;
        if (ArchiveFile* archive = ExeFileOpenArchive(path.c_str(), FILE_OPEN_READ_ONLY, &error, nullptr)) {
            put(std::to_string(ExeFileArchiveOpenedHow(archive)));
            for (uint32_t id : ids) put(ArchiveFileText(archive, id, missing));
            ExeFileCloseArchive(archive);
        }
        for (size_t at = 0; at < out.size();) {
            const ssize_t n = write(fds[1], out.data() + at, out.size() - at);
            if (n <= 0) break;
            at += size_t(n);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string in;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) in.append(buf, size_t(n));
    close(fds[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return r;
    std::vector<std::string> parts;
    for (size_t at = 0; at + 4 <= in.size();) {
        uint32_t n = 0;
        std::memcpy(&n, in.data() + at, 4);
        if (at + 4 + n > in.size()) break;
        parts.push_back(in.substr(at + 4, n));
        at += 4 + n;
    }
    if (parts.size() != ids.size() + 1) return r;
    r.opened = true;
    r.openedHow = uint32_t(std::stoul(parts[0]));
    for (size_t i = 0; i < ids.size(); ++i) r.files[ids[i]] = parts[i + 1];
    return r;
}
