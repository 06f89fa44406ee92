/*
 * Supplies the scored clauses of a question's prompt and the set of clause ids that a rule list
 * binds. Reviewed clauses come from a contract keyed by question id and prompt digest, which is
 * read from a pinned file or rebuilt from the rules of an approved bank. Both sources yield the
 * same map, so extract_scored_clauses looks prompts up in either. Questions outside the known
 * twenty skip the contract, and their prompt is cut into sections, circled items and fragments
 * instead. File content is compared with its expected bytes or digest before it is parsed.
 */
#include "wps_presentation_scoring/bank/clause_coverage.h"
#include "base/paths.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/hash.h"
#include "base/json.h"
#include "base/utf8.h"
#include "wps_presentation_scoring/model/node.h"
#include "wps_spreadsheet_scoring/session/wps_spreadsheet_session.h"

namespace zedo::wps_presentation_scoring {

namespace fs = std::filesystem;

namespace {

const char* const MISSING =
    "Presentation runtime clause contract is missing; complete the WPS subject update before opening this bank";

// At most `limit` bytes of a file; FileSystemError when it cannot be opened or read.
std::string read_at_most(const fs::path& path, std::uint64_t limit)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw base::FileSystemError("cannot open " + base::path_utf8(path), base::path_utf8(path));
    }
    std::string bytes(static_cast<std::size_t>(limit), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(limit));
    // Reaching the end early sets only the fail and end flags, so a file shorter than the limit is
    // no error. gcount then tells how much arrived.
    if (in.bad()) {
        throw base::FileSystemError("cannot read " + base::path_utf8(path), base::path_utf8(path));
    }
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

fs::path under(const fs::path& root, std::string_view relative)
{
    fs::path path = root;
    // When no slash is left, find returns npos and min turns it into the text's end. start then
    // moves one past the end, which stops the loop after the last part.
    for (std::size_t start = 0; start <= relative.size();) {
        const std::size_t end = std::min(relative.find('/', start), relative.size());
        path /= fs::u8path(relative.substr(start, end - start));
        start = end + 1;
    }
    return path;
}

bool known_question(const std::string& id)
{
    // The alternatives cover 001 to 009, 010 to 019 and 020, so Q000 and Q021 do not match.
    // regex_match demands that the whole id fits.
    static const std::regex pattern("WPSPRESENT-Q(0(0[1-9]|1[0-9])|020)");
    return std::regex_match(id, pattern);
}

const base::Value& required(const base::Value& row, std::string_view key)
{
    const base::Value* value = row.get(key);
    if (value == nullptr) {
        throw base::KeyError(std::string(key));
    }
    // The reference points into `row`, so the row must outlive its use.
    return *value;
}

// ---- Clauses split out of a prompt that has no reviewed identity ----

bool is_space(char32_t c)
{
    // U+3000 is the full-width space of Chinese text, which the ASCII blanks do not include.
    return c == U' ' || c == U'\t' || c == U'\r' || c == U'\n' || c == U'\f' || c == U'\v' || c == U'\u3000';
}

std::u32string trimmed(std::u32string_view text)
{
    std::size_t start = 0;
    std::size_t end = text.size();
    while (start < end && is_space(text[start])) {
        ++start;
    }
    while (end > start && is_space(text[end - 1])) {
        --end;
    }
    return std::u32string(text.substr(start, end - start));
}

bool is_digit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

// The length of the section number that opens a line ("1." "1．" "1、" "（1）" "(1)"), 0 when there is none. A
// number followed by a further digit after its point ("1.5 倍") is no section number.
std::size_t section_marker_length(const std::u32string& line)
{
    std::size_t at = 0;
    const bool bracketed = !line.empty() && (line[0] == U'（' || line[0] == U'(');
    at += bracketed ? 1 : 0;
    const std::size_t digits = at;
    // At most two digits are taken. In "123." the third digit then stands where the point should
    // be, and the line counts as unnumbered.
    while (at < line.size() && at - digits < 2 && is_digit(line[at])) {
        ++at;
    }
    // A bare number that fills the line, such as "12", is no marker, and this test also guards the
    // read of line[at] below.
    if (at == digits || at >= line.size()) {
        return 0;
    }
    if (bracketed) {
        // Half-width and full-width brackets may be mixed, so "（1)" is accepted with length 3.
        return line[at] == U'）' || line[at] == U')' ? at + 1 : 0;
    }
    if (line[at] == U'、') {
        return at + 1;
    }
    // A point at the very end of the line is accepted, so "1." alone opens a section whose text
    // may follow on later lines.
    if ((line[at] == U'.' || line[at] == U'．') && (at + 1 >= line.size() || !is_digit(line[at + 1]))) {
        return at + 1;
    }
    return 0;
}

bool opens_quote(char32_t c)
{
    return c == U'“' || c == U'‘' || c == U'（' || c == U'(' || c == U'「' || c == U'『' || c == U'《';
}

bool closes_quote(char32_t c)
{
    return c == U'”' || c == U'’' || c == U'）' || c == U')' || c == U'」' || c == U'』' || c == U'》';
}

bool is_circled_digit(char32_t c)
{
    return c >= U'①' && c <= U'⑨';
}

// Splits `text` where `cut` holds, outside quotation marks and brackets; the cut characters are dropped. Without
// `keep_lead` the text before the first cut is dropped too, when there is a cut.
template <typename Cut>
std::vector<std::u32string> split_outside_quotes(std::u32string_view text, Cut cut, bool keep_lead)
{
    std::vector<std::u32string> parts;
    std::u32string current;
    // One counter serves all kinds of marks, without matching pairs: any closing mark ends the
    // latest opening one. A closing mark at depth 0 is kept as ordinary text, and after an opening
    // mark that is never closed no further cut is made.
    int depth = 0;
    bool lead = true;
    for (const char32_t c : text) {
        if (opens_quote(c)) {
            ++depth;
        } else if (closes_quote(c) && depth > 0) {
            --depth;
        } else if (depth == 0 && cut(c)) {
            if (!lead || keep_lead) {
                parts.push_back(current);
            }
            lead = false;
            current.clear();
            continue;
        }
        current += c;
    }
    // The rest is added even when it is empty, so text without a cut comes back whole whatever
    // keep_lead says, and text that ends in a cut character yields an empty last part.
    parts.push_back(current);
    return parts;
}

// The numbered sections of a prompt; text before the first number is the unscored introduction. A prompt
// without any number is one section.
std::vector<std::u32string> prompt_sections(const std::string& prompt)
{
    std::vector<std::u32string> sections;
    std::u32string unnumbered;
    const std::u32string text = base::utf8_to_u32(prompt);
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(U'\n', start), text.size());
        // Trimming comes before the marker test so that an indented number still opens a section.
        const std::u32string line = trimmed(std::u32string_view(text).substr(start, end - start));
        start = end + 1;
        const std::size_t marker = section_marker_length(line);
        if (marker > 0) {
            sections.push_back(trimmed(std::u32string_view(line).substr(marker)));
        } else if (!sections.empty()) {
            // Continuation lines are joined without a separator: "1. 甲，" followed by "乙" becomes
            // the section "甲，乙".
            sections.back() += line;
        } else {
            unnumbered += line;
        }
    }
    if (sections.empty()) {
        sections.push_back(unnumbered);
    }
    return sections;
}

// The clauses of a prompt without a reviewed identity: every numbered section, or each circled sub-item (① to
// ⑨) of a section that has them, owns one practice step (numbered from 1 over the owners that hold a clause);
// its fragments between "，", "；" and "。" outside quotation marks are its clauses, C001 upward. The text of a
// section before its first circled item only introduces the items and is not scored.
base::Value split_prompt_clauses(const std::string& prompt)
{
    base::Value clauses = base::Value::list();
    std::int64_t step = 0;
    for (const std::u32string& section : prompt_sections(prompt)) {
        // Circled digits are cut first and punctuation second. "1. ①甲，乙②丙" gives C001 甲 and C002 乙
        // in step 1, then C003 丙 in step 2.
        for (const std::u32string& owner : split_outside_quotes(section, is_circled_digit, false)) {
            bool owns = false;
            for (const std::u32string& fragment : split_outside_quotes(owner, [](char32_t c) {
                     return c == U'，' || c == U'；' || c == U'。';
                 }, true)) {
                const std::u32string text = trimmed(fragment);
                // Blank fragments, such as the one after a final "。", take no clause number, and
                // an owner with nothing else takes no step number.
                if (text.empty()) {
                    continue;
                }
                // The step advances only at the first clause of an owner; its later clauses share
                // the number.
                step += owns ? 0 : 1;
                owns = true;
                char id[8];
                // The number comes from the whole list so far, so ids run on across sections and
                // do not restart with each step.
                std::snprintf(id, sizeof id, "C%03zu", clauses.items().size() + 1);
                base::Map clause;
                clause.set("id", std::string(id));
                clause.set("step_ordinal", step);
                clause.set("text", base::u32_to_utf8(text));
                clauses.append(base::Value(std::move(clause)));
            }
        }
    }
    return clauses;
}

} // namespace

ClauseContract load_runtime_clause_contract(const std::optional<fs::path>& asset_root, const ClauseContractPin& pin)
{
    const fs::path root = asset_root ? *asset_root : wps_spreadsheet_scoring::default_asset_root();
    std::string attributes;
    std::string bytes;
    try {
        // One byte more than expected is requested, so a longer file shows up as different without
        // being read in full. The contract below is read in the same way.
        attributes = read_at_most(under(root, RUNTIME_ATTRIBUTES_RELATIVE), RUNTIME_ATTRIBUTES_BYTES.size() + 1);
        if (attributes != RUNTIME_ATTRIBUTES_BYTES) {
            throw base::ValueError("Presentation runtime clause attributes differ from the declared resource");
        }
        bytes = read_at_most(under(root, RUNTIME_CONTRACT_RELATIVE), pin.size + 1);
    } catch (const base::FileSystemError&) {
        // A file that cannot be opened or read, whichever of the two it is, gives the message that
        // asks for a content update.
        throw base::ValueError(MISSING);
    }
    // Size and digest are settled before parsing, so the JSON parser sees only the pinned bytes.
    // The size test comes first and spares the hash when it fails.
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
        // If a question and digest pair occurs twice, the later row replaces the earlier one.
        // Whether the clauses form a non-empty list is tested only at lookup, in
        // extract_scored_clauses.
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
    // The digest covers the canonical text of the whole bank, so any changed value in it, even one
    // outside the rules, yields no contract.
    if (base::sha256_hex(canonical) != approved_sha256) {
        return std::nullopt;
    }
    ClauseContract contract;
    for (const auto& question : required(bank, "questions").items()) {
        // Rules name a step by id while clauses carry its ordinal, so this map translates between
        // them. It is rebuilt for each question.
        std::map<std::string, base::Value> ordinals;
        for (const auto& step : required(question, "practice_steps").items()) {
            ordinals[required(step, "id").as_text()] = required(step, "ordinal");
        }
        base::Value clauses = base::Value::list();
        // Each rule becomes one clause in rule order, with its requirement as the clause text.
        for (const auto& rule : required(question, "scoring_rules").items()) {
            base::Map clause;
            clause.set("id", required(rule, "clause_id"));
            clause.set("step_ordinal", ordinals.at(required(rule, "step_id").as_text()));
            clause.set("text", required(rule, "requirement"));
            clauses.append(base::Value(std::move(clause)));
        }
        // The key uses the digest of the prompt, as the runtime contract does, so lookups work the
        // same for both.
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
    if (!known_question(question_id)) {
        // Only the twenty bank questions have reviewed clauses; any other question's come from its prompt text.
        return split_prompt_clauses(prompt.as_text());
    }
    // Declared outside the branch because `contract` points into it until the lookup is done.
    std::optional<ClauseContract> loaded;
    if (contract == nullptr) {
        loaded = load_runtime_clause_contract(asset_root);
        contract = &*loaded;
    }
    // The digest is taken over the exact prompt text, so a single changed character or extra space
    // finds no entry and is refused below.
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
    // regex_match covers the whole text, so "C001" passes while "C1", "c001" and "C0001" are
    // refused.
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
        // insert reports false for an id that is already present. Refusing it keeps two rules from
        // scoring the same clause.
        if (!bound.insert(id->as_text()).second) {
            throw base::ValueError("duplicate clause binding: " + id->as_text());
        }
    }
    return bound;
}

} // namespace zedo::wps_presentation_scoring
