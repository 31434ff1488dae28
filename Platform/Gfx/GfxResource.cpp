// Resources of the device core: surfaces, textures, buffers, declarations
// and shaders, with their memory and locks.
#include "Platform/Gfx/GfxCore.h"

#include "Base/rtl/Assert.h"

#include <algorithm>
#include <cstring>
#include <new>

// Gives device objects their reference counts, system-memory storage, locks and change tracking.
// Objects a client holds directly keep the device alive and are registered with it, while surfaces
// inside a texture or a swap chain are owned and take no device reference when built. A texture
// allocates one block for its whole mip chain and hands slices of it to its surfaces, whose
// reference calls are forwarded back to the texture. Locks return pointers into that memory, and
// writes leave behind dirty regions and version counts that show what changed. The public lock
// calls first ask the device through Enter, do the work only if that returns zero, and report the
// outcome through Log.
uint32_t GfxUnknown::Release() {
    ASSERT(m_refs > 0);
    // The count is copied to a local because the object, and m_refs with it, may be gone by the
    // return.
    const uint32_t left = --m_refs;
    if (!left)
        delete this;
    return left;
}

// An unowned child takes a device reference, so the device outlives it, and the destructor must
// undo both steps under the same m_owned value. An owned child skips this, since its owner
// controls its lifetime.
GfxDeviceChild::GfxDeviceChild(GfxDevice* device, bool owned) : m_device(device), m_owned(owned) {
    if (!owned) {
        device->AddRef();
        device->Register(this);
    }
}

GfxDeviceChild::~GfxDeviceChild() {
    if (!m_owned) {
        GfxDevice* device = m_device;
        // Unregistering comes first because Release may drop the last reference and destroy the
        // device.
        device->Unregister(this);
        device->Release();
    }
}

HRESULT GfxDeviceChild::GetDevice(GfxDevice** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    m_device->AddRef();
    *device = m_device;
    return D3D_OK;
}

GfxResource::GfxResource(GfxDevice* device, bool owned, D3DRESOURCETYPE type, D3DPOOL pool, uint32_t usage,
                         D3DFORMAT format)
    : GfxDeviceChild(device, owned), m_type(type), m_pool(pool), m_usage(usage), m_format(format) {}

// Runs before ~GfxDeviceChild gives up the device reference, so m_device can still be used to
// return the video memory charge.
GfxResource::~GfxResource() {
    if (m_videoBytes)
        m_device->m_videoUsed -= m_videoBytes;
}

// The priority is stored for managed resources only; for other pools the call changes nothing. The
// previous value is returned in both cases.
uint32_t GfxResource::SetPriority(uint32_t priority) {
    const uint32_t old = m_priority;
    if (m_pool == D3DPOOL_MANAGED)
        m_priority = priority;
    m_device->Log(GfxMethod::SetPriority, D3D_OK, GfxArg(this), priority);
    return old;
}

void GfxResource::PreLoad() { m_device->Log(GfxMethod::PreLoad, D3D_OK, GfxArg(this)); }

// Surfaces.

GfxSurface::GfxSurface(GfxDevice* device, D3DPOOL pool, uint32_t usage, const GfxFormatInfo& info, uint32_t width,
                       uint32_t height, D3DMULTISAMPLE_TYPE ms, bool lockable, GfxBaseTexture* container, uint8_t* bits,
                       bool implicit)
    : GfxResource(device, container != nullptr || implicit, D3DRTYPE_SURFACE, pool, usage, info.format),
      m_info(&info), m_width(width), m_height(height), m_pitch(GfxFormatPitch(info, width)),
      m_rows(GfxFormatRows(info, height)), m_multiSample(ms), m_lockable(lockable), m_container(container),
      m_bits(bits) {
    m_implicit = implicit;
}

GfxSurface::~GfxSurface() = default;

// A surface in a texture has no count of its own in use: the texture is counted instead, so
// holding one level keeps the whole texture and its memory. An implicit surface counts itself and
// also adds one device reference per call, which Release must pair.
uint32_t GfxSurface::AddRef() {
    if (m_container)
        return m_container->AddRef();
    if (m_implicit)
        m_device->AddRef();
    return ++m_refs;
}

uint32_t GfxSurface::Release() {
    if (m_container)
        return m_container->Release();
    if (m_implicit) {
        // The swap chain owns its surfaces; a reference keeps the device alive.
        ASSERT(m_refs > 1);
        // The count is read before the device is released, since that call may tear down the
        // device and this surface with it. The count never reaches zero here, so the surface does
        // not delete itself.
        const uint32_t left = --m_refs;
        m_device->Release();
        return left;
    }
    return GfxUnknown::Release();
}

// Keeps one bounding box, not a list. {0,0,4,4} followed by {8,8,12,12} gives {0,0,12,12}, which
// also covers pixels nobody wrote. An empty box is replaced, because merging with it would pull in
// its stale corner.
void GfxSurface::MarkDirty(const GfxRect& r) {
    if (m_dirty.right <= m_dirty.left || m_dirty.bottom <= m_dirty.top)
        m_dirty = r;
    else
        m_dirty = {std::min(m_dirty.left, r.left), std::min(m_dirty.top, r.top), std::max(m_dirty.right, r.right),
                   std::max(m_dirty.bottom, r.bottom)};
}

// Checks everything before changing any state, so a refused lock leaves the surface as it was.
// Just one lock may be open at a time, and multisampled surfaces cannot be locked. Shared by the
// surface's own LockRect and by the textures through LockLevel.
HRESULT GfxSurface::LockImpl(D3DLOCKED_RECT* locked, const GfxRect* rect, uint32_t flags) {
    if (!locked)
        return D3DERR_INVALIDCALL;
    if (m_locked || !m_lockable || m_multiSample != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    if (flags & ~(D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_DISCARD | D3DLOCK_DONOTWAIT | D3DLOCK_NO_DIRTY_UPDATE))
        return D3DERR_INVALIDCALL;
    if ((flags & D3DLOCK_DISCARD) && !(m_usage & D3DUSAGE_DYNAMIC))
        return D3DERR_INVALIDCALL;
    GfxRect r = {0, 0, int32_t(m_width), int32_t(m_height)};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > int32_t(m_width) || rect->bottom > int32_t(m_height) ||
            rect->left >= rect->right || rect->top >= rect->bottom)
            return D3DERR_INVALIDCALL;
        // Block formats are addressed in 4x4 blocks, so left and top must be multiples of 4. Right
        // and bottom must be too, unless they touch the surface edge: at width 10 a right of 8 or
        // 10 passes, while 6 is refused.
        if (GfxFormatIsBlock(*m_info) &&
            ((rect->left | rect->top) & 3 || (rect->right & 3 && rect->right != int32_t(m_width)) ||
             (rect->bottom & 3 && rect->bottom != int32_t(m_height))))
            return D3DERR_INVALIDCALL;
        r = *rect;
    }
    // The device is told before the pointer is handed out, since these surfaces are drawing
    // targets.
    if (m_usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))
        m_device->SyncSurface(this);
    // For block formats the pitch spans a row of blocks, so left 8, top 4 lands one pitch plus two
    // blocks in. Otherwise the bit count is multiplied before dividing by 8: left 3 at 16 bits per
    // pixel gives 6 bytes.
    uint8_t* p = m_bits;
    if (GfxFormatIsBlock(*m_info))
        p += size_t(r.top / 4) * m_pitch + size_t(r.left / 4) * m_info->blockBytes;
    else
        p += size_t(r.top) * m_pitch + size_t(r.left) * m_info->bitsPerPixel / 8;
    locked->pBits = p;
    locked->Pitch = int32_t(m_pitch);
    m_locked = true;
    // Flags and rectangle are kept because unlocking takes no arguments and needs both to decide
    // what became dirty.
    m_lockFlags = flags;
    m_lockRect = r;
    return D3D_OK;
}

HRESULT GfxSurface::UnlockImpl() {
    if (!m_locked)
        return D3DERR_INVALIDCALL;
    m_locked = false;
    // A read-only lock ends without touching dirty regions or versions.
    if (!(m_lockFlags & D3DLOCK_READONLY)) {
        Touch();
        MarkDirty(m_lockRect);
        // D3DLOCK_NO_DIRTY_UPDATE holds back only the texture's dirty region. The surface's own
        // region and the texture's version are still updated.
        if (m_container && !(m_lockFlags & D3DLOCK_NO_DIRTY_UPDATE)) {
            // The container's dirty region is kept in level-0 coordinates.
            uint32_t face = 0, level = 0;
            // Surfaces are stored face by face, each with its full mip chain, so the index splits
            // by m_levels. With 5 levels, index 12 is face 2, level 2.
            for (uint32_t i = 0; i < m_container->m_surfaces.size(); ++i)
                if (m_container->m_surfaces[i] == this)
                    face = i / m_container->m_levels, level = i % m_container->m_levels;
            // Each level halves the size, so shifting left by the level scales back up: {4,4,8,8}
            // on level 2 becomes {16,16,32,32}. Small levels can overshoot, as 1x1 on level 3 of
            // an 8x2 texture becomes 8x8; AddDirty clips that to the texture.
            const GfxRect r0 = {m_lockRect.left << level, m_lockRect.top << level, m_lockRect.right << level,
                                m_lockRect.bottom << level};
            m_container->AddDirty(face, &r0);
        }
        if (m_container)
            m_container->m_version++;
    }
    return D3D_OK;
}

HRESULT GfxSurface::LockRect(D3DLOCKED_RECT* locked, const GfxRect* rect, uint32_t flags) {
    HRESULT r = m_device->Enter(GfxMethod::LockRect);
    if (!r)
        r = LockImpl(locked, rect, flags);
    return m_device->Log(GfxMethod::LockRect, r, GfxArg(this), uint64_t(-1), GfxArg(rect), flags);
}

HRESULT GfxSurface::UnlockRect() {
    HRESULT r = m_device->Enter(GfxMethod::UnlockRect);
    if (!r)
        r = UnlockImpl();
    return m_device->Log(GfxMethod::UnlockRect, r, GfxArg(this), uint64_t(-1));
}

// The byte size is computed in 64 bits and capped at 0xFFFFFFFF to fit the descriptor's 32-bit
// field.
HRESULT GfxSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc)
        return m_device->Log(GfxMethod::GetDesc, D3DERR_INVALIDCALL, GfxArg(this));
    *desc = {m_format,      D3DRTYPE_SURFACE, m_usage, m_pool, uint32_t(std::min<uint64_t>(Bytes(), 0xFFFFFFFFu)),
             m_multiSample, 0,                m_width, m_height};
    return m_device->Log(GfxMethod::GetDesc, D3D_OK, GfxArg(this));
}

// Succeeds only for a surface inside a texture. The caller receives a reference on the texture and
// must release it.
HRESULT GfxSurface::GetContainer(GfxBaseTexture** texture) {
    if (!texture || !m_container)
        return D3DERR_INVALIDCALL;
    m_container->AddRef();
    *texture = m_container;
    return D3D_OK;
}

// Textures.

GfxBaseTexture::GfxBaseTexture(GfxDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, uint32_t usage,
                               const GfxFormatInfo& info, uint32_t width, uint32_t height, uint32_t levels,
                               uint32_t faces)
    : GfxResource(device, false, type, pool, usage, info.format), m_width(width), m_height(height), m_levels(levels),
      m_faces(faces) {
    // The total is summed first so that all faces and levels can share one allocation.
    for (uint32_t f = 0; f < faces; ++f)
        for (uint32_t l = 0; l < levels; ++l)
            m_bytes += GfxFormatSurfaceBytes(info, GfxLevelDim(width, l), GfxLevelDim(height, l));
    // The block is zero-filled. If allocation fails, m_memory stays null and m_surfaces empty, and
    // a constructor returns no code, so the creator has to test for this before using the texture.
    m_memory.reset(new (std::nothrow) uint8_t[m_bytes]());
    if (!m_memory)
        return;
    // Default-pool textures are locked only when dynamic; render targets never.
    const bool lockable = pool != D3DPOOL_DEFAULT || (usage & D3DUSAGE_DYNAMIC);
    // This pass must walk faces and levels in the same order and with the same size function as
    // the sum above, or the slices would run past the block. The order also fixes the index that
    // UnlockImpl splits into face and level.
    uint64_t offset = 0;
    for (uint32_t f = 0; f < faces; ++f) {
        for (uint32_t l = 0; l < levels; ++l) {
            const uint32_t w = GfxLevelDim(width, l), h = GfxLevelDim(height, l);
            m_surfaces.push_back(new GfxSurface(device, pool, usage, info, w, h, D3DMULTISAMPLE_NONE, lockable, this,
                                                m_memory.get() + offset, false));
            offset += GfxFormatSurfaceBytes(info, w, h);
        }
        // A new texture is dirty all over.
        m_faceDirty[f] = {0, 0, int32_t(width), int32_t(height)};
    }
}

GfxBaseTexture::~GfxBaseTexture() {
    // Targets are unbound while the surfaces still exist. The surfaces are then deleted directly,
    // not released, because their Release would go back to this texture. m_memory, which they
    // point into, is freed after this body.
    m_device->UnbindTargets(this);
    for (GfxSurface* s : m_surfaces)
        delete s;
}

// Takes effect for managed textures only and is clamped to the last level: with 5 levels, 9
// becomes 4. The log gets the requested value, the caller the previous one.
uint32_t GfxBaseTexture::SetLOD(uint32_t lod) {
    const uint32_t old = m_lod;
    if (m_pool == D3DPOOL_MANAGED)
        m_lod = std::min(lod, m_levels - 1);
    m_device->Log(GfxMethod::SetLOD, D3D_OK, GfxArg(this), lod);
    return old;
}

HRESULT GfxBaseTexture::GetLevelDesc(uint32_t level, D3DSURFACE_DESC* desc) {
    if (level >= m_levels || !desc)
        return m_device->Log(GfxMethod::GetLevelDesc, D3DERR_INVALIDCALL, GfxArg(this), level);
    // Face 0 serves for all faces, as they are built with the same dimensions.
    GfxSurface* s = Level(0, level);
    *desc = {m_format, D3DRTYPE_SURFACE, m_usage, m_pool, uint32_t(std::min<uint64_t>(s->Bytes(), 0xFFFFFFFFu)),
             D3DMULTISAMPLE_NONE, 0, s->Width(), s->Height()};
    return m_device->Log(GfxMethod::GetLevelDesc, D3D_OK, GfxArg(this), level);
}

// Testing the width is enough, because AddDirty never stores a region that is empty in one
// direction.
bool GfxBaseTexture::HasDirty() const {
    for (uint32_t f = 0; f < m_faces; ++f)
        if (m_faceDirty[f].right > m_faceDirty[f].left)
            return true;
    return false;
}

HRESULT GfxBaseTexture::LockLevel(uint32_t face, uint32_t level, D3DLOCKED_RECT* locked, const GfxRect* rect,
                                  uint32_t flags) {
    if (face >= m_faces || level >= m_levels)
        return D3DERR_INVALIDCALL;
    return Level(face, level)->LockImpl(locked, rect, flags);
}

HRESULT GfxBaseTexture::UnlockLevel(uint32_t face, uint32_t level) {
    if (face >= m_faces || level >= m_levels)
        return D3DERR_INVALIDCALL;
    return Level(face, level)->UnlockImpl();
}

// Takes level-0 coordinates, and null means the whole face. The rectangle is clipped first: on a
// 64x64 texture {-8,0,16,16} becomes {0,0,16,16}. One that lies wholly outside is an error and
// leaves the region unchanged.
HRESULT GfxBaseTexture::AddDirty(uint32_t face, const GfxRect* rect) {
    if (face >= m_faces)
        return D3DERR_INVALIDCALL;
    GfxRect r = rect ? *rect : GfxRect{0, 0, int32_t(m_width), int32_t(m_height)};
    r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, int32_t(m_width)), std::min(r.bottom, int32_t(m_height))};
    if (r.right <= r.left || r.bottom <= r.top)
        return rect ? D3DERR_INVALIDCALL : D3D_OK;
    // As on surfaces, a face keeps a single box that grows to enclose each new rectangle.
    GfxRect& d = m_faceDirty[face];
    if (d.right <= d.left || d.bottom <= d.top)
        d = r;
    else
        d = {std::min(d.left, r.left), std::min(d.top, r.top), std::max(d.right, r.right), std::max(d.bottom, r.bottom)};
    return D3D_OK;
}

HRESULT GfxTexture::LockRect(uint32_t level, D3DLOCKED_RECT* locked, const GfxRect* rect, uint32_t flags) {
    HRESULT r = m_device->Enter(GfxMethod::LockRect);
    if (!r)
        r = LockLevel(0, level, locked, rect, flags);
    return m_device->Log(GfxMethod::LockRect, r, GfxArg(this), level, GfxArg(rect), flags);
}

HRESULT GfxTexture::UnlockRect(uint32_t level) {
    HRESULT r = m_device->Enter(GfxMethod::UnlockRect);
    if (!r)
        r = UnlockLevel(0, level);
    return m_device->Log(GfxMethod::UnlockRect, r, GfxArg(this), level);
}

HRESULT GfxTexture::GetSurfaceLevel(uint32_t level, GfxSurface** surface) {
    HRESULT r = m_device->Enter(GfxMethod::GetSurfaceLevel);
    if (!r) {
        if (level >= m_levels || !surface)
            r = D3DERR_INVALIDCALL;
        else {
            *surface = Level(0, level);
            // The reference is taken on the texture because the surface's Release is forwarded
            // there, so releasing the returned surface balances this call.
            AddRef();
        }
    }
    return m_device->Log(GfxMethod::GetSurfaceLevel, r, GfxArg(this), level);
}

HRESULT GfxTexture::AddDirtyRect(const GfxRect* rect) {
    HRESULT r = m_device->Enter(GfxMethod::AddDirtyRect);
    if (!r)
        r = AddDirty(0, rect);
    return m_device->Log(GfxMethod::AddDirtyRect, r, GfxArg(this), 0, GfxArg(rect));
}

HRESULT GfxCubeTexture::LockRect(D3DCUBEMAP_FACES face, uint32_t level, D3DLOCKED_RECT* locked, const GfxRect* rect,
                                 uint32_t flags) {
    HRESULT r = m_device->Enter(GfxMethod::LockRect);
    if (!r)
        r = LockLevel(face, level, locked, rect, flags);
    // Face and level share one log argument, face in the upper 32 bits: face 2, level 1 gives
    // 0x200000001. UnlockRect packs them the same way.
    return m_device->Log(GfxMethod::LockRect, r, GfxArg(this), uint64_t(face) << 32 | level, GfxArg(rect), flags);
}

HRESULT GfxCubeTexture::UnlockRect(D3DCUBEMAP_FACES face, uint32_t level) {
    HRESULT r = m_device->Enter(GfxMethod::UnlockRect);
    if (!r)
        r = UnlockLevel(face, level);
    return m_device->Log(GfxMethod::UnlockRect, r, GfxArg(this), uint64_t(face) << 32 | level);
}

HRESULT GfxCubeTexture::GetCubeMapSurface(D3DCUBEMAP_FACES face, uint32_t level, GfxSurface** surface) {
    HRESULT r = m_device->Enter(GfxMethod::GetCubeMapSurface);
    if (!r) {
        if (face >= m_faces || level >= m_levels || !surface)
            r = D3DERR_INVALIDCALL;
        else {
            *surface = Level(face, level);
            // Counts the texture, as GetSurfaceLevel does, so the caller releases through the
            // surface it received.
            AddRef();
        }
    }
    return m_device->Log(GfxMethod::GetCubeMapSurface, r, GfxArg(this), face, level);
}

HRESULT GfxCubeTexture::AddDirtyRect(D3DCUBEMAP_FACES face, const GfxRect* rect) {
    HRESULT r = m_device->Enter(GfxMethod::AddDirtyRect);
    if (!r)
        r = AddDirty(face, rect);
    return m_device->Log(GfxMethod::AddDirtyRect, r, GfxArg(this), face, GfxArg(rect));
}

// Buffers.

GfxBuffer::GfxBuffer(GfxDevice* device, D3DRESOURCETYPE type, D3DPOOL pool, uint32_t usage, D3DFORMAT format,
                     uint32_t length)
    : GfxResource(device, false, type, pool, usage, format), m_length(length),
      m_memory(new (std::nothrow) uint8_t[length]()), m_dirtyLo(0), m_dirtyHi(length) {}

HRESULT GfxBuffer::Lock(uint32_t offset, uint32_t size, void** data, uint32_t flags) {
    HRESULT r = m_device->Enter(GfxMethod::Lock);
    if (!r) {
        // The offset is tested first so that m_length - offset cannot wrap, and comparing size
        // with the remainder avoids overflow in offset + size. In a 100-byte buffer, offset 60
        // accepts size 40 but not 41. Read-only cannot be combined with discard or no-overwrite,
        // which both announce writing.
        if (!data || offset > m_length || (size && size > m_length - offset) ||
            (flags & ~(D3DLOCK_READONLY | D3DLOCK_NOSYSLOCK | D3DLOCK_NOOVERWRITE | D3DLOCK_DISCARD | D3DLOCK_DONOTWAIT |
                       D3DLOCK_NO_DIRTY_UPDATE)) ||
            ((flags & D3DLOCK_READONLY) && (flags & (D3DLOCK_DISCARD | D3DLOCK_NOOVERWRITE)))) {
            r = D3DERR_INVALIDCALL;
        } else {
            // Size 0 means from the offset to the end of the buffer.
            const uint32_t end = size ? offset + size : m_length;
            // On a buffer without dynamic usage the discard flag is accepted but has no effect
            // here. The bytes are not cleared even when it applies.
            if ((flags & D3DLOCK_DISCARD) && (m_usage & D3DUSAGE_DYNAMIC)) {
                // The old contents are given up; the whole buffer counts as new.
                ++m_discards;
                m_dirtyLo = 0;
                m_dirtyHi = m_length;
            }
            // The range is widened at lock time, since Unlock does not know which bytes were
            // locked. A dirty range of 16 to 32 and a lock of 16 bytes at 64 give 16 to 80.
            if (!(flags & D3DLOCK_READONLY)) {
                m_writeLock = true;
                m_dirtyLo = std::min(m_dirtyLo, offset);
                m_dirtyHi = std::max(m_dirtyHi, end);
            }
            // Unlike surfaces, buffers allow overlapping locks, and each one needs its own Unlock.
            ++m_lockCount;
            *data = m_memory.get() + offset;
        }
    }
    return m_device->Log(GfxMethod::Lock, r, GfxArg(this), offset, size, flags);
}

// The version rises once, when the last open lock ends and at least one of the group could write.
// A write lock and a read lock held together give one increment, at the second Unlock. An Unlock
// without a lock fails.
HRESULT GfxBuffer::Unlock() {
    HRESULT r = m_device->Enter(GfxMethod::Unlock);
    if (!r) {
        if (!m_lockCount)
            r = D3DERR_INVALIDCALL;
        else if (--m_lockCount == 0 && m_writeLock) {
            m_writeLock = false;
            ++m_version;
        }
    }
    return m_device->Log(GfxMethod::Unlock, r, GfxArg(this));
}

HRESULT GfxVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {D3DFMT_VERTEXDATA, D3DRTYPE_VERTEXBUFFER, m_usage, m_pool, m_length, m_fvf};
    return D3D_OK;
}

HRESULT GfxIndexBuffer::GetDesc(D3DINDEXBUFFER_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    *desc = {m_format, D3DRTYPE_INDEXBUFFER, m_usage, m_pool, m_length};
    return D3D_OK;
}

// Returns how far the elements of one stream reach: the largest offset plus size, not the sum of
// sizes, so gaps count. Elements ending at 12 and 24 give 24. A stream without elements gives 0.
uint32_t GfxVertexDeclaration::StreamSize(uint32_t stream) const {
    // Indexed by the element's Type, so the order of entries matters. The entries are single
    // bytes, which makes sizeof the entry count and lets the loop skip types beyond the table.
    static const uint8_t sizes[] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};
    uint32_t end = 0;
    for (const Element& e : m_elements)
        if (e.e.Stream == stream && e.e.Type < sizeof sizes)
            end = std::max(end, uint32_t(e.e.Offset) + sizes[e.e.Type]);
    return end;
}

HRESULT GfxVertexDeclaration::GetDeclaration(D3DVERTEXELEMENT9* elements, uint32_t* count) {
    if (!count)
        return D3DERR_INVALIDCALL;
    // One more than the stored elements, for the end marker appended below: 3 elements report 4.
    // Callers can pass null elements to learn the count, then pass an array with room for that
    // many.
    const uint32_t n = uint32_t(m_elements.size()) + 1;
    if (elements) {
        for (uint32_t i = 0; i + 1 < n; ++i)
            elements[i] = m_elements[i].e;
        elements[n - 1] = D3DDECL_END;
    }
    *count = n;
    return D3D_OK;
}

// With null data only the byte size is reported. Otherwise *size must hold the capacity on entry
// and receives the bytes copied: 10 tokens need 40, so 39 yields D3DERR_MOREDATA with nothing
// copied and *size unchanged.
HRESULT GfxShader::GetFunction(void* data, uint32_t* size) {
    if (!size)
        return D3DERR_INVALIDCALL;
    const uint32_t bytes = uint32_t(m_tokens.size() * 4);
    if (data) {
        if (*size < bytes)
            return D3DERR_MOREDATA;
        memcpy(data, m_tokens.data(), bytes);
    }
    *size = bytes;
    return D3D_OK;
}
