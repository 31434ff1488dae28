// Handle-level file API over the file layer: "HFile" handles for disk files
// and archive entries, "HArchive" handles for whole archives, and the
// default archive in which file-id names are resolved.
#include "Base/rtl/File.h"

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/Assert.h"
#include "Base/rtl/Handle.h"

namespace {

constexpr uint32_t kFileKey = HandleKey("file");

#define FILE_ASSERT(expr, line) ((expr) ? (void)0 : EdAssertFail(#expr, "File", (line)))

struct FileObject final : HandleObject {
    ArchiveFile* archive    = nullptr;  // an archive, or the archive of an entry
    DiskFile*    disk       = nullptr;  // a disk file
    uint32_t     fileId     = 0;        // 0 for a disk file and a whole archive
    uint8_t      stream     = 0;
    uint32_t     flags      = 0;
    uint32_t     writeState = 0;        // the entry's stream handle word
    uint32_t     readLocks  = 0;        // buffers handed out and not given back
    // An entry holds its archive's object: the file layer counts an entry
    // as a user of the archive only once it was read or written, so an
    // entry opened for writing would otherwise outlive a closed archive.
    FileObject*  owner      = nullptr;

    ~FileObject() override;
};

FileObject* s_defaultArchive = nullptr;

FileObject::~FileObject() {
    FILE_ASSERT(readLocks == 0, 135);
    if (this == s_defaultArchive) {
        FILE_ASSERT(ExeGetContext() == nullptr, 145);
        s_defaultArchive = nullptr;
    }
    if (fileId) {
        if (writeState) ExeFileStreamClose(archive, fileId, stream, &writeState);
        if (owner) HandleObjectRelease(owner);
    } else if (archive) {
        ExeFileCloseArchive(archive);
    } else {
        FILE_ASSERT(disk != nullptr, 156);
        ExeFileCloseDisk(disk);
    }
}

FileObject* Resolve(HandleRecord* handle) {
    FileObject* f = HandleGetAs<FileObject>(handle, kFileKey);
    FILE_ASSERT(f != nullptr, 200);
    return f;
}

// The archive a maintenance call works on: the given one or the default.
ArchiveFile* ArchiveOf(HArchive archive, int line) {
    FileObject* f = archive ? Resolve(archive) : s_defaultArchive;
    FILE_ASSERT(f != nullptr && f->archive != nullptr && f->fileId == 0, line);
    return f->archive;
}

void SetError(uint32_t* error, uint32_t code) {
    if (error) *error = code;
}

// The full form of a disk path, or false (error 3) when it has none.
bool FullPath(const char16_t* name, char16_t (&out)[OS_PATH_MAX], uint32_t* error) {
    if (!OsPathFull(out, name, OS_PATH_MAX)) {
        SetError(error, 3);
        return false;
    }
    return true;
}

// Completes a new object and hands it out: "HArchive" for a whole archive,
// "HFile" for a disk file or an archive entry.
HandleRecord* NewHandle(FileObject* f, ArchiveFile* archive, DiskFile* disk, uint32_t flags, uint32_t* error) {
    f->archive = archive;
    f->disk    = disk;
    f->flags   = flags;
    SetError(error, 0);
    return HandleCreate(f, archive && !f->fileId ? "HArchive" : "HFile", kFileKey);
}

// An entry of an archive: opens (id, stream) through the file layer.
HFile OpenEntry(FileObject* archive, uint32_t id, uint32_t stream, uint32_t flags, uint32_t* error) {
    FILE_ASSERT((flags & 3 & ~archive->flags) == 0, 121);
    uint32_t handle = 0;
    if (!ExeFileStreamOpen(archive->archive, id, uint8_t(stream), flags & 3, &handle)) {
        SetError(error, 2);
        return nullptr;
    }
    FileObject* f = new FileObject;
    f->fileId     = id;
    f->stream     = uint8_t(stream);
    f->writeState = handle;
    f->owner      = archive;
    HandleObjectAddRef(archive);
    return NewHandle(f, archive->archive, nullptr, flags, error);
}

}  // namespace

HFile FileOpen(const char16_t* name, uint32_t flags, uint32_t* error) {
    FILE_ASSERT(name != nullptr, 688);
    uint32_t stream = 0;
    uint32_t id     = FileIdDecodeName(name, &stream);
    if (id) {
        FILE_ASSERT(s_defaultArchive != nullptr, 696);
        return OpenEntry(s_defaultArchive, id, stream, flags, error);
    }
    char16_t full[OS_PATH_MAX];
    if (!FullPath(name, full, error)) return nullptr;
    uint32_t  code = 0;
    DiskFile* disk = ExeFileOpenDisk(full, flags, &code);
    if (!disk) {
        SetError(error, code);
        return nullptr;
    }
    return NewHandle(new FileObject, nullptr, disk, flags, error);
}


HFile FileOpenArchiveId(uint32_t id, uint32_t flags, uint32_t* error) {
    FILE_ASSERT(s_defaultArchive != nullptr, 734);
    return OpenEntry(s_defaultArchive, id, 0, flags, error);
}

HFile FileOpenStream(HArchive archive, uint32_t id, uint32_t stream, uint32_t flags, uint32_t* error) {
    FileObject* a = archive ? Resolve(archive) : s_defaultArchive;
    FILE_ASSERT(a != nullptr && a->archive != nullptr && a->fileId == 0, 762);
    FILE_ASSERT(id != 0, 763);
    return OpenEntry(a, id, stream, flags, error);
}

HArchive FileOpenArchive(const char16_t* path, uint32_t flags, uint32_t* error, FileProgressProc progress) {
    FILE_ASSERT(path != nullptr, 786);
    FILE_ASSERT(FileIdFromName(path) == 0, 787);
    char16_t full[OS_PATH_MAX];
    if (!FullPath(path, full, error)) return nullptr;
    uint32_t     code    = 0;
    ArchiveFile* archive = ExeFileOpenArchive(full, flags, &code, progress);
    if (!archive) {
        SetError(error, code);
        return nullptr;
    }
    return NewHandle(new FileObject, archive, nullptr, flags, error);
}

bool FileHasDefaultArchive() { return s_defaultArchive != nullptr; }

void FileSetDefaultArchive(HArchive archive) {
    FILE_ASSERT(ExeGetContext() == nullptr, 261);
    if (!archive) {
        s_defaultArchive = nullptr;
        return;
    }
    FileObject* f = Resolve(archive);
    FILE_ASSERT(f->archive != nullptr && f->fileId == 0, 262);
    s_defaultArchive = f;
}

void* FileReadAll(HFile file, uint32_t* size) {
    FileObject* f = Resolve(file);
    FILE_ASSERT(size != nullptr, 648);
    FILE_ASSERT(f->flags & FILE_FLAG_READ, 226);
    void* data;
    if (f->disk) {
        data = ExeFileDiskReadAll(f->disk, size);
    } else {
        FILE_ASSERT(f->fileId != 0, 227);
        data = ExeFileStreamRead(f->archive, f->fileId, f->stream, size);
    }
    ++f->readLocks;
    return data;
}

char16_t* FileReadText(HFile file, uint32_t* count) {
    uint32_t bytes = 0;
    void*    data  = FileReadAll(file, &bytes);
    uint32_t size  = 0;
    auto*    text  = static_cast<char16_t*>(ExeFileDataToText(data, bytes, &size));
    if (count) *count = size;
    return text;
}

void FileFreeData(HFile file, void* buffer) {
    FileObject* f = Resolve(file);
    FILE_ASSERT(f->flags & FILE_FLAG_READ, 268);
    FILE_ASSERT(f->readLocks > 0, 269);
    --f->readLocks;
    ExeFileFreeData(buffer);
}

int FileIsAvailable(HFile file) {
    FileObject* f = Resolve(file);
    FILE_ASSERT(f->flags & FILE_FLAG_READ, 213);
    if (f->disk) return ExeFileDiskIsReady(f->disk);
    FILE_ASSERT(f->fileId != 0, 214);
    return ExeFileStreamIsReady(f->archive, f->fileId, f->stream);
}

void FileWrite(HFile file, const void* data, uint32_t size) {
    FileObject* f = Resolve(file);
    FILE_ASSERT(f->flags & FILE_FLAG_WRITE, 280);
    FILE_ASSERT(data != nullptr, 844);
    if (f->disk) {
        ExeFileDiskWrite(f->disk, data, size, (f->flags & FILE_FLAG_SAFE) != 0);
    } else {
        FILE_ASSERT(f->fileId != 0, 281);
        ExeFileStreamWrite(f->archive, f->fileId, f->stream, data, size, 0, &f->writeState);
    }
}

uint64_t FileGetTime(HFile file) {
    FileObject* f = Resolve(file);
    return f->disk ? ExeFileGetTime(f->disk) : ExeFileGetTime(f->archive);
}

void* FileGetImpl(HandleRecord* file) {
    FileObject* f = Resolve(file);
    return f->disk ? static_cast<void*>(f->disk) : static_cast<void*>(f->archive);
}

int FileDelete(const char16_t* name, uint32_t* error) {
    FILE_ASSERT(name != nullptr, 425);
    uint32_t id = FileIdFromName(name);
    if (id) {
        FILE_ASSERT(s_defaultArchive != nullptr, 432);
        if (ExeFileDeleteId(s_defaultArchive->archive, id)) {
            SetError(error, 0);
            return 1;
        }
        SetError(error, 2);
        return 0;
    }
    char16_t full[OS_PATH_MAX];
    if (!FullPath(name, full, error)) return 0;
    uint32_t code = 0;
    int      ok   = ExeFileDeleteDisk(full, &code);
    SetError(error, ok ? 0 : code);
    return ok;
}

int FileDeleteId(HArchive archive, uint32_t id) {
    ArchiveFile* a = ArchiveOf(archive, 463);
    FILE_ASSERT(id != 0, 464);
    return ExeFileDeleteId(a, id);
}

int FileHasStream(HArchive archive, uint32_t id, uint32_t stream) {
    return ExeFileHasStream(ArchiveOf(archive, 500), id, uint8_t(stream));
}

int FileHasStreamByName(HArchive archive, const char16_t* name) {
    uint32_t stream = 0;
    uint32_t id     = FileIdDecodeName(name, &stream);
    if (!id) return 0;
    return ExeFileHasStream(ArchiveOf(archive, 520), id, uint8_t(stream));
}

int FileGetAliasRange(HArchive archive, uint32_t id, uint32_t* lowest, uint32_t* highest) {
    FILE_ASSERT(lowest != nullptr, 558);
    FILE_ASSERT(highest != nullptr, 559);
    *lowest = *highest = 0;
    ArchiveFile* a = ArchiveOf(archive, 569);
    FILE_ASSERT(id != 0, 570);
    return ExeFileGetAliasRange(a, id, lowest, highest);
}

void FileArchiveSetMode(HArchive archive, uint32_t mode) { ExeFileSetMode(ArchiveOf(archive, 600), mode != 0); }
