// Zero-filled fixed-size arrays for the fill solver's per-voxel data. Large ones
// come straight from the operating system (already zero), so an untouched
// region of the grid costs no memory.
#ifndef VELIDOR_STRIP_ZEROED_ARRAY_H
#define VELIDOR_STRIP_ZEROED_ARRAY_H

#include <cstddef>
#include <new>
#include <type_traits>

namespace velidor {

// How the operating system should back a large array. Huge pages spare the
// address translations of an array read all over; but a fresh huge page costs
// more to hand over than small pages recycled from freed memory, so arrays
// read in order or in a narrow band keep small pages.
enum class Pages { small, huge };

// Inputs: byte count, page hint. Output: zeroed memory for it, or std::bad_alloc.
void* allocateZeroed(std::size_t bytes, Pages pages = Pages::small);
// Frees memory from allocateZeroed of the same byte count.
void releaseZeroed(void* memory, std::size_t bytes) noexcept;

template <typename T>
class ZeroedArray {
    static_assert(std::is_trivially_copyable<T>::value, "zero bytes must be a valid T");

public:
    ZeroedArray() = default;
    // Inputs: element count, spare elements past the end (readable, zero),
    // page hint.
    explicit ZeroedArray(std::size_t count, std::size_t spare = 0, Pages pages = Pages::small) : size_(count) {
        if (count > (static_cast<std::size_t>(-1) / sizeof(T)) - spare) throw std::bad_alloc();
        bytes_ = (count + spare) * sizeof(T);
        data_ = static_cast<T*>(allocateZeroed(bytes_, pages));
    }
    ~ZeroedArray() { releaseZeroed(data_, bytes_); }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;
    ZeroedArray(ZeroedArray&& other) noexcept { swap(other); }
    ZeroedArray& operator=(ZeroedArray&& other) noexcept {
        swap(other);
        return *this;
    }

    T* data() noexcept { return data_; }
    const T* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t bytes() const noexcept { return bytes_; }
    T& operator[](std::size_t i) noexcept { return data_[i]; }
    const T& operator[](std::size_t i) const noexcept { return data_[i]; }

private:
    void swap(ZeroedArray& other) noexcept {
        T* d = data_;
        data_ = other.data_;
        other.data_ = d;
        std::size_t s = size_;
        size_ = other.size_;
        other.size_ = s;
        s = bytes_;
        bytes_ = other.bytes_;
        other.bytes_ = s;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t bytes_ = 0;
};

}  // namespace velidor

#endif  // VELIDOR_STRIP_ZEROED_ARRAY_H
