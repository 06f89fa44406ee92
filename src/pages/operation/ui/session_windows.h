#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "base/value.h"

class QCheckBox;
class QLabel;
class QTableWidget;

// The two windows the session-based operation pages share: the original entries a student may restore, and
// the simple score table of a file-operation or internet question.
namespace zedo::pages {

/// "原始素材": one row per original entry ("[文件夹]" or "[文件]" and its path) with a tick box, "全选", and "复制",
/// which hands the ticked paths to the page (the window stays open).
class SessionMaterialsWindow : public QWidget {
    Q_OBJECT

public:
    /// `restore` gets the ticked paths in list order and answers whether they were restored.
    SessionMaterialsWindow(QWidget* page, const base::Value& entries, const std::string& internal_id,
                           std::function<bool(const std::vector<std::string>&)> restore);

    void copy_selected();
    const std::vector<QCheckBox*>& row_boxes() const { return m_boxes; }
    QCheckBox* select_all_box() const { return m_select_all; }
    const std::vector<std::string>& row_texts() const { return m_texts; }

signals:
    /// The page shows this information box.
    void notice_requested(const QString& title, const QString& text);

private:
    std::vector<std::string> m_paths;
    std::vector<std::string> m_texts;
    std::vector<QCheckBox*> m_boxes;
    QCheckBox* m_select_all = nullptr;
    std::function<bool(const std::vector<std::string>&)> m_restore;
};

/// "评分": the heading with the folder and re-score actions, then one table row per scoring rule.
class SimpleScoreWindow : public QWidget {
    Q_OBJECT

public:
    SimpleScoreWindow(QWidget* page, const base::Value& result, std::function<void()> open_folder,
                      std::function<void()> rescore);

    QLabel* heading() const { return m_heading; }
    QTableWidget* table() const { return m_table; }

private:
    QLabel* m_heading = nullptr;
    QTableWidget* m_table = nullptr;
};

} // namespace zedo::pages
