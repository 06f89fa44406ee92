/*
 * Checks whether printed output contains an acceptable top-ten word frequency line for 2019. The
 * output is cut at line feeds and each line is judged alone, so other output around the right line
 * does no harm. A line passes on its set of word and count pairs, whatever their order.
 */
#include "subjects/python/scoring_core.h"

#include "base/regex.h"
#include "base/text.h"

#include <map>
#include <set>

namespace zedo::subjects {

namespace {

// The counts the correct answer prints for the seven most frequent words; the last three places hold words of
// count 6, chosen from a fixed set.
const std::map<std::string, long>& fixed_counts()
{
    static const std::map<std::string, long> counts = {{"发展", 17}, {"改革", 17}, {"推进", 15}, {"加强", 10},
                                                       {"创新", 9},  {"企业", 8},  {"提高", 7}};
    return counts;
}

const std::set<std::string>& tied_words()
{
    static const std::set<std::string> words = {"全面", "取得", "实施", "建设", "深化", "重大"};
    return words;
}

bool line_passes(const std::string& line)
{
    static const base::Regex heading(R"(\s*2019\s*[:：](.*))", base::RegexOptions{.dotall = true});
    static const base::Regex separator(R"(\s*[,，]\s*)");
    static const base::Regex pair(R"(\s*([^\s,，:：]+)\s*[:：]\s*(\d+)\s*)");
    std::optional<base::RegexMatch> head = heading.fullmatch(line);
    if (!head) {
        return false;
    }
    const std::string rest = base::strip(*head->group(1));
    std::vector<std::string> parts;
    std::size_t pos = 0;
    for (const base::RegexMatch& cut : separator.finditer(rest)) {
        parts.push_back(rest.substr(pos, cut.start - pos));
        pos = cut.end;
    }
    // The text after the last comma is a part too, even if empty, so a trailing comma after ten
    // pairs makes eleven parts and fails.
    parts.push_back(rest.substr(pos));
    if (parts.size() != 10) {
        return false;
    }
    std::map<std::string, long> counts;
    for (const std::string& part : parts) {
        std::optional<base::RegexMatch> found = pair.fullmatch(part);
        // A repeated word makes emplace report false, which rejects the line; the ten parts are
        // therefore ten different words.
        if (!found || !counts.emplace(*found->group(1), base::parse_int(*found->group(2)).get_si()).second) {
            return false;
        }
    }
    std::size_t tied = 0;
    for (const auto& [word, count] : counts) {
        auto fixed = fixed_counts().find(word);
        if (fixed != fixed_counts().end() ? fixed->second != count : !tied_words().contains(word) || count != 6) {
            return false;
        }
        tied += fixed == fixed_counts().end() ? 1 : 0;
    }
    // Ten different words with exactly three tied ones leave seven, which must be all the fixed
    // words, so none needs a separate check for absence.
    return tied == 3;
}

} // namespace

bool top_ten_frequency_line_present(const std::string& output)
{
    for (const std::string& line : base::split(output, "\n")) {
        if (line_passes(line)) {
            return true;
        }
    }
    return false;
}

} // namespace zedo::subjects
