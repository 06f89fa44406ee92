/*
 * Supplies the list of scored clauses for a question, keyed by question id and the SHA-256 of its
 * prompt text. The table comes either from a runtime file pinned by size and digest or from an
 * older bank whose canonical text has the approved digest. extract_scored_clauses looks a prompt
 * up in that table and loads the runtime file if the caller passes no table. covered_clause_ids
 * works separately on a list of rules and checks that each one names its own clause.
 */
#include "wps_presentation_scoring/clause_coverage.h"

#include <fstream>
#include <regex>

#include "base/errors.h"
#include "base/hash.h"
#include "base/json.h"
#include "wps_presentation_scoring/model_node.h"
#include "wps_spreadsheet_scoring/wps_spreadsheet_session.h"

namespace zedo::wps_presentation_scoring {

namespace fs = std::filesystem;

namespace {

const char* const MISSING =
    "Presentation runtime clause contract is missing; complete the WPS subject update before opening this bank";

// At most `limit` bytes of a file; FileSystemError when it cannot be opened or read.
std::string read_at_most(const fs::path& path, std::uint64_t limit)
{
    // Binary mode keeps line endings untouched; the callers compare and hash the exact bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw base::FileSystemError("cannot open " + path.string(), path.string());
    }
    std::string bytes(static_cast<std::size_t>(limit), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    // A file shorter than `limit` sets the end and fail flags but not bad, so it is no error;
    // gcount then gives the real length to trim to.
    if (in.bad()) {
        throw base::FileSystemError("cannot read " + path.string(), path.string());
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Splits at "/" and decodes each part as UTF-8, so the result does not depend on the platform's
// separator or narrow encoding. For "a/bc" it adds "a", moves start to 2, adds "bc", and ends with
// start at 5, past the size of 4.
fs::path under(const fs::path& root, std::string_view relative)
{
    fs::path path = root;
    for (std::size_t start = 0; start <= relative.size();) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        path /= fs::u8path(relative.substr(start, end - start));
        start = end + 1;
    }
    return path;
}

bool known_question(const std::string& id)
{
    // The three alternatives cover 001 to 009, 010 to 019 and 020, so 000 and 021 do not match.
    static const std::regex pattern("WPSPRESENT-Q(0(0[1-9]|1[0-9])|020)");
    return std::regex_match(id, pattern);
}

const base::Value& required(const base::Value& row, std::string_view key)
{
    const base::Value* value = row.get(key);
    if (value == nullptr) {
        throw base::KeyError(std::string(key));
    }
    return *value;
}

} // namespace

ClauseContract load_runtime_clause_contract(const std::optional<fs::path>& asset_root, const ClauseContractPin& pin)
{
    const fs::path root = asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root();
    std::string attributes;
    std::string bytes;
    try {
        // One byte more than expected is requested so that a longer file shows up as different;
        // reading just the expected size would let extra bytes at the end go unnoticed. The
        // contract file below is read the same way with pin.size + 1.
        attributes = read_at_most(under(root, RUNTIME_ATTRIBUTES_RELATIVE), RUNTIME_ATTRIBUTES_BYTES.size() + 1);
        if (attributes != RUNTIME_ATTRIBUTES_BYTES) {
            throw base::ValueError("Presentation runtime clause attributes differ from the declared resource");
        }
        bytes = read_at_most(under(root, RUNTIME_CONTRACT_RELATIVE), pin.size + 1);
    } catch (const base::FileSystemError&) {
        throw base::ValueError(MISSING);
    }
    // The size is compared first, so a file of the wrong length is refused without hashing.
    // Parsing starts once the bytes match the pin.
    if (bytes.size() != pin.size || base::sha256_hex(bytes) != pin.sha256) {
        throw base::ValueError("Presentation runtime clause contract SHA-256 mismatch");
    }
    const base::Value document = base::json::parse(bytes);
    const base::Value* version = document.get("schema_version");
    const base::Value* subject = document.get("subject_code");
    if (version == nullptr || !version->is_int() || version->as_int() != 1 || subject == nullptr ||
        !text_is(*subject, "wps_presentation")) {
        throw base::ValueError("Presentation runtime clause contract schema is invalid");
    }
    ClauseContract contract;
    for (const auto& row : required(document, "variants").items()) {
        const base::Value& question = required(row, "question_id");
        const base::Value& digest = required(row, "prompt_sha256");
        // If two variants share the same question id and prompt digest, the later one replaces the
        // earlier. One question may have several entries with different prompts.
        contract[{question.as_text(), digest.as_text()}] = required(row, "clauses");
    }
    return contract;
}

std::optional<ClauseContract> approved_legacy_clause_contract(const base::Value& bank, std::string_view approved_sha256)
{
    std::string canonical;
    try {
        canonical = base::json::dumps_canonical(bank);
    } catch (const base::ValueError&) {
        // A bank with values that have no canonical text (infinities) is not the approved one.
        return std::nullopt;
    }
    // A bank with another digest gives nothing rather than an error. The rebuild below therefore
    // runs on approved content, where a missing field would surface as a KeyError.
    if (base::sha256_hex(canonical) != approved_sha256) {
        return std::nullopt;
    }
    ClauseContract contract;
    for (const auto& question : required(bank, "questions").items()) {
        // Rules name their step by id but clauses store the step's ordinal, so this map translates
        // between them. A rule with an unknown step id makes at() throw.
        std::map<std::string, base::Value> ordinals;
        for (const auto& step : required(question, "practice_steps").items()) {
            ordinals[required(step, "id").as_text()] = required(step, "ordinal");
        }
        base::Value clauses = base::Value::list();
        for (const auto& rule : required(question, "scoring_rules").items()) {
            base::Map clause;
            clause.set("id", required(rule, "clause_id"));
            clause.set("step_ordinal", ordinals.at(required(rule, "step_id").as_text()));
            clause.set("text", required(rule, "requirement"));
            clauses.append(base::Value(std::move(clause)));
        }
        // The key has the same form as in the runtime contract, so extract_scored_clauses can use
        // either table.
        contract[{required(question, "id").as_text(), base::sha256_hex(required(question, "prompt").as_text())}] =
            std::move(clauses);
    }
    return contract;
}

base::Value extract_scored_clauses(const base::Value& prompt, const std::string& question_id,
                                   const std::optional<fs::path>& asset_root, const ClauseContract* contract)
{
    if (!prompt.is_text() || prompt.as_text().find_first_not_of(" \t\r\n\f\v") == std::string::npos) {
        throw base::ValueError("prompt must be a non-empty string");
    }
    // Checked before loading, so an unknown id fails without reading a file.
    if (!known_question(question_id)) {
        // Every live bank question is one of the twenty reviewed ones; no clause list is derived from text.
        throw base::ValueError("Presentation runtime clause contract has no reviewed prompt identity for " + question_id);
    }
    // Declared outside the branch because `contract` points into it until the lookup is done; the
    // clauses are returned by value.
    std::optional<ClauseContract> loaded;
    if (contract == nullptr) {
        loaded = load_runtime_clause_contract(asset_root);
        contract = &*loaded;
    }
    // The digest covers the exact prompt text, so a change of one character or space finds no
    // entry.
    const auto found = contract->find({question_id, base::sha256_hex(prompt.as_text())});
    if (found == contract->end() || !found->second.is_list() || found->second.items().empty()) {
        throw base::ValueError("Presentation runtime clause contract has no reviewed prompt identity for " + question_id);
    }
    return found->second;
}

std::set<std::string> covered_clause_ids(const base::Value& rules)
{
    if (!rules.is_list()) {
        throw base::ValueError("rules must be a list");
    }
    // regex_match needs the whole text to fit: "C001" passes, "C1", "c001" and "C0001" do not.
    static const std::regex canonical("C[0-9]{3}");
    std::set<std::string> bound;
    for (const auto& rule : rules.items()) {
        if (!rule.is_map()) {
            throw base::ValueError("rule must be a dictionary");
        }
        const base::Value* id = rule.get("clause_id");
        if (id == nullptr || !id->is_text() || !std::regex_match(id->as_text(), canonical)) {
            throw base::ValueError("rule clause_id must be canonical");
        }
        // insert reports false when the id is already in the set, which means two rules claim one
        // clause. An empty rule list gives an empty set.
        if (!bound.insert(id->as_text()).second) {
            throw base::ValueError("duplicate clause binding: " + id->as_text());
        }
    }
    return bound;
}

} // namespace zedo::wps_presentation_scoring
