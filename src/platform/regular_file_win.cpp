// File byte sources on Windows, with standard streams. Every open refuses anything but a regular file that is
// no link, so a path redirected after an earlier check is not read.
#include <fstream>
#include <system_error>

#include "base/errors.h"
#include "base/paths.h"
#include "formats/byte_source.h"

namespace zedo::formats {

namespace {

namespace fs = std::filesystem;

void require_regular_file(const fs::path& path)
{
    std::error_code error;
    if (!fs::is_regular_file(fs::symlink_status(path, error)) || error) {
        throw base::FileSystemError("not a regular file", base::path_utf8(path));
    }
}

class FileReader final : public ByteReader {
public:
    explicit FileReader(const fs::path& path) : m_path(path)
    {
        require_regular_file(path);
        m_stream.open(path, std::ios::binary);
        if (!m_stream) {
            throw base::FileSystemError("cannot open file", base::path_utf8(path));
        }
    }

    std::size_t read_at(std::uint64_t offset, char* out, std::size_t size) override
    {
        m_stream.clear();
        m_stream.seekg(static_cast<std::streamoff>(offset));
        if (!m_stream) {
            return 0;
        }
        m_stream.read(out, static_cast<std::streamsize>(size));
        if (m_stream.bad()) {
            throw base::FileSystemError("cannot read file", base::path_utf8(m_path));
        }
        return static_cast<std::size_t>(m_stream.gcount());
    }

private:
    fs::path m_path;
    std::ifstream m_stream;
};

class FileSource final : public ByteSource {
public:
    explicit FileSource(fs::path path) : m_path(std::move(path)) {}
    std::uint64_t size() const override
    {
        require_regular_file(m_path);
        std::error_code error;
        const std::uintmax_t bytes = fs::file_size(m_path, error);
        if (error) {
            throw base::FileSystemError("cannot inspect file: " + error.message(), base::path_utf8(m_path));
        }
        return bytes;
    }
    std::unique_ptr<ByteReader> open() const override { return std::make_unique<FileReader>(m_path); }
    fs::path path() const override { return m_path; }

private:
    fs::path m_path;
};

} // namespace

std::shared_ptr<ByteSource> file_source(const fs::path& path)
{
    FileReader probe(path);
    return std::make_shared<FileSource>(path);
}

} // namespace zedo::formats
