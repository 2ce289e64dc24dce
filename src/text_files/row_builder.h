#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#include "system/file_io.h"

/// How many bytes a short field is at most: it is copied with one fixed-width copy, which may
/// read past the field's end. The read buffer keeps as many bytes past its end for that.
inline constexpr std::size_t kShortField = 32;

/// Bytes of rows built in place. A row made ahead of its file's turn is built in one, kept from
/// file to file; the output's rows are built in the output's own.
class RowBuilder {
public:
    explicit RowBuilder(std::size_t capacity)
        : buffer_(file_io::allocate(capacity)), capacity_(capacity) {}
    virtual ~RowBuilder() = default;
    RowBuilder(RowBuilder&&) noexcept = default;
    RowBuilder& operator=(RowBuilder&&) noexcept = default;
    RowBuilder(const RowBuilder&) = delete;
    RowBuilder& operator=(const RowBuilder&) = delete;

    /// Adds bytes to the row being built.
    void append(std::string_view bytes) {
        if (bytes.size() > capacity_ - end_) {
            makeRoom(bytes.size());
        }
        std::memcpy(buffer_.get() + end_, bytes.data(), bytes.size());
        end_ += bytes.size();
    }
    /// Adds "," and the `size` bytes at `bytes` to the row being built; when they are a short
    /// field, the kShortField bytes from `bytes` must all be readable.
    void appendField(const char* bytes, std::size_t size) {
        if (size <= kShortField && capacity_ - end_ > kShortField) {
            // One fixed-width copy, not a call: what it copies past the field is overwritten by
            // the next one or never written. generation_bench run/short: 17 ns a line against
            // 26 with the two appends below (2026-12-17).
            char* to = buffer_.get() + end_;
            to[0] = ',';
            std::memcpy(to + 1, bytes, kShortField);
            end_ += size + 1;
            return;
        }
        append(",");
        append({bytes, size});
    }
    /// What has been built.
    std::string_view built() const { return {buffer_.get(), end_}; }
    /// Forgets what was built; the room stays, for the next.
    void clear() { end_ = 0; }
    std::size_t capacity() const { return capacity_; }
    /// Room for `size` bytes in all, and for a short field's copy past them.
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
    friend class OutputTextStream;  // which writes the ended rows out of the buffer

    // The output's ended rows are written a buffer at a time: generation_bench run/small 236 ns
    // a line of CPU time against 304 with a write a row, run/small_replacing 273 against 399
    // (medians of 5 rounds, each build in turn, 2026-12-17).

    Bytes buffer_;
    std::size_t capacity_;
    std::size_t end_ = 0;
};
