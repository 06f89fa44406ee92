/*
 * Replaces modal prompts with a recorder: a call that shows something appends a box, and a call
 * that asks something then takes its answer from the front of a queue. Text and integer questions
 * share one queue, as do the save and open choosers and the two kinds of yes/no question. A test
 * must therefore push answers before it triggers the window, in the order the window will ask.
 */
#pragma once

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "internet_tools/ui/classic_prompts.h"

namespace zedo::internet_tools::testing {

/// Answers the windows' questions from queues and records every box shown, so GUI tests run without modal
/// dialogs. An empty queue answers "cancel".
class ScriptedPrompts : public ClassicPrompts {
public:
    struct Box {
        std::string kind;
        std::string title;
        std::string text;
    };
    std::vector<Box> boxes;
    // A null entry is a scripted cancel, which lets a test cancel one question and still answer a
    // later one.
    std::deque<std::optional<std::string>> texts;
    std::deque<std::optional<std::filesystem::path>> files;
    std::deque<bool> yes_no;
    std::string clipboard;

    void information(QWidget*, const std::string& title, const std::string& text) override
    {
        boxes.push_back({"information", title, text});
    }
    void warning(QWidget*, const std::string& title, const std::string& text) override
    {
        boxes.push_back({"warning", title, text});
    }
    void error(QWidget*, const std::string& title, const std::string& text) override
    {
        boxes.push_back({"error", title, text});
    }
    bool ask_yes_no(QWidget*, const std::string& title, const std::string& text) override
    {
        boxes.push_back({"question", title, text});
        // Without a scripted answer this question means "no", since it cannot express a cancel;
        // the three-way form below returns null instead.
        return take(yes_no).value_or(false);
    }
    std::optional<bool> ask_yes_no_cancel(QWidget*, const std::string& title, const std::string& text) override
    {
        boxes.push_back({"question", title, text});
        return take(yes_no);
    }
    std::optional<std::string> ask_text(QWidget*, const std::string& title, const std::string& label,
                                        const std::string& initial) override
    {
        // The label and the initial text are joined, so "Name" with "Bob" is recorded as
        // "Name|Bob".
        boxes.push_back({"ask", title, label + "|" + initial});
        // Taking from the queue yields an optional inside an optional. An empty queue and a queued
        // null both collapse to a cancel.
        return take(texts).value_or(std::nullopt);
    }
    std::optional<int> ask_integer(QWidget*, const std::string& title, const std::string& label, int, int, int) override
    {
        boxes.push_back({"ask", title, label});
        const auto answer = take(texts).value_or(std::nullopt);
        // The range limits are ignored, and the queued text must start with a number, or std::stoi
        // throws.
        return answer ? std::optional<int>(std::stoi(*answer)) : std::nullopt;
    }
    std::optional<std::filesystem::path> save_file(QWidget*, const std::filesystem::path&, const std::string& suggested,
                                                   const std::string&, const std::vector<FileFilter>&) override
    {
        boxes.push_back({"save", "", suggested});
        return take(files).value_or(std::nullopt);
    }
    std::optional<std::filesystem::path> open_file(QWidget*, const std::filesystem::path&,
                                                   const std::vector<FileFilter>&) override
    {
        boxes.push_back({"open", "", ""});
        return take(files).value_or(std::nullopt);
    }
    void copy_to_clipboard(const std::string& text) override { clipboard = text; }

    // At least one box must have been recorded before this is called.
    const Box& last() const { return boxes.back(); }

private:
    template <class T> static std::optional<T> take(std::deque<T>& queue)
    {
        if (queue.empty()) {
            return std::nullopt;
        }
        // The value is copied before the pop, because the pop destroys the element.
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

} // namespace zedo::internet_tools::testing
