#pragma once
// A one-question MS Word bank in a temporary content root: real documents (built with the ZIP test builder)
// and an unrelated material file, declared with their sizes and SHA-256, and captured reference data that
// differ from what the rules compute, so that a test can tell which of the two a session reported.
//
// The rules read the first three paragraphs (source ordinals 11, 12, 13; 1000, 1200 and 300 units):
//   material   原文 / 原文二            computes 0      captured 300   (rule 13, answers for 11 and 13)
//   step 1 ans 答案 / 原文二            computes 1000   captured 1000  (step 1's answer; step 2's material)
//   full ans   答案 / 第二段 / 第三     computes 2500   captured 2350  (rule 13 earned 150 of its 300)

#include <fstream>
#include <string>

#include "base/hash.h"
#include "base/json.h"
#include "base/paths.h"
#include "base/value.h"
#include "support/temp_dir.h"
#include "wps_word_scoring/docx_fixture.h"

namespace zedo::testing {

inline std::string ms_word_paragraphs(std::initializer_list<const char*> texts)
{
    std::string body;
    for (const char* text : texts) {
        body += std::string("<w:p><w:r><w:t>") + text + "</w:t></w:r></w:p>";
    }
    return body;
}

inline std::string read_file_bytes(const std::filesystem::path& path)
{
    return file_bytes(path);
}

inline void write_file_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

/// The manifest entry {path, sha256, size} of a file under `folder`.
inline base::Value declared_file(const std::filesystem::path& folder, const std::string& path)
{
    const std::string bytes = read_file_bytes(folder / base::utf8_path(path));
    base::Map entry;
    entry.set("path", path);
    entry.set("sha256", base::sha256_hex(bytes));
    entry.set("size", static_cast<std::int64_t>(bytes.size()));
    return base::Value(std::move(entry));
}

struct MsWordBankFixture {
    TempDir root;
    std::filesystem::path content = root / "content";
    std::filesystem::path work = root / "work";
    base::Value bank;

    MsWordBankFixture()
    {
        document("q1/material/WORD.docx", {"原文", "原文二"});
        write_file_bytes(content / u8"q1/material/素材.txt", "素材");
        document("q1/step1_answer/WORD.docx", {"答案", "原文二"});
        document("q1/answer/WORD.docx", {"答案", "第二段", "第三"});
        bank = base::json::parse(R"({"subject_code":15,"questions":[{
            "id":"MSWORD-Q001","ordinal":1,"score_units":2500,"source_internal_id":"w-1","prompt":"编辑文档",
            "candidate_document":"WORD.docx",
            "steps":[{"id":"Q001-S01","ordinal":1,"score_units":1000},{"id":"Q001-S02","ordinal":2,"score_units":1500}],
            "scoring_rules":[
              {"id":"Q001-S01-R01","step_id":"Q001-S01","source_ordinal":11,"engine":"ooxml",
               "selector":"paragraphs[0].text","expected":"答案","score_units":1000},
              {"id":"Q001-S02-R01","step_id":"Q001-S02","source_ordinal":12,"engine":"ooxml",
               "selector":"paragraphs[1].text","expected":"第二段","score_units":1200},
              {"id":"Q001-S02-R02","step_id":"Q001-S02","source_ordinal":13,"engine":"ooxml",
               "selector":"paragraphs[2].text","expected":"第三","score_units":300}],
            "materials_dir":"q1/material","full_answer_dir":"q1/answer",
            "reference_score_units":{"material":300,"answer":2350},
            "reference_correct_rule_ordinals":{"material":[13],"answer":[11,12,13]},
            "reference_rule_score_units":{"answer":{"11":1000,"12":1200,"13":150}},
            "reference_candidate_answers":{"material":{"11":"原文","13":"已设置"},"answer":{"13":"部分"}},
            "practice_steps":[
              {"id":"Q001-P01","ordinal":1,"step_ids":["Q001-S01"],"score_units":1000,
               "materials_dir":"q1/material","answer_dir":"q1/step1_answer",
               "reference_score_units":{"material":0,"answer":1000},
               "reference_correct_rule_ordinals":{"material":[],"answer":[11]}},
              {"id":"Q001-P02","ordinal":2,"step_ids":["Q001-S02"],"score_units":1500,
               "materials_dir":"q1/step1_answer","answer_dir":"q1/answer",
               "reference_score_units":{"material":1300,"answer":2500},
               "reference_correct_rule_ordinals":{"material":[11,13],"answer":[11,12,13]}}]}]})");
        base::Value& q = question();
        q.as_map().set("material_files", files("q1/material", {"WORD.docx", "素材.txt"}));
        q.as_map().set("full_answer_files", files("q1/answer", {"WORD.docx"}));
        base::Value& steps = *q.as_map().find("practice_steps");
        steps.items()[0].as_map().set("material_files", files("q1/material", {"WORD.docx", "素材.txt"}));
        steps.items()[0].as_map().set("answer_files", files("q1/step1_answer", {"WORD.docx"}));
        steps.items()[1].as_map().set("material_files", files("q1/step1_answer", {"WORD.docx"}));
        steps.items()[1].as_map().set("answer_files", files("q1/answer", {"WORD.docx"}));
    }

    base::Value& question() { return bank.as_map().find("questions")->items()[0]; }

    /// Writes a document of one paragraph per text under the content root.
    void document(const std::string& path, std::initializer_list<const char*> texts) const
    {
        std::filesystem::create_directories((content / path).parent_path());
        docx_with_body(ms_word_paragraphs(texts)).write(content / path);
    }

    base::Value files(const std::string& folder, std::initializer_list<const char*> paths) const
    {
        base::Value list = base::Value::list();
        for (const char* path : paths) {
            list.append(declared_file(content / folder, path));
        }
        return list;
    }

    /// Writes the bank as ms_word_bank.json in the content root and returns its path.
    std::filesystem::path write() const
    {
        write_file_bytes(content / "ms_word_bank.json", base::json::dumps_canonical(bank));
        return content / "ms_word_bank.json";
    }
};

} // namespace zedo::testing
