/*
 * Reads the wording of the network questions from JSON and refuses it unless its shape fits what
 * the question plans expect. from_value picks a reader by section name, checks the question
 * number, and lets the reader convert the entry and compare its blanks with the plan built for
 * that number. Accepted entries go into one map per section, and the lookups at the end return a
 * pointer into these maps or null when a question has no text. The first mismatch throws a
 * ValueError naming the place, so a caller gets a fully checked table or none.
 */
#include "network/question_texts.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>

#include "base/errors.h"
#include "base/file_read.h"
#include "base/json.h"
#include "base/paths.h"
#include "network/application_questions.h"
#include "network/dhcp_questions.h"
#include "network/network_management_questions.h"
#include "network/router_questions.h"

namespace zedo::network {
namespace {

// Both loaders pass this limit, 16,777,216 bytes, to the file read, so it applies before parsing
// starts.
constexpr std::size_t MAX_TEXTS_FILE_BYTES = 16 * 1024 * 1024;

// Being noreturn lets line_of end with a call to it instead of a return value, and lets callers
// use a value straight after their check.
[[noreturn]] void refuse(const std::string& where, const std::string& what)
{
    throw base::ValueError("network_question_texts.json: " + where + ": " + what);
}

// `index` counts from 0 but the message counts from 1, so a missing index 2 is reported as item 3.
// A missing item and one that is not text are refused alike. The reference points into `items`.
const std::string& text_at(const base::Value::Items& items, std::size_t index, const std::string& where)
{
    if (index >= items.size() || !items[index].is_text()) {
        refuse(where, "第" + std::to_string(index + 1) + "项应为文字");
    }
    return items[index].as_text();
}

// Returns a reference into `value`, not a copy, so loops over the result need the parsed document
// to stay alive.
const base::Value::Items& list_of(const base::Value& value, const std::string& where)
{
    if (!value.is_list()) {
        refuse(where, "应为列表");
    }
    return value.items();
}

// A plain string is shorthand for ["text", string]. For the list forms the item count must fit the
// kind exactly, so ["blank", "a"] is refused instead of getting an empty tail.
FigureLine line_of(const base::Value& value, const std::string& where)
{
    if (value.is_text()) {
        return {FigureLine::Kind::Text, value.as_text(), "", ""};
    }
    const base::Value::Items& items = list_of(value, where);
    // An empty list is already refused here, because item 0 is missing.
    const std::string& kind = text_at(items, 0, where);
    if (kind == "text" && items.size() == 2) {
        return {FigureLine::Kind::Text, text_at(items, 1, where), "", ""};
    }
    if (kind == "blank" && items.size() == 3) {
        // The text after the blank goes into the last field, as it does for a pair, and the middle
        // field stays empty.
        return {FigureLine::Kind::Blank, text_at(items, 1, where), "", text_at(items, 2, where)};
    }
    if (kind == "blank_pair" && items.size() == 4) {
        return {FigureLine::Kind::BlankPair, text_at(items, 1, where), text_at(items, 2, where),
                text_at(items, 3, where)};
    }
    refuse(where, "行应为文字、[\"text\", 行]、[\"blank\", 前, 后] 或 [\"blank_pair\", 前, 中, 后]");
}

// Null is a cell that is nothing but a blank, a string is a cell without one, and ["a", "b"] is a
// blank between two texts.
SummaryCell cell_of(const base::Value& value, const std::string& where)
{
    if (value.is_null()) {
        return {true, "", ""};
    }
    if (value.is_text()) {
        return {false, value.as_text(), ""};
    }
    if (!value.is_list() || value.items().size() != 2) {
        refuse(where, "单元格应为文字、null 或 [前, 后]");
    }
    const base::Value::Items& items = value.items();
    return {true, text_at(items, 0, where), text_at(items, 1, where)};
}

// An absent key gives no lines and no error here; a figure that lacks blanks because of it is
// caught later by the count checks. A key that is present must hold a list, so null is refused.
std::vector<FigureLine> lines_of(const base::Map& entry, const char* key, const std::string& where)
{
    std::vector<FigureLine> lines;
    if (const base::Value* value = entry.find(key)) {
        const base::Value::Items& items = list_of(*value, where + " " + key);
        for (std::size_t i = 0; i < items.size(); ++i) {
            lines.push_back(line_of(items[i], where + " " + key + " 第" + std::to_string(i + 1) + "行"));
        }
    }
    return lines;
}

DhcpTexts dhcp_of(const base::Value& value, const std::string& where)
{
    if (!value.is_map()) {
        refuse(where, "应为对象");
    }
    const base::Map& entry = value.as_map();
    // Unknown keys are refused before anything is read, so a misspelt "packet_line" is reported by
    // name instead of just leaving its lines out. A key that is not text becomes "" and fails the
    // same test.
    for (const base::MapEntry& item : entry.entries()) {
        const std::string key = item.key.is_text() ? item.key.as_text() : std::string();
        if (key != "summary_rows" && key != "packet_lines" && key != "ipconfig_lines" && key != "question_lines") {
            refuse(where, "未知的键 " + key);
        }
    }
    DhcpTexts texts;
    if (const base::Value* rows = entry.find("summary_rows")) {
        for (const base::Value& row : list_of(*rows, where + " summary_rows")) {
            std::vector<SummaryCell> cells;
            for (const base::Value& cell : list_of(row, where + " summary_rows")) {
                cells.push_back(cell_of(cell, where + " summary_rows"));
            }
            texts.summary_rows.push_back(std::move(cells));
        }
    }
    texts.packet_lines = lines_of(entry, "packet_lines", where);
    texts.ipconfig_lines = lines_of(entry, "ipconfig_lines", where);
    if (const base::Value* questions = entry.find("question_lines")) {
        for (const base::Value& pair : list_of(*questions, where + " question_lines")) {
            const base::Value::Items& items = list_of(pair, where + " question_lines");
            if (items.size() != 2) {
                refuse(where + " question_lines", "每行应为 [前, 后]");
            }
            texts.question_lines.emplace_back(text_at(items, 0, where), text_at(items, 1, where));
        }
    }
    return texts;
}

// Text lines count 0, blanks 1 and pairs 2, so one line of each kind gives 3.
int line_blanks(const std::vector<FigureLine>& lines)
{
    int count = 0;
    for (const FigureLine& line : lines) {
        count += line.kind == FigureLine::Kind::Blank ? 1 : line.kind == FigureLine::Kind::BlankPair ? 2 : 0;
    }
    return count;
}

int cell_blanks(const DhcpTexts& texts)
{
    int count = 0;
    for (const auto& row : texts.summary_rows) {
        for (const SummaryCell& cell : row) {
            count += cell.blank ? 1 : 0;
        }
    }
    return count;
}

// Accepts one or two digits without a leading zero: "7" and "36" pass, "07", "0" and "100" do not.
// Each number thus has a single spelling, and std::stoi cannot overflow.
std::optional<int> question_number_key(const std::string& key)
{
    if (key.empty() || key.size() > 2 || key.find_first_not_of("0123456789") != std::string::npos ||
        key[0] == '0') {
        return std::nullopt;
    }
    return std::stoi(key);
}

// An entry without "question_lines" gives no lines and then fails the comparison with the plan.
// `number` must be 1 to 36, since the plan is dereferenced without a test.
std::vector<QuestionLine> management_lines_of(const base::Value& value, int number, const std::string& where)
{
    if (!value.is_map()) {
        refuse(where, "应为对象");
    }
    std::vector<QuestionLine> lines;
    for (const base::MapEntry& item : value.as_map().entries()) {
        if (!item.key.is_text() || item.key.as_text() != "question_lines") {
            refuse(where, "未知的键 " + (item.key.is_text() ? item.key.as_text() : std::string()));
        }
        for (const base::Value& line : list_of(item.value, where + " question_lines")) {
            const base::Value::Items& segments = list_of(line, where + " question_lines");
            if (segments.empty()) {
                refuse(where + " question_lines", "每行至少一段文字");
            }
            QuestionLine texts;
            for (std::size_t i = 0; i < segments.size(); ++i) {
                texts.push_back(text_at(segments, i, where + " question_lines"));
            }
            lines.push_back(std::move(texts));
        }
    }
    // network_management_spec reads the category and number from a question value, so a minimal
    // one is made here; without the category it would return no plan.
    base::Map question;
    question.set("category", "网络管理技术");
    question.set("number", number);
    const std::optional<NetworkManagementPlan> plan =
        network_management_spec("综合题", base::Value::map(std::move(question)));
    std::vector<int> per_line;
    for (const QuestionLine& line : lines) {
        per_line.push_back(question_line_blanks(line));
    }
    // Compares line by line, not just the total: number 2 expects 2 and 3 blanks, so 3 and 2 is
    // refused although both make five.
    if (per_line != plan->blanks_per_line) {
        std::string expected;
        for (const int count : plan->blanks_per_line) {
            expected += (expected.empty() ? "" : "、") + std::to_string(count);
        }
        refuse(where, "各行的空数应为 " + expected);
    }
    return lines;
}

// Turns strings into text items and lists into rows whose nulls are blanks, then checks the number
// of blanks. `number` has to lie in the range from_value allows, as the plan is used untested.
std::vector<ApplicationItem> application_items_of(const base::Value& value, int number, const std::string& where)
{
    if (!value.is_map()) {
        refuse(where, "应为对象");
    }
    std::vector<ApplicationItem> items;
    for (const base::MapEntry& entry : value.as_map().entries()) {
        if (!entry.key.is_text() || entry.key.as_text() != "items") {
            refuse(where, "未知的键 " + (entry.key.is_text() ? entry.key.as_text() : std::string()));
        }
        for (const base::Value& item : list_of(entry.value, where + " items")) {
            // Tested before the plain text case, which would otherwise show the marker word itself
            // as a line of text.
            if (item.is_text() && item.as_text() == "subnet_table") {
                if (number != 4) {
                    refuse(where, "只有第4题有子网表");
                }
                items.push_back({ApplicationItem::Kind::SubnetTable, {}});
            } else if (item.is_text()) {
                items.push_back({ApplicationItem::Kind::Text, {item.as_text()}});
            } else {
                ApplicationItem row;
                for (const base::Value& part : list_of(item, where + " items")) {
                    if (!part.is_null() && !part.is_text()) {
                        refuse(where + " items", "一行只能含文字和 null（空）");
                    }
                    row.parts.push_back(part.is_null() ? std::nullopt : std::optional<std::string>(part.as_text()));
                }
                items.push_back(std::move(row));
            }
        }
    }
    base::Map question;
    question.set("number", number);
    const std::optional<ApplicationPlan> plan =
        network_application_plan("应用题", "35", base::Value::map(std::move(question)));
    int blanks = 0;
    for (const ApplicationItem& item : items) {
        blanks += application_item_blanks(item);
    }
    // The route table's blanks are not described in this list, so they are taken off first: a plan
    // of 10 blanks with 4 in the route table would leave 6 to find here.
    const int expected = plan->blank_count - plan->route_blank_count();
    if (blanks != expected) {
        refuse(where, "路由表之后应有 " + std::to_string(expected) + " 个空，实有 " + std::to_string(blanks) + " 个");
    }
    return items;
}

// The listing must have the number of lines that router_listing_block_count gives and exactly five
// single blanks. A missing "intro" is allowed, but missing "blocks" means no blanks and is
// refused.
RouterTexts router_of(const base::Value& value, int number, const std::string& where)
{
    if (!value.is_map()) {
        refuse(where, "应为对象");
    }
    RouterTexts texts;
    for (const base::MapEntry& entry : value.as_map().entries()) {
        const std::string key = entry.key.is_text() ? entry.key.as_text() : std::string();
        // An "intro" that is not text falls through to the next branch and is refused there as an
        // unknown key.
        if (key == "intro" && entry.value.is_text()) {
            texts.intro = entry.value.as_text();
        } else if (key != "blocks") {
            refuse(where, "未知的键 " + key);
        }
    }
    texts.blocks = lines_of(value.as_map(), "blocks", where);
    const int blocks = static_cast<int>(texts.blocks.size());
    if (blocks != router_listing_block_count(number)) {
        refuse(where, "配置片段应有 " + std::to_string(router_listing_block_count(number)) + " 行，实有 " +
                          std::to_string(blocks) + " 行");
    }
    int blanks = 0;
    for (const FigureLine& line : texts.blocks) {
        // Pairs are refused first, so the count below needs to look at single blanks alone.
        if (line.kind == FigureLine::Kind::BlankPair) {
            refuse(where, "配置片段的一行只能有一个空");
        }
        blanks += line.kind == FigureLine::Kind::Blank ? 1 : 0;
    }
    if (blanks != 5) {
        refuse(where, "配置片段应有 5 个空，实有 " + std::to_string(blanks) + " 个");
    }
    return texts;
}

// Reads the figure first, then counts its blanks the way the plan's layout draws them. The plan is
// dereferenced directly, which relies on the category set here and on the number limit in
// from_value.
DhcpTexts dhcp_checked(const base::Value& value, int number, const std::string& where)
{
    DhcpTexts figure = dhcp_of(value, where);
    base::Map question;
    question.set("category", "DHCP协议");
    question.set("number", number);
    const std::optional<DhcpPlan> plan = dhcp_protocol_spec("综合题", base::Value::map(std::move(question)));
    const int blanks = dhcp_figure_blank_count(plan->layout, figure);
    if (blanks != plan->blank_count) {
        refuse(where, "图中应有 " + std::to_string(plan->blank_count) + " 个空，实有 " + std::to_string(blanks) +
                          " 个");
    }
    return figure;
}

} // namespace

int application_item_blanks(const ApplicationItem& item)
{
    // The table marker is stored with empty `parts`, so counting nulls would give 0; its blanks
    // are a fixed number instead.
    if (item.kind == ApplicationItem::Kind::SubnetTable) {
        return 6;
    }
    return static_cast<int>(std::count(item.parts.begin(), item.parts.end(), std::nullopt));
}

// Blanks stand between segments, so three segments hold two. A single segment still has one blank,
// which is why one and two segments both give 1; an empty line gives 0.
int question_line_blanks(const QuestionLine& line)
{
    return line.size() <= 1 ? static_cast<int>(line.size()) : static_cast<int>(line.size()) - 1;
}

std::string missing_texts_text()
{
    return std::string("题目文字待放入：") + QUESTION_TEXTS_FILE;
}

// Blanks in parts that a layout does not draw are left out, so they cannot make up for missing
// ones. The result has to equal the plan's blank count, or dhcp_checked refuses the entry.
int dhcp_figure_blank_count(const std::string& layout, const DhcpTexts& texts)
{
    // Each layout counts exactly the parts it draws with blanks.
    const int cells = cell_blanks(texts);
    const int packet = line_blanks(texts.packet_lines);
    const int ipconfig = line_blanks(texts.ipconfig_lines);
    if (layout.empty()) {
        // Question 1: every summary row ends in one blank.
        return static_cast<int>(texts.summary_rows.size()) + packet;
    }
    if (layout == DHCP_ACK_QUESTIONS) {
        // The second sub-question holds a second blank.
        const int lines = static_cast<int>(texts.question_lines.size());
        // Two cell blanks and three question lines, for example, give 2 + 3 + 1 = 6.
        return cells + lines + (lines >= 2 ? 1 : 0);
    }
    if (layout == DHCP_RELEASE_RENEW_CAPTURE) {
        return cells + ipconfig;
    }
    if (layout == DHCP_RENEW_SINGLE_PACKET) {
        // The leading 1 is a blank that comes from none of the texts; blanks in summary cells are
        // not counted for this layout.
        return 1 + packet + ipconfig;
    }
    if (layout == DHCP_PING_RENEW) {
        return cells + packet;
    }
    // A layout name without a test above ends here and counts its three figure parts in full.
    return cells + packet + ipconfig;
}

NetworkQuestionTexts NetworkQuestionTexts::load(const std::filesystem::path& path)
{
    base::json::ParseOptions options;
    // A question number written twice is an error, so one entry cannot quietly hide the other.
    options.duplicate_keys = base::json::DuplicateKeys::Refuse;
    return from_value(base::json::parse(base::read_file_limited(path, MAX_TEXTS_FILE_BYTES), options));
}

// Unlike load, treats an absent file as a normal state. A file that exists goes through the same
// parsing and checks, and its errors are thrown.
NetworkQuestionTexts NetworkQuestionTexts::load_from_content_root(const std::filesystem::path& content_root)
{
    const std::optional<std::string> text =
        base::read_optional_file_limited(base::content_path(content_root, QUESTION_TEXTS_FILE), MAX_TEXTS_FILE_BYTES);
    if (!text) {
        // Leaves the maps empty, so the lookups return null for every number.
        return {};
    }
    base::json::ParseOptions options;
    options.duplicate_keys = base::json::DuplicateKeys::Refuse;
    return from_value(base::json::parse(*text, options));
}

NetworkQuestionTexts NetworkQuestionTexts::from_value(const base::Value& table)
{
    if (!table.is_map()) {
        refuse("根", "应为对象");
    }
    NetworkQuestionTexts texts;
    // Each section: its category name in messages, its highest question number, and how an entry is read.
    const std::map<std::string, std::tuple<std::string, int, std::function<void(int, const base::Value&,
                                                                              const std::string&)>>>
        sections = {
            {"dhcp",
             // Numbers 22 to 36 are pictures: their figure texts are the images themselves.
             {"DHCP协议", 21,
              [&texts](int number, const base::Value& entry, const std::string& where) {
                  // These readers hold a reference to the local `texts`, so they must not be kept
                  // after this function returns.
                  texts.m_dhcp.emplace(number, dhcp_checked(entry, number, where));
              }}},
            {"network_management",
             {"网络管理技术", 36,
              [&texts](int number, const base::Value& entry, const std::string& where) {
                  texts.m_network_management.emplace(number, management_lines_of(entry, number, where));
              }}},
            {"application",
             {"应用题", 36,
              [&texts](int number, const base::Value& entry, const std::string& where) {
                  texts.m_application.emplace(number, application_items_of(entry, number, where));
              }}},
            {"router",
             {"路由器及其配置", 36,
              [&texts](int number, const base::Value& entry, const std::string& where) {
                  texts.m_router.emplace(number, router_of(entry, number, where));
              }}},
        };
    for (const base::MapEntry& section : table.as_map().entries()) {
        const std::string name = section.key.is_text() ? section.key.as_text() : std::string();
        const auto found = sections.find(name);
        // A section name that is not text has become "" by now, and it is refused here with the
        // unknown names.
        if (found == sections.end()) {
            refuse("根", "未知的分区 " + name);
        }
        if (!section.value.is_map()) {
            refuse(name, "应为对象");
        }
        const auto& [category, last, read] = found->second;
        for (const base::MapEntry& item : section.value.as_map().entries()) {
            const std::string key = item.key.is_text() ? item.key.as_text() : std::string();
            const std::optional<int> number = question_number_key(key);
            const std::string where = category + "第" + key + "题";
            // Has to run before the reader: the upper limit keeps the number within the plans that
            // the readers dereference. Number 22 is therefore refused under "dhcp" but accepted in
            // the other sections.
            if (!number || *number > last) {
                refuse(where, "题号应为 1 到 " + std::to_string(last));
            }
            read(*number, item.value, where);
        }
    }
    return texts;
}

// The pointer belongs to this object and must not be used after it is destroyed. Null means the
// file had no entry for the number, as the check in from_value refuses an entry without lines.
const std::vector<QuestionLine>* NetworkQuestionTexts::network_management(int number) const
{
    const auto found = m_network_management.find(number);
    return found == m_network_management.end() ? nullptr : &found->second;
}

const std::vector<ApplicationItem>* NetworkQuestionTexts::application(int number) const
{
    const auto found = m_application.find(number);
    return found == m_application.end() ? nullptr : &found->second;
}

const RouterTexts* NetworkQuestionTexts::router(int number) const
{
    const auto found = m_router.find(number);
    return found == m_router.end() ? nullptr : &found->second;
}

// Null for the picture questions above 21 too, since from_value accepts no entry for them.
const DhcpTexts* NetworkQuestionTexts::dhcp(int number) const
{
    const auto found = m_dhcp.find(number);
    return found == m_dhcp.end() ? nullptr : &found->second;
}

} // namespace zedo::network
