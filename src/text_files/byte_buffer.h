#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "system/file_io.h"

/// Bytes built in place, in memory that grows and is kept for the next use. What is made of a
/// file ahead of its turn is built in one; the output's lines are built in the output's own.
class ByteBuffer {
public:
    explicit ByteBuffer(std::size_t capacity)
        : buffer_(file_io::allocate(capacity)), capacity_(capacity) {}
    virtual ~ByteBuffer() = default;
    ByteBuffer(ByteBuffer&&) noexcept = default;
    ByteBuffer& operator=(ByteBuffer&&) noexcept = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    /// Adds bytes at the end.
    void append(std::string_view bytes) {
        if (bytes.empty()) {
            return;  // an empty view may hold no pointer, which memcpy may not be given
        }
        if (bytes.size() > capacity_ - end_) {
            makeRoom(bytes.size());
        }
        std::memcpy(buffer_.get() + end_, bytes.data(), bytes.size());
        end_ += bytes.size();
    }
    /// How many bytes fit past the end before it must grow.
    std::size_t room() const { return capacity_ - end_; }
    /// Where the next byte goes: room() bytes may be written there, then counted with added().
    char* next() { return buffer_.get() + end_; }
    /// Counts `count` bytes written at next() as added; at most room().
    void added(std::size_t count) { end_ += count; }
    /// What has been built.
    std::string_view built() const { return {buffer_.get(), end_}; }
    /// Forgets what was built; the memory stays, for the next.
    void clear() { end_ = 0; }
    std::size_t capacity() const { return capacity_; }
    /// Room for `size` bytes in all.
    void reserve(std::size_t size) {
        if (size > capacity_) {
            file_io::grow(buffer_, size);
            capacity_ = size;
        }
    }

protected:
    /// Room for `needed` bytes more.
    virtual void makeRoom(std::size_t needed) { reserve(std::max(capacity_ * 2, end_ + needed)); }

private:
    friend class OutputTextStream;  // which writes the ended lines out of the buffer

    Bytes buffer_;
    std::size_t capacity_;
    std::size_t end_ = 0;
};
