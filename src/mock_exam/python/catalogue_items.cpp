/*
 * Resolves the paper first, since its subject code decides where the questions come from. A frozen
 * paper carries its own items and needs no catalogue; other papers combine a catalogue, a content
 * root and the attempt's identities. Both routes check their result before returning it, so a
 * caller gets a usable list or an exception.
 */
#include "mock_exam/python/catalogue_items.h"
#include "base/paths.h"

#include <filesystem>
#include <optional>

#include "base/errors.h"
#include "mock_exam/exam_items.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "mock_exam/record_access.h"
#include "shell/catalog_store.h"

namespace zedo::mock_exam {

namespace {

// Counted from zero: the 40 entries before it are not operation questions.
constexpr std::size_t FIRST_OPERATION_POSITION = 40;
constexpr std::size_t OPERATION_COUNT = 6;

} // namespace

// Returns a reference that can point into `attempt` or `config`, so neither may be a temporary if
// the result is kept.
const Value& python_operation_section_paper(const Value& config, const Value& attempt)
{
    const Value* stored = attempt.is_map() ? attempt.get("paper") : nullptr;
    if (stored && stored->is_map() && !stored->as_map().empty())
        return *stored;
    return records::map_or_empty(config.is_map() ? config.get("_mock_exam_paper") : nullptr);
}

std::vector<std::string> attempt_operation_ids(const Value& attempt)
{
    std::vector<std::string> ids;
    const Value* list = attempt.is_map() ? attempt.get("question_ids") : nullptr;
    if (!list || !list->is_sequence())
        return ids;
    const auto& all = list->items();
    // Stops at the end of the list or after six ids. A list of 43 gives three, from positions 40
    // to 42; a list of 40 gives none.
    for (std::size_t i = FIRST_OPERATION_POSITION; i < all.size() && ids.size() < OPERATION_COUNT; ++i)
        ids.push_back(config_text(all[i]));
    return ids;
}

Value python_operation_section_items(const Value& config, const Value& attempt,
                                     const std::function<Value()>& load_catalogue)
{
    const Value& paper = python_operation_section_paper(config, attempt);
    if (mock_exam::member_text(paper, "subject_code") == "66") {
        Value items = build_python_operation_items(paper);
        // The number is not checked here, unlike on the catalogue route below.
        if (!items.is_sequence() || items.items().empty())
            throw base::ValueError(OPERATION_ITEMS_MISSING);
        return items;
    }
    const Value* runtime = config.is_map() ? config.get("_subject_runtime_catalog") : nullptr;
    // The loaders are called only when the configuration holds no catalogue map, so a supplied one
    // avoids loading.
    const Value catalog = runtime && runtime->is_map() ? *runtime
                          : load_catalogue           ? load_catalogue()
                                                     : shell::load_catalog();
    const std::string root = mock_exam::member_text(config, "_subject_content_root");
    const std::filesystem::path content_root = root.empty() ? shell::catalog_location().resource_dir : base::utf8_path(root);
    const std::vector<std::string> ids = attempt_operation_ids(attempt);
    // No identities are passed on as nullopt rather than as an empty list, which asks for the
    // default selection.
    Value items = ids.empty() ? build_operation_items(catalog, std::nullopt, content_root)
                              : build_operation_items(catalog, ids, content_root);
    if (!items.is_sequence() || items.items().size() != OPERATION_COUNT)
        throw base::ValueError(OPERATION_ITEMS_MISSING);
    return items;
}

} // namespace zedo::mock_exam
