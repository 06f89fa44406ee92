#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <filesystem>
#include <string>

#include "mock_exam/controller_surface.h"
#include "ui_kit/ui/canvas.h"

// Small drawing helpers of the exam-room windows: exam colours by key, text and boxes on a canvas in the
// exam fonts, and the screenshots the windows draw over.
namespace zedo::mock_exam {

/// The "#RRGGBB" text of an exam-room colour.
const std::string& exam_colour(const std::string& key);
/// The same colour as a QColor.
QColor exam_qcolour(const std::string& key);

/// A text item at (x, y) in the exam font (or `family`), colour by exam key.
int exam_text(ui_kit::Canvas& canvas, double x, double y, const std::string& text, const std::string& colour_key,
              int size, const std::string& anchor = "center", bool bold = false, const std::string& family = {});
/// A rectangle filled (and outlined when given) with exam colours by key; empty keys draw nothing.
int exam_box(ui_kit::Canvas& canvas, double x1, double y1, double x2, double y2, const std::string& fill_key,
             const std::string& outline_key = {}, const std::vector<std::string>& tags = {});

/// The outline of a controller box under the pointer: the 750x450 design box scaled to the canvas, 3 pixels
/// wide while pressed and 2 otherwise, in `colour` (a colour text), tagged "pointer_feedback".
int pointer_outline(ui_kit::Canvas& canvas, const DesignBox& box, const std::string& colour, bool pressed);

/// An exam-room picture of reference_asset_folder as it stands in its file; a null picture when the file is
/// missing, unreadable or reached through a link inside the content root (reference_asset_is_linked).
QImage read_exam_art(const std::filesystem::path& path);

/// A screenshot (read_exam_art) scaled to exactly width × height (Lanczos) when its size differs; a null picture
/// when the file is missing, unreadable or linked.
QImage load_exam_picture(const std::filesystem::path& path, int width, int height);
/// A picture as RGB, scaled to exactly width × height (Lanczos) when its size differs.
QImage fit_exam_picture(const QImage& picture, int width, int height);
/// Draws a picture with its top-left corner at (x, y).
int exam_picture(ui_kit::Canvas& canvas, const QImage& picture, double x = 0, double y = 0);

/// A spinner picture in one colour: an RGBA image filled with `colour` that carries the alpha channel of the
/// file; a null picture when the file is missing, unreadable or linked (read_exam_art).
QImage tinted_spinner(const std::filesystem::path& path, const std::string& colour);
/// The spinner scaled to width × height (at least 1), turned by `degrees` about its centre (same size) and its
/// alpha multiplied by `opacity` when that is below 1.
QImage turned_spinner(const QImage& spinner, int width, int height, double degrees, double opacity = 1.0);

/// The lines of `text` broken so that none is wider than `width` pixels in the font.
std::vector<std::string> wrap_text(const std::string& text, int width, int size, const std::string& family = {});

} // namespace zedo::mock_exam
