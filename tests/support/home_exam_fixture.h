#pragma once

// The fixture of the mock-exam tests that start from a subject's home and may run again as a candidate process:
// one copy of the demo content per program, a folder of the test's own (or, in the candidate process, its
// parent's), the selector, the home and the answered boxes.

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "platform/environment.h"
#include "shell/ui/subject_home.h"
#include "shell/ui/subject_selector.h"
#include "support/box_answers.h"
#include "support/temp_dir.h"

namespace zedo::testing {

class HomeExamFixture : public ::testing::Test {
protected:
    static inline TempDir* content = nullptr;
    std::filesystem::path root;
    std::optional<TempDir> own;
    std::unique_ptr<shell::SubjectSelectorApp> selector;
    shell::SubjectHomeShell* home = nullptr;
    std::optional<BoxAnswers> boxes;

    /// Copies `demo` once for the whole run and makes the copy the content root, which is read once per process;
    /// the copy, or null in a candidate process (named by `child_variable`), which inherits its parent's root.
    static TempDir* copy_content(const std::filesystem::path& demo, const char* child_variable)
    {
        if (std::getenv(child_variable) != nullptr)
            return nullptr;
        content = new TempDir();
        std::filesystem::copy(demo, content->path(), std::filesystem::copy_options::recursive);
        ::setenv(platform::kContentRootVariable, content->path().c_str(), 1);
        return content;
    }

    static void TearDownTestSuite()
    {
        delete content;
        content = nullptr;
    }

    /// The test's folder: its parent's in a candidate process, which works on the same database and candidate
    /// folders; else a new one. Whether the folder is new.
    bool choose_root(const char* child_variable)
    {
        if (const char* shared = std::getenv(child_variable); shared != nullptr) {
            root = shared;
            return false;
        }
        own.emplace();
        root = own->path();
        return true;
    }

    void TearDown() override
    {
        if (boxes)
            for (const std::string& box : boxes->boxes)
                std::cerr << "box: " << box << std::endl;
        boxes.reset();
        delete home;
        selector.reset();
        QApplication::processEvents();
    }
};

} // namespace zedo::testing
