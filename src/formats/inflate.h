#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "base/errors.h"

namespace zedo::formats {

/// A zlib failure or a refused stream; the message is zlib's or says which bound was crossed.
class InflateError : public base::ValueError {
public:
    using ValueError::ValueError;
};

/// One inflate stream driven step by step, so that the caller bounds every output step and checks its limits
/// between steps. Raw DEFLATE (no header, 32 KiB window) for ZIP members, gzip for HTTP bodies.
class Inflater {
public:
    enum class Format { raw_deflate, gzip };

    /// What one step did.
    struct Step {
        std::size_t consumed = 0;
        std::size_t produced = 0;
        bool finished = false; // the end of the stream was reached
    };

    explicit Inflater(Format format = Format::raw_deflate);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    /// Inflates from `input` into at most `capacity` bytes of `out`. Throws InflateError for corrupt data.
    Step step(std::string_view input, char* out, std::size_t capacity);
    /// Whether the end of the stream has been reached.
    bool finished() const { return m_finished; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    bool m_finished = false;
};

/// Output bytes per inflate step and input bytes per read: the unit that bounds what a reader holds.
inline constexpr std::size_t INFLATE_CHUNK = 65536;

/// Inflates a whole raw DEFLATE stream, refusing more than `max_bytes` of output, trailing input and a stream
/// without its end. Used where the compressed bytes are already in memory.
std::string inflate_raw(std::string_view compressed, std::uint64_t max_bytes);

/// Inflates one gzip member (an HTTP body), with the same bounds as inflate_raw.
std::string gunzip(std::string_view compressed, std::uint64_t max_bytes);

/// Compresses bytes as raw DEFLATE at a zlib level (-1 for zlib's default).
std::string deflate_raw(std::string_view data, int level = -1);

/// The CRC-32 of bytes, continuing from `crc`.
std::uint32_t crc32_of(std::string_view data, std::uint32_t crc = 0);

} // namespace zedo::formats
