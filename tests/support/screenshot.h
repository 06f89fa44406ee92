#pragma once

// Screenshots of GUI tests: written under the build folder (never the source tree) and checked for what they
// must show, not only for having been written.

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui_kit/ui/canvas.h"

namespace zedo::testing {

/// `screenshots/<name>` in the build folder (ZEDO_BINARY_DIR, which CTest sets; else the working folder).
inline std::filesystem::path screenshot_path(const std::string& name)
{
    const char* binary = std::getenv("ZEDO_BINARY_DIR");
    const std::filesystem::path base = binary != nullptr && *binary != '\0' ? std::filesystem::path(binary)
                                                                            : std::filesystem::current_path();
    std::filesystem::create_directories(base / "screenshots");
    return base / "screenshots" / name;
}

/// Grabs `widget`, saves it as the PNG `name` under the build folder and returns the picture read back from
/// the file (a null image when it could not be written or read).
inline QImage grab_screenshot(QWidget& widget, const std::string& name)
{
    const QString file = QString::fromStdString(screenshot_path(name).string());
    if (!widget.grab().save(file, "PNG")) {
        return {};
    }
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

/// Where `child` lies in a picture of `root` (its rectangle in root's coordinates).
inline QRect rect_in(const QWidget& root, const QWidget& child)
{
    return QRect(child.mapTo(&root, QPoint(0, 0)), child.size());
}

/// How many different colours the picture shows inside `area` (1 for a plain fill; text and borders add more).
inline int colours_in(const QImage& picture, const QRect& area)
{
    QSet<QRgb> seen;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            seen.insert(picture.pixel(x, y));
        }
    }
    return static_cast<int>(seen.size());
}

/// The first visible label, button or line edit below `root` that shows exactly `text`, or nothing.
inline QWidget* visible_widget_with_text(QWidget& root, const QString& text)
{
    for (QWidget* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root)) {
            continue;
        }
        const auto* label = qobject_cast<QLabel*>(widget);
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        const auto* edit = qobject_cast<QLineEdit*>(widget);
        if ((label != nullptr && label->text() == text) || (button != nullptr && button->text() == text) ||
            (edit != nullptr && edit->text() == text)) {
            return widget;
        }
    }
    return nullptr;
}

/// Saves a picture of the window under the build folder and checks what it shows: the window at its own size,
/// and every visible label and button text of the widget tree, and every text item of its canvases, that lies
/// inside the window drawn there (its area is not a plain fill).
inline ::testing::AssertionResult save_screenshot(QWidget* window, const std::string& name)
{
    const QImage picture = grab_screenshot(*window, name);
    if (picture.isNull()) {
        return ::testing::AssertionFailure() << name << ": the picture could not be written";
    }
    if (picture.size() != window->size()) {
        return ::testing::AssertionFailure() << name << ": the picture is not the window's size";
    }
    int texts = 0;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        const auto* label = qobject_cast<QLabel*>(widget);
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        const QString text = label != nullptr ? label->text() : button != nullptr ? button->text() : QString();
        const QRect area = rect_in(*window, *widget);
        if (text.trimmed().isEmpty() || !widget->isVisibleTo(window) || area.isEmpty() ||
            !picture.rect().contains(area) || widget->visibleRegion().isEmpty()) {
            continue;
        }
        ++texts;
        if (colours_in(picture, area) < 2) {
            return ::testing::AssertionFailure() << name << ": \"" << text.toStdString() << "\" is not drawn";
        }
    }
    // Windows drawn on canvases carry their texts as canvas items: each visible one must be drawn around its
    // anchor point.
    std::vector<const ui_kit::Canvas*> canvases;
    if (const auto* own = dynamic_cast<const ui_kit::Canvas*>(window)) {
        canvases.push_back(own);
    }
    for (const ui_kit::Canvas* canvas : window->findChildren<ui_kit::Canvas*>()) {
        if (canvas->isVisibleTo(window) && !canvas->visibleRegion().isEmpty()) {
            canvases.push_back(canvas);
        }
    }
    for (const ui_kit::Canvas* canvas : canvases) {
        const QRect canvas_area = canvas == window ? window->rect() : rect_in(*window, *canvas);
        for (const ui_kit::CanvasItem& item : canvas->items()) {
            if (item.kind != ui_kit::ItemKind::Text || item.options.hidden || item.coords.size() < 2 ||
                QString::fromStdString(item.options.text).trimmed().isEmpty()) {
                continue;
            }
            const QPoint anchor = canvas_area.topLeft() + QPoint(static_cast<int>(item.coords[0]),
                                                                 static_cast<int>(item.coords[1]));
            if (!canvas_area.contains(anchor)) {
                continue;
            }
            ++texts;
            if (colours_in(picture, QRect(anchor - QPoint(24, 12), QSize(48, 24)).intersected(canvas_area)) < 2) {
                return ::testing::AssertionFailure() << name << ": \"" << item.options.text << "\" is not drawn";
            }
        }
    }
    if (texts == 0) {
        return ::testing::AssertionFailure() << name << ": the window shows no text at all";
    }
    return ::testing::AssertionSuccess();
}

} // namespace zedo::testing
