// A candidate for the crash test: starts a catalogue exam in the given database, answers the first ten
// choice questions, marks the tenth, and reports each step on standard output; with "hand-in" it then
// reserves the attempt for its hand-in. After "ready" it waits on standard input until it is killed.

#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

#include "exam_kinds_fixture.h"
#include "mock_exam/attempt_store.h"
#include "mock_exam/choice_session.h"
#include "mock_exam/exam_start.h"
#include "mock_exam/mock_exam_config.h"
#include "mock_exam/python/paper.h"
#include "python_bank_fixture.h"

using namespace zedo::mock_exam;

int main(int argc, char** argv)
{
    const bool hand_in = argc == 4 && std::string(argv[3]) == "hand-in";
    if (argc != 3 && !hand_in) {
        std::fprintf(stderr, "usage: %s DATABASE CANDIDATE_ROOT [hand-in]\n", argv[0]);
        return 2;
    }
    const testing::RegisteredExamKinds kinds;
    try {
        ExamRepositoryOptions options;
        options.path = argv[1];
        options.snapshot_recorder = [](const std::filesystem::path&, const std::string&) {};
        options.event_recorder = [](const std::string&, const Value&, const std::string&) {};
        const ExamRepository repo(options);
        const Value user(zedo::base::Map{{"phone", "13900000000"}});

        Value config = python_exam_config(Value());
        config.as_map().set("_subject_runtime_catalog", testing::python_catalog());
        config.as_map().set("_mock_exam_candidate_root", argv[2]);
        ensure_exam_deadline(config, wall_clock_seconds());
        ExamStartContext context;
        context.repository = &repo;
        context.user = user;
        context.subject_code = "30";
        context.random = seeded_random(9);
        bind_exam_start(config, context);
        std::cout << "attempt " << zedo::mock_exam::member_text(config, "_mock_exam_attempt_id") << std::endl;

        ChoiceSession session(config, repo, "30", user);
        static const char* const keys[] = {"A", "B", "C", "D"};
        for (int i = 0; i < 10; ++i) {
            session.choose(keys[i % 4]);
            if (i == 9)
                session.toggle_mark();
            else
                session.next();
            std::cout << "answered " << session.item_id(i) << ' ' << keys[i % 4] << std::endl;
        }
        if (hand_in && !repo.claim_submission(zedo::mock_exam::member_text(config, "_mock_exam_attempt_id")))
            throw std::runtime_error("the hand-in was not reserved");
        std::cout << "ready" << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {
        }
    } catch (const std::exception& error) {
        std::cout << "error " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
