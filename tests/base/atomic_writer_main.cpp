// A child program for the crash test: performs many atomic replacements of one file, each with a
// self-describing payload, so that a parent can kill it at any moment and check what is left.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/atomic_file.h"
#include "base/hash.h"

namespace {

// The payload of one round: a header line with the round, the body size and the body's SHA-256, then the body.
// Sizes vary so that a torn write would show as a wrong size or digest.
std::string payload(int round)
{
    const std::size_t size = static_cast<std::size_t>((round * 7919) % 200000);
    std::string body(size, static_cast<char>('a' + round % 26));
    const std::string header = "zedo-atomic " + std::to_string(round) + " " + std::to_string(size) + " " +
        zedo::base::sha256_hex(body) + "\n";
    return header + body;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s TARGET ROUNDS random|thread\n", argv[0]);
        return 2;
    }
    zedo::base::AtomicWriteOptions options;
    options.naming = std::string(argv[3]) == "thread" ? zedo::base::TempNaming::ProcessThread
                                                      : zedo::base::TempNaming::RandomHex;
    const int rounds = std::atoi(argv[2]);
    for (int round = 0; round < rounds; ++round) {
        zedo::base::atomic_write_bytes(argv[1], payload(round), options);
    }
    return 0;
}
