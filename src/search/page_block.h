// Large blocks of memory taken straight from the kernel, zero-filled, and the growing arrays built on
// them. A block of 1 MB or more is 2 MB aligned and asks for transparent huge pages: a first touch then
// costs one fault per 2 MB instead of one per 4 KB, which on a virtual machine is most of the cost of
// filling a fresh buffer. Smaller blocks have their 4 KB pages mapped in one call.
#pragma once
#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace tolvik {

inline constexpr size_t kHugePage = size_t(2) << 20;

// Asks the processor to fetch the cache line at p. Written as an instruction of its own: the compiler
// drops a __builtin_prefetch whose address it sees no later use of.
inline void prefetchLine(const void* p) { asm volatile("prefetcht0 (%0)" : : "r"(p)); }

class PageBlock {
  public:
    PageBlock() = default;
    explicit PageBlock(size_t bytes) {
        if (bytes >= kHugePage / 2) {
            size_ = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            // Over-allocate by one huge page, then give back the unaligned head and tail.
            void* p = ::mmap(nullptr, size_ + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                             -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            const auto raw = reinterpret_cast<uintptr_t>(p);
            const uintptr_t aligned = (raw + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1);
            if (aligned > raw) ::munmap(p, aligned - raw);
            if (const size_t tail = raw + kHugePage - aligned; tail > 0)
                ::munmap(reinterpret_cast<void*>(aligned + size_), tail);
            data_ = reinterpret_cast<char*>(aligned);
            ::madvise(data_, size_, MADV_HUGEPAGE);  // a hint: without huge pages the block still works
        } else {
            size_ = (bytes + 4095) / 4096 * 4096;
            void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                             MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (p == MAP_FAILED) throw std::bad_alloc();
            data_ = static_cast<char*>(p);
        }
    }
    PageBlock(PageBlock&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
    PageBlock& operator=(PageBlock&& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        return *this;
    }
    PageBlock(const PageBlock&) = delete;
    PageBlock& operator=(const PageBlock&) = delete;
    ~PageBlock() {
        if (data_) ::munmap(data_, size_);
    }
    char* data() const { return data_; }
    size_t size() const { return size_; }

  private:
    char* data_ = nullptr;
    size_t size_ = 0;
};

// A fixed number of trivially copyable values in one block, zero-initialised: the scratch arrays of
// sorts over a million rows.
template <typename T>
class PageArray {
  public:
    static_assert(std::is_trivially_copyable_v<T>);
    explicit PageArray(size_t n) : block_(n ? n * sizeof(T) : 1), size_(n) {}
    T* begin() { return reinterpret_cast<T*>(block_.data()); }
    T* end() { return begin() + size_; }
    const T* begin() const { return reinterpret_cast<const T*>(block_.data()); }
    const T* end() const { return begin() + size_; }
    T& operator[](size_t i) { return begin()[i]; }
    const T& operator[](size_t i) const { return begin()[i]; }
    size_t size() const { return size_; }

  private:
    PageBlock block_;
    size_t size_;
};

// Blocks of one huge page that BlockLists gave back, kept for the next ones: a block used before costs
// at most a clearing in place, a fresh one a fault and the kernel's clearing of new memory, which on a
// virtual machine costs several times more (most of the time of a search with millions of rows). Up to
// kKeep blocks are kept, enough for the rows of a ten-million-row table; the kernel may take back the
// pages of a kept block whenever it needs memory (MADV_FREE), which then read as zeros. Any thread.
class HugeBlockPool {
  public:
    static constexpr size_t kKeep = 192;  // 384 MB

    // A block of kHugePage bytes: zero-filled when `cleared`, else holding anything (for arrays whose
    // every value is set before it is read).
    static PageBlock take(bool cleared = true) {
        PageBlock b;
        {
            std::lock_guard lock(mutex());
            auto& kept = blocks();
            if (!kept.empty()) {
                b = std::move(kept.back());
                kept.pop_back();
            }
        }
        if (!b.data()) return PageBlock(kHugePage);
        if (cleared) std::memset(b.data(), 0, b.size());
        return b;
    }
    static void give(PageBlock&& b) {
        if (b.size() != kHugePage) return;
        std::lock_guard lock(mutex());
        if (blocks().size() >= kKeep) return;
        ::madvise(b.data(), b.size(), MADV_FREE);
        blocks().push_back(std::move(b));
    }
    // Blocks kept now.
    static size_t kept() {
        std::lock_guard lock(mutex());
        return blocks().size();
    }

  private:
    // Never destroyed: a list may give its blocks back while the program ends.
    static std::mutex& mutex() {
        static auto* m = new std::mutex;
        return *m;
    }
    static std::vector<PageBlock>& blocks() {
        static auto* kept = new std::vector<PageBlock>;
        return *kept;
    }
};

// A growing array in fixed blocks of 2 MB: adding never moves or copies what it holds, and it never
// holds more than one block beyond its size. Its blocks come from and go back to the HugeBlockPool.
template <typename T>
class BlockList {
  public:
    BlockList() = default;
    BlockList(BlockList&& o) noexcept : blocks_(std::move(o.blocks_)), size_(std::exchange(o.size_, 0)) {}
    BlockList& operator=(BlockList&& o) noexcept {
        std::swap(blocks_, o.blocks_);
        std::swap(size_, o.size_);
        return *this;
    }
    ~BlockList() { clear(); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return reinterpret_cast<T*>(blocks_[i >> kBits].data())[i & kMask]; }
    const T& operator[](size_t i) const {
        return reinterpret_cast<const T*>(blocks_[i >> kBits].data())[i & kMask];
    }
    T& back() { return (*this)[size_ - 1]; }
    const T& back() const { return (*this)[size_ - 1]; }
    void push_back(const T& v) {
        if ((size_ >> kBits) == blocks_.size()) blocks_.push_back(HugeBlockPool::take());
        (*this)[size_++] = v;
    }
    void clear() {
        for (PageBlock& b : blocks_) HugeBlockPool::give(std::move(b));
        blocks_.clear();
        size_ = 0;
    }
    // Grows to n values (n >= size()), to be set in any order: the values added are zero when
    // `cleared`, else anything (every one of them must be set before it is read).
    void grow(size_t n, bool cleared = true) {
        while ((blocks_.size() << kBits) < n) blocks_.push_back(HugeBlockPool::take(cleared));
        if (n > size_) size_ = n;
    }
    size_t bytes() const { return blocks_.size() * kBlockBytes + blocks_.capacity() * sizeof(PageBlock); }

  private:
    static_assert(std::is_trivially_copyable_v<T>);
    static_assert((sizeof(T) & (sizeof(T) - 1)) == 0, "a block holds a whole number of values");
    static constexpr size_t kBlockBytes = kHugePage;
    static constexpr size_t kBits = __builtin_ctzll(kBlockBytes / sizeof(T));
    static constexpr size_t kMask = (size_t(1) << kBits) - 1;
    std::vector<PageBlock> blocks_;
    size_t size_ = 0;
};

// A growing array of trivially copyable values, like std::vector but straight from the kernel once it is
// large: from 128 KB it grows by doubling with mremap (its pages move, nothing is copied), in huge pages
// once it reaches 1 MB. Below that it lives on the heap, so that the thousands of small arrays of many
// small databases cost no system call and no mapping of their own each.
template <typename T>
class PageVector {
  public:
    static constexpr size_t kMappedFrom = size_t(128) << 10;

    PageVector() = default;
    PageVector(const PageVector&) = delete;
    PageVector& operator=(const PageVector&) = delete;
    PageVector(PageVector&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)),
          size_(std::exchange(o.size_, 0)),
          capBytes_(std::exchange(o.capBytes_, 0)) {}
    PageVector& operator=(PageVector&& o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(capBytes_, o.capBytes_);
        return *this;
    }
    ~PageVector() { release(data_, capBytes_); }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }
    void push_back(const T& v) {
        // Not "== capBytes_": a value size that does not divide the page size never meets it exactly.
        if ((size_ + 1) * sizeof(T) > capBytes_) reserve(size_ + 1);
        data_[size_++] = v;
    }
    void clear() { size_ = 0; }  // keeps the memory
    // n values; those beyond the old size hold anything (every one must be set before it is read).
    void resize(size_t n) {
        reserve(n);
        size_ = n;
    }
    // Room for at least n values.
    void reserve(size_t n) {
        if (n * sizeof(T) <= capBytes_) return;
        size_t bytes = std::max(n * sizeof(T), capBytes_ * 2);
        if (bytes < kMappedFrom) {
            bytes = (bytes + 63) / 64 * 64;
            moveTo(bytes);
            return;
        }
        const size_t unit = bytes >= kHugePage / 2 ? kHugePage : 4096;
        bytes = (bytes + unit - 1) / unit * unit;
        void* p;
        if (capBytes_ >= kMappedFrom) {
            p = ::mremap(data_, capBytes_, bytes, MREMAP_MAYMOVE);
        } else {
            p = fresh(bytes, unit);
            if (p != MAP_FAILED && data_) {
                std::memcpy(p, data_, capBytes_);
                std::free(data_);
            }
        }
        if (p == MAP_FAILED) throw std::bad_alloc();
        if (unit == kHugePage) ::madvise(p, bytes, MADV_HUGEPAGE);
        data_ = static_cast<T*>(p);
        capBytes_ = bytes;
    }
    size_t capacityBytes() const { return capBytes_; }
    // Gives back the room beyond the size (to the next 4 KB when mapped): for an array that is filled
    // once and then kept (growing by doubling may leave nearly half of it unused).
    void shrinkToFit() {
        if (!data_) return;
        const size_t used = size_ * sizeof(T);
        if (used == 0) {
            release(data_, capBytes_);
            data_ = nullptr;
            capBytes_ = 0;
            return;
        }
        if (used < kMappedFrom) {
            const size_t bytes = (used + 63) / 64 * 64;
            if (bytes < capBytes_) moveTo(bytes);
            return;
        }
        const size_t bytes = (used + 4095) / 4096 * 4096;
        if (bytes >= capBytes_) return;
        if (::mremap(data_, capBytes_, bytes, 0) != MAP_FAILED) capBytes_ = bytes;  // shrinks in place
    }

  private:
    // To heap memory of `bytes` (below kMappedFrom) holding what fits of the values.
    void moveTo(size_t bytes) {
        void* p;
        if (capBytes_ < kMappedFrom) {
            p = std::realloc(data_, bytes);
            if (!p) throw std::bad_alloc();
        } else {
            p = std::malloc(bytes);
            if (!p) throw std::bad_alloc();
            std::memcpy(p, data_, std::min(bytes, capBytes_));
            ::munmap(data_, capBytes_);
        }
        data_ = static_cast<T*>(p);
        capBytes_ = bytes;
    }
    static void release(T* data, size_t capBytes) {
        if (!data) return;
        if (capBytes < kMappedFrom)
            std::free(data);
        else
            ::munmap(data, capBytes);
    }
    // New pages for `bytes` (a multiple of `unit`); in huge units, on a huge page boundary, so that
    // every 2 MB of it can be a huge page (an unaligned mapping of 2 MB gets none).
    static void* fresh(size_t bytes, size_t unit) {
        if (unit != kHugePage)
            return ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        void* p =
            ::mmap(nullptr, bytes + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) return p;
        const auto raw = reinterpret_cast<uintptr_t>(p);
        const uintptr_t aligned = (raw + kHugePage - 1) & ~(uintptr_t(kHugePage) - 1);
        if (aligned > raw) ::munmap(p, aligned - raw);
        if (const size_t tail = raw + kHugePage - aligned; tail > 0)
            ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
        return reinterpret_cast<void*>(aligned);
    }

    static_assert(std::is_trivially_copyable_v<T>);
    T* data_ = nullptr;
    size_t size_ = 0, capBytes_ = 0;
};

}  // namespace tolvik
