/*
 * Turns picture paths into scaled pixmaps and lays out prompts that mix text and pictures in a
 * QTextDocument. A path is resolved to a file, the file and the bounds give a cache key, and a
 * picture is decoded and reduced only when that key is not cached. The cache is one process-wide
 * map without a lock, and pixmaps belong to the GUI thread, so these functions are meant to be
 * called there.
 */
#include "ui_kit/ui/preview_photos.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <map>

#include "base/paths.h"
#include "ui_kit/ui/imaging.h"

namespace zedo::ui_kit {
namespace {

std::map<PreviewKey, QPixmap>& preview_cache()
{
    static std::map<PreviewKey, QPixmap> cache;
    return cache;
}

std::optional<QPixmap> decode_preview(const std::filesystem::path& file, int max_width, int max_height)
{
    QImageReader reader(QString::fromStdString(base::path_utf8(file)));
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    image = image.convertToFormat(QImage::Format_RGBA8888);
    // Bounds of zero or less count as 1, so the fit is not computed against an empty or negative
    // box.
    const auto [width, height] = fit_within(image.width(), image.height(), std::max(max_width, 1),
                                            std::max(max_height, 1));
    // A picture that already fits skips the resampling and keeps its exact pixels.
    if (width != image.width() || height != image.height()) {
        image = resize_lanczos(image, width, height);
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    if (pixmap.isNull()) {
        return std::nullopt;
    }
    return pixmap;
}

// The picture on a transparent margin, which stands in for the embedded image's padding.
QImage padded(const QPixmap& picture, int pad_x, int pad_y)
{
    QImage framed(picture.width() + 2 * pad_x, picture.height() + 2 * pad_y, QImage::Format_RGBA8888);
    framed.fill(Qt::transparent);
    QPainter painter(&framed);
    painter.drawPixmap(pad_x, pad_y, picture);
    return framed;
}

} // namespace

std::optional<QPixmap> load_preview_photo(const base::Value& path, int max_width, int max_height)
{
    const auto file = resolve_asset_path(path);
    if (!file) {
        return std::nullopt;
    }
    const auto key = preview_key_for(*file, max_width, max_height);
    if (!key) {
        return std::nullopt;
    }
    auto& cache = preview_cache();
    if (const auto found = cache.find(*key); found != cache.end()) {
        return found->second;
    }
    // A failed decode is not remembered, so a later call for the same file tries again.
    auto picture = decode_preview(*file, max_width, max_height);
    if (!picture) {
        return std::nullopt;
    }
    // The test runs before the insertion: with 128 entries the next picture is still stored, and
    // the miss after that finds 129 and empties the map. Pixmaps handed out earlier stay valid
    // because QPixmap shares its data by reference count.
    if (cache.size() > PREVIEW_CACHE_LIMIT) {
        cache.clear(); // emptied whole: bounded without tracking use
    }
    cache.emplace(*key, *picture);
    return picture;
}

std::size_t preview_cache_size()
{
    return preview_cache().size();
}

std::vector<QPixmap> render_prompt_segments(QTextDocument& document, const std::vector<PromptSegment>& segments,
                                            int max_width)
{
    document.clear();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    std::vector<QPixmap> embedded;
    for (const auto& segment : segments) {
        if (segment.type == "text") {
            cursor.insertText(QString::fromStdString(segment.text));
        } else if (segment.type == "image") {
            const auto picture = load_preview_photo(segment.path, std::max(max_width, 120), 2400);
            if (!picture) {
                continue;
            }
            // Numbered by the pictures embedded so far, so each resource name is unique within
            // this document and skipped pictures use up no number.
            const QString name = QString("zedo-prompt-image-%1").arg(embedded.size());
            // The document gets the padded copy, while the returned list holds the bare picture. A
            // 100 × 50 picture takes up 108 × 66 in the text.
            document.addResource(QTextDocument::ImageResource, QUrl(name), padded(*picture, 4, 8));
            QTextImageFormat format;
            format.setName(name);
            format.setVerticalAlignment(QTextCharFormat::AlignMiddle);
            cursor.insertImage(format);
            embedded.push_back(*picture);
        }
    }
    return embedded;
}

int text_widget_line_pixels(const QTextDocument& document)
{
    return std::max(1, QFontMetrics(document.defaultFont()).lineSpacing());
}

} // namespace zedo::ui_kit
