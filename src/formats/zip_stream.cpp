#include <algorithm>

#include "formats/inflate.h"
#include "formats/zip_reader.h"
#include "formats/zip_records.h"

namespace zedo::formats {

namespace {

// Counts one member's output against the caller's limits while it is produced.
class OutputCheck {
public:
    OutputCheck(const ZipArchive& archive, const ZipMember& member, std::uint64_t counted_before)
        : m_limits(archive.options().limits), m_member(member), m_before(counted_before)
    {
    }

    // Returns the fault that `produced` more bytes cause, given `consumed` compressed bytes so far.
    std::optional<ZipFault> add(std::size_t produced, std::uint64_t consumed)
    {
        m_size += produced;
        if (m_size > m_limits.max_member_bytes) {
            return ZipFault::inflated_member_too_large;
        }
        if (m_before + m_size > m_limits.max_total_bytes) {
            return ZipFault::inflated_total_too_large;
        }
        if (m_limits.max_ratio && exceeds_ratio(m_size, std::max<std::uint64_t>(1, consumed), *m_limits.max_ratio)) {
            return ZipFault::inflated_ratio_too_high;
        }
        // Output past the declared size can only end in a mismatch, so it stops here.
        if (m_size > m_member.uncompressed_size) {
            return ZipFault::size_mismatch;
        }
        return std::nullopt;
    }
    std::uint64_t size() const { return m_size; }

private:
    const ZipLimits& m_limits;
    const ZipMember& m_member;
    std::uint64_t m_before;
    std::uint64_t m_size = 0;
};

} // namespace

/// Streams one member's data from its source through the inflater to the caller's sink, with every check.
class MemberStream {
public:
    MemberStream(const ZipArchive& archive, const ZipMember& member, const ZipArchive::Sink& sink,
                 std::uint64_t counted_before)
        : m_archive(archive), m_member(member), m_sink(sink), m_check(archive, member, counted_before),
          m_input(std::min<std::uint64_t>(INFLATE_CHUNK, member.compressed_size), '\0')
    {
        if (member.method == zip_records::METHOD_DEFLATED) {
            m_inflater.emplace(Inflater::Format::raw_deflate);
            m_output.resize(INFLATE_CHUNK);
        }
    }

    std::uint64_t run()
    {
        try {
            auto reader = m_archive.m_source->open();
            while (m_consumed < m_member.compressed_size) {
                const std::size_t want = std::min<std::uint64_t>(m_input.size(), m_member.compressed_size - m_consumed);
                const std::size_t got = reader->read_at(m_member.data_offset + m_consumed, m_input.data(), want);
                if (got == 0) {
                    fail(ZipFault::member_truncated);
                }
                const bool last = m_consumed + got == m_member.compressed_size;
                if (m_inflater) {
                    inflate_chunk(std::string_view(m_input.data(), got), last);
                } else {
                    deliver(m_input.data(), got, m_consumed + got);
                }
                m_consumed += got;
            }
            if (m_inflater && !m_inflater->finished()) {
                finish_stream();
            }
        } catch (const InflateError& error) {
            fail(ZipFault::read_failed, error.what());
        } catch (const base::FileSystemError& error) {
            fail(ZipFault::read_failed, error.what());
        }
        if (m_check.size() != m_member.uncompressed_size) {
            fail(ZipFault::size_mismatch);
        }
        if (m_crc != m_member.crc32) {
            fail(ZipFault::crc_mismatch);
        }
        return m_check.size();
    }

private:
    [[noreturn]] void fail(ZipFault fault, std::string detail = {}) const
    {
        m_archive.fail(fault, &m_member, std::move(detail));
    }

    void deliver(const char* data, std::size_t size, std::uint64_t consumed)
    {
        if (const auto fault = m_check.add(size, consumed)) {
            fail(*fault);
        }
        m_crc = crc32_of(std::string_view(data, size), m_crc);
        m_sink(std::string_view(data, size));
    }

    void inflate_chunk(std::string_view chunk, bool last)
    {
        if (m_inflater->finished()) {
            fail(ZipFault::trailing_deflate_data);
        }
        const std::size_t got = chunk.size();
        // On the last chunk the loop goes on while the inflater still has output pending.
        while (!chunk.empty() || (last && !m_inflater->finished())) {
            // Ask for at most one byte past the declared size, so that a liar is caught at once.
            const std::uint64_t room =
                m_member.uncompressed_size - std::min(m_check.size(), m_member.uncompressed_size);
            const std::size_t capacity = std::min<std::uint64_t>(m_output.size(), room + 1);
            const auto step = m_inflater->step(chunk, m_output.data(), capacity);
            chunk.remove_prefix(step.consumed);
            if (step.produced > 0) {
                deliver(m_output.data(), step.produced, m_consumed + (got - chunk.size()));
            }
            if (step.finished) {
                if (!chunk.empty()) {
                    fail(ZipFault::trailing_deflate_data);
                }
                return;
            }
            if (step.consumed == 0 && step.produced == 0) {
                if (!chunk.empty()) {
                    fail(ZipFault::invalid_deflate_stream);
                }
                return;
            }
        }
    }

    // All input is in; the stream must end now (an empty member's stream may end without further input).
    void finish_stream()
    {
        const auto step = m_inflater->step({}, m_output.data(), 1);
        if (step.produced > 0) {
            deliver(m_output.data(), step.produced, m_consumed);
        }
        if (!step.finished) {
            fail(ZipFault::truncated_deflate_stream);
        }
    }

    const ZipArchive& m_archive;
    const ZipMember& m_member;
    const ZipArchive::Sink& m_sink;
    OutputCheck m_check;
    std::string m_input;
    std::string m_output;
    std::optional<Inflater> m_inflater;
    std::uint64_t m_consumed = 0;
    std::uint32_t m_crc = 0;
};

std::uint64_t ZipArchive::read(const ZipMember& member, const Sink& sink, std::uint64_t counted_before) const
{
    return MemberStream(*this, member, sink, counted_before).run();
}

std::string ZipArchive::read_all(const ZipMember& member, std::uint64_t counted_before) const
{
    std::string bytes;
    // DEFLATE expands at most about 1032 times, so a declared size the data cannot reach reserves nothing extra.
    const std::uint64_t reachable = member.compressed_size * (member.method == zip_records::METHOD_STORED ? 1 : 1032);
    bytes.reserve(std::min({member.uncompressed_size, reachable, m_options.limits.max_member_bytes}));
    read(member, [&bytes](std::string_view chunk) { bytes.append(chunk); }, counted_before);
    return bytes;
}

} // namespace zedo::formats
