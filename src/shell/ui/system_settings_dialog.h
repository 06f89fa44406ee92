#pragma once

#include <QDialog>
#include <filesystem>
#include <optional>
#include <string>

#include "ui_kit/ui_typography.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTextEdit;

namespace zedo::ui_kit {
class PillButton;
} // namespace zedo::ui_kit

namespace zedo::shell {

/// The modal "系统设置" window over a subject home: the question font, size, paragraph spacing and colour,
/// with a live preview that never changes other windows. "保存设置" writes system_settings.json, makes the
/// values the current question typography and recolours the registered question texts. The caller runs it
/// with exec(); `result` holds the saved settings after a save.
class SystemSettingsDialog : public QDialog {
    Q_OBJECT

public:
    /// `settings_path` defaults to system_settings_path().
    explicit SystemSettingsDialog(QWidget* master, std::optional<std::filesystem::path> settings_path = std::nullopt,
                                  std::filesystem::path assets_dir = {});

    const std::optional<ui_kit::QuestionTypographySettings>& result() const { return m_result; }

    /// The form's values; throws base::ValueError when the colour text is not valid.
    ui_kit::QuestionTypographySettings read_form() const;
    /// Puts settings into the form (the automatic entries for empty family and colour).
    void set_form(const ui_kit::QuestionTypographySettings& settings);

    /// "恢复默认", "保存设置" and "选择颜色".
    void restore_defaults();
    void save();
    void choose_colour();

    QComboBox* font_box() const { return m_font; }
    QSpinBox* size_box() const { return m_size; }
    QSpinBox* spacing_box() const { return m_spacing; }
    QLineEdit* colour_input() const { return m_colour; }
    QLabel* swatch() const { return m_swatch; }
    QTextEdit* preview() const { return m_preview; }
    /// How often the preview was drawn (it is not drawn while the form cannot be read).
    int preview_draws() const { return m_preview_draws; }

private:
    void build(const std::filesystem::path& assets_dir);
    QWidget* build_form(QWidget* parent);
    QWidget* build_preview(QWidget* parent);
    QWidget* build_actions(QWidget* parent);
    void redraw_preview();

    std::optional<std::filesystem::path> m_path;
    std::optional<ui_kit::QuestionTypographySettings> m_result;
    QComboBox* m_font = nullptr;
    QSpinBox* m_size = nullptr;
    QSpinBox* m_spacing = nullptr;
    QLineEdit* m_colour = nullptr;
    QLabel* m_swatch = nullptr;
    QTextEdit* m_preview = nullptr;
    int m_preview_draws = 0;
};

} // namespace zedo::shell
