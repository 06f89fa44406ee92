/*
 * Wraps zlib to inflate raw DEFLATE or gzip data, to compress to raw DEFLATE and to compute
 * CRC-32. Inflater works in steps: each call reports how much input it used and output it made,
 * and the caller moves its input on by that amount. inflate_all drives those steps for whole
 * buffers, enforcing a size limit and rejecting incomplete or surplus input. Failures of zlib
 * surface as InflateError.
 */
#include "formats/inflate.h"

#include <climits>
#include <zlib.h>

namespace zedo::formats {

struct Inflater::State {
    z_stream stream{};
};

Inflater::Inflater(Format format) : m_state(std::make_unique<State>())
{
    // -15: raw DEFLATE with a 32 KiB window; 31: gzip header and trailer only.
    const int window_bits = format == Format::raw_deflate ? -15 : 31;
    if (inflateInit2(&m_state->stream, window_bits) != Z_OK) {
        throw InflateError("cannot start the inflater");
    }
}

Inflater::~Inflater() { inflateEnd(&m_state->stream); }

Inflater::Step Inflater::step(std::string_view input, char* out, std::size_t capacity)
{
    z_stream& stream = m_state->stream;
    // zlib counts in uInt, so a larger buffer is handled only in part; `consumed` tells the caller
    // where to resume.
    const auto in_size = static_cast<uInt>(std::min<std::size_t>(input.size(), UINT_MAX));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = in_size;
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(std::min<std::size_t>(capacity, UINT_MAX));
    const uInt out_before = stream.avail_out;
    const int rc = inflate(&stream, Z_NO_FLUSH);
    Step result;
    result.consumed = in_size - stream.avail_in;
    result.produced = out_before - stream.avail_out;
    if (rc == Z_STREAM_END) {
        m_finished = true;
        result.finished = true;
    } else if (rc == Z_NEED_DICT) {
        // Tested apart from the errors below because zlib reports this as a positive code.
        throw InflateError("DEFLATE stream needs a preset dictionary");
    } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
        // Z_BUF_ERROR only means that no progress was possible, so it is returned as a step with
        // zero counts for the caller to judge.
        throw InflateError(stream.msg ? stream.msg : "corrupt DEFLATE stream");
    }
    return result;
}

namespace {

std::string inflate_all(std::string_view compressed, std::uint64_t max_bytes, Inflater::Format format)
{
    Inflater inflater(format);
    std::string out;
    std::string chunk(INFLATE_CHUNK, '\0');
    while (!inflater.finished()) {
        const auto step = inflater.step(compressed, chunk.data(), chunk.size());
        compressed.remove_prefix(step.consumed);
        // Checked before appending, so the result never grows past the limit; exactly max_bytes
        // still passes.
        if (out.size() + step.produced > max_bytes) {
            throw InflateError("inflated data exceeds the size limit");
        }
        out.append(chunk.data(), step.produced);
        // Stops a loop that would otherwise never end. A cut-off stream first uses up its input,
        // then makes a step with no progress and is reported as truncated.
        if (step.consumed == 0 && step.produced == 0 && !step.finished) {
            throw InflateError(compressed.empty() ? "truncated compressed stream" : "invalid compressed stream");
        }
    }
    // One stream must fill the whole input, so a second gzip member appended to the first is
    // refused as well.
    if (!compressed.empty()) {
        throw InflateError("trailing data after the compressed stream");
    }
    return out;
}

} // namespace

std::string inflate_raw(std::string_view compressed, std::uint64_t max_bytes)
{
    return inflate_all(compressed, max_bytes, Inflater::Format::raw_deflate);
}

std::string gunzip(std::string_view compressed, std::uint64_t max_bytes)
{
    return inflate_all(compressed, max_bytes, Inflater::Format::gzip);
}

std::string deflate_raw(std::string_view data, int level)
{
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw InflateError("cannot start the compressor");
    }
    // deflateBound gives the worst-case size, which lets a single Z_FINISH call complete; the
    // string is then cut to the real length.
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Checked after deflateEnd so that zlib's memory is released on failure too.
    if (rc != Z_STREAM_END) {
        throw InflateError("compression failed");
    }
    return out;
}

// Passing an earlier result as `crc` continues it: "a" from 0, then "b" from that result, equals
// "ab" from 0.
std::uint32_t crc32_of(std::string_view data, std::uint32_t crc)
{
    uLong value = crc;
    while (!data.empty()) {
        // The length given to crc32 is a uInt, so long data goes in pieces of at most 1 GiB.
        const auto part = static_cast<uInt>(std::min<std::size_t>(data.size(), 1u << 30));
        value = crc32(value, reinterpret_cast<const Bytef*>(data.data()), part);
        data.remove_prefix(part);
    }
    return static_cast<std::uint32_t>(value);
}

} // namespace zedo::formats
