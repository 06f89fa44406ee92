#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/run_command.h"
#include "support/temp_dir.h"

using zedo::testing::run_cli;

namespace {

std::string demo_root() {
    return (std::filesystem::path(std::getenv("ZEDO_SOURCE_DIR")) / "content/demo").string();
}

} // namespace

TEST(CliContentCheck, TheDemoSubjectsPassThePackageValidation) {
    for (const char* code : {"18", "66"}) {
        const auto run = run_cli("content-check " + demo_root() + " " + code);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find(std::string("content-check: subject ") + code + " valid"), std::string::npos)
            << run.output;
    }
    const auto ai = run_cli("content-check " + demo_root() + " 18");
    EXPECT_NE(ai.output.find("choice bank: 200 choice questions"), std::string::npos) << ai.output;
}

TEST(CliContentCheck, PrintsTheRefusal) {
    // The demo's WPS bank is a small sample, which the full audit of a package refuses.
    const auto wps = run_cli("content-check " + demo_root() + " 14");
    EXPECT_EQ(wps.status, 1);
    EXPECT_NE(wps.output.find("subject 14 REFUSED: WPS choice bank integrity validation failed"), std::string::npos)
        << wps.output;
    const auto unknown = run_cli("content-check " + demo_root() + " 16");
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.output.find("subject does not support update packages"), std::string::npos) << unknown.output;

    const zedo::testing::TempDir empty;
    std::ofstream(empty / "map.json") << "{\"schema_version\": 2}";
    const auto broken = run_cli("content-check " + empty.path().string() + " 18 --release-map " +
                                (empty / "map.json").string());
    EXPECT_EQ(broken.status, 1);
    EXPECT_NE(broken.output.find("subject release map schema is invalid"), std::string::npos) << broken.output;
    EXPECT_EQ(run_cli("content-check " + demo_root()).status, 2);
}
