// Blocks of memory of the converter's own: the envelope's malloc'd text,
// mapped pages, and text kept in chunks of mapped pages.

#include "internal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <new>

namespace docx {

MallocText::~MallocText() { std::free(data_); }

void MallocText::grow(std::size_t more) {
    const std::size_t capacity = std::max({size_ + more, 2 * capacity_, std::size_t{4096}});
    void* grown = std::realloc(data_, capacity);
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
}

char* MallocText::release() {
    *this += '\0';
    size_ = capacity_ = 0;
    return std::exchange(data_, nullptr);
}

void discardPages(const void* from, const void* to) {
    static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) / page * page;
    if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

MappedBlock::MappedBlock(std::size_t size) : size_(size) {
    void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(data);
}

void MappedBlock::unmap() {
    if (data_) munmap(std::exchange(data_, nullptr), size_);
}

void ChunkedText::moveTo(MallocText& out) {
    std::size_t left = size_;
    for (MappedBlock& chunk : chunks_) {
        const std::size_t piece = std::min(left, kChunkBytes);
        out += std::string_view(chunk.data(), piece);
        left -= piece;
        chunk.unmap();
    }
    chunks_.clear();
    end_ = nullptr;
    room_ = size_ = 0;
}

void ChunkedText::addChunk() {
    end_ = chunks_.emplace_back(kChunkBytes).data();
    room_ = kChunkBytes;
}

}  // namespace docx
