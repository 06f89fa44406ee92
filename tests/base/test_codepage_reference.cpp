// Compares the GBK and cp437 tables, byte sequence by byte sequence, with the codecs of a real Python
// interpreter, whose tables are the ones content files were written against.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/codepage.h"
#include "base/errors.h"
#include "support/temp_dir.h"

using namespace zedo::base;

namespace {

// Every one- and two-byte sequence with its decoding as code points in hex, or "-" when it does not decode.
constexpr const char* kScript = R"(
import sys
def show(b, codec):
    try:
        return ' '.join('%X' % ord(c) for c in b.decode(codec))
    except UnicodeDecodeError:
        return '-'
for codec in ('gbk', 'cp437'):
    for b in range(256):
        print(codec, '%02X' % b, show(bytes([b]), codec))
for lead in range(0x81, 0xFF):
    for trail in range(0x00, 0x100):
        print('gbk', '%02X%02X' % (lead, trail), show(bytes([lead, trail]), 'gbk'))
)";

// A stream from popen must be closed with pclose, which also waits for the child process.
// unique_ptr does not call the deleter for a null pointer.
struct PipeCloser {
    void operator()(std::FILE* pipe) const { pclose(pipe); }
};

// Writes the script into the folder, runs it and returns its standard output. Error output is
// discarded, so a missing interpreter gives an empty string, which the test takes as its cue to
// skip.
std::string run_python(const std::filesystem::path& folder)
{
    const std::filesystem::path script = folder / "tables.py";
    // The unnamed stream closes at the end of this statement, so the script is complete on disk
    // before Python opens it.
    std::ofstream(script) << kScript;
    const std::string command = "python3 '" + script.string() + "' 2>/dev/null";
    std::unique_ptr<std::FILE, PipeCloser> pipe(popen(command.c_str(), "r"));
    std::string out;
    char buffer[65536];
    // Testing pipe first covers a failed popen; otherwise reading goes on until fread returns 0.
    for (std::size_t got; pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) {
        out.append(buffer, got);
    }
    return out;
}

// Renders our decoding in the script's format: code points in hex separated by spaces, or "-" on
// ValueError. It also checks the way back to bytes; an encoder that throws ends in the same catch,
// and its "-" then differs from the text Python printed.
std::string ours(const std::string& codec, const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    try {
        const std::string text = decode_bytes(bytes, codec);
        EXPECT_EQ(encode_text(text, codec), bytes) << codec << " " << hex;
        std::string shown;
        for (std::size_t pos = 0; pos < text.size();) {
            const auto lead = static_cast<unsigned char>(text[pos]);
            // The lead byte gives the sequence length, which relies on decode_bytes returning
            // valid UTF-8. For 中 (E4 B8 AD) the length is 3 and the mask 0x0F leaves 4; the next
            // bytes make it 0x138 and then 0x4E2D.
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
            for (std::size_t i = 1; i < length; ++i) {
                cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
            }
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "%s%X", shown.empty() ? "" : " ", static_cast<unsigned>(cp));
            shown += buffer;
            pos += length;
        }
        return shown;
    } catch (const ValueError&) {
        return "-";
    }
}

} // namespace

TEST(CodepageReference, TablesMatchThePythonCodecsExactly)
{
    const zedo::testing::TempDir dir;
    const std::string table = run_python(dir.path());
    if (table.empty()) {
        GTEST_SKIP() << "python3 is not available";
    }
    std::istringstream lines(table);
    std::string line;
    std::size_t compared = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string codec;
        std::string hex;
        fields >> codec >> hex;
        std::string expected;
        // The decoding may itself contain spaces, so the rest of the line is taken whole and only
        // the separating space in front is removed.
        std::getline(fields, expected);
        expected.erase(0, expected.find_first_not_of(' '));
        EXPECT_EQ(ours(codec, hex), expected) << codec << " " << hex;
        ++compared;
    }
    // Two codecs with 256 single bytes each, plus leads 0x81 to 0xFE (126) with 256 trail bytes,
    // make 32768 lines. Output cut short therefore fails here even if every line read so far
    // matched.
    EXPECT_EQ(compared, 512U + 126U * 256U);
}
