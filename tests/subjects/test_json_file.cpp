// Content JSON files read whole: a damaged file is refused naming the file, the place and the fault, and the
// reading that must not raise keeps that refusal for callers that tell damage from absence.

#include <gtest/gtest.h>

#include <fstream>

#include "base/damaged_content.h"
#include "subjects/json_file.h"
#include "support/temp_dir.h"

namespace zedo::subjects {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(JsonFile, DamagedContentNamesTheFileAndThePlace)
{
    const zedo::testing::TempDir dir;
    const fs::path bank = dir / "bank.json";
    struct Case {
        const char* name;
        std::string bytes;
        std::string where;
    };
    const std::vector<Case> cases = {
        {"truncated", "{\n  \"questions\": [\n    {\"id\": 1},\n    {\"id\": ", "第 4 行，第 12 列（第 45 字节）"},
        {"after a byte-order mark", "\xEF\xBB\xBF[1,]", "第 1 行，第 4 列（第 6 字节）"},
        {"not UTF-8", "{\n\"a\": \"\xff\"}", "第 2 行，第 7 列（第 8 字节）"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        write(bank, item.bytes);
        base::json::ParseOptions options;
        options.allow_bom = true;
        try {
            read_json_document(bank, options);
            ADD_FAILURE() << "no error";
        } catch (const base::DamagedContentError& damaged) {
            EXPECT_EQ(damaged.path(), bank.string());
            EXPECT_EQ(damaged.where(), item.where);
            const std::string message = damaged.what();
            EXPECT_NE(message.find("内容文件已损坏"), std::string::npos) << message;
            EXPECT_NE(message.find(bank.string()), std::string::npos) << message;
            EXPECT_NE(message.find(item.where), std::string::npos) << message;
        }
        const JsonFileRead read = read_json_file(bank, options);
        ASSERT_TRUE(read.damaged);
        EXPECT_EQ(read.failure, read.damaged->what());
    }
    // A missing file is no damage, and a refusal of the options (a duplicate key) stays a plain ValueError.
    EXPECT_FALSE(read_json_file(dir / "missing.json").damaged);
    write(bank, R"({"a": 1, "a": 2})");
    base::json::ParseOptions refuse;
    refuse.duplicate_keys = base::json::DuplicateKeys::Refuse;
    EXPECT_FALSE(read_json_file(bank, refuse).damaged);
    EXPECT_FALSE(read_json_file(bank, refuse).failure.empty());
}

} // namespace
} // namespace zedo::subjects
