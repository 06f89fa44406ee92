/*
 * Creates the bank file and asset folders that presentation sessions read. record() builds one
 * question from its reference row and, through snapshot(), queues each snapshot folder it names
 * with a slide count; session() writes the queued folders just before it makes the session.
 * deck_bytes() and tiny_png() supply both the recorded hashes and the file contents, so the two
 * agree.
 */
#include "wps_presentation_scoring/session_content.h"

#include <fstream>
#include <map>

#include "base/hash.h"
#include "base/json.h"
#include "wps_presentation_scoring/bank/reference_scores.h"
#include "wps_presentation_scoring/bank/session_ids.h"
#include "wps_presentation_scoring/rules_fixture.h"

namespace zedo::testing {

namespace fs = std::filesystem;
using base::Value;
using wps_presentation_scoring::practice_step_id;

namespace {

Value file_entry(const std::string& path, const std::string& bytes)
{
    base::Map entry;
    entry.set("path", path);
    entry.set("sha256", base::sha256_hex(bytes));
    entry.set("size", static_cast<std::int64_t>(bytes.size()));
    return Value(std::move(entry));
}

Value number_list(const std::vector<double>& numbers)
{
    Value list = Value::list();
    for (const double number : numbers) {
        // Whole numbers become integers and others stay fractional: 30.0 is stored as 30, 12.5 as
        // 12.5. Values must fit a 64-bit integer, as the cast there and back decides the case.
        list.append(number == static_cast<double>(static_cast<std::int64_t>(number))
                        ? Value(static_cast<std::int64_t>(number))
                        : Value(number));
    }
    return list;
}

std::string padded(int number)
{
    // An id such as "WPSPRESENT-Q001" has 12 characters up to and including the Q, so this keeps
    // the digits "001".
    return wps_presentation_scoring::presentation_question_id(number).substr(12);
}

} // namespace

const std::string& deck_bytes(int slides)
{
    // Each slide count is built once. Map references survive later insertions, so the returned
    // reference stays valid while other counts are added.
    static std::map<int, std::string> cache;
    auto found = cache.find(slides);
    if (found == cache.end()) {
        const auto title = [](int n) {
            return shape_xml("Title", "<a:p><a:r><a:t>Slide " + std::to_string(n) + "</a:t></a:r></a:p>");
        };
        RuleDeck deck(title(1));
        for (int n = 2; n <= slides; ++n) {
            deck.add_slide(title(n));
        }
        found = cache.emplace(slides, file_bytes(deck.write())).first;
    }
    return found->second;
}

SessionContent::SessionContent()
{
    fs::create_directories(work);
    fs::create_directories(assets);
    write_bank(records());
}

Value SessionContent::snapshot(const std::string& folder, int slides) const
{
    // emplace keeps the first slide count if a folder is queued twice; record() gives a folder the
    // same count every time.
    m_folders.emplace(folder, slides);
    return Value::list({file_entry("slides.pptx", deck_bytes(slides)), file_entry("media/logo.png", tiny_png())});
}

void SessionContent::write_assets() const
{
    for (const auto& [folder, slides] : m_folders) {
        const fs::path directory = assets / folder;
        // Entries stay in m_folders after writing, so this check is what keeps a later session()
        // call from overwriting a folder, including files a test has changed in it.
        if (fs::exists(directory)) {
            continue;
        }
        fs::create_directories(directory / "media");
        std::ofstream(directory / "slides.pptx", std::ios::binary) << deck_bytes(slides);
        std::ofstream(directory / "media/logo.png", std::ios::binary) << tiny_png();
    }
}

Value SessionContent::record(int number) const
{
    // One materials entry in the row stands for one practice step; a number with no row makes at()
    // throw.
    const auto& row = wps_presentation_scoring::REFERENCE_STEP_TOTAL_UNITS.at(number);
    const int steps = static_cast<int>(row.materials.size());
    const std::string base = "assets/wps_presentation/Q" + padded(number);
    base::Map record;
    record.set("id", wps_presentation_scoring::presentation_question_id(number));
    record.set("ordinal", number);
    record.set("score_units", 150);
    record.set("candidate_presentation", "slides.pptx");
    record.set("materials_dir", base + "/materials");
    record.set("material_files", snapshot(base + "/materials", 1));
    record.set("full_answer_dir", base + "/full_answer");
    record.set("full_answer_files", snapshot(base + "/full_answer", steps + 1));
    Value step_list = Value::list();
    Value rules = Value::list();
    for (int k = 1; k <= steps; ++k) {
        // padded(3) is "003", and dropping its first digit gives "S03".
        const std::string step = "S" + padded(k).substr(1);
        // The first step takes the remainder so that the units add up to 150: four steps give 39,
        // 37, 37 and 37.
        const std::int64_t units = 150 / steps + (k == 1 ? 150 % steps : 0);
        base::Map entry;
        entry.set("id", practice_step_id(number, k));
        entry.set("ordinal", k);
        entry.set("label", "Step " + std::to_string(k));
        entry.set("score_units", units);
        entry.set("step_materials_dir", base + "/step_materials/" + step);
        entry.set("material_files", snapshot(base + "/step_materials/" + step, k));
        entry.set("step_answers_dir", base + "/step_answers/" + step);
        entry.set("answer_files", snapshot(base + "/step_answers/" + step, k + 1));
        step_list.append(Value(std::move(entry)));
        // The step's answer deck has k + 1 slides and meets this rule, while its materials have k
        // and do not. For step 3 that is 4 against 3.
        rules.append(base::json::parse(R"({"rule_id":"Q)" + padded(number) + "-R" + padded(k) + R"(","step_id":")" +
                                       practice_step_id(number, k) + R"(","clause_id":"C)" + padded(k) +
                                       R"(","knowledge_point":"Step )" + std::to_string(k) +
                                       R"(","requirement":"slides","type":"slide_count","expected":)" +
                                       std::to_string(k + 1) + R"(,"score_units":)" + std::to_string(units) + "}"));
    }
    record.set("practice_steps", std::move(step_list));
    record.set("reference_totals", Value(base::Map{{Value("materials"), number_list(row.materials)},
                                                   {Value("answers"), number_list(row.answers)},
                                                   {Value("full_answer"), Value(150)}}));
    record.set("scoring_rules", std::move(rules));
    return Value(std::move(record));
}

Value SessionContent::records() const
{
    // The bank file needs only the entries, so the folders of these records are not queued for writing.
    const std::map<std::string, int> queued = m_folders;
    Value list = Value::list();
    for (int number = 1; number <= 20; ++number) {
        list.append(record(number));
    }
    // record() has queued folders for all twenty questions; putting the copy back drops those and
    // keeps what was waiting before.
    m_folders = queued;
    return list;
}

void SessionContent::write_bank(const Value& records) const
{
    base::Map bank;
    bank.set("schema_version", 1);
    bank.set("subject_code", "wps_presentation");
    bank.set("questions", records);
    // Opening the stream replaces an earlier bank file, and it is closed at the end of the
    // statement, ready to be read.
    std::ofstream(assets / "wps_presentation_bank.json", std::ios::binary)
        << base::json::dumps_canonical(Value(std::move(bank)));
}

std::unique_ptr<wps_presentation_scoring::WpsPresentationSession> SessionContent::session(const Value& record) const
{
    // The folders have to be on disk before the session is made from the record that names them.
    write_assets();
    return wps_spreadsheet_scoring::make_session<wps_presentation_scoring::WpsPresentationSession>(work, record,
                                                                                                   assets);
}

} // namespace zedo::testing
