#pragma once

#include <QWidget>
#include <filesystem>
#include <string>
#include <vector>

class QCheckBox;

namespace zedo::pages {

/// Puts files on the clipboard as files the file manager can paste (with the "copy" drop effect). Windows only;
/// false elsewhere, and false when the clipboard refuses them.
bool copy_files_to_clipboard(const std::vector<std::filesystem::path>& files);

/// The window "原始素材": one row per original material file with a tick box, the material id beside it, "全选",
/// and "复制", which puts the ticked files on the clipboard (their full paths as text, one per line, where files
/// cannot go there).
class MaterialsWindow : public QWidget {
    Q_OBJECT

public:
    MaterialsWindow(QWidget* page, std::vector<std::filesystem::path> files, const std::string& material_id);

    /// Copies the ticked files; without a tick asks for the "未选择文件" box instead.
    void copy_selected();
    /// Ticks or unticks every row.
    void set_all_ticked(bool ticked);

    const std::vector<QCheckBox*>& row_boxes() const { return m_boxes; }
    QCheckBox* select_all_box() const { return m_select_all; }
    /// The files copied by the last "复制", and whether they went as text.
    const std::vector<std::filesystem::path>& last_copied() const { return m_last_copied; }
    bool last_copy_as_text() const { return m_copied_as_text; }

signals:
    /// The page shows this information box.
    void notice_requested(const QString& title, const QString& text);

private:
    QWidget* build_list(const std::string& material_id);
    QWidget* build_actions();

    std::vector<std::filesystem::path> m_files;
    std::vector<QCheckBox*> m_boxes;
    QCheckBox* m_select_all = nullptr;
    std::vector<std::filesystem::path> m_last_copied;
    bool m_copied_as_text = false;
};

} // namespace zedo::pages
