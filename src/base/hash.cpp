// SHA-256 uses OpenSSL's direct interface, which OpenSSL 3 marks deprecated but keeps: it runs the same
// block code as a digest context without the context's allocation and provider dispatch (about 80 against
// 200 ns for a short text here).
// The macro must come before the first OpenSSL header.
#define OPENSSL_SUPPRESS_DEPRECATED

#include "base/hash.h"
#include "base/paths.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

#include "base/errors.h"

namespace zedo::base {

namespace detail {

namespace {

EVP_MD_CTX* context_of(void* pointer)
{
    return static_cast<EVP_MD_CTX*>(pointer);
}

// The digest fetched once per process: a digest looked up by name is fetched again, under the library's
// lock, on every initialisation, which dominated the cost of hashing many short texts.
const EVP_MD* digest_named(const char* algorithm)
{
    if (std::strcmp(algorithm, "SHA256") == 0) {
        static EVP_MD* const sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return sha256;
    }
    if (std::strcmp(algorithm, "SHA1") == 0) {
        static EVP_MD* const sha1 = EVP_MD_fetch(nullptr, "SHA1", nullptr);
        return sha1;
    }
    return EVP_get_digestbyname(algorithm);
}

// A few digest contexts that a thread has finished with, kept for its next digests: making and freeing a
// context costs as much as hashing a short text, and scores hash tens of thousands of them. A context taken
// from here is initialised again before use, which resets it. The store itself is trivially destructible, so
// a digest finished while the thread's other objects are destroyed still finds it; the contexts are freed
// when the thread ends, and a context given back after that is freed at once.
struct SpareContexts {
    static constexpr int MAX_SPARE = 8;
    EVP_MD_CTX* contexts[MAX_SPARE];
    int count;
    bool closed;
};

thread_local SpareContexts spare{};

struct SpareContextsRelease {
    ~SpareContextsRelease()
    {
        while (spare.count > 0) {
            EVP_MD_CTX_free(spare.contexts[--spare.count]);
        }
        spare.closed = true;
    }
};

EVP_MD_CTX* take_context()
{
    // Constructing the release object registers its destructor for this thread.
    thread_local SpareContextsRelease release;
    (void)release;
    return spare.count > 0 ? spare.contexts[--spare.count] : EVP_MD_CTX_new();
}

void give_context(EVP_MD_CTX* context)
{
    if (context == nullptr) {
        return;
    }
    if (spare.closed || spare.count >= SpareContexts::MAX_SPARE) {
        EVP_MD_CTX_free(context);
        return;
    }
    spare.contexts[spare.count++] = context;
}

} // namespace

DigestState::DigestState(const char* algorithm)
{
    const EVP_MD* md = digest_named(algorithm);
    EVP_MD_CTX* context = take_context();
    if (md == nullptr || context == nullptr || EVP_DigestInit_ex(context, md, nullptr) != 1) {
        EVP_MD_CTX_free(context);
        throw std::runtime_error(std::string("digest unavailable: ") + algorithm);
    }
    m_context = context;
}

DigestState::~DigestState()
{
    give_context(context_of(m_context));
}

DigestState::DigestState(DigestState&& other) noexcept : m_context(other.m_context), m_finished(other.m_finished)
{
    other.m_context = nullptr;
}

DigestState& DigestState::operator=(DigestState&& other) noexcept
{
    if (this != &other) {
        give_context(context_of(m_context));
        m_context = other.m_context;
        m_finished = other.m_finished;
        other.m_context = nullptr;
    }
    return *this;
}

void DigestState::update(const void* data, std::size_t size)
{
    if (m_finished || m_context == nullptr) {
        throw std::logic_error("digest already finalised");
    }
    if (size != 0 && EVP_DigestUpdate(context_of(m_context), data, size) != 1) {
        throw std::runtime_error("digest update failed");
    }
}

void DigestState::finish(std::uint8_t* out, std::size_t size)
{
    if (m_finished || m_context == nullptr) {
        throw std::logic_error("digest already finalised");
    }
    unsigned int written = 0;
    if (EVP_DigestFinal_ex(context_of(m_context), out, &written) != 1 || written != size) {
        throw std::runtime_error("digest finalisation failed");
    }
    m_finished = true;
}

} // namespace detail

std::string hex_lower(const void* data, std::size_t size)
{
    static constexpr char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 0x0F]);
    }
    return out;
}

namespace {

static_assert(sizeof(SHA256_CTX) <= 112 && alignof(SHA256_CTX) <= 8, "Sha256 must hold a SHA256_CTX");

SHA256_CTX* sha256_state(unsigned char* bytes)
{
    return reinterpret_cast<SHA256_CTX*>(bytes);
}

} // namespace

Sha256::Sha256()
{
    if (SHA256_Init(sha256_state(m_state)) != 1) {
        throw std::runtime_error("digest unavailable: SHA256");
    }
}

Sha256::~Sha256()
{
    if (!m_finished) {
        OPENSSL_cleanse(m_state, sizeof m_state);
    }
}

void Sha256::update(const void* data, std::size_t size)
{
    if (m_finished) {
        throw std::logic_error("digest already finalised");
    }
    if (size != 0 && SHA256_Update(sha256_state(m_state), data, size) != 1) {
        throw std::runtime_error("digest update failed");
    }
}

void Sha256::update(std::string_view bytes)
{
    update(bytes.data(), bytes.size());
}

std::array<std::uint8_t, 32> Sha256::digest()
{
    if (m_finished) {
        throw std::logic_error("digest already finalised");
    }
    std::array<std::uint8_t, 32> out{};
    // SHA256_Final also wipes the state.
    if (SHA256_Final(out.data(), sha256_state(m_state)) != 1) {
        throw std::runtime_error("digest finalisation failed");
    }
    m_finished = true;
    return out;
}

std::string Sha256::hexdigest()
{
    const auto out = digest();
    return hex_lower(out.data(), out.size());
}

Sha1::Sha1() : m_state("SHA1") {}

void Sha1::update(const void* data, std::size_t size)
{
    m_state.update(data, size);
}

void Sha1::update(std::string_view bytes)
{
    m_state.update(bytes.data(), bytes.size());
}

std::array<std::uint8_t, 20> Sha1::digest()
{
    std::array<std::uint8_t, 20> out{};
    m_state.finish(out.data(), out.size());
    return out;
}

std::string Sha1::hexdigest()
{
    const auto out = digest();
    return hex_lower(out.data(), out.size());
}

namespace {

constexpr std::size_t kFileBlock = 1024 * 1024;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Feeds a file to `hasher` in 1 MiB blocks so that large banks never sit in memory whole.
template <typename Hasher>
std::string hash_file(const std::filesystem::path& path)
{
#ifdef _WIN32
    std::unique_ptr<std::FILE, FileCloser> file(::_wfopen(path.c_str(), L"rb"));
#else
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
#endif
    if (!file) {
        throw FileSystemError(std::string("cannot open file: ") + std::strerror(errno), base::path_utf8(path));
    }
    Hasher hasher;
    std::vector<unsigned char> block(kFileBlock);
    for (;;) {
        const std::size_t got = std::fread(block.data(), 1, block.size(), file.get());
        hasher.update(block.data(), got);
        if (got < block.size()) {
            break;
        }
    }
    if (std::ferror(file.get())) {
        throw FileSystemError("cannot read file", base::path_utf8(path));
    }
    return hasher.hexdigest();
}

} // namespace

std::string sha256_hex(std::string_view bytes)
{
    Sha256 hasher;
    hasher.update(bytes);
    return hasher.hexdigest();
}

std::string sha256_file_hex(const std::filesystem::path& path)
{
    return hash_file<Sha256>(path);
}

std::string sha1_hex(std::string_view bytes)
{
    Sha1 hasher;
    hasher.update(bytes);
    return hasher.hexdigest();
}

std::string sha1_file_hex(const std::filesystem::path& path)
{
    return hash_file<Sha1>(path);
}

} // namespace zedo::base
