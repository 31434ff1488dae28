// A table of records sorted by a 32-bit key, searched by bisection over a
// key array of its own: the keys of a thousand records fit a few cache
// lines, so a search does not touch the records it passes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

template <class T>
struct CharCliKeyed {
    std::vector<uint32_t> keys;
    std::vector<T>        items;

    // The first position whose key is not below `key`.
    size_t Lower(uint32_t key) const {
        // Agent ids come mostly dense: the record of key k is often the
        // (k - first key)th, which one compare confirms.
        if (!keys.empty()) {
            size_t guess = (size_t)(key - keys[0]);
            if (guess < keys.size() && keys[guess] == key) return guess;
        }
        const uint32_t* base = keys.data();
        size_t n = keys.size();
        while (n > 1) {
            size_t half = n / 2;
            base = base[half - 1] < key ? base + half : base;
            n -= half;
        }
        size_t i = (size_t)(base - keys.data());
        return i + (n == 1 && base[0] < key);
    }
    T* Find(uint32_t key) {
        size_t i = Lower(key);
        return i < keys.size() && keys[i] == key ? &items[i] : nullptr;
    }
    T* InsertAt(size_t i, uint32_t key, T&& item) {
        keys.insert(keys.begin() + (std::ptrdiff_t)i, key);
        return &*items.insert(items.begin() + (std::ptrdiff_t)i, std::move(item));
    }
    bool Remove(uint32_t key) {
        size_t i = Lower(key);
        if (i >= keys.size() || keys[i] != key) return false;
        keys.erase(keys.begin() + (std::ptrdiff_t)i);
        items.erase(items.begin() + (std::ptrdiff_t)i);
        return true;
    }
    void Clear() {
        keys.clear();
        keys.shrink_to_fit();
        items.clear();
        items.shrink_to_fit();
    }
    size_t size() const { return keys.size(); }
};
