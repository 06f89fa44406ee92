/*
 * Decides whether an exam window gets the exam-room look and serves that look's colours and
 * screenshot paths. The choice is expressed as a pointer: the shared theme object for the random
 * strategy, null for the application's own look. Callers pass that pointer back to reference_color
 * and reference_asset, which throw when it is null, so a window has to test it first or take
 * reference_visual_color, which needs no theme.
 */
#include "mock_exam/reference_theme.h"
#include "base/paths.h"

#include <algorithm>

#include "base/errors.h"
#include "shell/catalog_store.h"
#include "ui_kit/reference_exam_tokens.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;

const ReferenceRandomTheme& reference_random_theme()
{
    // A function-local static: built on first use and alive to the end of the program, so the
    // pointers handed out stay valid.
    static const ReferenceRandomTheme theme{
        ui_kit::REFERENCE_RANDOM_COLORS(),
        REFERENCE_RANDOM_PROFILE,
        {// entry and preparation
         "candidate_login", "candidate_confirm", "briefing_checked", "briefing_unchecked", "help_content",
         // drawing and loading
         "drawing_panel", "drawing_spinner", "loading_screen", "loading_spinner",
         // controller and choice section
         "control_start", "exam_top_bar", "choice_top", "choice_bottom", "answer_sheet", "answer_sheet_content",
         // operation sections
         "operation_shell", "operation_simple_shell", "operation_basic_shell", "operation_comprehensive_shell",
         // dialogs
         "start_confirm_dialog", "missing_files_dialog", "final_submit_progress", "scoring_progress",
         // finish and results
         "finish_screen", "score_result_top", "score_result_bottom", "score_detail_choice", "score_detail_operation"},
    };
    return theme;
}

const ReferenceRandomTheme* reference_theme_for_paper(const Value& paper)
{
    if (!paper.is_map())
        return nullptr;
    const Value* strategy = paper.get("strategy");
    if (strategy && strategy->is_text() && strategy->as_text() == "random")
        return &reference_random_theme();
    return nullptr;
}

std::string visual_profile_for_paper(const Value& paper)
{
    return reference_theme_for_paper(paper) ? REFERENCE_RANDOM_PROFILE : "default";
}

const ReferenceRandomTheme* exam_theme_for_config(const Value& config)
{
    if (!config.is_map())
        return nullptr;
    const Value* paper = config.get("_mock_exam_paper");
    if (!paper || !paper->is_map())
        paper = config.get("_mock_exam_prebuilt_paper");
    // A stored paper settles the matter even when the answer is null; the profile setting is not
    // consulted then. So a paper with another strategy keeps the default look despite a profile of
    // reference_random.
    if (paper && paper->is_map())
        return reference_theme_for_paper(*paper);
    const Value* profile = config.get("_mock_exam_visual_profile");
    if (profile && profile->is_text() && profile->as_text() == REFERENCE_RANDOM_PROFILE)
        return &reference_random_theme();
    return nullptr;
}

const std::string& reference_visual_color(const std::string& name)
{
    const auto& colors = ui_kit::REFERENCE_RANDOM_COLORS();
    const auto found = colors.find(name);
    if (found == colors.end())
        throw base::KeyError("unknown reference colour: " + name);
    return found->second;
}

namespace {

void require_reference(const ReferenceRandomTheme* theme)
{
    // Pointer and profile name are both tested, so a theme object built with another profile is
    // refused too.
    if (!theme || theme->profile != REFERENCE_RANDOM_PROFILE)
        throw base::ValueError("exam window has no reference theme");
}

} // namespace

const std::string& reference_color(const ReferenceRandomTheme* theme, const std::string& key)
{
    require_reference(theme);
    const auto found = theme->colors.find(key);
    if (found == theme->colors.end())
        throw base::KeyError("unknown reference colour: " + key);
    return found->second;
}

fs::path reference_asset_folder(const std::optional<fs::path>& content_root)
{
    const fs::path root = content_root ? *content_root : shell::catalog_location().resource_dir;
    return fs::absolute(root / "assets" / "mock_exam");
}

bool reference_asset_is_linked(const fs::path& file)
{
    // From the file up to the "assets" folder of the content root; the root and what lies above it are the user's.
    for (fs::path at = file; at.has_relative_path(); at = at.parent_path()) {
        // The link test comes before the name test, so that a linked "assets" folder itself
        // counts.
        if (base::is_reparse_point(at))
            return true;
        if (at.filename() == "assets")
            return false;
    }
    return false;
}

fs::path reference_asset(const ReferenceRandomTheme* theme, const std::string& name,
                         const std::optional<fs::path>& content_root)
{
    require_reference(theme);
    // The whitelist is tested before the path is built, so a name outside it, such as one with
    // path separators, does not become part of a path. Whether the file exists is left to the
    // caller.
    if (std::find(theme->assets.begin(), theme->assets.end(), name) == theme->assets.end())
        throw base::ValueError("unknown reference asset: " + name);
    return reference_asset_folder(content_root) / base::utf8_path(name + ".png");
}

} // namespace zedo::mock_exam
