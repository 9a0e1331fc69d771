#pragma once
// A fuzz input taken apart into the values a target feeds its parser: numbers and lines from the
// front, the rest as it is. An input that runs out gives zeros and empty lines, so every input
// means something. And the check a target makes of what the parser gave back: a broken promise
// aborts, which the fuzzer reports as a crash with the input that did it.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : m_bytes(data, size) {}

    template <typename T>
    T Take() {
        uint64_t value = 0;
        for (size_t i = 0; i < sizeof(T) && m_at < m_bytes.size(); ++i) value |= uint64_t(m_bytes[m_at++]) << (8 * i);
        return static_cast<T>(value);
    }
    // The bytes up to the next line feed (not included) or the end, at most most of them.
    std::string TakeLine(size_t most) {
        std::string line;
        while (m_at < m_bytes.size() && line.size() < most) {
            const char c = static_cast<char>(m_bytes[m_at++]);
            if (c == '\n') break;
            line += c;
        }
        return line;
    }
    std::span<const uint8_t> Rest() const { return m_bytes.subspan(m_at); }
    std::string_view RestAsText() const {
        return {reinterpret_cast<const char*>(m_bytes.data() + m_at), m_bytes.size() - m_at};
    }
    bool Empty() const { return m_at >= m_bytes.size(); }

private:
    std::span<const uint8_t> m_bytes;
    size_t m_at = 0;
};

inline void FuzzRequire(bool holds, const char* promise) {
    if (holds) return;
    std::fprintf(stderr, "broken promise: %s\n", promise);
    std::abort();
}
