#pragma once

#include <utility>

/// Owns one of the system's handles that std::unique_ptr cannot hold, because "none" is a value
/// of its own rather than a null pointer (-1 for a descriptor, INVALID_HANDLE_VALUE for a file or
/// a search on Windows). `Traits` gives the handle's type (`Native`), its `none()` and its `free`.
template <typename Traits>
class UniqueResource {
public:
    using Native = typename Traits::Native;

    UniqueResource() = default;
    explicit UniqueResource(Native native) : native_(native) {}
    UniqueResource(UniqueResource&& other) noexcept : native_(other.release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) {
            reset(other.release());
        }
        return *this;
    }
    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    ~UniqueResource() { reset(); }

    /// The handle, still owned here; none() when there is none.
    Native get() const { return native_; }
    /// Whether a handle is held.
    explicit operator bool() const { return native_ != Traits::none(); }
    /// Hands the handle over to the caller, who frees it; none is left here.
    [[nodiscard]] Native release() { return std::exchange(native_, Traits::none()); }
    /// Frees the handle held, if any, without a word, and holds `native` instead.
    void reset(Native native = Traits::none()) {
        const Native old = std::exchange(native_, native);
        if (old != Traits::none()) {
            Traits::free(old);
        }
    }

private:
    Native native_ = Traits::none();
};
