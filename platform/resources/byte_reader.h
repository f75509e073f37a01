// Bounds-checked little-endian reads over resource bytes. Every read either succeeds inside the
// span or fails and leaves the position alone; no caller ever indexes the bytes directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform::resources {

class ByteReader {
  public:
    explicit ByteReader(std::span<const std::byte> bytes) : bytes_(bytes) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    bool at_end() const { return pos_ == bytes_.size(); }

    bool Seek(std::size_t pos) {
        if (pos > bytes_.size())
            return false;
        pos_ = pos;
        return true;
    }
    bool Skip(std::size_t n) { return n <= remaining() && Seek(pos_ + n); }
    // Moves to the next multiple of `n` from the start of the span.
    bool Align(std::size_t n) {
        const std::size_t rest = pos_ % n;
        return rest == 0 || Skip(n - rest);
    }

    std::optional<std::uint8_t> U8() { return Read<std::uint8_t, 1>(); }
    std::optional<std::uint16_t> U16() { return Read<std::uint16_t, 2>(); }
    std::optional<std::uint32_t> U32() { return Read<std::uint32_t, 4>(); }
    std::optional<std::int32_t> I32() {
        auto v = U32();
        return v ? std::optional<std::int32_t>(static_cast<std::int32_t>(*v)) : std::nullopt;
    }
    std::optional<std::span<const std::byte>> Bytes(std::size_t n) {
        if (n > remaining())
            return std::nullopt;
        auto out = bytes_.subspan(pos_, n);
        pos_ += n;
        return out;
    }
    // A NUL-terminated UTF-16 text; fails when the terminator is missing.
    std::optional<std::u16string> WideText() {
        std::u16string out;
        const std::size_t start = pos_;
        for (;;) {
            auto c = U16();
            if (!c) {
                pos_ = start;
                return std::nullopt;
            }
            if (*c == 0)
                return out;
            out.push_back(static_cast<char16_t>(*c));
        }
    }

  private:
    template <typename T, std::size_t N>
    std::optional<T> Read() {
        if (remaining() < N)
            return std::nullopt;
        T v = 0;
        for (std::size_t i = 0; i < N; ++i)
            v |= static_cast<T>(static_cast<T>(bytes_[pos_ + i]) << (8 * i));
        pos_ += N;
        return v;
    }

    std::span<const std::byte> bytes_;
    std::size_t pos_ = 0;
};

}  // namespace platform::resources
