// Handle-level file API. A file is named either by a disk path or by an
// archive file id written as a short name of special characters (see
// FileIdEncodeName), so every loader opens data the same way whether it lies
// on disk or in the data archive. Open files are "HFile" handles, open
// archives "HArchive" handles, both with the access key 'file'; one archive
// can be made the default, in which file-id names are resolved.
#pragma once
#include <cstdint>

struct HandleRecord;
using HFile    = HandleRecord*;
using HArchive = HandleRecord*;

// Open flags: bit 0 read access, bit 1 write access, bit 2 handed to every
// disk write, bit 3 open a disk file read-only without first trying write
// access.
enum : uint32_t {
    FILE_FLAG_READ      = 1,
    FILE_FLAG_WRITE     = 2,
    FILE_FLAG_SAFE      = 4,
    FILE_FLAG_READ_ONLY = 8,
};

// Error codes of the optional error outputs: 2 the archive has no such
// entry (or it cannot be opened), 3 the path cannot be made absolute, and for
// disk paths the file layer's codes 2 to 5 (FILE_ERROR_* of ExeFile.h).

// Archive file-id names (four units of buffer):
//   unit 0 = ((id - 1) mod 65280) + 256, unit 1 = ((id - 1) div 65280) + 256,
//   then, for a stream other than 0, 0x100 | stream; then a terminating 0.
void     FileIdEncodeName(uint32_t id, uint32_t stream, char16_t out[4]);
void     FileNameFromId(uint32_t id, char16_t out[4]);
void     FileNameFromIdStream(uint32_t id, uint32_t stream, char16_t out[4]);
// The id a name encodes, with its stream; 0 (and stream 0) for a disk path.
uint32_t FileIdDecodeName(const char16_t* name, uint32_t* stream);
uint32_t FileIdFromName(const char16_t* name);

// Progress of an archive's check or repair scan.
using FileProgressProc = void (*)(uint32_t done, uint32_t total);

// Opening: a handle, or null with the error code when `error` is given.
HFile    FileOpen(const char16_t* name, uint32_t flags, uint32_t* error);
HFile    FileOpenArchiveId(uint32_t id, uint32_t flags, uint32_t* error);
HFile    FileOpenStream(HArchive archive, uint32_t id, uint32_t stream, uint32_t flags, uint32_t* error);
HArchive FileOpenArchive(const char16_t* path, uint32_t flags, uint32_t* error, FileProgressProc progress);
void     FileSetDefaultArchive(HArchive archive);
// 1 while a default archive is set (file-id names can be opened).
int      FileHasDefaultArchive();

// Working with an open handle.
void*     FileReadAll(HFile file, uint32_t* size);
// The content as UTF-16 text that begins with U+FEFF (little-endian text as
// it is, big-endian swapped, anything else converted from the ANSI code
// page); *count receives its length in bytes. Free it with FileFreeData.
char16_t* FileReadText(HFile file, uint32_t* count);
void      FileFreeData(HFile file, void* buffer);
int       FileIsAvailable(HFile file);
void      FileWrite(HFile file, const void* data, uint32_t size);
uint64_t  FileGetTime(HFile file);
void*     FileGetImpl(HandleRecord* file);

// Archive maintenance (null archive = the default archive).
int  FileDelete(const char16_t* name, uint32_t* error);
int  FileDeleteId(HArchive archive, uint32_t id);
int  FileHasStream(HArchive archive, uint32_t id, uint32_t stream);
int  FileHasStreamByName(HArchive archive, const char16_t* name);
int  FileGetAliasRange(HArchive archive, uint32_t id, uint32_t* lowest, uint32_t* highest);
void FileArchiveSetMode(HArchive archive, uint32_t mode);
