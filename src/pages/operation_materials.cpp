/*
 * Carries out the candidate-folder actions of a question and reports each result as a notice
 * instead of showing a window. Materials and answers share one copy routine, which differs only in
 * the table of texts and the question field it is given. That routine finds the source, tests the
 * target, and only then replaces the folder's contents. Listing the material files is separate and
 * changes nothing on disk; its result is meant to go to the refusal check before a window opens.
 */
#include "pages/operation_materials.h"
#include "base/paths.h"

#include "base/errors.h"
#include "base/record_text.h"

namespace zedo::pages {

namespace fs = std::filesystem;

namespace {

/// The texts of one kind of copy: the materials or the full-score answer.
struct CopyTexts {
    // The question field that holds the source path; the rest of the table is wording for the
    // notices.
    const char* key;
    const char* missing_config_title;
    const char* missing_config_text;
    const char* missing_source_title;
    const char* missing_source_text;
    const char* unsafe_text;
    // Shown without a path, unlike the missing-source and unsafe-folder texts, which are followed
    // by a new line and the path concerned.
    const char* overlap_text;
    const char* failure_title;
    const char* failure_text;
};

constexpr CopyTexts MATERIAL_TEXTS{"raw_materials_folder",
                                   "题目素材未配置",
                                   "当前题目尚未配置题目素材，请先在题库研发工具中配置。",
                                   "题目素材不存在",
                                   "未找到当前题目的题目素材：",
                                   "考生文件夹路径不安全，已取消抽取：",
                                   "题目素材与考生文件夹不能嵌套或重合。",
                                   "抽取失败",
                                   "抽取资源时发生错误："};

constexpr CopyTexts ANSWER_TEXTS{"reference_answer_path",
                                 "参考答案未配置",
                                 "当前题目尚未配置参考答案文件或目录，请先在题库研发工具中配置。",
                                 "参考答案不存在",
                                 "未找到当前题目的参考答案：",
                                 "考生文件夹路径不安全，已取消复制参考答案：",
                                 "参考答案与考生文件夹不能嵌套或重合。",
                                 "复制失败",
                                 "复制参考答案时发生错误："};

CopyOutcome refused(PageNotice::Kind kind, std::string title, std::string text)
{
    return {false, {kind, std::move(title), std::move(text)}};
}

// Every refusal before the replacement leaves the candidate folder as it was, so the tests must
// stay ahead of it. A blank field is only information, a missing source is a warning, and a
// forbidden target or a failed copy is an error.
CopyOutcome copy_into_candidate_folder(const base::Value& question, const MaterialsSetup& setup, const CopyTexts& texts)
{
    const std::string configured = base::member_text(question, texts.key);
    if (configured.empty()) {
        return refused(PageNotice::Kind::information, texts.missing_config_title, texts.missing_config_text);
    }
    const fs::path source = resolve_config_path(configured, setup.config_root);
    std::error_code error;
    if (!fs::exists(source, error)) {
        return refused(PageNotice::Kind::warning, texts.missing_source_title,
                       std::string(texts.missing_source_text) + "\n" + base::path_utf8(source));
    }
    // Both paths are resolved here, and the same resolved values are tested and then used for the
    // copy. A source file in a `materials` or `answers` folder widens to that whole folder, so the
    // overlap test covers everything that will be copied.
    const fs::path bundle = resolved_page_path(resource_bundle_source(source));
    const fs::path folder = resolved_page_path(question_candidate_folder(question, setup.rules));
    if (!is_safe_candidate_folder(folder, setup.rules)) {
        return refused(PageNotice::Kind::error, "路径不安全", std::string(texts.unsafe_text) + "\n" + base::path_utf8(folder));
    }
    // The target is emptied before copying. With a target `q1` and a source `q1/materials`, the
    // source would be deleted first.
    if (paths_overlap(bundle, folder)) {
        return refused(PageNotice::Kind::error, "路径不安全", texts.overlap_text);
    }
    try {
        replace_candidate_folder_contents(folder, bundle);
    } catch (const std::exception& failure) {
        // The folder may already be emptied or half filled at this point, and nothing is rolled
        // back. Another attempt starts by emptying it again.
        return refused(PageNotice::Kind::error, texts.failure_title,
                       std::string(texts.failure_text) + "\n" + failure.what());
    }
    return {true, {}};
}

} // namespace

fs::path question_candidate_folder(const base::Value& question, const CandidateFolderRules& rules)
{
    return candidate_folder_path(base::member_text(question, "candidate_folder"), rules);
}

CopyOutcome copy_question_materials(const base::Value& question, const MaterialsSetup& setup)
{
    return copy_into_candidate_folder(question, setup, MATERIAL_TEXTS);
}

CopyOutcome apply_question_answer(const base::Value& question, const MaterialsSetup& setup)
{
    CopyOutcome outcome = copy_into_candidate_folder(question, setup, ANSWER_TEXTS);
    // Only a success gets the new notice; a refusal keeps the one that explains it.
    if (outcome.ok) {
        outcome.notice = {PageNotice::Kind::information, "", "满分答案生成成功，文件已经保存到考生文件夹"};
    }
    return outcome;
}

MaterialFiles material_files_for_question(const base::Value& question, const MaterialsSetup& setup)
{
    MaterialFiles result;
    const std::string configured = base::member_text(question, "raw_materials_folder");
    if (configured.empty()) {
        return result;
    }
    // The source is set even when it turns out not to exist, because materials_window_refusal
    // prints it in its warning.
    result.source = resolve_config_path(configured, setup.config_root);
    std::error_code error;
    result.exists = fs::exists(*result.source, error);
    if (result.exists) {
        // A configured file inside a `materials` folder lists its sibling files too, matching what
        // the copy would take.
        result.files = material_files_in(resource_bundle_source(*result.source));
    }
    return result;
}

PageNotice materials_window_refusal(const MaterialFiles& materials)
{
    // Must come before the existence test, since the warning below reads the optional source.
    if (!materials.source) {
        return {PageNotice::Kind::information, "原始素材未配置",
                "当前题目尚未配置原始素材，请先在题库研发工具中配置。"};
    }
    if (!materials.exists) {
        return {PageNotice::Kind::warning, "原始素材不存在",
                "未找到当前题目的原始素材：\n" + base::path_utf8(*materials.source)};
    }
    return {};
}

std::string material_display_id(const base::Value& question)
{
    const std::string material = base::member_text(question, "material_internal_id");
    return material.empty() ? base::member_text(question, "internal_id") : material;
}

} // namespace zedo::pages
