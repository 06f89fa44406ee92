// Opens arbitrary bytes as a presentation package and builds its model; then scores the same bytes as the
// packaged archive "WPP.zip" beside a fixed candidate presentation that plays the video "intro.mp4" from its
// folder (the seeds that pack both reach the comparison of the packed deck with the candidate). The reader may refuse only with a value
// error, and the artifact rule turns every fault into a result, so nothing may come out of it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "base/errors.h"
#include "base/value.h"
#include "fuzz_support.h"
#include "wps_presentation_scoring/model/builder.h"
#include "wps_presentation_scoring/package/reader.h"
#include "wps_presentation_scoring/rules/artifacts.h"

namespace {

using namespace zedo;

const base::Value& artifact_rule()
{
    static const base::Value rule(base::Map{{"rule_id", "artifact"},
                                            {"type", "candidate_artifact"},
                                            {"selector", base::Map{{"aspect", "archive_valid"}}},
                                            {"expected", true}});
    return rule;
}

const std::filesystem::path& candidate()
{
    static const std::filesystem::path path = [] {
        const auto target = fuzz::scratch_folder() / "candidate.pptx";
        std::filesystem::copy_file(ZEDO_FUZZ_CANDIDATE_PPTX, target, std::filesystem::copy_options::overwrite_existing);
        // The same bytes as MOVIE in make_seeds.py.
        fuzz::write_scratch("intro.mp4", "not really a movie, but bytes to compare");
        return target;
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace zedo::wps_presentation_scoring;
    const auto bytes = fuzz::as_text(data, size);
    const auto path = fuzz::write_scratch("deck.pptx", bytes);
    try {
        const PptxPackage package(path, 64ll << 20, 32ll << 20);
        for (const auto& part : package.part_names()) {
            (void)package.relationships(part);
        }
        ModelBuilder builder(package);
        (void)builder.build();
    } catch (const base::ValueError&) {
    }

    const auto archive = candidate().parent_path() / "WPP.zip";
    fuzz::write_scratch("WPP.zip", bytes);
    (void)evaluate_candidate_artifact(candidate(), artifact_rule());
    std::error_code ignored;
    std::filesystem::remove(archive, ignored);
    return 0;
}
