// The recorded exceptions of the spreadsheet bank: the score-window anomalies of questions 7 and 16, whose
// captured step header shows no units although the total rose, and the replay contract of question 18, whose
// reference states were observed in two clean replays.
#include <algorithm>
#include <set>
#include <string>

#include "base/text.h"
#include "wps_spreadsheet_scoring/bank/bank_validator.h"

namespace zedo::wps_spreadsheet_scoring::bank_checks {

using base::Value;

namespace {

// The score-window anomaly of a question: the two steps whose captured header shows 0 earned units although
// the answer reached the step's units in the cumulative total.
const Value* score_window_anomaly_contract(const std::string& id)
{
    // Function-local statics let the returned pointer stay valid after the call. The numbers tie
    // together: 50 units before plus the step's 75 give 125 after, while the observed earned value
    // stays 0.
    static const Value q007 = Value::map({
        {"step_id", "S02"},
        {"kind", "reference_step_window_reports_zero_despite_total_increment"},
        {"maximum_score_units", 75},
        {"observed_earned_score_units", 0},
        {"cumulative_before_units", 50},
        {"cumulative_after_units", 125},
        {"reason", "The reference step window showed 0 earned units while the cumulative total rose by the "
                   "step's 75 units."},
    });
    // Same shape as the entry above: 160 + 40 = 200 with 0 units observed. The reason text takes
    // part in the comparison too, so rewording it here means rewording it in the bank.
    static const Value q016 = Value::map({
        {"step_id", "S03"},
        {"kind", "reference_step_window_reports_zero_despite_total_increment"},
        {"maximum_score_units", 40},
        {"observed_earned_score_units", 0},
        {"cumulative_before_units", 160},
        {"cumulative_after_units", 200},
        {"reason", "The reference step window showed 0 earned units while the cumulative total rose by the "
                   "step's 40 units."},
    });
    // A null result means that no anomaly is expected for this id, which the caller turns into an
    // empty expected list.
    return id == "WPSSHEET-Q007" ? &q007 : (id == "WPSSHEET-Q016" ? &q016 : nullptr);
}

// The state chain of question 18's reference snapshots, as both clean replays observed it.
const Value& q018_state_chain_exceptions()
{
    // Built once, on the first call, and compared as a whole with the record's list, so each kind,
    // step id and reason is part of the contract.
    static const Value exceptions = [] {
        const auto entry = [](const char* answer, const char* kind, const char* next, const char* reason) {
            return Value::map({{"answer_step_id", answer},
                               {"kind", kind},
                               {"next_material_step_id", next},
                               {"observation_rounds", Value::list({1, 2})},
                               {"reason", reason}});
        };
        // Each entry pairs a step's answer with the material of the step after it, so the three
        // entries cover the transitions S01 to S02, S02 to S03 and S03 to S04.
        return Value::list({
            entry("Q018-S01", "reference_answer_overapplies_next_step", "Q018-S02",
                  "The first step's reference answer already applies part of the second step."),
            entry("Q018-S02", "reference_step_material_omits_companion_asset", "Q018-S03",
                  "The third step's materials lack a companion file that the second step's answer holds."),
            entry("Q018-S03", "reference_step_material_restores_companion_asset", "Q018-S04",
                  "The fourth step's materials bring back the companion file that the third step's lacked."),
        });
    }();
    return exceptions;
}

} // namespace

// Compares the record's anomaly list with the one expected for its id, then either rejects replay
// fields or, for question 18 alone, passes the record to replay_contract. The code relies on fail
// not returning, since later lines use what the earlier checks established.
void BankValidator::anomalies(const Value& record, const std::string& id)
{
    // A missing field is treated as an empty list. That passes for a question without a contract,
    // but questions 7 and 16 then fail the comparison below, which expects one entry.
    const Value* list = record.get("score_window_anomalies");
    const Value empty = Value::list();
    if (list == nullptr) {
        list = &empty;
    }
    if (!list->is_list()) {
        fail("question " + id + " score-window anomalies must be a list");
    }
    for (const Value& entry : list->items()) {
        if (!entry.is_map()) {
            fail("question " + id + " score-window anomaly is invalid");
        }
        // The integer checks run before the contract comparison, so a missing or mistyped number
        // is reported under its own key rather than as a general mismatch.
        for (const char* key : {"maximum_score_units", "observed_earned_score_units", "cumulative_before_units",
                                "cumulative_after_units"}) {
            require_int(entry.get(key), std::string("score-window anomaly ") + key);
        }
    }
    const Value* contract = score_window_anomaly_contract(id);
    // The comparison works in both directions: a listed question must carry exactly its one entry,
    // and any other question must carry none.
    const Value expected = contract != nullptr ? Value::list({*contract}) : Value::list();
    if (!base::strict_equal(*list, expected)) {
        fail("question " + id + " score-window anomaly contract is invalid");
    }
    const Value* observations = record.get("clean_replay_observations");
    const Value* exceptions = record.get("state_chain_exceptions");
    // Absent and empty sequences count as undeclared. A present value that is not a sequence
    // counts as declared, so it is rejected for questions other than 18.
    const auto declared = [](const Value* value) {
        return value != nullptr && !(value->is_sequence() && value->items().empty());
    };
    if (id != "WPSSHEET-Q018") {
        if (declared(observations) || declared(exceptions)) {
            fail("question " + id + " cannot declare replay exceptions");
        }
        return;
    }
    replay_contract(record);
}

// Checks the exception list first, then walks both observations state by state, matching each
// against the fixed tables below and against the files of the record's own practice steps. The
// record must already hold practice_steps, which is dereferenced without a check here.
void BankValidator::replay_contract(const Value& record)
{
    const std::string id = "WPSSHEET-Q018";
    const Value* exceptions = record.get("state_chain_exceptions");
    // This pass only gives bad rounds their own message. A value that is not a list skips it, and
    // an empty rounds list passes it; both are then rejected by the full comparison that follows.
    if (exceptions != nullptr && exceptions->is_list()) {
        for (const Value& entry : exceptions->items()) {
            const Value* rounds = member(entry, "observation_rounds");
            if (rounds == nullptr || !rounds->is_list() ||
                !std::all_of(rounds->items().begin(), rounds->items().end(), [](const Value& r) { return r.is_int(); })) {
                fail("WPSSHEET-Q018 exception observation rounds are invalid");
            }
        }
    }
    if (exceptions == nullptr || !base::strict_equal(*exceptions, q018_state_chain_exceptions())) {
        fail("WPSSHEET-Q018 state-chain exception contract is invalid");
    }
    const Value* observations = record.get("clean_replay_observations");
    if (observations == nullptr || !observations->is_list() || observations->items().size() != 2) {
        fail("WPSSHEET-Q018 requires exactly two clean replay observations");
    }
    static const char* const order[] = {"S01_material", "S01_answer",   "S02_material", "S02_answer",
                                        "S03_material", "S03_answer",   "S04_material"};
    // Runs parallel to order: index 1 is S01_answer with 25, index 2 is S02_material with 5. The
    // total may drop between states, so it must be matched by position and not tested for growth.
    static const std::int64_t cumulative[] = {0, 25, 5, 25, 25, 35, 35};
    Value capture_order = Value::list();
    for (const char* state : order) {
        capture_order.append(Value(state));
    }
    const Value clean_start = Value::map({{"initial_state", "S01_material"},
                                          {"method", "question_search_result_reload"},
                                          {"timer", "00:00"}});
    const Value& practice = *record.get("practice_steps");
    // Advances with each observation, so the first must say 1 and the second 2; swapped or
    // repeated rounds fail.
    std::int64_t round = 1;
    for (const Value& observation : observations->items()) {
        if (!has_exact_keys(observation, {"capture_order", "clean_start", "round", "states"})) {
            fail("WPSSHEET-Q018 replay observation schema is invalid");
        }
        const Value* round_value = observation.get("round");
        if (!round_value->is_int() || int_value(*round_value) != round++) {
            fail("WPSSHEET-Q018 replay observation rounds must be 1 and 2");
        }
        if (!base::strict_equal(*observation.get("capture_order"), capture_order)) {
            fail("WPSSHEET-Q018 replay capture order is invalid");
        }
        if (!base::strict_equal(*observation.get("clean_start"), clean_start)) {
            fail("WPSSHEET-Q018 replay clean start is invalid");
        }
        const Value& states = *observation.get("states");
        // The fixed length keeps index k within the states, order and cumulative alike.
        if (!states.is_list() || states.items().size() != 7) {
            fail("WPSSHEET-Q018 replay must contain seven states");
        }
        for (std::size_t k = 0; k < 7; ++k) {
            const Value& state = states.items()[k];
            if (!has_exact_keys(state, {"cumulative_score_units", "files", "maximum_score_units", "phase",
                                        "state_id", "step_id"})) {
                fail("WPSSHEET-Q018 replay state schema is invalid");
            }
            const std::string state_id = order[k];
            // Both names are cut from the state id by position: "S02_answer" gives phase "answer"
            // and step "Q018-S02". A new entry in order must keep the three-character step and the
            // underscore.
            const std::string phase = state_id.substr(4);
            const std::string step_id = "Q018-" + state_id.substr(0, 3);
            if (!is_text(state.get("state_id"), state_id) || !is_text(state.get("phase"), phase) ||
                !is_text(state.get("step_id"), step_id)) {
                fail("WPSSHEET-Q018 replay state identity is invalid");
            }
            const Value* step = nullptr;
            // Only a practice step with exactly one step id can match; a step that groups several
            // ids is passed over.
            for (const Value& candidate : practice.items()) {
                const Value* ids = member(candidate, "step_ids");
                if (ids != nullptr && ids->is_list() && ids->items().size() == 1 &&
                    is_text(&ids->items().front(), step_id)) {
                    step = &candidate;
                }
            }
            if (step == nullptr) {
                fail("WPSSHEET-Q018 replay state references an unknown step");
            }
            if (require_int(state.get("cumulative_score_units"), "replay cumulative score") != cumulative[k]) {
                fail("WPSSHEET-Q018 replay cumulative score is invalid");
            }
            // The maximum is the same 200 in each state, although the replay ends at 35 units.
            if (require_int(state.get("maximum_score_units"), "replay maximum score") != 200) {
                fail("WPSSHEET-Q018 replay maximum score is invalid");
            }
            const Value& files = *state.get("files");
            if (!files.is_list() || files.items().empty()) {
                fail("question " + id + " replay state files are required");
            }
            // Paths are compared case-folded, so "Data.et" and "data.et" clash. The set is new for
            // each state, because the same file may appear in several states.
            std::set<std::string> lowered;
            for (const Value& file : files.items()) {
                if (!has_exact_keys(file, {"path", "sha256", "size"})) {
                    fail("question " + id + " replay file entry is invalid");
                }
                const std::string& path = check_relative_path(file.get("path"));
                if (!lowered.insert(base::casefold(path)).second) {
                    fail("question " + id + " replay file paths must be unique");
                }
                require_int(file.get("size"), "replay file size");
                if (!is_sha256(file.get("sha256"))) {
                    fail("question " + id + " replay file SHA-256 is invalid");
                }
            }
            // The phase selects which of the step's lists must equal the replayed files:
            // S03_answer is compared with the answer_files of Q018-S03. Step four is replayed only
            // as material, so its answer files are not compared here.
            const Value* formal = step->get(phase == "material" ? "material_files" : "answer_files");
            if (formal == nullptr || !base::strict_equal(files, *formal)) {
                fail("WPSSHEET-Q018 replay files do not match the formal state");
            }
        }
    }
}

} // namespace zedo::wps_spreadsheet_scoring::bank_checks
