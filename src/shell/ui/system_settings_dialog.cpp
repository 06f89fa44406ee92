/*
 * Edits the typography of question texts in a modal dialog with a live preview. A change in any
 * control runs redraw_preview, which reads the form and puts its values in force just long enough
 * to style the sample text. Only save makes them last: it stores them, applies them to the program
 * and keeps them in m_result, while cancelling leaves the current settings as they were. The
 * controls must be built before set_form fills them.
 */
#include "shell/ui/system_settings_dialog.h"

#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include "base/errors.h"
#include "base/text.h"
#include "shell/system_settings.h"
#include "ui_kit/ui/account_widgets.h"
#include "ui_kit/ui/pill_button.h"
#include "ui_kit/ui/question_colors.h"
#include "ui_kit/ui/text_tags.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui/window_helpers.h"
#include "ui_kit/ui/window_icons.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::shell {
namespace {

constexpr int kWidth = 620;
constexpr int kHeight = 570;
constexpr const char* kPreviewText =
    "1. 这是题库题目正文的显示效果。\n提示：提示内容使用相同的字体、字号和段间距。";

// Makes the given settings the current question typography for the lifetime of the guard only.
class TypographyOverride {
public:
    // The initialiser list saves the current settings before the body replaces them; the other way
    // round, the destructor would restore the override itself.
    explicit TypographyOverride(const ui_kit::QuestionTypographySettings& settings)
        : m_previous(ui_kit::get_question_typography_settings())
    {
        ui_kit::apply_question_typography_settings(settings);
    }
    // Runs on every way out of the scope, exceptions included, so preview values cannot stay in
    // force for the rest of the program.
    ~TypographyOverride() { ui_kit::apply_question_typography_settings(m_previous); }
    // A copy would restore the saved settings a second time, possibly over newer ones.
    TypographyOverride(const TypographyOverride&) = delete;
    TypographyOverride& operator=(const TypographyOverride&) = delete;

private:
    ui_kit::QuestionTypographySettings m_previous;
};

std::vector<std::string> installed_families()
{
    std::vector<std::string> families;
    for (const QString& family : QFontDatabase::families()) {
        families.push_back(family.toStdString());
    }
    return families;
}

} // namespace

SystemSettingsDialog::SystemSettingsDialog(QWidget* master, std::optional<std::filesystem::path> settings_path,
                                           std::filesystem::path assets_dir)
    : QDialog(master), m_path(std::move(settings_path))
{
    // Creates the widgets that set_form writes to, so it has to come first. Filling them then
    // draws the first preview.
    build(assets_dir);
    set_form(ui_kit::get_question_typography_settings());
}

void SystemSettingsDialog::build(const std::filesystem::path& assets_dir)
{
    setWindowTitle("系统设置");
    setModal(true);
    ui_kit::fill_background(this, "page");
    setFixedSize(kWidth, kHeight);
    ui_kit::center_window(this, kWidth, kHeight);
    ui_kit::apply_window_icon(this, assets_dir);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setObjectName("settings_panel");
    // The rule names this one frame because QLabel is a QFrame too: a plain QFrame rule would put
    // a border around every label inside.
    panel->setStyleSheet(
        QString("QFrame#settings_panel { border: 1px solid %1; background: %2; }")
            .arg(QString::fromStdString(ui_kit::color("line")), QString::fromStdString(ui_kit::color("page"))));
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(22, 22, 22, 22);
    column->setSpacing(8);
    column->addWidget(ui_kit::make_role_label(panel, "题库显示设置", "page_title", "ink"));
    column->addWidget(ui_kit::make_role_label(panel, "此设置对所有科目、题目正文及提示内容生效。", "body", "muted"));
    column->addSpacing(8);
    column->addWidget(build_form(panel));
    column->addSpacing(8);
    // The stretch of 1 gives the preview all the height that the form and the buttons leave over.
    column->addWidget(build_preview(panel), 1);
    column->addSpacing(8);
    column->addWidget(build_actions(panel));
}

QWidget* SystemSettingsDialog::build_form(QWidget* parent)
{
    auto* form = new QWidget(parent);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(10);
    auto label = [&](const char* text, int row) {
        grid->addWidget(ui_kit::make_role_label(form, text, "body_strong", "ink"), row, 0);
    };
    label("题库题目字体", 0);
    m_font = new QComboBox(form);
    m_font->setEditable(false);
    m_font->setMaxVisibleItems(12);
    // The list is built from the installed families; set_form adds a stored family that is missing
    // from it.
    for (const std::string& family : settings_font_choices(installed_families())) {
        m_font->addItem(QString::fromStdString(family));
    }
    grid->addWidget(m_font, 0, 1);
    label("题库题目字号", 1);
    m_size = new QSpinBox(form);
    // The spin box clamps what set_form gives it: a stored size of 40 would show, and be saved, as
    // 36.
    m_size->setRange(12, 36);
    grid->addWidget(m_size, 1, 1, Qt::AlignLeft);
    label("段间距（像素）", 2);
    m_spacing = new QSpinBox(form);
    m_spacing->setRange(0, 30);
    grid->addWidget(m_spacing, 2, 1, Qt::AlignLeft);
    label("题目文字颜色", 3);

    auto* colour_row = new QHBoxLayout();
    colour_row->setSpacing(8);
    m_swatch = new QLabel(form);
    m_swatch->setObjectName("colour_swatch");
    m_swatch->setFixedSize(28, 28);
    m_colour = new QLineEdit(form);
    // Room for twelve digits in the current font plus 16 pixels, so the field follows the font
    // size instead of a fixed pixel width.
    m_colour->setFixedWidth(m_colour->fontMetrics().horizontalAdvance(QString(12, QChar('0'))) + 16);
    auto* choose = new ui_kit::PillButton(form, "选择颜色", [this]() { choose_colour(); }, ui_kit::plain_pill(86, 34));
    ui_kit::PillButtonOptions secondary = ui_kit::plain_pill(56, 34);
    secondary.fill = ui_kit::color("secondary_background");
    secondary.hover_fill = ui_kit::color("hover_background");
    secondary.text_color = ui_kit::color("text_secondary");
    // Only changes the text; the field's textChanged signal then redraws the preview and the
    // swatch.
    auto* automatic = new ui_kit::PillButton(
        form, "默认", [this]() { m_colour->setText(QString::fromStdString(std::string(AUTO_COLOR_LABEL))); },
        secondary);
    colour_row->addWidget(m_swatch);
    colour_row->addWidget(m_colour);
    colour_row->addWidget(choose);
    colour_row->addWidget(automatic);
    colour_row->addStretch(1);
    grid->addLayout(colour_row, 3, 1);
    grid->setColumnStretch(1, 1);

    // Connected only once the controls are filled. Adding the first font selects it, and
    // setRange(12, 36) moves the size from 0 to 12; with the signals already connected, either
    // would run redraw_preview before build_preview has created m_preview.
    connect(m_font, &QComboBox::currentTextChanged, this, [this]() { redraw_preview(); });
    connect(m_size, &QSpinBox::valueChanged, this, [this]() { redraw_preview(); });
    connect(m_spacing, &QSpinBox::valueChanged, this, [this]() { redraw_preview(); });
    connect(m_colour, &QLineEdit::textChanged, this, [this]() { redraw_preview(); });
    return form;
}

QWidget* SystemSettingsDialog::build_preview(QWidget* parent)
{
    auto* box = new QFrame(parent);
    box->setObjectName("preview_box");
    box->setStyleSheet(QString("QFrame#preview_box { background: %1; }")
                           .arg(QString::fromStdString(ui_kit::color("panel_soft"))));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(14, 10, 14, 10);
    column->addWidget(ui_kit::make_role_label(box, "预览", "caption_strong", "muted"));
    m_preview = new QTextEdit(box);
    m_preview->setReadOnly(true);
    // Lines may break between any two characters, so long text without spaces still fits the
    // width.
    m_preview->setWordWrapMode(QTextOption::WrapAnywhere);
    m_preview->setFrameShape(QFrame::NoFrame);
    m_preview->setStyleSheet(
        QString("QTextEdit { background: %1; }").arg(QString::fromStdString(ui_kit::color("panel_soft"))));
    // Set once as plain text. Later redraws change only the formatting laid over it, never the
    // words.
    m_preview->setPlainText(kPreviewText);
    column->addWidget(m_preview, 1);
    return box;
}

QWidget* SystemSettingsDialog::build_actions(QWidget* parent)
{
    auto* actions = new QWidget(parent);
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new ui_kit::PillButton(
        actions, "恢复默认", [this]() { restore_defaults(); }, ui_kit::plain_pill(104, 40)));
    row->addStretch(1);
    ui_kit::PillButtonOptions primary;
    primary.width = 120;
    primary.height = 40;
    primary.fill = ui_kit::color("primary");
    primary.hover_fill = ui_kit::color("primary_hover");
    primary.active_fill = ui_kit::color("primary_pressed");
    primary.text_color = ui_kit::color("on_primary");
    row->addWidget(new ui_kit::PillButton(actions, "保存设置", [this]() { save(); }, primary));
    // Closes without touching m_result or the stored settings; no undo is needed, since each
    // preview has already put the previous typography back.
    row->addWidget(new ui_kit::PillButton(actions, "取消", [this]() { reject(); }, ui_kit::plain_pill(90, 40)));
    return actions;
}

void SystemSettingsDialog::set_form(const ui_kit::QuestionTypographySettings& settings)
{
    // An empty family or colour stands for the automatic choice and is shown under its label
    // instead of as a blank.
    const QString family = settings.font_family.empty() ? QString::fromStdString(std::string(AUTO_FONT_LABEL))
                                                        : QString::fromStdString(settings.font_family);
    // A combo box that is not editable ignores setCurrentText for a text it does not list, so a
    // missing family has to be added first or another font would stay selected.
    if (m_font->findText(family) < 0) {
        m_font->addItem(family); // a stored family that is not installed stays selectable as it was saved
    }
    m_font->setCurrentText(family);
    m_size->setValue(settings.font_size_px);
    m_spacing->setValue(settings.paragraph_spacing_px);
    m_colour->setText(settings.font_color.empty() ? QString::fromStdString(std::string(AUTO_COLOR_LABEL))
                                                  : QString::fromStdString(settings.font_color));
    // The setters signal only when a value really changes. Restoring defaults over a form that
    // already shows them would draw nothing, so one draw is made explicitly.
    redraw_preview();
}

ui_kit::QuestionTypographySettings SystemSettingsDialog::read_form() const
{
    // Can throw base::ValueError, for example while a colour is half typed. redraw_preview ignores
    // it and save reports it, so a new caller has to handle it as well.
    return read_settings_form(m_font->currentText().toStdString(), m_colour->text().toStdString(), m_size->value(),
                              m_spacing->value());
}

void SystemSettingsDialog::redraw_preview()
{
    ui_kit::QuestionTypographySettings form;
    try {
        form = read_form();
    } catch (const base::ValueError&) {
        return; // the preview keeps what it showed while the form cannot be read
    }
    // The colour, font and spacing calls below read the typography in force rather than taking the
    // form as an argument, so the guard must live until they are done. It is created only after
    // the form was read successfully.
    const TypographyOverride during_drawing(form);
    const std::string ink = ui_kit::question_text_color(ui_kit::color("ink"));
    const ui_kit::TextSpacing spacing = ui_kit::question_text_spacing("question_body");
    ui_kit::TextTagTable& tags = ui_kit::TextTagTable::of(*m_preview->document());
    tags.tag_configure("preview", {ink, ui_kit::question_font_for("question_body"), spacing.spacing1, spacing.spacing2,
                                   spacing.spacing3});
    // The tag is taken off and put on again over the whole text, so the sample carries the values
    // just configured and no leftovers of the last draw.
    tags.tag_remove_all("preview");
    // characterCount also counts the document's closing paragraph separator, so the range from 0
    // reaches past the last visible character.
    tags.tag_add("preview", 0, m_preview->document()->characterCount());
    m_swatch->setStyleSheet(QString("QLabel { background: %1; border: 1px solid %2; }")
                                .arg(QString::fromStdString(ink), QString::fromStdString(ui_kit::color("line"))));
    // Counts completed draws only; a form that cannot be read returns before this.
    ++m_preview_draws;
}

void SystemSettingsDialog::restore_defaults()
{
    // Fills the form and preview only. The defaults are neither stored nor applied until the user
    // saves.
    set_form(ui_kit::QUESTION_TYPOGRAPHY_DEFAULTS());
}

void SystemSettingsDialog::choose_colour()
{
    const std::string typed = base::strip(m_colour->text().toStdString());
    // The field may hold the automatic label or an unfinished value. The chooser then starts from
    // the normal ink colour, as it needs a real one.
    const bool valid = ui_kit::hex_colour_channels(typed).has_value();
    QColorDialog chooser(QColor(QString::fromStdString(valid ? typed : ui_kit::color("ink"))), this);
    chooser.setWindowTitle("选择题目文字颜色");
    // A dismissed chooser leaves the field as it was, even when its text was not a valid colour.
    if (chooser.exec() != QDialog::Accepted || !chooser.selectedColor().isValid()) {
        return;
    }
    // HexRgb leaves out the alpha channel: red 26, green 43, blue 60 becomes "#1A2B3C". Setting
    // the text also redraws the preview.
    m_colour->setText(chooser.selectedColor().name(QColor::HexRgb).toUpper());
}

void SystemSettingsDialog::save()
{
    ui_kit::QuestionTypographySettings saved;
    try {
        // Reading the form and writing the settings share one try block, so a bad entry and a
        // failed write both end in the warning. The dialog then stays open with the entries
        // intact, and nothing has been applied.
        saved = save_system_settings(read_form(), m_path);
    } catch (const base::Error& error) {
        ui_kit::show_warning(this, "系统设置", std::string("保存设置失败：") + error.what());
        return;
    }
    // Applies what save_system_settings returned, not the raw form. It comes before the next two
    // calls because they bring spacing and text colours into line with the typography now in
    // force.
    ui_kit::apply_question_typography_settings(saved);
    recompute_question_preview_text_spacing();
    ui_kit::refresh_question_text_colors();
    // Stored before accept, so the result is already there when the dialog reports that it was
    // accepted.
    m_result = saved;
    accept();
}

} // namespace zedo::shell
