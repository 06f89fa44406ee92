#pragma once

// Registers the mock exam with the home: the Office and catalogue kinds of exam, and the "MockExam" window name,
// which performs the route's mock-exam action (a new exam, the Office paper selection, continuing an attempt) for
// the home's subject and user.
namespace zedo::app {

void register_mock_exam();

} // namespace zedo::app
