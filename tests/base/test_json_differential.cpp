// Reads generated JSON documents, well-formed and damaged, with both our reader and a real python3's json
// module, and requires the same verdict: both refuse, or both accept and write the same sorted ASCII text.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/json.h"
#include "base/utf8.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

using namespace zedo::base;

namespace {

// One line of output per input line: the sorted, ASCII-escaped dump, "ERROR", or "LONE-SURROGATE" when
// python took a lone surrogate escape (which our reader refuses on purpose).
constexpr const char* kScript = R"(
import json, sys
def has_surrogate(v):
    if isinstance(v, str):
        return any(0xD800 <= ord(c) <= 0xDFFF for c in v)
    if isinstance(v, list):
        return any(has_surrogate(x) for x in v)
    if isinstance(v, dict):
        return any(has_surrogate(k) or has_surrogate(x) for k, x in v.items())
    return False
out = []
for line in open(sys.argv[1], 'rb').read().split(b'\n'):
    try:
        v = json.loads(line.decode('utf-8'))
        out.append('LONE-SURROGATE' if has_surrogate(v) else json.dumps(v, sort_keys=True, separators=(',', ':')))
    except (ValueError, RecursionError):
        out.append('ERROR')
sys.stdout.write('\n'.join(out) + '\n')
)";

// Random documents from a fixed seed. White space never includes a line feed and strings escape theirs, so
// each document fits on one line.
class Generator {
public:
    // Each call advances the shared random state, so a document depends on the calls before it.
    // About one in eight is damaged, though damage can still leave valid JSON, for instance a
    // stray comma inside a string.
    std::string document()
    {
        std::string out;
        blanks(out);
        value(out, 0);
        blanks(out);
        if (pick(8) == 0) {
            damage(out);
        }
        return out;
    }

private:
    // The count must not be zero, since it is the divisor; results run from 0 to count - 1.
    unsigned pick(unsigned count) { return static_cast<unsigned>(m_random() % count); }

    void blanks(std::string& out)
    {
        // Three times in four nothing is added, otherwise one to three blanks.
        for (unsigned n = pick(4) == 0 ? pick(3) + 1 : 0; n > 0; --n) {
            out += " \t\r"[pick(3)];
        }
    }

    void value(std::string& out, int depth)
    {
        // From depth 4 on, the choice stops at case 5, so no further container can open. This
        // bounds the recursion: containers start at depths 0 to 3, and a document nests at most
        // four of them.
        switch (pick(depth < 4 ? 9 : 6)) {
        case 0:
        case 1:
            number(out);
            return;
        case 2:
        case 3:
            string(out);
            return;
        case 4:
            out += std::vector<const char*>{"true", "false", "null"}[pick(3)];
            return;
        case 5:
            // NaN and the infinities are not standard JSON, but Python's reader takes them by
            // default, and ours must agree.
            out += pick(6) == 0 ? std::vector<const char*>{"NaN", "Infinity", "-Infinity"}[pick(3)] : "0";
            return;
        case 6:
        case 7:
            container(out, depth, false);
            return;
        default:
            container(out, depth, true);
        }
    }

    void container(std::string& out, int depth, bool object)
    {
        out += object ? '{' : '[';
        blanks(out);
        for (unsigned i = 0, count = pick(5); i < count; ++i) {
            if (i > 0) {
                out += ',';
                blanks(out);
            }
            if (object) {
                // A small pool of names makes repeated keys common.
                out += std::vector<const char*>{"\"a\"", "\"b\"", "\"\\u0061\"", "\"é\"", "\"Z\"", "\"\""}[pick(6)];
                blanks(out);
                out += ':';
                blanks(out);
            }
            value(out, depth + 1);
            blanks(out);
        }
        out += object ? '}' : ']';
    }

    void number(std::string& out)
    {
        static const std::vector<const char*> shapes = {
            "0", "-0", "7", "-42", "123456789012345678", "-9223372036854775809", "18446744073709551616",
            "123456789012345678901234567890123456789012345", "0.5", "-0.0", "2.675", "1e16", "1E+2", "1.5e-7",
            "4.9e-324", "1e-400", "-1e400", "1.7976931348623157e308", "0.1000000000000000055511151231257827",
            "100000.0", "1e-05"};
        out += shapes[pick(static_cast<unsigned>(shapes.size()))];
        // The extra digits extend whatever part the literal ends with. "7" and 12 give 712, "1e16"
        // and 999 give an exponent far out of range, and "0" and 12 give 012, which both readers
        // must refuse for its leading zero.
        if (pick(3) == 0) {
            out += std::to_string(pick(1000));
        }
    }

    // Surrogate escapes are listed only as whole pairs, so a lone one can arise only when damage()
    // splits a pair.
    void string(std::string& out)
    {
        static const std::vector<const char*> escapes = {"\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t",
                                                         "\\u00e9", "\\u00E9", "\\u0000", "\\u001f", "\\u007F",
                                                         "\\ud83d\\ude00", "\\uD834\\uDD1E", "\\u4e2d"};
        static const std::vector<char32_t> characters = {U'a', U'Z', U' ', U'~', 0x7F, 0xE9, 0x4E2D, 0xFFFD, 0x1F600,
                                                         0x10FFFF};
        out += '"';
        for (unsigned i = 0, count = pick(6); i < count; ++i) {
            if (pick(2) == 0) {
                out += escapes[pick(static_cast<unsigned>(escapes.size()))];
            } else {
                append_utf8(out, characters[pick(static_cast<unsigned>(characters.size()))]);
            }
        }
        out += '"';
    }

    // Cuts the text short or puts a stray byte in it.
    void damage(std::string& out)
    {
        // The added one lets the position equal the length: a cut there changes nothing, and a
        // stray byte lands at the very end.
        const std::size_t at = pick(static_cast<unsigned>(out.size()) + 1);
        if (pick(2) == 0) {
            out.resize(at);
            return;
        }
        // The NUL is appended separately because a string built from a literal stops at its first
        // NUL. The bytes 0xFF and 0xC3 can make the text ill-formed UTF-8, which Python reports as
        // a ValueError while decoding.
        static const std::string strays = std::string(",]}\"\\x0:\x01\xff\xc3") + '\0';
        out.insert(at, 1, strays[pick(static_cast<unsigned>(strays.size()))]);
    }

    // The engine's sequence is fixed by the standard, so a failing document comes up again on the
    // next run.
    std::mt19937_64 m_random{20261221};
};

// Writes with the separators and key order that the script passes to json.dumps; ASCII escaping is
// the default on both sides. A refusal comes back as text that starts with "ERROR " and keeps the
// reason, which the lone-surrogate check needs. No JSON text starts that way, so the two outcomes
// cannot be confused.
std::string ours(const std::string& text)
{
    try {
        json::WriteStyle style;
        style.sort_keys = true;
        style.item_separator = ",";
        style.key_separator = ":";
        return json::dumps(json::parse(text), style);
    } catch (const ValueError& error) {
        return std::string("ERROR ") + error.what();
    }
}

} // namespace

TEST(JsonDifferential, ReaderAgreesWithPython)
{
    const zedo::testing::TempDir dir;
    Generator generator;
    std::vector<std::string> documents;
    for (int i = 0; i < 3000; ++i) {
        documents.push_back(generator.document());
    }
    std::string joined;
    for (const auto& document : documents) {
        joined += (joined.empty() ? "" : "\n") + document;
    }
    std::ofstream(dir / "documents.txt", std::ios::binary) << joined;
    std::ofstream(dir / "reference.py") << kScript;
    const auto run = zedo::testing::run_command("python3 '" + (dir / "reference.py").string() + "' '" +
                                                (dir / "documents.txt").string() + "' 2>/dev/null");
    // A nonzero status of any kind skips the test, as there is then no reference to compare with.
    if (run.status != 0) {
        GTEST_SKIP() << "python3 is not available";
    }
    std::istringstream lines(run.output);
    std::size_t accepted = 0;
    for (const auto& document : documents) {
        std::string expected;
        // Documents and output lines are paired by position, so the test stops at the first
        // missing line.
        ASSERT_TRUE(std::getline(lines, expected)) << "python3 gave fewer lines than documents";
        const std::string got = ours(document);
        SCOPED_TRACE(document);
        if (expected == "ERROR") {
            // Searching backwards from position 0 makes this a prefix test.
            EXPECT_EQ(got.rfind("ERROR ", 0), 0U) << got;
        } else if (expected == "LONE-SURROGATE") {
            EXPECT_NE(got.find("lone surrogate"), std::string::npos) << got;
        } else {
            EXPECT_EQ(got, expected);
            ++accepted;
        }
    }
    // Both kinds of verdict must have been exercised for the comparison to mean anything.
    EXPECT_GT(accepted, 1000U);
    // Of 3000 documents at most 2899 may be accepted, which leaves at least 101 that Python
    // refused or that held a lone surrogate.
    EXPECT_LT(accepted, documents.size() - 100);
}
