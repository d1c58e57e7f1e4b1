// A large block of memory taken straight from the kernel with all its pages mapped in one call, for
// buffers that are filled at once: one system call instead of a page fault for every 4 KB.
// Move-only; the memory is zero-filled and returned to the kernel when the block goes.
#pragma once
#include <sys/mman.h>

#include <cstddef>
#include <new>
#include <utility>

namespace tolvik {

class PageBlock {
  public:
    PageBlock() = default;
    explicit PageBlock(size_t bytes) : size_((bytes + 4095) / 4096 * 4096) {
        void* p =
            ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<char*>(p);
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

}  // namespace tolvik
