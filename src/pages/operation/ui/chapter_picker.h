#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/value.h"
#include "pages/operation/ui/picker_base.h"

class QLabel;

namespace zedo::pages {

/// Divides a question title into its prompt and its hint (the page's own rule).
using PromptHintSplit = std::function<std::pair<std::string, std::string>(const std::string&)>;

/// "按题号选择题目" of the office chapter pages: the active category's questions grouped by topic (one headed row
/// of numbered circles per topic, never wrapped), a preview of the selected question and the selection line.
/// The picker shows the states of the moment it opened; confirming asks the page to move, and the picker closes
/// only when the page agrees.
class ChapterQuestionPicker : public OperationPickerBase {
    Q_OBJECT

public:
    /// `model` is a ChapterPickerModel; `image_root` is where relative question images lie; `confirm` is asked
    /// to go to a position and answers whether the picker may close.
    ChapterQuestionPicker(QWidget* page, const base::Value& model, PromptHintSplit split,
                          std::function<bool(std::size_t)> confirm, std::filesystem::path image_root = {});

    void select(std::size_t index) override;
    void confirm() override;
    QLabel* selected_label() const { return m_selected_label; }
    /// The topic names, in group order.
    const std::vector<QLabel*>& topic_labels() const { return m_topic_labels; }
    /// The button rows of the topics, in group order.
    const std::vector<QWidget*>& topic_frames() const { return m_topic_frames; }
    /// The picture the preview shows, or a null pixmap.
    const QPixmap& preview_photo() const { return m_photo; }
    /// The reference's column count of the picker (each topic row still holds all of its circles).
    static constexpr int COLUMNS = 15;

protected:
    int columns_for(int) const override { return COLUMNS; }
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* build_numbers(const base::Value& groups);
    void show_preview(const base::Value& record);

    PromptHintSplit m_split;
    std::function<bool(std::size_t)> m_confirm_move;
    std::filesystem::path m_image_root;
    std::vector<std::size_t> m_button_indices;
    std::vector<QLabel*> m_topic_labels;
    std::vector<QWidget*> m_topic_frames;
    QLabel* m_selected_label = nullptr;
    QPixmap m_photo;
};

/// Builds the picker model of the category (build_chapter_picker_model) and opens the picker over `page`,
/// shown and focused; returns null, opening nothing, when the model cannot be built.
ChapterQuestionPicker* open_chapter_question_picker(QWidget* page, const std::string& section_code,
                                                    const std::string& category, const base::Value& records,
                                                    const base::Value& states, std::size_t current,
                                                    PromptHintSplit split, std::function<bool(std::size_t)> confirm,
                                                    std::filesystem::path image_root = {});

} // namespace zedo::pages
