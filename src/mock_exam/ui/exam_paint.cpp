/*
 * Turns colour keys, design boxes and picture files into canvas items and images. Keys pass
 * through exam_colour, and the text, box and picture helpers fill one ItemOptions each and answer
 * the id of the new canvas item. Files are opened in read_exam_art alone; load_exam_picture and
 * tinted_spinner build on it and pass its null picture on. No function here keeps state between
 * calls, so a spinner can be tinted once and then turned afresh from that same image.
 */
#include "mock_exam/ui/exam_paint.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <sstream>

#include "base/paths.h"
#include "mock_exam/reference_theme.h"
#include "ui_kit/reference_exam_tokens.h"
#include "ui_kit/ui/imaging.h"
#include "ui_kit/ui/typography_fonts.h"

namespace zedo::mock_exam {

const std::string& exam_colour(const std::string& key)
{
    return reference_visual_color(key);
}

QColor exam_qcolour(const std::string& key)
{
    return QColor(QString::fromStdString(exam_colour(key)));
}

int exam_text(ui_kit::Canvas& canvas, double x, double y, const std::string& text, const std::string& colour_key,
              int size, const std::string& anchor, bool bold, const std::string& family)
{
    ui_kit::ItemOptions options;
    options.text = text;
    options.fill = exam_colour(colour_key);
    options.font = {family.empty() ? ui_kit::REFERENCE_RANDOM_FONT : family, size, bold ? "bold" : "normal"};
    options.anchor = anchor;
    return canvas.create_text(x, y, options);
}

int exam_box(ui_kit::Canvas& canvas, double x1, double y1, double x2, double y2, const std::string& fill_key,
             const std::string& outline_key, const std::vector<std::string>& tags)
{
    ui_kit::ItemOptions options;
    // The empty key is tested before the lookup, so it never reaches the colour table.
    options.fill = fill_key.empty() ? "" : exam_colour(fill_key);
    options.outline = outline_key.empty() ? "" : exam_colour(outline_key);
    options.tags = tags;
    return canvas.create_rectangle(x1, y1, x2, y2, options);
}

int pointer_outline(ui_kit::Canvas& canvas, const DesignBox& box, const std::string& colour, bool pressed)
{
    // Each axis has its own factor: on a 1500 x 900 canvas both are 2, and a box from 100 to 200
    // is drawn from 200 to 400. The lower bound of 1 keeps the factors above zero while the canvas
    // has no size.
    const double cx = std::max(1, canvas.width()) / 750.0;
    const double cy = std::max(1, canvas.height()) / 450.0;
    ui_kit::ItemOptions options;
    options.outline = colour;
    options.width = pressed ? 3 : 2;
    options.tags = {"pointer_feedback"};
    return canvas.create_rectangle(box.left * cx, box.top * cy, box.right * cx, box.bottom * cy, options);
}

QImage read_exam_art(const std::filesystem::path& path)
{
    QImage image;
    // The link test comes first, so a linked file is not even opened.
    if (reference_asset_is_linked(path) || !image.load(QString::fromStdString(base::path_utf8(path))))
        return {};
    return image;
}

QImage load_exam_picture(const std::filesystem::path& path, int width, int height)
{
    QImage image = read_exam_art(path);
    if (image.isNull())
        return {};
    return fit_exam_picture(image, width, height);
}

QImage fit_exam_picture(const QImage& picture, int width, int height)
{
    QImage image = picture.convertToFormat(QImage::Format_RGB888);
    // The second conversion keeps the result RGB888 whatever format the resize answers.
    if (image.width() != width || image.height() != height)
        image = ui_kit::resize_lanczos(image, width, height).convertToFormat(QImage::Format_RGB888);
    return image;
}

int exam_picture(ui_kit::Canvas& canvas, const QImage& picture, double x, double y)
{
    ui_kit::ItemOptions options;
    options.image = QPixmap::fromImage(picture);
    options.anchor = "nw";
    return canvas.create_image(x, y, options);
}

QImage tinted_spinner(const std::filesystem::path& path, const std::string& colour)
{
    QImage source = read_exam_art(path);
    if (source.isNull())
        return {};
    // ARGB32 holds one unpremultiplied QRgb per pixel, which the scan line casts below depend on.
    source = source.convertToFormat(QImage::Format_ARGB32);
    QImage tinted(source.size(), QImage::Format_ARGB32);
    const QColor fill(QString::fromStdString(colour));
    for (int y = 0; y < source.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(tinted.scanLine(y));
        // Only the alpha survives from the file: with the colour #FF0000, a pixel of alpha 128
        // becomes (255, 0, 0, 128) whatever its own colour was.
        for (int x = 0; x < source.width(); ++x)
            out[x] = qRgba(fill.red(), fill.green(), fill.blue(), qAlpha(in[x]));
    }
    return tinted;
}

QImage turned_spinner(const QImage& spinner, int width, int height, double degrees, double opacity)
{
    const int w = std::max(1, width);
    const int h = std::max(1, height);
    const QImage scaled = spinner.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage turned(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new QImage starts with undefined pixels, and the turned picture leaves some corners
    // uncovered.
    turned.fill(Qt::transparent);
    QPainter painter(&turned);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(std::clamp(opacity, 0.0, 1.0));
    // Moving the origin to the centre before rotating, then drawing from minus half the size,
    // makes the centre the pivot. Corners that swing outside w x h are cut off.
    painter.translate(w / 2.0, h / 2.0);
    painter.rotate(-degrees); // the picture turns counter-clockwise for a growing angle, as on screen
    painter.drawImage(QPointF(-w / 2.0, -h / 2.0), scaled);
    painter.end();
    return turned;
}

// Breaks between characters, not words. A newline starts a new line, an empty paragraph gives an
// empty line, and an empty text gives no lines at all.
std::vector<std::string> wrap_text(const std::string& text, int width, int size, const std::string& family)
{
    const QFontMetrics metrics(
        ui_kit::to_qfont({family.empty() ? ui_kit::REFERENCE_RANDOM_FONT : family, size, "normal"}));
    std::vector<std::string> lines;
    std::istringstream input(text);
    std::string paragraph;
    while (std::getline(input, paragraph)) {
        const QString whole = QString::fromStdString(paragraph);
        QString line;
        for (const QChar c : whole) {
            // With characters 10 pixels wide and a width of 35, the fourth would reach 40 and
            // starts the next line. The first character of a line is taken unmeasured, so a very
            // narrow width still makes progress.
            if (!line.isEmpty() && metrics.horizontalAdvance(line + c) > width) {
                lines.push_back(line.toStdString());
                line.clear();
            }
            line += c;
        }
        lines.push_back(line.toStdString());
    }
    return lines;
}

} // namespace zedo::mock_exam
