/*
 * Gives every page test its own temporary folder, a home window that carries a runtime, and hooks
 * that record folders opened and programs started instead of acting on them. A test loads a bank
 * first and calls open second, because the page takes its subject, bank and settings from the
 * fixture when it is created. Teardown deletes the page while everything it was built from still
 * exists.
 */
#pragma once

// A subject-66 home with a runtime on a small bank in a temporary folder, and the Python operation page opened
// from it, shared by the page's GUI tests.

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <utility>

#include "base/json.h"
#include "pages/operation/ui/page.h"
#include "shell/subject_runtime.h"
#include "support/temp_dir.h"

namespace zedo::pages::testing {

namespace fs = std::filesystem;

/// A home window that carries a runtime.
class FakeHome : public QWidget, public shell::SubjectRuntimeHolder {
public:
    shell::SubjectRuntimeContext runtime;
    // Points at the public member itself, so a bank loaded later through home.runtime is seen by
    // the next reader.
    const shell::SubjectRuntimeContext* subject_runtime() const override { return &runtime; }
};

// The lookup owns a copy of the map, so it may outlive the argument. An unknown name gives
// nullopt, not an empty string.
inline platform::EnvLookup env_of(std::map<std::string, std::string> values)
{
    return [values](const std::string& name) -> std::optional<std::string> {
        const auto found = values.find(name);
        return found == values.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
}

inline void write_file(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    // Binary mode keeps "\n" as one byte on Windows too. The temporary stream closes at the end of
    // the statement, so the text is on disk before the page looks for it.
    std::ofstream(path, std::ios::binary) << text;
}

class OperationPageTest : public ::testing::Test {
protected:
    OperationPageTest()
    {
        settings.app_dir = dir / "app";
        settings.candidate_rules.candidate_root = dir / "kswjj";
        settings.candidate_rules.temp_folder = dir / "tmp";
        // Every lookup through this hook comes back unset, whatever the machine running the tests
        // has defined.
        settings.env = env_of({});
        settings.open_folder = [this](const fs::path& folder) { opened_folders.push_back(folder); };
        settings.start_program = [this](const std::vector<std::string>& command) { started.push_back(command); };
        fs::create_directories(settings.app_dir);
    }

    ~OperationPageTest() override
    {
        // The QPointer is null if the page has already deleted itself, which makes this delete
        // harmless. The members are destroyed only after this body.
        delete page.data();
        QApplication::processEvents();
    }

    fs::path content_root() const { return dir / "content"; }
    fs::path candidate_folder() const { return dir / "kswjj" / "1163386350592016"; }

    /// A subject-66 runtime whose operation bank `bank` holds the records (JSON list).
    void use_bank(const std::string& bank, const std::string& records_json)
    {
        home.runtime.code = "66";
        home.runtime.subject = {"66", "二级Python", "二级", false, ""};
        set_operation_bank(bank, base::json::parse(records_json));
    }

    /// A subject-14 runtime whose operation bank `bank` holds `records` (a list).
    void use_wps_bank(const std::string& bank, base::Value records)
    {
        home.runtime.code = "14";
        home.runtime.subject = {"14", "一级WPS", "一级", false, ""};
        set_operation_bank(bank, std::move(records));
    }

    /// Resources of the current runtime whose only operation bank is `bank`.
    void set_operation_bank(const std::string& bank, base::Value records)
    {
        // Starts from a new map each time, so a second call replaces the earlier bank instead of
        // adding to it.
        base::Value resources = base::Value::map();
        auto& map = resources.as_map();
        map["content_root"] = content_root().string();
        map["choice_bank"] = base::Value::map();
        base::Value banks = base::Value::map();
        banks.as_map()[bank] = std::move(records);
        map["operation_banks"] = banks;
        map["chapter_banks"] = base::Value::map();
        home.runtime.resources = resources;
    }

    // The kind is not the bank's key: "basic_operation" reads bank "basic" and
    // "simple_application" reads "simple". Delete an earlier page before opening another, since
    // teardown knows only the last one.
    PythonBasicOperationPage* open(const std::string& kind = "basic_operation")
    {
        page = PythonBasicOperationPage::create(&home, &home, home.runtime.subject, kind, settings);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page));
        return page;
    }

    /// Three basic-operation records: the first two with materials and answers in the content root.
    void use_three_basic_questions()
    {
        use_bank("basic", R"([
            {"internal_id": 20054, "title": "补全 PY102.py。\n提示：使用 IDLE。", "score": 5, "exam_sessions": [77],
             "raw_materials_folder": "assets/basic_operation/20054/materials",
             "reference_answer_path": "assets/basic_operation/20054/answers"},
            {"internal_id": 20055, "title": "第二题 jieba 分词", "analysis": "Jieba 平均长度", "score": 5,
             "exam_sessions": [76], "raw_materials_folder": "assets/basic_operation/20055/materials"},
            {"internal_id": 20056, "title": "第三题", "score": 5, "exam_sessions": [75]}])");
        // Material and answer share a name but differ in content, so a test can tell which was
        // copied last.
        write_file(content_root() / "assets/basic_operation/20054/materials/PY102.py", "s = input()\n");
        write_file(content_root() / "assets/basic_operation/20054/answers/PY102.py", "print(1.6)\n");
        write_file(content_root() / "assets/basic_operation/20055/materials/PY103.py", "pass\n");
    }

    // Declared first and so destroyed last, after the home and settings that refer to it.
    zedo::testing::TempDir dir;
    FakeHome home;
    OperationPageSettings settings;
    QPointer<PythonBasicOperationPage> page;
    std::vector<fs::path> opened_folders;
    std::vector<std::vector<std::string>> started;
};

} // namespace zedo::pages::testing
