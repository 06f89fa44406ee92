#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zedo::base {

namespace detail {

/// One running OpenSSL digest context; Sha1 below fixes the algorithm and the digest size.
class DigestState {
public:
    explicit DigestState(const char* algorithm);
    ~DigestState();
    DigestState(DigestState&& other) noexcept;
    DigestState& operator=(DigestState&& other) noexcept;
    DigestState(const DigestState&) = delete;
    DigestState& operator=(const DigestState&) = delete;

    void update(const void* data, std::size_t size);
    /// Finalises into `out` (which must hold the digest size); later updates are refused.
    void finish(std::uint8_t* out, std::size_t size);

private:
    void* m_context = nullptr;
    bool m_finished = false;
};

} // namespace detail

/// Incremental SHA-256. digest() and hexdigest() finalise; the object cannot be updated afterwards.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    /// Adds raw bytes to the message.
    void update(const void* data, std::size_t size);
    /// Adds the bytes of `bytes` to the message.
    void update(std::string_view bytes);
    /// The 32-byte digest of everything added so far; finalises.
    std::array<std::uint8_t, 32> digest();
    /// The digest as 64 lower-case hexadecimal digits; finalises.
    std::string hexdigest();

private:
    /// The running state, held in place (OpenSSL's SHA256_CTX, whose size hash.cpp checks): scores hash tens of
    /// thousands of short texts, and a digest context costs more to set up than such a text costs to hash.
    alignas(8) unsigned char m_state[112];
    bool m_finished = false;
};

/// Incremental SHA-1, used only where stored formats name it. Same contract as Sha256.
class Sha1 {
public:
    Sha1();
    void update(const void* data, std::size_t size);
    void update(std::string_view bytes);
    /// The 20-byte digest; finalises.
    std::array<std::uint8_t, 20> digest();
    /// The digest as 40 lower-case hexadecimal digits; finalises.
    std::string hexdigest();

private:
    detail::DigestState m_state;
};

/// Lower-case hexadecimal SHA-256 of `bytes`.
std::string sha256_hex(std::string_view bytes);
/// Lower-case hexadecimal SHA-256 of a file's content, read in 1 MiB blocks; FileSystemError when unreadable.
std::string sha256_file_hex(const std::filesystem::path& path);
/// Lower-case hexadecimal SHA-1 of `bytes`.
std::string sha1_hex(std::string_view bytes);
/// Lower-case hexadecimal SHA-1 of a file's content, read in 1 MiB blocks; FileSystemError when unreadable.
std::string sha1_file_hex(const std::filesystem::path& path);

/// Lower-case hexadecimal form of arbitrary bytes.
std::string hex_lower(const void* data, std::size_t size);

} // namespace zedo::base
