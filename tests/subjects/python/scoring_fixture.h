#pragma once

#include <gtest/gtest.h>

#include "base/json.h"
#include "subjects/python/operation_scorer.h"
#include "support/python_standin.h"
#include "support/temp_dir.h"

#include <fstream>
#include <map>

// A candidate folder with real programs and a 3.5 stand-in interpreter, shared by the scorer tests.
namespace zedo::testing {

inline platform::EnvLookup env_of(std::map<std::string, std::string> values)
{
    return [values](const std::string& name) -> std::optional<std::string> {
        auto found = values.find(name);
        return found != values.end() ? std::optional<std::string>(found->second) : std::nullopt;
    };
}

class PythonScoringFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (system_python3().empty()) {
            GTEST_SKIP() << "python3 is not installed";
        }
        m_folder = m_dir / u8"考生文件夹";
        std::filesystem::create_directories(m_folder);
        m_python = write_python_standin(m_dir / "python35").string();
    }

    /// Writes a file of the candidate folder (bytes as given).
    void write(const std::string& name, const std::string& content) const
    {
        std::filesystem::path file = m_folder / std::filesystem::path(std::u8string(name.begin(), name.end()));
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << content;
    }

    /// A question record carrying its rules, as the mock exam freezes them.
    static base::Value question(const std::string& points_json, const std::string& id = "1")
    {
        base::Value config = base::json::parse("{\"points\": " + points_json + "}");
        return base::Value(base::Map{{"internal_id", id}, {"scoring_config", config}});
    }

    /// Scores with the operation scorer and the stand-in interpreter (or `command` when given).
    subjects::PythonScoringResult score(const std::string& points_json, const std::string& id = "1",
                                        std::optional<subjects::PythonCommand> command = std::nullopt)
    {
        subjects::PythonOperationScorer scorer(m_dir.path(), command ? *command : subjects::PythonCommand{m_python},
                                               env_of({}));
        return scorer.score(question(points_json, id), m_folder);
    }

    TempDir m_dir;
    std::filesystem::path m_folder;
    std::string m_python;
};

} // namespace zedo::testing
