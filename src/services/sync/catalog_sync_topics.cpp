// Placing the synchronised topics in their banks: which subject, bank and collection a topic belongs to, its
// defaults, and the rewriting of its content-addressed image references to the local copies.

#include <algorithm>

#include "base/json.h"
#include "base/paths.h"
#include "services/sync/catalog_sync_detail.h"
#include "services/sync/sync_cache.h"
#include "services/sync/sync_client.h"

namespace zedo::services::sync::detail {
namespace {

namespace fs = std::filesystem;
using base::Value;

// Subject 65 topics may carry no other chapter; place_topics both checks against this text and
// writes it into the question.
constexpr const char* kPublicFoundation = "公共基础";

// The question a topic carries: its `content_json` when that is a non-empty object, else the topic itself
// without the keys the cache added.
Value question_of(const Value& topic)
{
    // Only a non-empty object counts. A topic whose `content_json` is `{}`, null or text falls
    // through to the copy below, so it is not turned into a blank question.
    const Value* content = topic.get("content_json");
    if (content != nullptr && content->is_map() && !content->as_map().empty()) {
        return *content;
    }
    base::Map question;
    for (const auto& [key, value] : topic.as_map()) {
        // Keys such as `_entity_id` and `_revision` come from SyncCache::entities and would
        // otherwise end up in the catalogue. A key that is not text is kept.
        if (!(key.is_text() && key.as_text().starts_with("_"))) {
            question.set(key, value);
        }
    }
    return Value(std::move(question));
}

// A reference to a downloaded image becomes "assets/sync/<name>"; any other keeps its text with "/" separators.
Value rewrite_reference(const Value& reference, const fs::path& asset_root)
{
    if (!reference.is_text()) {
        return reference;
    }
    // The name must be recognised and the file must already be on disk, otherwise the original
    // reference is kept. The error-code overload makes a failed lookup count as "no such file"
    // instead of throwing and aborting the build.
    const std::optional<std::string> file = referenced_sync_file(reference.as_text());
    std::error_code error;
    if (file && fs::is_regular_file(asset_root / "sync" / base::utf8_path(*file), error)) {
        return Value("assets/sync/" + *file);
    }
    std::string text = reference.as_text();
    // For example, `img\a.png` becomes `img/a.png`.
    std::replace(text.begin(), text.end(), '\\', '/');
    return Value(text);
}

// Edits the question in place. Absent fields stay absent, and `option_images` keeps its form,
// whether a map by label or a list.
void rewrite_images(base::Map& question, const fs::path& asset_root)
{
    for (const char* key : {"question_image", "analysis_image"}) {
        if (Value* image = question.find(key)) {
            *image = rewrite_reference(*image, asset_root);
        }
    }
    Value* options = question.find("option_images");
    if (options != nullptr && options->is_map()) {
        // The map is rebuilt because its keys can change as well as its values: a label that is
        // not text is written as canonical JSON, so the integer 1 becomes "1".
        base::Map rewritten;
        for (const auto& [label, image] : options->as_map()) {
            rewritten.set(Value(label.is_text() ? label.as_text() : base::json::dumps_canonical(label)),
                          rewrite_reference(image, asset_root));
        }
        *options = Value(std::move(rewritten));
    } else if (options != nullptr && options->is_list()) {
        for (Value& image : options->items()) {
            image = rewrite_reference(image, asset_root);
        }
    }
}

// The subject of a topic, checked against the question's own claim and the delivered subjects.
std::string subject_of(const CatalogBuild& build, const Value& topic, const Value& question)
{
    // The claim comes from the question and the owner from the topic around it. With claim "66"
    // and owner "65" the build fails; with an empty claim and owner "65" the result is "65".
    const std::string claimed = member_text(question, "subject_code");
    const std::string owner = member_text(topic, "subject_id");
    if (!claimed.empty() && !owner.empty() && claimed != owner) {
        fail("topic content cannot impersonate another subject");
    }
    const std::string subject = claimed.empty() ? owner : claimed;
    if (!build.delivered.contains(subject)) {
        fail("topic refers to a hidden subject");
    }
    if (bank_of_subject(subject).empty()) {
        fail("subject has no explicit catalog bank mapping");
    }
    return subject;
}

// The collection list of the topic's bank in the catalogue being built.
Value& collection_of(CatalogBuild& build, const std::string& subject, base::Map& question)
{
    // The bank is derived from the subject. A question may repeat that bank's name but cannot
    // choose another, and an absent name means the mapped one.
    const std::string mapped = bank_of_subject(subject);
    std::string bank = member_text(Value(question), "bank_name");
    bank = bank.empty() ? mapped : bank;
    if (bank != mapped) {
        fail("topic bank does not belong to its subject");
    }
    std::string collection = member_text(Value(question), "collection");
    collection = collection.empty() ? "choice_questions" : collection;
    // These keys only decide where the question goes. Once read they are dropped, so the stored
    // question does not repeat its own location.
    for (const char* key : {"bank_name", "collection", "subject_code"}) {
        question.erase(Value(key));
    }
    // An absent collection has already become `choice_questions` here, so a subject 65 topic that
    // names none passes.
    if (subject == "65" && collection != "choice_questions") {
        fail("MS65 sync cannot import Python operation collections");
    }
    if (std::find(std::begin(COLLECTIONS), std::end(COLLECTIONS), collection) == std::end(COLLECTIONS)) {
        fail("topic uses an unsupported bank or collection");
    }
    // The result is a reference into `build.result`, so the caller has to append before anything
    // else reshapes that bank.
    Value* list = build.result.as_map().find(bank)->as_map().find(collection);
    if (list == nullptr || !list->is_list()) {
        fail("catalog does not support collection " + collection);
    }
    return *list;
}

// The internal id and knowledge point defaults, from the topic and its class.
void fill_defaults(const CatalogBuild& build, const std::string& subject, const Value& topic, base::Map& question)
{
    // The id falls back from `internal_id` to the topic's `source_id`, then its `id`, then the
    // cache's `_entity_id`. With an empty `source_id` and an `id` of 42, the question gets "42".
    if (member_text(Value(question), "internal_id").empty()) {
        std::string id = member_text(topic, "source_id");
        id = id.empty() ? member_text(topic, "id") : id;
        question.set(Value("internal_id"), id.empty() ? member_text(topic, "_entity_id") : id);
    }
    std::string point;
    // A topic with an unknown class is accepted and simply has no class name to offer. A known
    // class of another subject fails the build even when the question brings its own knowledge
    // point, because this check runs first.
    const auto found = build.classes.find(member_text(topic, "class_id"));
    if (found != build.classes.end()) {
        if (member_text(found->second, "subject_id") != subject) {
            fail("topic class belongs to another subject");
        }
        point = member_text(found->second, "name");
    }
    if (member_text(Value(question), "knowledge_point").empty()) {
        question.set(Value("knowledge_point"), point.empty() ? "其他" : point);
    }
}

} // namespace

// Topics arrive ordered by entity id as text, so "10" is placed before "2". The first topic that
// breaks a rule throws and ends the loop, leaving the earlier ones already appended to
// `build.result`.
void place_topics(CatalogBuild& build, const SyncCache& cache, const fs::path& asset_root)
{
    for (const Value& topic : cache.entities("topic")) {
        Value question_value = question_of(topic);
        const std::string subject = subject_of(build, topic, question_value);
        base::Map question = question_value.as_map();
        Value& collection = collection_of(build, subject, question);
        fill_defaults(build, subject, topic, question);
        if (subject == "65") {
            const std::string chapter = member_text(Value(question), "chapter");
            if (!chapter.empty() && chapter != kPublicFoundation) {
                fail("MS65 topic is outside public foundation scope");
            }
            question.set(Value("chapter"), kPublicFoundation);
        }
        // The topic's title image only fills a gap and never displaces the question's own image.
        // This must come before rewrite_images, or the filled-in reference would not be pointed at
        // the local copy.
        const std::string title_image = member_text(topic, "title_image");
        if (!title_image.empty() && member_text(Value(question), "question_image").empty()) {
            question.set(Value("question_image"), title_image);
        }
        rewrite_images(question, asset_root);
        collection.append(Value(std::move(question)));
        ++build.appended;
    }
}

} // namespace zedo::services::sync::detail
