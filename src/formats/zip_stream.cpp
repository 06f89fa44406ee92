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
        if (m_limits.max_ratio && m_size > std::max<std::uint64_t>(1, consumed) * *m_limits.max_ratio) {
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

std::uint64_t ZipArchive::read(const ZipMember& member, const Sink& sink, std::uint64_t counted_before) const
{
    const bool deflated = member.method == zip_records::METHOD_DEFLATED;
    OutputCheck check(*this, member, counted_before);
    std::uint32_t crc = 0;
    const auto deliver = [&](const char* data, std::size_t size, std::uint64_t consumed) {
        if (const auto fault = check.add(size, consumed)) {
            fail(*fault, &member);
        }
        crc = crc32_of(std::string_view(data, size), crc);
        sink(std::string_view(data, size));
    };
    std::string input(std::min<std::uint64_t>(INFLATE_CHUNK, member.compressed_size), '\0');
    std::string output(deflated ? INFLATE_CHUNK : 0, '\0');
    std::optional<Inflater> inflater;
    if (deflated) {
        inflater.emplace(Inflater::Format::raw_deflate);
    }
    try {
        auto reader = m_source->open();
        std::uint64_t consumed = 0;
        while (consumed < member.compressed_size) {
            const std::size_t want = std::min<std::uint64_t>(input.size(), member.compressed_size - consumed);
            const std::size_t got = reader->read_at(member.data_offset + consumed, input.data(), want);
            if (got == 0) {
                fail(ZipFault::member_truncated, &member);
            }
            std::string_view chunk(input.data(), got);
            if (!deflated) {
                consumed += got;
                deliver(chunk.data(), chunk.size(), consumed);
                continue;
            }
            if (inflater->finished()) {
                fail(ZipFault::trailing_deflate_data, &member);
            }
            while (!chunk.empty() || (!inflater->finished() && consumed + got == member.compressed_size)) {
                // Ask for at most one byte past the declared size, so that a liar is caught at once.
                const std::uint64_t room = member.uncompressed_size - std::min(check.size(), member.uncompressed_size);
                const std::size_t capacity = std::min<std::uint64_t>(output.size(), room + 1);
                const auto step = inflater->step(chunk, output.data(), capacity);
                chunk.remove_prefix(step.consumed);
                if (step.produced > 0) {
                    deliver(output.data(), step.produced, consumed + (got - chunk.size()));
                }
                if (step.finished) {
                    if (!chunk.empty()) {
                        fail(ZipFault::trailing_deflate_data, &member);
                    }
                    break;
                }
                if (step.consumed == 0 && step.produced == 0) {
                    if (chunk.empty()) {
                        break;
                    }
                    fail(ZipFault::invalid_deflate_stream, &member);
                }
            }
            consumed += got;
        }
        if (deflated && !inflater->finished()) {
            // The stream may end without consuming further input, as with an empty member.
            const auto step = inflater->step({}, output.data(), 1);
            if (step.produced > 0) {
                deliver(output.data(), step.produced, consumed);
            }
            if (!step.finished) {
                fail(ZipFault::truncated_deflate_stream, &member);
            }
        }
    } catch (const InflateError& error) {
        fail(ZipFault::read_failed, &member, error.what());
    } catch (const base::FileSystemError& error) {
        fail(ZipFault::read_failed, &member, error.what());
    }
    if (check.size() != member.uncompressed_size) {
        fail(ZipFault::size_mismatch, &member);
    }
    if (crc != member.crc32) {
        fail(ZipFault::crc_mismatch, &member);
    }
    return check.size();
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
