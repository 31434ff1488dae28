// Kept storage for the scene objects that are made and closed in large
// numbers every frame (text models: a model, its part, a material, a texture
// set, a geoset and its vertex data per page). A class that derives from
// GrPooled<T> allocates through a free list of its own: the block of a
// closed object goes on the list instead of back to the heap, and the next
// object of the class takes it. Construction and destruction are unchanged,
// so ids, handles and references behave exactly as before; only the memory
// is kept. One list per thread (a block freed on another thread joins that
// thread's list), at most kGrPoolKept blocks per class; the rest go back to
// the heap, and a thread's blocks are freed when it ends.
#pragma once
#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define GR_POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define GR_POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define GR_POOL_POISON(p, n) ((void)(p), (void)(n))
#define GR_POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

constexpr size_t kGrPoolKept = 4096;

// The free list of blocks of `Size` bytes (one per size and thread).
template <size_t Size>
class GrPoolList {
public:
    static_assert(Size >= sizeof(void*), "a kept block holds the link to the next");

    // A kept block, or null.
    static void* Take() {
        State& s = Mine();
        void* p = s.head;
        if (!p) return nullptr;
        GR_POOL_UNPOISON(p, Size);
        s.head = *static_cast<void**>(p);
        --s.count;
        return p;
    }
    // Keeps the block; false when the list is full or the thread is ending
    // (the caller frees it).
    static bool Keep(void* p) {
        State& s = Mine();
        if (s.closed || s.count >= kGrPoolKept) return false;
        *static_cast<void**>(p) = s.head;
        s.head = p;
        ++s.count;
        GR_POOL_POISON(p, Size);  // a closed object's storage is not to be read
        return true;
    }
    static size_t Count() { return Mine().count; }

private:
    // Plain data, so that it stays usable while the thread's other objects
    // are destroyed; Release frees the blocks when the thread ends.
    struct State {
        void*  head;
        size_t count;
        bool   closed;
    };
    struct Release {
        ~Release() {
            State& s = state;
            s.closed = true;
            while (void* p = s.head) {
                GR_POOL_UNPOISON(p, Size);
                s.head = *static_cast<void**>(p);
                ::operator delete(p);
            }
            s.count = 0;
        }
    };
    static thread_local State state;
    static State& Mine() {
        thread_local Release release;
        (void)release;
        return state;
    }
};

template <size_t Size>
thread_local typename GrPoolList<Size>::State GrPoolList<Size>::state{nullptr, 0, false};

template <class T>
struct GrPooled {
    static void* operator new(size_t n) {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "kept blocks have the heap's alignment");
        // A derived class of another size takes the heap.
        if (n == sizeof(T))
            if (void* p = GrPoolList<sizeof(T)>::Take()) return p;
        return ::operator new(n);
    }
    static void operator delete(void* p, size_t n) {
        if (!p) return;
        if (n == sizeof(T) && GrPoolList<sizeof(T)>::Keep(p)) return;
        ::operator delete(p);
    }
    // Blocks of the class's size kept by this thread (tests).
    static size_t PoolCount() { return GrPoolList<sizeof(T)>::Count(); }
};
