#pragma once
// A sequence that grows a chunk at a time: what it holds never moves, so growing copies nothing
// and never holds the old and the new storage at once, as a vector's doubling does at three
// times its size. For the tables a writer holds until a mesh ends.

#include <cstddef>
#include <memory>
#include <vector>

namespace meshmill {

template <typename T, std::size_t kChunk = 1024>
class Chunks {
public:
    void push_back(const T& value) {
        if (size_ == chunks_.size() * kChunk) chunks_.push_back(std::make_unique_for_overwrite<T[]>(kChunk));
        chunks_[size_ / kChunk][size_ % kChunk] = value;
        ++size_;
    }
    const T& operator[](std::size_t i) const noexcept { return chunks_[i / kChunk][i % kChunk]; }
    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    // Forgets what it holds but keeps its chunks, ready for the next mesh.
    void clear() noexcept { size_ = 0; }
    // Forgets what it holds and frees its chunks.
    void Release() noexcept {
        std::vector<std::unique_ptr<T[]>>().swap(chunks_);
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace meshmill
