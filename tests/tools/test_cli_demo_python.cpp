/*
 * Goes through the three question lists of the demo catalogue and scores four versions of each
 * program question: the shipped answer, the untouched starter, a right program in another form and
 * a wrong one. score() prepares a fresh work folder for each version, runs zedo-cli py-score on it
 * and reads the points from the JSON report. The programs come from PROGRAMS, keyed by the
 * question's internal_id, and the table and the catalogue must hold the same ids. Without python3
 * the test is skipped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "base/json.h"
#include "support/python_standin.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

// Every program question of the demo's subject 66 is scored by running the student's program: a right program
// written otherwise than the shipped answer earns every point, and a program with the same words that prints
// the wrong thing loses. The questions come from the demo catalogue, so a new question needs its row here.
namespace {

namespace fs = std::filesystem;
using zedo::base::Value;
using zedo::testing::run_cli;

// Set before any test runs. The variable is checked for null first, because a path cannot be built
// from a null pointer; without it the demo is looked for below the current folder.
const fs::path DEMO = fs::path(std::getenv("ZEDO_SOURCE_DIR") != nullptr ? std::getenv("ZEDO_SOURCE_DIR") : ".") /
                      "content/demo";

struct Variants {
    const char* right; ///< does what the instruction says, in another shape than the shipped answer
    const char* wrong; ///< the words of a solution, the wrong output
};

// Each wrong program runs but slips in one place. For 20054 and the input 5, range(1, n) stops at
// 4 and gives 10, where the right program adds 1 to 5 and gives 15. 20060 slices with step 1 and
// returns the text unreversed, 20061 leaves out the 32, 20101 sorts numbers as text, so 10 comes
// before 9, and 20104 tests only for 4, so 1900 passes as a leap year. 20201 divides the sum of
// three marks by 4.
const std::map<std::string, Variants> PROGRAMS = {
    {"20054", {"n = int(input())\ntotal = 0\nfor i in range(n):\n    total += i + 1\nprint(total)\n",
               "n = int(input())\ns = sum(range(1, n))\nprint(s)\n"}},
    {"20057", {"import math\nn = int(input())\nprint(int(math.pow(n, 2)))\n", "n = int(input())\nprint(n * 2)\n"}},
    {"20058", {"count = 0\nfor ch in input():\n    count += 1\nprint(count)\n",
               "s = input()\nprint(len(s.split()))\n"}},
    {"20059", {"a, b = map(int, input().split())\nq, r = divmod(a, b)\nprint(str(q) + ',' + str(r))\n",
               "a, b = input().split()\na, b = int(a), int(b)\nprint(a / b, a % b, sep=',')\n"}},
    {"20060", {"s = input()\nprint(''.join(reversed(s)))\n", "s = input()\nprint(s[::1])\n"}},
    {"20061", {"c = float(input())\nprint('%.2f' % (9 * c / 5 + 32))\n",
               "c = float(input())\nf = c * 1.8\nprint(\"{:.2f}\".format(f))\n"}},
    {"20101", {"nums = [int(x) for x in input().split(',')]\nnums.sort()\nprint(*nums, sep=',')\n",
               "s = input()\nnums = sorted(s.split(','))\nprint(','.join(nums))\n"}},
    {"20102", {"from collections import Counter\n"
               "for word, n in Counter(input().split()).most_common(3):\n    print('%s:%d' % (word, n))\n",
               "words = input().split()\ncounts = {}\nfor w in words:\n    counts[w] = counts.get(w, 0) + 1\n"
               "for w, c in sorted(counts.items(), key=lambda item: item[1])[:3]:\n    print('{}:{}'.format(w, c))\n"}},
    {"20103", {"n = int(input())\ni = 1\nwhile i <= n:\n    if n % i == 0:\n        print(i, end=' ')\n    i += 1\n"
               "print()\n",
               "n = int(input())\nfactors = [str(i) for i in range(2, n) if n % i == 0]\nprint(' '.join(factors))\n"}},
    {"20104", {"import calendar\nprint('闰年' if calendar.isleap(int(input())) else '平年')\n",
               "y = int(input())\nif y % 4 == 0:\n    print('闰年')\nelse:\n    print('平年')\n"}},
    {"20201", {"rows = [line.strip().split(',') for line in open('data.txt', encoding='utf-8') if line.strip()]\n"
               "avgs = [(r[0], (int(r[1]) + int(r[2]) + int(r[3])) / 3) for r in rows]\n"
               "with open('result.txt', 'w', encoding='utf-8') as out:\n"
               "    out.write('\\n'.join('%s,%.1f' % a for a in avgs) + '\\n')\n"
               "print(max(avgs, key=lambda a: a[1])[0])\n",
               "fi = open('data.txt', encoding='utf-8')\nfo = open('result.txt', 'w', encoding='utf-8')\n"
               "for line in fi:\n    p = line.strip().split(',')\n"
               "    fo.write('{},{:.1f}\\n'.format(p[0], sum(int(x) for x in p[1:4]) / 4))\n"
               "fi.close()\nfo.close()\nprint(p[0])\n"}},
    {"20202", {"data = {}\nmonths = []\nwith open('sales.txt', encoding='utf-8') as f:\n    for line in f:\n"
               "        if ',' in line:\n            m, v = line.strip().split(',')\n            months.append(m)\n"
               "            data[m] = float(v)\ntotal = sum(data.values())\naverage = total / 12\n"
               "print('总额:%d' % total)\nprint('平均:%.2f' % average)\n"
               "open('high.txt', 'w', encoding='utf-8').write(''.join(m + '\\n' for m in months if data[m] > average))\n",
               "fi = open('sales.txt', encoding='utf-8')\nrows = [l.strip().split(',') for l in fi]\nfi.close()\n"
               "total = sum(int(r[1]) for r in rows)\navg = total / 11\nprint('总额:{}'.format(total))\n"
               "print('平均:{:.2f}'.format(avg))\nfo = open('high.txt', 'w', encoding='utf-8')\n"
               "for r in rows:\n    if int(r[1]) >= avg:\n        fo.write(r[0] + '\\n')\nfo.close()\n"}},
};

Value read_json(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return zedo::base::json::parse(text.str());
}

// The -1 stays when the command fails, so a failed run cannot pass for a score of 0: the starter
// check wants exactly 0 and the wrong program at least 0.
struct Score {
    double earned = -1;
    double maximum = -1;
    std::string output;
};

// The question's starter folder with `program` (when given) in place of its program file, scored by the rules
// of the demo through zedo-cli py-score and the wrapped interpreter.
Score score(const fs::path& work, const fs::path& folder, const fs::path& rules, const std::string& file,
            const char* program, const fs::path& python)
{
    // The folder is emptied first, so a file written by the previous question's program, such as
    // result.txt, cannot earn points for this one. Removing a folder that does not exist yet is no
    // error.
    fs::remove_all(work);
    fs::copy(folder, work, fs::copy_options::recursive);
    // With a null program the copied folder is scored as it is. Otherwise the file is overwritten,
    // and closed at the end of the statement, before the command starts.
    if (program != nullptr)
        std::ofstream(work / file, std::ios::binary) << program;
    const auto run = run_cli("py-score " + rules.string() + " " + work.string() + " --python " + python.string());
    Score result;
    result.output = run.output;
    // The output is parsed as JSON only after success. After a failure it is kept as text, and the
    // expectations print it.
    if (run.status == 0) {
        const Value report = zedo::base::json::parse(run.output);
        result.earned = report.get("score")->as_float();
        result.maximum = report.get("max_score")->as_float();
    }
    return result;
}

TEST(CliDemoPython, EveryProgramQuestionIsJudgedByWhatTheProgramDoes)
{
    if (zedo::testing::system_python3().empty())
        GTEST_SKIP() << "python3 is not installed";
    const zedo::testing::TempDir dir;
    const fs::path python = zedo::testing::write_python_standin(dir / "python35");
    // The value is copied out of the parsed catalogue, which is a temporary and is gone after this
    // statement; a reference here would dangle.
    const Value bank = *read_json(DEMO / "subject_catalog.json").get("python_question_bank");
    std::set<std::string> seen;
    // Pairs the name of each question list in the catalogue with the folder name under which its
    // scoring rules are stored.
    for (const auto& [key, section] : std::map<std::string, std::string>{
             {"basic_operation_questions", "basic_operation"},
             {"simple_application_questions", "simple_application"},
             {"comprehensive_application_questions", "comprehensive_application"}}) {
        for (const Value& record : bank.get(key)->items()) {
            const std::string id = record.get("internal_id")->as_text();
            SCOPED_TRACE(id);
            seen.insert(id);
            const auto variants = PROGRAMS.find(id);
            // A question without a row ends the test, because the iterator is dereferenced further
            // down.
            ASSERT_NE(variants, PROGRAMS.end()) << "a demo program question without right and wrong programs here";
            const fs::path rules = DEMO / "assets/scoring/python_2" / section / id / "scoring.json";
            // The first scoring point names the file to be judged, and the variants are written
            // under that name.
            const std::string file = read_json(rules).get("points")->items().front().get("target_file")->as_text();
            const fs::path materials = DEMO / record.get("raw_materials_folder")->as_text();
            const fs::path answers = DEMO / record.get("reference_answer_path")->as_text();
            const double full = record.get("score")->as_int64();

            // The shipped answer must reach the catalogue's score, and the maximum of the rules
            // must equal it too, so the two sources cannot drift apart.
            const Score answer = score(dir / "answer", answers, rules, file, nullptr, python);
            EXPECT_EQ(answer.earned, full) << answer.output;
            EXPECT_EQ(answer.maximum, full) << answer.output;
            // The unchanged starter must earn nothing, which shows that no point is given away
            // before the student writes anything.
            const Score starter = score(dir / "starter", materials, rules, file, nullptr, python);
            EXPECT_EQ(starter.earned, 0.0) << starter.output;
            // Both variants are placed in the starter folder and not in the answer folder, so
            // finished output files shipped with the answer cannot help them.
            const Score right = score(dir / "right", materials, rules, file, variants->second.right, python);
            EXPECT_EQ(right.earned, full) << right.output;
            const Score wrong = score(dir / "wrong", materials, rules, file, variants->second.wrong, python);
            // A wrong program may earn part of the points but not all. The lower bound rules out
            // the -1 of a command that failed.
            EXPECT_GE(wrong.earned, 0.0) << wrong.output;
            EXPECT_LT(wrong.earned, full) << wrong.output;
            std::cout << id << ": right " << right.earned << " / wrong " << wrong.earned << " / max " << full << "\n";
        }
    }
    // Each id seen was found in PROGRAMS above, so equal sizes mean equal sets, and a row whose
    // question has left the catalogue makes the table larger.
    EXPECT_EQ(seen.size(), PROGRAMS.size()) << "a row here names no demo question";
}

} // namespace
