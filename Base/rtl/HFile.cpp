// Handle-level file API over the file layer: "HFile" handles for disk files
// and archive entries, "HArchive" handles for archives, one default archive
// in which file-id names are resolved.
#include "Base/rtl/File.h"

#include "Base/Exe/ExeFile.h"
#include "Base/Exe/ExeTime.h"
#include "Base/Os/OsPath.h"
#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Handle.h"

namespace {

constexpr uint32_t kFileKey = HandleKey("file");
const char kSource[] = "File";

struct FileObject : HandleObject {
    ArchiveFile* archive = nullptr;  // an archive, or the archive of an entry
    DiskFile*    disk = nullptr;
    uint32_t     fileId = 0;
    uint8_t      stream = 0;
    uint32_t     flags = 0;
    uint32_t     writeState = 0;
    uint32_t     readLocks = 0;
    bool         isArchive = false;

    ~FileObject() override;
};

FileObject* s_defaultArchive;

FileObject::~FileObject() {
    ASSERT_AT(readLocks == 0, kSource, 135);
    if (s_defaultArchive == this) {
        ASSERT_AT(ExeGetContext() == nullptr, kSource, 145);
        s_defaultArchive = nullptr;
    }
    if (archive && fileId) {
        ExeFileStreamClose(archive, fileId, stream, &writeState);
        ExeFileCloseArchive(archive);
    } else if (archive) {
        ExeFileCloseArchive(archive);
    } else {
        ASSERT_AT(disk != nullptr, kSource, 156);
        ExeFileCloseDisk(disk);
    }
}

FileObject* Get(HandleRecord* handle) {
    ASSERT_AT(handle != nullptr, kSource, 100);
    return HandleGetAs<FileObject>(handle, kFileKey);
}

FileObject* ArchiveOrDefault(HArchive archive, int line) {
    FileObject* a = archive ? Get(archive) : s_defaultArchive;
    ASSERT_AT(a != nullptr && a->isArchive, kSource, line);
    return a;
}

void SetError(uint32_t* error, uint32_t code) {
    if (error) *error = code;
}

bool FullPath(const char16_t* name, char16_t* full) {
    return OsPathFull(full, name, OS_PATH_MAX) && full[0];
}

HFile OpenEntry(FileObject* a, uint32_t id, uint32_t stream, uint32_t flags, uint32_t* error, int line) {
    ASSERT_AT((flags & 3 & ~a->flags) == 0, kSource, 121);
    uint32_t state = 0;
    if (!ExeFileStreamOpen(a->archive, id, uint8_t(stream), flags & 3, &state)) {
        SetError(error, 2);
        return nullptr;
    }
    auto* f = new FileObject;
    f->archive = a->archive;
    ExeFileArchiveAddRef(a->archive);
    f->fileId = id;
    f->stream = uint8_t(stream);
    f->flags = flags;
    f->writeState = state;
    SetError(error, 0);
    (void)line;
    return HandleCreate(f, "HFile", kFileKey);
}

}  // namespace

HFile FileOpen(const char16_t* name, uint32_t flags, uint32_t* error) {
    ASSERT_AT(name != nullptr, kSource, 688);
    uint32_t stream = 0;
    if (uint32_t id = FileIdDecodeName(name, &stream)) {
        ASSERT_AT(s_defaultArchive != nullptr, kSource, 696);
        return OpenEntry(s_defaultArchive, id, stream, flags, error, 250);
    }
    char16_t full[OS_PATH_MAX];
    if (!FullPath(name, full)) {
        SetError(error, 3);
        return nullptr;
    }
    uint32_t code = 0;
    DiskFile* disk = ExeFileOpenDisk(full, flags, &code);
    if (!disk) {
        SetError(error, code);
        return nullptr;
    }
    auto* f = new FileObject;
    f->disk = disk;
    f->flags = flags;
    SetError(error, 0);
    return HandleCreate(f, "HFile", kFileKey);
}

HFile FileOpenArchiveId(uint32_t id, uint32_t flags, uint32_t* error) {
    ASSERT_AT(s_defaultArchive != nullptr, kSource, 734);
    ASSERT_AT(id != 0, kSource, 735);
    return OpenEntry(s_defaultArchive, id, 0, flags, error, 250);
}

HFile FileOpenStream(HArchive archive, uint32_t id, uint32_t stream, uint32_t flags, uint32_t* error) {
    FileObject* a = ArchiveOrDefault(archive, 762);
    ASSERT_AT(id != 0, kSource, 763);
    return OpenEntry(a, id, stream, flags, error, 250);
}

HArchive FileOpenArchive(const char16_t* path, uint32_t flags, uint32_t* error, FileProgressProc progress) {
    ASSERT_AT(path != nullptr, kSource, 786);
    ASSERT_AT(FileIdDecodeName(path, nullptr) == 0, kSource, 787);
    char16_t full[OS_PATH_MAX];
    if (!FullPath(path, full)) {
        SetError(error, 3);
        return nullptr;
    }
    uint32_t code = 0;
    ArchiveFile* archive = ExeFileOpenArchive(full, flags, &code, progress);
    if (!archive) {
        SetError(error, code);
        return nullptr;
    }
    auto* f = new FileObject;
    f->archive = archive;
    f->flags = flags;
    f->isArchive = true;
    SetError(error, 0);
    return HandleCreate(f, "HArchive", kFileKey);
}

void FileSetDefaultArchive(HArchive archive) {
    ASSERT_AT(ExeGetContext() == nullptr, kSource, 261);
    FileObject* a = archive ? Get(archive) : nullptr;
    ASSERT_AT(!a || a->isArchive, kSource, 262);
    s_defaultArchive = a;
}

void* FileReadAll(HFile file, uint32_t* size) {
    FileObject* f = Get(file);
    ASSERT_AT(size != nullptr, kSource, 648);
    ASSERT_AT(f->flags & FILE_FLAG_READ, kSource, 226);
    void* data = f->fileId ? ExeFileStreamRead(f->archive, f->fileId, f->stream, size) : ExeFileDiskReadAll(f->disk, size);
    ++f->readLocks;
    return data;
}

char16_t* FileReadText(HFile file, uint32_t* count) {
    ASSERT_AT(count != nullptr, kSource, 648);
    uint32_t size = 0;
    void* data = FileReadAll(file, &size);
    return static_cast<char16_t*>(ExeFileDataToText(data, size, count));
}

void FileFreeData(HFile file, void* buffer) {
    FileObject* f = Get(file);
    ASSERT_AT(f->flags & FILE_FLAG_READ, kSource, 268);
    ASSERT_AT(f->readLocks > 0, kSource, 269);
    --f->readLocks;
    ExeFileFreeData(buffer);
}

int FileIsAvailable(HFile file) {
    FileObject* f = Get(file);
    ASSERT_AT(f->flags & FILE_FLAG_READ, kSource, 213);
    if (f->fileId) return ExeFileStreamIsReady(f->archive, f->fileId, f->stream);
    return ExeFileDiskIsReady(f->disk);
}

void FileWrite(HFile file, const void* data, uint32_t size) {
    FileObject* f = Get(file);
    ASSERT_AT(f->flags & FILE_FLAG_WRITE, kSource, 280);
    ASSERT_AT(data != nullptr, kSource, 844);
    if (f->fileId) ExeFileStreamWrite(f->archive, f->fileId, f->stream, data, size, 0, &f->writeState);
    else ExeFileDiskWrite(f->disk, data, size, f->flags & FILE_FLAG_SAFE);
}

uint64_t FileGetTime(HFile file) {
    FileObject* f = Get(file);
    return f->archive ? ExeFileGetTime(f->archive) : ExeFileGetTime(f->disk);
}

void* FileGetImpl(HandleRecord* file) {
    FileObject* f = Get(file);
    return f->archive ? static_cast<void*>(f->archive) : static_cast<void*>(f->disk);
}

int FileDelete(const char16_t* name, uint32_t* error) {
    ASSERT_AT(name != nullptr, kSource, 430);
    if (uint32_t id = FileIdDecodeName(name, nullptr)) {
        ASSERT_AT(s_defaultArchive != nullptr, kSource, 432);
        if (ExeFileDeleteId(s_defaultArchive->archive, id)) {
            SetError(error, 0);
            return 1;
        }
        SetError(error, 2);
        return 0;
    }
    char16_t full[OS_PATH_MAX];
    if (!FullPath(name, full)) {
        SetError(error, 3);
        return 0;
    }
    uint32_t code = 0;
    int done = ExeFileDeleteDisk(full, &code);
    SetError(error, code);
    return done;
}

int FileDeleteId(HArchive archive, uint32_t id) {
    ASSERT_AT(id != 0, kSource, 464);
    return ExeFileDeleteId(ArchiveOrDefault(archive, 465)->archive, id);
}

int FileHasStream(HArchive archive, uint32_t id, uint32_t stream) {
    FileObject* a = ArchiveOrDefault(archive, 500);
    ASSERT_AT(id != 0, kSource, 501);
    return ExeFileHasStream(a->archive, id, uint8_t(stream));
}

int FileHasStreamByName(HArchive archive, const char16_t* name) {
    ASSERT_AT(name != nullptr, kSource, 520);
    uint32_t stream = 0;
    uint32_t id = FileIdDecodeName(name, &stream);
    if (!id) return 0;
    return FileHasStream(archive, id, stream);
}

int FileGetAliasRange(HArchive archive, uint32_t id, uint32_t* lowest, uint32_t* highest) {
    ASSERT_AT(lowest != nullptr, kSource, 558);
    ASSERT_AT(highest != nullptr, kSource, 559);
    *lowest = *highest = 0;
    FileObject* a = ArchiveOrDefault(archive, 569);
    ASSERT_AT(id != 0, kSource, 570);
    return ExeFileGetAliasRange(a->archive, id, lowest, highest);
}

void FileArchiveSetMode(HArchive archive, uint32_t mode) {
    ExeFileSetMode(ArchiveOrDefault(archive, 600)->archive, mode != 0);
}
