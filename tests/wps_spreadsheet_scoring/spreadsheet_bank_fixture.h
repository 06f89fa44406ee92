#pragma once

// The demo WPS spreadsheet bank as a test fixture: a private copy of its bank file and asset folder, which a
// test may bend, and the parsed bank.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/file_read.h"
#include "base/json.h"
#include "base/value.h"
#include "support/source_tree.h"
#include "support/temp_dir.h"

namespace zedo::testing {

/// The demo bank copied under a fresh folder.
class DemoSpreadsheetBank {
public:
    DemoSpreadsheetBank()
    {
        namespace fs = std::filesystem;
        fs::create_directories(m_root.path() / "assets");
        fs::copy(demo_content_root() / "assets" / "wps_spreadsheet", m_root.path() / "assets" / "wps_spreadsheet",
                 fs::copy_options::recursive);
        fs::copy_file(demo_content_root() / "wps_spreadsheet_bank.json", bank_file());
    }
    const std::filesystem::path& root() const { return m_root.path(); }
    std::filesystem::path bank_file() const { return m_root.path() / "wps_spreadsheet_bank.json"; }
    base::Value bank() const { return base::json::parse(base::read_file_limited(bank_file(), 64u << 20)); }

private:
    TempDir m_root;
};

} // namespace zedo::testing
