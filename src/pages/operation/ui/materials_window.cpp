/*
 * Shows a set of material files as rows with tick boxes and puts the ticked ones on the clipboard.
 * The constructor stores the file list first, because the row builder reads it and adds one box
 * per file in the same order. That shared order is how the copy step gets from a ticked box back
 * to its path. Copying first tries real file entries; when that reports failure, the paths go out
 * as plain text, and the outcome is kept for callers to query.
 */
#include "pages/operation/ui/materials_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "base/paths.h"
#include "pages/operation/ui/page_style.h"
#include "ui_kit/reference_layout.h"
#include "ui_kit/ui/containers.h"
#include "ui_kit/ui/typography_fonts.h"
#include "ui_kit/ui_tokens.h"
#include "ui_kit/ui_typography.h"

namespace zedo::pages {

namespace fs = std::filesystem;
using ui_kit::color;

// The clipboard setter returns nothing, so success is judged by reading the clipboard back and
// looking for URLs. Off Windows the result is false, which sends copy_selected() to its text form.
bool copy_files_to_clipboard(const std::vector<fs::path>& files)
{
#if defined(_WIN32)
    // The toolkit writes file URLs as the shell's file-drop list; the drop effect asks the file manager to copy.
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const fs::path& file : files)
        urls.push_back(QUrl::fromLocalFile(QString::fromStdWString(file.wstring())));
    data->setUrls(urls);
    // The length is passed explicitly because the data contains zero bytes: built from the bare
    // literal, the array would end after the first byte.
    data->setData("Preferred DropEffect", QByteArray("\x01\x00\x00\x00", 4));
    // The clipboard takes ownership of the data object here, so it must not be deleted or reused
    // afterwards.
    QApplication::clipboard()->setMimeData(data);
    return QApplication::clipboard()->mimeData() != nullptr && QApplication::clipboard()->mimeData()->hasUrls();
#else
    static_cast<void>(files);
    return false;
#endif
}

namespace {

QPushButton* plain_button(QWidget* parent, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(ui_kit::to_qfont(ui_kit::font_for("body")));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString("QPushButton { background: %1; color: %2; border: 1px solid %3; }"
                                  "QPushButton:pressed { background: %4; }")
                              .arg(QString::fromStdString(color("panel")), QString::fromStdString(color("ink")),
                                   QString::fromStdString(color("line")),
                                   QString::fromStdString(color("hover_background"))));
    return button;
}

} // namespace

// Qt::Window makes this a top-level window although the page is its parent, so it still dies with
// the page.
MaterialsWindow::MaterialsWindow(QWidget* page, std::vector<fs::path> files, const std::string& material_id)
    : QWidget(page, Qt::Window), m_files(std::move(files))
{
    // Closing frees the object, so holders need a guarded pointer, as the page's QPointer member
    // is.
    setAttribute(Qt::WA_DeleteOnClose);
    const ui_kit::LayoutContract layout = ui_kit::dialog_layout("python_operation_materials");
    const int width = ui_kit::layout_int(layout, "window_width");
    const int height = ui_kit::layout_int(layout, "window_height");
    setWindowTitle("原始素材");
    setFixedSize(width, height);
    setStyleSheet(QString("MaterialsWindow { background: %1; }").arg(QString::fromStdString(color("panel"))));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The list gets the height that action_height leaves over from the fixed window height.
    QWidget* list = build_list(material_id);
    list->setFixedHeight(height - ui_kit::layout_int(layout, "action_height"));
    column->addWidget(list);
    column->addWidget(build_actions());
}

// Fills m_boxes as a side effect. An empty file list yields one explanatory line and no boxes, so
// a later copy finds nothing ticked.
QWidget* MaterialsWindow::build_list(const std::string& material_id)
{
    auto* scroll = new QScrollArea(this);
    scroll->setStyleSheet(QString("QScrollArea { border: 1px solid %1; background: %2; }")
                              .arg(QString::fromStdString(color("line")), QString::fromStdString(color("panel"))));
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->verticalScrollBar()->setFixedWidth(12);
    scroll->setWidgetResizable(true);
    // Created without a parent; setWidget() below hands it to the scroll area, which then owns it.
    QWidget* body = ui_kit::make_filled_frame(nullptr, color("panel"));
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(0);
    if (m_files.empty()) {
        rows->addWidget(styled_label(body, "当前素材目录下没有可复制的文件。", "body", "muted"));
    }
    for (const fs::path& file : m_files) {
        auto* row = new QWidget(body);
        row->setFixedHeight(29);
        auto* box = new QCheckBox(row);
        box->setGeometry(2, 2, 22, 24);
        QLabel* glyph = styled_label(row, "▤", "body", "muted");
        glyph->setGeometry(24, 4, 16, 20);
        QLabel* name = styled_label(row, base::path_utf8(file.filename()), "body", "ink");
        // Columns are placed by hand and must not overlap: the name starts at 40 and is 390 wide,
        // so it ends at 430, where the id column begins.
        name->setGeometry(40, 2, 390, 24);
        QLabel* id = styled_label(row, material_id, "body", "muted");
        id->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        id->setGeometry(430, 2, 92, 24);
        rows->addWidget(row);
        // Pushed once per file, so m_boxes[i] belongs to m_files[i]; skipping or sorting rows here
        // would make copy_selected() pick the wrong paths.
        m_boxes.push_back(box);
    }
    // The stretch takes the spare height, keeping a short list at the top.
    rows->addStretch(1);
    scroll->setWidget(body);
    return scroll;
}

QWidget* MaterialsWindow::build_actions()
{
    QWidget* actions = bordered_frame(this, "page", "line");
    actions->setFixedHeight(67);
    QLabel* notice = styled_label(actions, "成功复制缺失文件后，可以粘贴到考生文件夹下", "body", "orange_dark");
    notice->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    notice->setGeometry(7, 4, 568, 20);
    m_select_all = new QCheckBox("全选", actions);
    m_select_all->setGeometry(322, 31, 61, 24);
    // The link runs one way: unticking a single row leaves this box as it is.
    connect(m_select_all, &QCheckBox::toggled, this, [this](bool ticked) { set_all_ticked(ticked); });
    QPushButton* copy = plain_button(actions, "复制");
    copy->setGeometry(389, 35, 90, 23);
    connect(copy, &QPushButton::clicked, this, [this] { copy_selected(); });
    QPushButton* close_button = plain_button(actions, "关闭");
    close_button->setGeometry(490, 35, 90, 23);
    connect(close_button, &QPushButton::clicked, this, [this] { close(); });
    return actions;
}

void MaterialsWindow::set_all_ticked(bool ticked)
{
    for (QCheckBox* box : m_boxes)
        box->setChecked(ticked);
}

// With rows 0 and 2 ticked out of three, m_files[0] and m_files[2] are collected, in list order.
void MaterialsWindow::copy_selected()
{
    std::vector<fs::path> ticked;
    for (std::size_t i = 0; i < m_boxes.size(); ++i) {
        if (m_boxes[i]->isChecked())
            ticked.push_back(m_files[i]);
    }
    // Leaves before anything is stored, so the clipboard and the record of the previous copy stay
    // unchanged.
    if (ticked.empty()) {
        emit notice_requested("未选择文件", "请先选择需要复制的原始素材文件。");
        return;
    }
    m_last_copied = ticked;
    // The flag is the inverse of the file copy's success, and true triggers the text fallback
    // below.
    m_copied_as_text = !copy_files_to_clipboard(ticked);
    if (m_copied_as_text) {
        QStringList lines;
        for (const fs::path& file : ticked)
            lines.push_back(QString::fromStdString(base::path_utf8(file)));
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(lines.join("\n"));
    }
}

} // namespace zedo::pages
