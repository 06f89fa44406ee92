#pragma once

#include <QImage>
#include <filesystem>

#include "mock_exam/ui/result_dialog.h"

// The score windows of the Python exam (subject 66): the Office windows with the Python sections, every
// program question in its own table row, and the frozen paper's question pictures inside the detail texts.
namespace zedo::mock_exam {

class PythonScoreDetailWindow : public WpsScoreDetailWindow {
    Q_OBJECT
public:
    PythonScoreDetailWindow(QWidget* parent, const base::Value& section, const base::Value& item,
                            std::map<std::string, std::string> palette = {});
    /// How many pictures were placed into the texts.
    int pictures() const { return m_pictures; }

private:
    int m_pictures = 0;
};

class PythonScoreResultWindow : public WpsScoreResultWindow {
    Q_OBJECT
public:
    PythonScoreResultWindow(QWidget* parent, const base::Value& result, bool auto_submitted = false,
                            std::function<void()> on_close = {}, const ReferenceRandomTheme* theme = nullptr);

protected:
    void add_operation_tables(QVBoxLayout* body, const base::Value& section) override;
    QWidget* make_detail(const base::Value& section, const base::Value& item) override;
};

using PythonMockResultDialog = PythonScoreResultWindow;

/// A question picture as the detail window shows it: at most 850 pixels wide (Lanczos, proportional height of
/// at least 1); a null picture when the file cannot be read.
QImage python_detail_picture(const std::filesystem::path& path);

} // namespace zedo::mock_exam
