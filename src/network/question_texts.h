#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"

// The texts of the network questions that the built-in catalogue leaves to content: the figure texts of the DHCP
// questions (packet summaries, decoded packets, "ipconfig /all" output, sub-questions). They are read from one
// JSON file beside the rule table and checked as a whole when loaded, so a question either shows its complete
// figure, with its blanks exactly where its rules expect them, or its placeholder.
namespace zedo::network {

/// The file name of the question texts under the content root.
inline constexpr const char* QUESTION_TEXTS_FILE = "network_question_texts.json";

/// One line of a decoded packet or an "ipconfig /all" box: plain text, or a blank between two texts, or (the
/// request of DHCP question 1) two blanks with a text between them.
struct FigureLine {
    enum class Kind { Text, Blank, BlankPair };
    Kind kind = Kind::Text;
    std::string before; ///< the line itself for Text
    std::string between;
    std::string after;
};

/// One cell of a packet summary row: a text, a blank (`blank` without texts) or a text, a blank and a text.
struct SummaryCell {
    bool blank = false;
    std::string before; ///< the cell text when not a blank
    std::string after;
};

/// The figure texts of one DHCP question.
struct DhcpTexts {
    std::vector<std::vector<SummaryCell>> summary_rows;
    std::vector<FigureLine> packet_lines;
    std::vector<FigureLine> ipconfig_lines;
    /// The sub-questions (text before the blank, text after it).
    std::vector<std::pair<std::string, std::string>> question_lines;
};

/// The instruction and listing of a router question (blocks of the router module's shape).
struct RouterTexts {
    std::string intro;
    /// Listing lines top to bottom: a text line (`blank` false, the line in `before`) or a blank between two texts.
    std::vector<FigureLine> blocks;
};

/// One question line of a network-management question: its text segments, with a blank after every segment but
/// the last (a line of a single segment has its blank after it).
using QuestionLine = std::vector<std::string>;

/// One element of an application question's sub-questions after the route table: a row of labels and blanks,
/// a standalone stem, or number 4's subnet table.
struct ApplicationItem {
    enum class Kind { Row, Text, SubnetTable };
    Kind kind = Kind::Row;
    /// Row: labels and blanks left to right (`std::nullopt` is a blank). Text: one element, the stem.
    std::vector<std::optional<std::string>> parts;
};

/// The blanks of an application item (number 4's subnet table holds six).
int application_item_blanks(const ApplicationItem& item);

/// The blanks of a question line.
int question_line_blanks(const QuestionLine& line);

/// The number of blanks the figure of DHCP `layout` (see dhcp_questions.h; empty for question 1) makes from
/// `texts`, in the order the page meets them.
int dhcp_figure_blank_count(const std::string& layout, const DhcpTexts& texts);

/// The placeholder shown instead of a figure whose texts the content root does not carry.
std::string missing_texts_text();

class NetworkQuestionTexts {
public:
    /// No texts: every question shows its placeholder.
    NetworkQuestionTexts() = default;

    /// Reads and checks a texts file. Layout: {"dhcp": {"1".."21": {"summary_rows": [[cell, ...], ...],
    /// "packet_lines": [line, ...], "ipconfig_lines": [line, ...], "question_lines": [[before, after], ...]}},
    /// "network_management": {"1".."36": {"question_lines": [[segment, ...], ...]}}} (each line must hold the
    /// blanks that the question's rules expect on it), "application": {"1".."36": {"items": [item, ...]}} (an item
    /// is a text, a stem; a list of texts and nulls, a row whose nulls are blanks; or "subnet_table", number 4's
    /// table; the items hold every blank of the question after its route table), "router": {"1".."36": {"intro":
    /// text, "blocks": [line, ...]}} (a line as in "packet_lines" without pairs; the listing has its number's count
    /// of blocks and five blanks);
    /// a cell is a text, null (a blank) or [before, after]; a line is a text, ["text", line], ["blank", before,
    /// after] or ["blank_pair", before, between, after]. Every figure must make exactly five blanks in its layout.
    /// Throws ValueError naming the question and the fault, FileSystemError when the file cannot be read.
    static NetworkQuestionTexts load(const std::filesystem::path& path);
    static NetworkQuestionTexts from_value(const base::Value& table);
    /// The texts under the content root, or none when the file does not exist.
    static NetworkQuestionTexts load_from_content_root(const std::filesystem::path& content_root);

    /// The figure texts of DHCP question `number`, or null.
    const DhcpTexts* dhcp(int number) const;
    /// The question lines of network-management question `number`, or null.
    const std::vector<QuestionLine>* network_management(int number) const;
    /// The sub-questions of application question `number` after its route table, or null.
    const std::vector<ApplicationItem>* application(int number) const;
    /// The instruction and listing of router question `number`, or null.
    const RouterTexts* router(int number) const;

private:
    std::map<int, DhcpTexts> m_dhcp;
    std::map<int, std::vector<QuestionLine>> m_network_management;
    std::map<int, std::vector<ApplicationItem>> m_application;
    std::map<int, RouterTexts> m_router;
};

} // namespace zedo::network
