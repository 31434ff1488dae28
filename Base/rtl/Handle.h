// Typed handles: opaque values naming a record that holds a reference-counted
// object, a static type name and a four-character access key. The manager
// is process-wide and thread-safe for creating and closing; a handle must be
// fully created before it is passed to another thread. Reference counts are
// plain (not interlocked).
#pragma once
#include <cstdint>

// Base class of every object reached through a handle. The object deletes
// itself (through its virtual destructor) when the last reference goes.
class HandleObject {
public:
    HandleObject() = default;
    HandleObject(const HandleObject&) = delete;
    HandleObject& operator=(const HandleObject&) = delete;
    virtual ~HandleObject();

    uint32_t refcount = 0;
};

void HandleObjectAddRef(HandleObject* object);
void HandleObjectRelease(HandleObject* object);

struct HandleRecord;
using Handle = HandleRecord*;  // null is "no handle"
using HandleCloseProc = void (*)(HandleRecord* record);
using HandleDuplicateProc = void (*)(HandleRecord* existing, HandleRecord* created);

struct HandleRecord {
    HandleObject*       object;       // null while free
    const char*         typeName;     // e.g. "HFile"; chains the free stack while free
    uint32_t            accessKey;    // 0 accepts any key; 0xFFFFFFFF while free
    HandleCloseProc     onClose;
    HandleDuplicateProc onDuplicate;
};

// Four-character access keys, first character in the most significant byte.
constexpr uint32_t HandleKey(const char (&k)[5]) {
    return (uint32_t(uint8_t(k[0])) << 24) | (uint32_t(uint8_t(k[1])) << 16) | (uint32_t(uint8_t(k[2])) << 8) |
           uint32_t(uint8_t(k[3]));
}
constexpr uint32_t HANDLE_KEY_CMD = 0x00636D64;  // 'cmd'

Handle        HandleCreate(HandleObject* object, const char* typeName, uint32_t accessKey,
                           HandleCloseProc onClose = nullptr, HandleDuplicateProc onDuplicate = nullptr);
HandleObject* HandleGet(Handle handle, uint32_t accessKey);
void          HandleClose(Handle handle);
void          HandleCloseSafe(Handle handle);
Handle        HandleDuplicate(Handle handle);

// A one-handle holder record.
struct HandleRef {
    Handle handle = nullptr;
};
void HandleRefRelease(HandleRef* holder);

// Manager figures, for diagnosis and tests.
uint32_t HandleLiveCount();
uint32_t HandleBlockCount();

// Typed resolution: the object behind a handle as its own class.
template <class T>
T* HandleGetAs(Handle handle, uint32_t accessKey) {
    return static_cast<T*>(HandleGet(handle, accessKey));
}
