/*
 * Shows the result of a Python exam and the details of single questions, adding pictures to what
 * the WPS windows already do. The result window converts the raw result to a view, builds itself
 * from it and creates a detail window for an item. The detail window collects the item's picture
 * paths, then appends text and images at the end of the question's document, so the order of those
 * calls is the order on screen. Unreadable pictures are left out and the others are counted in
 * m_pictures.
 */
#include "mock_exam/python/ui/result.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <cmath>
#include <set>

#include "base/paths.h"
#include "base/record_text.h"
#include "mock_exam/result_view.h"
#include "ui_kit/ui/imaging.h"

namespace zedo::mock_exam {

namespace fs = std::filesystem;
using base::Value;

// Gives a null image when the file cannot be read. A picture wider than 850 is reduced in
// proportion, 1700x600 to 850x300, and a narrower one keeps its size; the height stays at least 1
// even for a very flat picture.
QImage python_detail_picture(const fs::path& path)
{
    QImage image;
    if (!image.load(QString::fromStdString(base::path_utf8(path))))
        return {};
    if (image.width() > 850) {
        const int height = std::max(1, static_cast<int>(std::nearbyint(850.0 * image.height() / image.width())));
        image = ui_kit::resize_lanczos(image, 850, height);
    }
    return image;
}

namespace {

// Collects the two single-picture members first and then the list, keeping that order. It does not
// check that the files exist; append_picture finds that out.
std::vector<fs::path> item_pictures(const Value& item)
{
    std::vector<std::string> names;
    for (const char* key : {"question_image", "title_image"})
        names.push_back(base::member_text(item, key));
    if (const Value* list = base::list_member(item, "image_paths"))
        for (const Value& entry : list->items())
            names.push_back(base::text_of(&entry));
    std::vector<fs::path> pictures;
    std::set<std::string> seen;
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        // Paths are compared in absolute, normalised form, so "a/../b.png" and "b.png" count as
        // one picture and it is shown once.
        const fs::path absolute = fs::absolute(base::utf8_path(name)).lexically_normal();
        if (seen.insert(base::path_utf8(absolute)).second)
            pictures.push_back(absolute);
    }
    return pictures;
}

// Appends a picture and a line break at the end of the text; false when it cannot be read.
bool append_picture(QTextEdit* edit, const fs::path& path)
{
    const QImage picture = python_detail_picture(path);
    if (picture.isNull())
        return false;
    const QUrl name(QString("picture:%1").arg(QString::fromStdString(base::path_utf8(path))));
    // The scaled image is stored in the document under the name that the format below refers to,
    // so the text shows these pixels and does not load the file again.
    edit->document()->addResource(QTextDocument::ImageResource, name, picture);
    // A separate cursor leaves the widget's own cursor and selection alone.
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    QTextImageFormat format;
    format.setName(name.toString());
    format.setWidth(picture.width());
    format.setHeight(picture.height());
    cursor.insertImage(format);
    cursor.insertText("\n");
    return true;
}

void append_text(QTextEdit* edit, const QString& text)
{
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

} // namespace

PythonScoreDetailWindow::PythonScoreDetailWindow(QWidget* parent, const Value& section, const Value& item,
                                                 std::map<std::string, std::string> palette)
    : WpsScoreDetailWindow(parent, section, item, std::move(palette))
{
    const auto pictures = item_pictures(item);
    const Value* option_images = base::map_member(item, "option_images");
    const bool choice = base::member_text(section, "code") == "choice";
    // A choice question with pictures is written anew, because the pictures belong between the
    // title and the options. Without any, the base class's text stays as it is.
    if (choice && (!pictures.empty() || (option_images && !option_images->as_map().empty()))) {
        m_question->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_question->clear();
        append_text(m_question, QString::fromStdString(base::member_text(item, "number") + "、" +
                                                       base::member_text(item, "title")) +
                                    "\n\n");
        for (const fs::path& path : pictures)
            m_pictures += append_picture(m_question, path);
        if (const Value* options = base::list_member(item, "options"))
            for (const Value& option : options->items()) {
                // The option's key falls back to its label. It both starts the option's line and
                // looks up the picture in option_images.
                std::string key = option.is_map() ? base::member_text(option, "key") : "";
                if (key.empty() && option.is_map())
                    key = base::member_text(option, "label");
                const std::string text = option.is_map() ? base::member_text(option, "text") : base::text_of(&option);
                append_text(m_question, QString::fromStdString(key + ". " + text + "\n"));
                // The option's picture follows directly after its text, before the next option.
                const Value* image = option_images ? option_images->get(key) : nullptr;
                if (image && image->is_text() && !image->as_text().empty())
                    m_pictures += append_picture(m_question, base::utf8_path(image->as_text()));
            }
        return;
    }
    // Other questions keep the base class's text and get their pictures below it, after a blank
    // line.
    if (!choice && !pictures.empty()) {
        m_question->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        append_text(m_question, "\n\n");
        for (const fs::path& path : pictures)
            m_pictures += append_picture(m_question, path);
    }
}

PythonScoreResultWindow::PythonScoreResultWindow(QWidget* parent, const Value& result, bool auto_submitted,
                                                 std::function<void()> on_close, const ReferenceRandomTheme* theme)
    : WpsScoreResultWindow(parent, std::move(on_close))
{
    // Only a visible parent is kept; with a hidden one the window stands alone. The Qt::Window
    // flag keeps it a window of its own in both cases, as a child would otherwise be drawn inside
    // its parent.
    if (parent && parent->isVisible())
        setParent(parent, Qt::Window);
    else
        setParent(nullptr, Qt::Window);
    build(build_python_result_view(result), auto_submitted, theme);
}

void PythonScoreResultWindow::add_operation_tables(QVBoxLayout* body, const Value& section)
{
    add_grids(body, section, 12, 6, false, true); // the table form also for a single item
}

QWidget* PythonScoreResultWindow::make_detail(const Value& section, const Value& item)
{
    // The result window is the parent, so Qt deletes the detail window with it. The palette is
    // passed by value, so the detail window gets its own copy.
    return new PythonScoreDetailWindow(this, section, item, m_palette);
}

} // namespace zedo::mock_exam
