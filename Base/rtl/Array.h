// Growable arrays.
//
// ArrayFixed<T> is the fixed form {data, capacity, count}: its capacity is
// only ever set explicitly. Array<T> adds the grow step used by the growth
// rule (ArrayCalcAlloc). Plain values (trivially copyable types) move by byte
// copy; other element types (list heads, nested arrays, parser entries) are
// copy-constructed into the new buffer and the old ones destroyed. Arrays own
// their buffer, never what the elements point to.
#pragma once
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "Base/rtl/AssertAt.h"
#include "Base/rtl/Mem.h"

// Growth rule: the new capacity for `requested` elements; `step` may double.
uint32_t ArrayCalcAlloc(uint32_t requested, uint32_t capacity, uint32_t& step);
// A buffer of `bytes` bytes: 0 gives null; otherwise the old block resized in
// place when possible, else a fresh block. The caller moves the kept
// elements and frees the old block when the address changed.
void* ArrayAllocBuffer(void* oldBuffer, uint32_t bytes);
// Resizes a bare buffer; 0 bytes frees it and stores null.
void  ArrayReallocRaw(void** buffer, uint32_t bytes);
// Byte copy between two distinct buffers; overlap is a caller error.
void  ArrayCopyElements(void* dst, const void* src, uint32_t bytes);

template <class T>
struct ArrayFixed {
    T*       data     = nullptr;
    uint32_t capacity = 0;
    uint32_t count    = 0;

    ArrayFixed() = default;
    ArrayFixed(const ArrayFixed& other);
    ArrayFixed& operator=(const ArrayFixed& other);
    ~ArrayFixed();

    T&       operator[](uint32_t i);
    const T& operator[](uint32_t i) const;
    T*       begin() { return data; }
    T*       end() { return data + count; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }
};

template <class T>
struct Array : ArrayFixed<T> {
    uint32_t step;
    explicit Array(uint32_t growStep = 64) : step(growStep) { ASSERT_AT(growStep >= 1, "Array", 40); }
    Array(const Array& other);
    Array& operator=(const Array& other);
};

namespace rtl_detail {
template <class T>
constexpr bool kPlain = std::is_trivially_copyable_v<T>;

// Moves the array to a buffer of exactly `capacity` elements, keeping the
// first `keep` elements.
template <class T>
void ArrayRealloc(ArrayFixed<T>* a, uint32_t capacity, uint32_t keep) {
    if constexpr (kPlain<T>) {
        T* old = a->data;
        T* buf = static_cast<T*>(ArrayAllocBuffer(old, capacity * (uint32_t)sizeof(T)));
        if (buf != old && old) {
            if (buf && keep) ArrayCopyElements(buf, old, keep * (uint32_t)sizeof(T));
            MemFree(old);
        }
        a->data = buf;
    } else {
        // Object elements never resize in place: each is copied by its own
        // copy constructor and the old one destroyed.
        T* old = a->data;
        T* buf = capacity ? static_cast<T*>(MemAlloc(capacity * (uint32_t)sizeof(T), 0, "Array", 88)) : nullptr;
        ASSERT_AT(!buf || !old || buf + capacity <= old || old + a->capacity <= buf, "Array", 425);
        for (uint32_t i = 0; i < keep; ++i) new (&buf[i]) T(old[i]);
        for (uint32_t i = 0; i < a->count; ++i) old[i].~T();
        if (old) MemFree(old);
        a->data = buf;
        a->count = keep;
    }
    a->capacity = capacity;
}

template <class T>
void ArrayConstructRange(T* first, uint32_t n) {
    if constexpr (!kPlain<T>) {
        if constexpr (std::is_default_constructible_v<T>) {
            for (uint32_t i = 0; i < n; ++i) new (&first[i]) T();
        } else {
            ASSERT_AT(n == 0, "Array", 430);  // such elements only arrive by ArrayAdd
        }
    }
}
template <class T>
void ArrayDestroyRange(T* first, uint32_t n) {
    if constexpr (!kPlain<T>) for (uint32_t i = 0; i < n; ++i) first[i].~T();
}
}  // namespace rtl_detail

// ---------------------------------------------------------------- operations

// Lowers the count to `count` when larger, moves to a buffer of exactly
// `capacity` elements when the capacity differs, then raises the count.
// New plain elements are not initialised; object elements are default-built.
template <class T>
void ArrayAdjustSize(ArrayFixed<T>* a, uint32_t capacity, uint32_t count) {
    if (a->count > count) {
        rtl_detail::ArrayDestroyRange(a->data + count, a->count - count);
        a->count = count;
    }
    if (capacity != a->capacity) rtl_detail::ArrayRealloc(a, capacity, a->count);
    ASSERT_AT(count <= a->capacity, "Array", 370);
    if (count > a->count) {
        rtl_detail::ArrayConstructRange(a->data + a->count, count - a->count);
        a->count = count;
    }
}

// As ArrayAdjustSize, with the capacity chosen by the growth rule when
// minCapacity exceeds it (kept otherwise).
template <class T>
void ArrayAdjustSizeChunked(Array<T>* a, uint32_t minCapacity, uint32_t count) {
    uint32_t cap = a->capacity;
    if (minCapacity > cap) cap = ArrayCalcAlloc(minCapacity, cap, a->step);
    ArrayAdjustSize(a, cap, count);
}

// Reserves room for at least n elements by the growth rule; count unchanged.
template <class T>
void ArrayReserve(Array<T>* a, uint32_t n) {
    if (n > a->capacity) ArrayAdjustSize(a, ArrayCalcAlloc(n, a->capacity, a->step), a->count);
}

template <class T>
uint32_t ArrayAdd(Array<T>* a, const T& value) {
    uint32_t i = a->count;
    if (i + 1 > a->capacity) {
        if constexpr (rtl_detail::kPlain<T>) {
            T copy = value;  // the value may live inside the buffer
            ArrayAdjustSize(a, ArrayCalcAlloc(i + 1, a->capacity, a->step), i);
            a->data[i] = copy;
            a->count = i + 1;
            return a->count;
        } else {
            T copy(value);
            ArrayAdjustSize(a, ArrayCalcAlloc(i + 1, a->capacity, a->step), i);
            new (&a->data[i]) T(static_cast<T&&>(copy));
            a->count = i + 1;
            return a->count;
        }
    }
    new (&a->data[i]) T(value);
    a->count = i + 1;
    return a->count;
}

// Appends n uninitialised plain elements and returns the first.
template <class T>
T* ArrayAppend(Array<T>* a, uint32_t n) {
    static_assert(rtl_detail::kPlain<T>);
    uint32_t old = a->count;
    ArrayAdjustSizeChunked(a, old + n, old + n);
    return a->data + old;
}

template <class T>
void ArrayGrowTo4(Array<T>* a, uint32_t n, bool zeroFill) {
    uint32_t old = a->count;
    if (old >= n) return;
    ArrayAdjustSizeChunked(a, n, n);
    if (zeroFill) {
        static_assert(rtl_detail::kPlain<T>);
        memset(static_cast<void*>(a->data + old), 0, (n - old) * sizeof(T));
    }
}

template <class T>
void ArrayTruncate(ArrayFixed<T>* a, uint32_t n) {
    ASSERT_AT(n <= a->count, "Array", 1036);
    rtl_detail::ArrayDestroyRange(a->data + n, a->count - n);
    a->count = n;
}

template <class T>
T ArrayPopBack(ArrayFixed<T>* a) {
    ASSERT_AT(a->count != 0, "Array", 1001);
    T v = a->data[a->count - 1];
    ArrayTruncate(a, a->count - 1);
    return v;
}

template <class T>
T* ArrayAt(ArrayFixed<T>* a, uint32_t i) {
    ASSERT_AT(i < a->count, "Array", 569);
    return &a->data[i];
}
template <class T>
const T* ArrayAtConst(const ArrayFixed<T>* a, uint32_t i) {
    ASSERT_AT(i < a->count, "Array", 576);
    return &a->data[i];
}

// Overlap-safe move of n elements inside one array.
template <class T>
void ArrayMove(ArrayFixed<T>* a, uint32_t dst, uint32_t src, uint32_t n) {
    static_assert(rtl_detail::kPlain<T>);
    ASSERT_AT(dst + n <= a->count, "Array", 958);
    ASSERT_AT(src + n <= a->count, "Array", 959);
    if (n) memmove(static_cast<void*>(a->data + dst), a->data + src, n * sizeof(T));
}

// Removes element i, keeping the order of the others.
template <class T>
void ArrayRemoveAt(ArrayFixed<T>* a, uint32_t i) {
    ASSERT_AT(i < a->count, "Array", 569);
    if constexpr (rtl_detail::kPlain<T>) {
        memmove(static_cast<void*>(a->data + i), a->data + i + 1, (a->count - i - 1) * sizeof(T));
        --a->count;
    } else {
        for (uint32_t k = i; k + 1 < a->count; ++k) a->data[k] = a->data[k + 1];
        ArrayTruncate(a, a->count - 1);
    }
}

template <class T>
void ArrayDestroy(ArrayFixed<T>* a) {
    rtl_detail::ArrayDestroyRange(a->data, a->count);
    if (a->data) MemFree(a->data);
    a->data = nullptr;
    a->capacity = 0;
    a->count = 0;
}

template <class T>
void ArrayDeleteDestructor(Array<T>* a, uint32_t flags) {
    ArrayDestroy(a);
    if (flags & 1) delete a;
}

namespace rtl_detail {
template <class T>
void ArrayFillFrom(ArrayFixed<T>* dst, const ArrayFixed<T>& src, uint32_t capacity) {
    ArrayDestroy(dst);
    if (capacity) {
        dst->data = static_cast<T*>(MemAlloc(capacity * (uint32_t)sizeof(T), 0, "Array", 88));
        dst->capacity = capacity;
    }
    if constexpr (kPlain<T>) {
        if (src.count) ArrayCopyElements(dst->data, src.data, src.count * (uint32_t)sizeof(T));
    } else {
        for (uint32_t i = 0; i < src.count; ++i) new (&dst->data[i]) T(src.data[i]);
    }
    dst->count = src.count;
}
}  // namespace rtl_detail

// Builds `dst` (not yet holding a buffer) as a copy of `src`.
template <class T>
void ArrayCopyConstruct(ArrayFixed<T>* dst, const ArrayFixed<T>& src) {
    dst->data = nullptr;
    dst->capacity = dst->count = 0;
    rtl_detail::ArrayFillFrom(dst, src, src.count);
}

// Replaces the contents with a copy of `src` (exact capacity), step included.
template <class T>
void ArrayCopy(Array<T>* dst, const Array<T>& src) {
    if (dst == &src) return;
    rtl_detail::ArrayFillFrom(dst, src, src.count);
    dst->step = src.step;
}

// Assignment: the step is copied; the capacity becomes the larger of the
// source count and the own capacity.
template <class T>
void ArrayAssign(Array<T>* dst, const Array<T>& src) {
    if (dst == &src) return;
    dst->step = src.step;
    uint32_t cap = src.count > dst->capacity ? src.count : dst->capacity;
    if constexpr (rtl_detail::kPlain<T>) {
        if (cap != dst->capacity) {
            ArrayTruncate(dst, 0);
            ArrayAdjustSize(dst, cap, 0);
        }
        if (src.count) ArrayCopyElements(dst->data, src.data, src.count * (uint32_t)sizeof(T));
        dst->count = src.count;
    } else {
        rtl_detail::ArrayFillFrom(dst, src, cap);
    }
}

template <class T>
uint32_t ArrayCount(const ArrayFixed<T>* a) { return a->count; }

// ---------------------------------------------------------------- members
template <class T>
ArrayFixed<T>::ArrayFixed(const ArrayFixed& other) { ArrayCopyConstruct(this, other); }
template <class T>
ArrayFixed<T>& ArrayFixed<T>::operator=(const ArrayFixed& other) {
    if (this != &other) rtl_detail::ArrayFillFrom(this, other, other.count);
    return *this;
}
template <class T>
ArrayFixed<T>::~ArrayFixed() { ArrayDestroy(this); }
template <class T>
T& ArrayFixed<T>::operator[](uint32_t i) { return *ArrayAt(this, i); }
template <class T>
const T& ArrayFixed<T>::operator[](uint32_t i) const { return *ArrayAtConst(this, i); }
template <class T>
Array<T>::Array(const Array& other) : ArrayFixed<T>(other), step(other.step) {}
template <class T>
Array<T>& Array<T>::operator=(const Array& other) { ArrayAssign(this, other); return *this; }

// ---------------------------------------------------------------- bit set
// Bit i lives in word i / 32 at bit i % 32; trailing zero words are dropped
// after every change, so count is one past the highest non-zero word.
using BitSet = Array<uint32_t>;

void    ArraySetBits(BitSet* set, const void* bytes, uint32_t size);
void    ArrayBitsOr(BitSet* set, const BitSet& other);
int32_t ArrayFindSetBit(const BitSet* set, uint32_t startWord, uint32_t firstWordMask);
int32_t ArrayFindClearBit(const BitSet* set, uint32_t startWord, uint32_t firstWordMask);
void    ArraySetBitField(BitSet* set, uint32_t bitPos, uint32_t nBits, uint32_t value);
uint32_t ArrayGetBitField(const BitSet* set, uint32_t bitPos, uint32_t nBits);
inline bool ArrayTestBit(const BitSet* set, uint32_t bit) { return ArrayGetBitField(set, bit, 1) != 0; }
