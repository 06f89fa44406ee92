/*
 * Resizes pictures and edits their pixels and alpha. Both resizers share one path: bytes become
 * premultiplied doubles, a horizontal and then a vertical pass apply weights computed once per
 * axis, and the result is divided by its alpha and rounded back to bytes. Keeping doubles between
 * the passes means rounding happens once, at the end. The remaining functions work directly on
 * QImage and keep no state between calls.
 */
#include "ui_kit/ui/imaging.h"

#include <QColor>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "ui_kit/ui_tokens.h"

namespace zedo::ui_kit {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A resampling filter: its kernel on [-support, support].
struct Filter {
    // Half the kernel's width, in source pixels when the picture is not being reduced. It must
    // cover the range where the kernel is non-zero, or weights are cut off.
    double support;
    double (*kernel)(double);
};

double box_kernel(double x)
{
    // Half-open, so a pixel on the border between two boxes counts once. Reducing 3 pixels to 2
    // puts the middle one at 0.5 for the first output, where it counts, and at -0.5 for the
    // second, where it does not.
    return (x > -0.5 && x <= 0.5) ? 1.0 : 0.0;
}

double sinc(double x)
{
    // The limit at zero; the formula below would give 0/0.
    if (x == 0.0) {
        return 1.0;
    }
    return std::sin(kPi * x) / (kPi * x);
}

double lanczos_kernel(double x)
{
    // The outer sinc fades the inner one to zero at ±3. Some weights are negative, so sums can
    // leave 0 to 255 and are clamped later.
    return (x > -3.0 && x < 3.0) ? sinc(x) * sinc(x / 3.0) : 0.0;
}

// The source span and normalised weights of one output pixel along an axis.
struct Taps {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Taps> compute_taps(int in_size, int out_size, const Filter& filter)
{
    const double scale = static_cast<double>(in_size) / out_size;
    // Reduction stretches the kernel by the ratio so that source pixels between output centres
    // still contribute; enlargement keeps its natural width.
    const double filter_scale = std::max(scale, 1.0);
    const double support = filter.support * filter_scale;
    std::vector<Taps> taps(static_cast<std::size_t>(out_size));
    for (int out = 0; out < out_size; ++out) {
        // The output pixel's centre in source coordinates. Going from 4 pixels to 2 gives centres
        // 1 and 3, and the box filter then averages pixels 0 and 1, and 2 and 3.
        const double center = (out + 0.5) * scale;
        const int first = std::max(static_cast<int>(center - support + 0.5), 0);
        const int last = std::min(static_cast<int>(center + support + 0.5), in_size);
        Taps& tap = taps[static_cast<std::size_t>(out)];
        tap.first = first;
        double total = 0.0;
        for (int x = first; x < last; ++x) {
            const double weight = filter.kernel((x - center + 0.5) / filter_scale);
            tap.weights.push_back(weight);
            total += weight;
        }
        // Weights are scaled to sum to 1, so brightness holds even where the picture's edge cuts
        // the span short. A zero total gives zero weights instead of a division by zero.
        for (double& weight : tap.weights) {
            weight = total != 0.0 ? weight / total : 0.0;
        }
    }
    return taps;
}

// A picture as four premultiplied float channels per pixel.
struct FloatImage {
    int width = 0;
    int height = 0;
    // Rows follow each other without padding, unlike QImage scan lines, so a pixel's offset comes
    // from width alone.
    std::vector<double> data;
    double* at(int x, int y) { return &data[(static_cast<std::size_t>(y) * width + x) * 4]; }
    const double* at(int x, int y) const { return &data[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

FloatImage premultiplied(const QImage& image)
{
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    FloatImage result{rgba.width(), rgba.height(), {}};
    result.data.resize(static_cast<std::size_t>(rgba.width()) * rgba.height() * 4);
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x) {
            // Colours are scaled by coverage from 0 to 1 while alpha itself stays on 0 to 255: red
            // 200 at alpha 128 is stored as about 100.4, and unpremultiplied turns it back into
            // 200.
            const double alpha = line[x * 4 + 3] / 255.0;
            double* pixel = result.at(x, y);
            for (int c = 0; c < 3; ++c) {
                pixel[c] = line[x * 4 + c] * alpha;
            }
            pixel[3] = line[x * 4 + 3];
        }
    }
    return result;
}

uchar clamp_byte(double value)
{
    // Clamping comes before the cast because Lanczos overshoot can be negative or above 255.
    return static_cast<uchar>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

QImage unpremultiplied(const FloatImage& source)
{
    QImage image(source.width, source.height, QImage::Format_RGBA8888);
    for (int y = 0; y < source.height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < source.width; ++x) {
            const double* pixel = source.at(x, y);
            const uchar alpha = clamp_byte(pixel[3]);
            // Divide by the unrounded coverage so that rounding the alpha does not shift the colour.
            for (int c = 0; c < 3; ++c) {
                // A rounded alpha of 0 yields transparent black, which also keeps a zero coverage
                // out of the division.
                line[x * 4 + c] = alpha == 0 ? 0 : clamp_byte(pixel[c] * 255.0 / pixel[3]);
            }
            line[x * 4 + 3] = alpha;
        }
    }
    return image;
}

FloatImage resample_horizontal(const FloatImage& source, int out_width, const Filter& filter)
{
    // The spans depend only on the column, so one set serves every row.
    const auto taps = compute_taps(source.width, out_width, filter);
    FloatImage result{out_width, source.height, {}};
    result.data.resize(static_cast<std::size_t>(out_width) * source.height * 4);
    for (int y = 0; y < source.height; ++y) {
        const double* row = source.at(0, y);
        double* out = result.at(0, y);
        for (const Taps& tap : taps) {
            const double* in = row + static_cast<std::size_t>(tap.first) * 4;
            double sum[4] = {0.0, 0.0, 0.0, 0.0};
            for (const double weight : tap.weights) {
                for (int c = 0; c < 4; ++c) {
                    sum[c] += in[c] * weight;
                }
                in += 4;
            }
            std::copy(sum, sum + 4, out);
            out += 4;
        }
    }
    return result;
}

// Rows are blended whole, so the inner loop runs over contiguous memory.
FloatImage resample_vertical(const FloatImage& source, int out_height, const Filter& filter)
{
    const auto taps = compute_taps(source.height, out_height, filter);
    const std::size_t row_values = static_cast<std::size_t>(source.width) * 4;
    FloatImage result{source.width, out_height, {}};
    // The rows must start at zero because the loop below adds into them.
    result.data.assign(row_values * out_height, 0.0);
    for (int y = 0; y < out_height; ++y) {
        const Taps& tap = taps[static_cast<std::size_t>(y)];
        double* out = result.at(0, y);
        for (std::size_t k = 0; k < tap.weights.size(); ++k) {
            const double* in = source.at(0, tap.first + static_cast<int>(k));
            const double weight = tap.weights[k];
            for (std::size_t i = 0; i < row_values; ++i) {
                out[i] += in[i] * weight;
            }
        }
    }
    return result;
}

QImage resample(const QImage& image, int width, int height, const Filter& filter)
{
    if (image.isNull() || width < 1 || height < 1) {
        throw base::ValueError("resampling needs a picture and a positive size");
    }
    FloatImage pixels = premultiplied(image);
    // An axis whose size is unchanged skips its pass. The conversion still runs, so fully
    // transparent pixels lose their hidden colour even at the same size.
    if (width != pixels.width) {
        pixels = resample_horizontal(pixels, width, filter);
    }
    if (height != pixels.height) {
        pixels = resample_vertical(pixels, height, filter);
    }
    return unpremultiplied(pixels);
}

} // namespace

std::optional<QColor> parse_colour(const std::optional<std::string>& colour)
{
    if (!colour) {
        return std::nullopt;
    }
    const auto channels = hex_colour_channels(*colour);
    if (!channels) {
        throw base::ValueError("expected a #RRGGBB colour: " + *colour);
    }
    return QColor((*channels)[0], (*channels)[1], (*channels)[2]);
}

QImage resize_lanczos(const QImage& image, int width, int height)
{
    // The support of 3 matches the kernel's cut-off at ±3.
    return resample(image, width, height, Filter{3.0, lanczos_kernel});
}

QImage resize_box(const QImage& image, int width, int height)
{
    return resample(image, width, height, Filter{0.5, box_kernel});
}

void fill_ellipse(QImage& image, int x0, int y0, int x1, int y1, const std::optional<QColor>& fill)
{
    if (x1 < x0 || y1 < y0) {
        return;
    }
    // The loop below writes bytes in R, G, B, A order, so the format has to match first.
    if (image.format() != QImage::Format_RGBA8888) {
        image = image.convertToFormat(QImage::Format_RGBA8888);
    }
    const QColor colour = fill.value_or(QColor(0, 0, 0, 0));
    const uchar pixel[4] = {static_cast<uchar>(colour.red()), static_cast<uchar>(colour.green()),
                            static_cast<uchar>(colour.blue()), static_cast<uchar>(colour.alpha())};
    // The box is inclusive, hence the + 1. For 0 to 3 the centre and radius are both 2; the top
    // row has a half-width of about 1.32 and fills pixels 1 and 2, while the next row fills 0 to
    // 3.
    const double cx = (x0 + x1 + 1) / 2.0;
    const double cy = (y0 + y1 + 1) / 2.0;
    const double rx = (x1 - x0 + 1) / 2.0;
    const double ry = (y1 - y0 + 1) / 2.0;
    // Rows and columns are clipped to the picture, but the shape is computed from the full box, so
    // an ellipse partly outside keeps its form.
    for (int y = std::max(y0, 0); y <= std::min(y1, image.height() - 1); ++y) {
        const double dy = (y + 0.5 - cy) / ry;
        if (dy * dy > 1.0) {
            continue;
        }
        // The pixel centres x + 0.5 within the half-width of this row; the span is symmetric about the centre.
        const double half = rx * std::sqrt(1.0 - dy * dy);
        const int first = std::max(static_cast<int>(std::ceil(cx - half - 0.5)), std::max(x0, 0));
        const int last = std::min(static_cast<int>(std::floor(cx + half - 0.5)), std::min(x1, image.width() - 1));
        uchar* line = image.scanLine(y);
        for (int x = first; x <= last; ++x) {
            std::copy(pixel, pixel + 4, line + x * 4);
        }
    }
}

QImage alpha_composite(const QImage& destination, const QImage& source, int x, int y)
{
    QImage result = destination.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    {
        // The painter lives in its own block so that painting has ended before the result is
        // converted.
        QPainter painter(&result);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(x, y, source);
    }
    return result.convertToFormat(QImage::Format_RGBA8888);
}

QImage multiply_alpha(const QImage& image, const QImage& mask)
{
    if (image.size() != mask.size()) {
        throw base::ValueError("alpha mask must have the picture's size");
    }
    QImage result = image.convertToFormat(QImage::Format_RGBA8888);
    const QImage alpha = mask.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < result.height(); ++y) {
        uchar* line = result.scanLine(y);
        const uchar* mask_line = alpha.constScanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            // Adding 127 rounds to the nearest value: 128 times 128 gives 64. A mask alpha of 255
            // leaves the picture's alpha unchanged.
            line[x * 4 + 3] = static_cast<uchar>((line[x * 4 + 3] * mask_line[x * 4 + 3] + 127) / 255);
        }
    }
    return result;
}

QImage rotated(const QImage& image, int degrees)
{
    if (degrees % 90 != 0) {
        throw base::ValueError("pictures turn only by multiples of 90 degrees");
    }
    // The second remainder brings negative angles into 0 to 3: -90 becomes -1, then 3
    // counter-clockwise turns.
    const int quarter_turns = ((degrees / 90) % 4 + 4) % 4;
    if (quarter_turns == 0) {
        return image;
    }
    // QTransform turns clockwise on screen coordinates, so a counter-clockwise turn is a negative angle.
    return image.transformed(QTransform().rotate(-90.0 * quarter_turns));
}

void mirror_top_left_quarter(QImage& image)
{
    // The width stands for both sides, so the picture must be square. With side 5, pixel (0, 1) is
    // copied to (4, 1), (0, 3) and (4, 3).
    const int side = image.width();
    const int half = side / 2;
    for (int y = 0; y < half; ++y) {
        for (int x = 0; x < half; ++x) {
            const QRgb pixel = image.pixel(x, y);
            image.setPixel(side - 1 - x, y, pixel);
            image.setPixel(x, side - 1 - y, pixel);
            image.setPixel(side - 1 - x, side - 1 - y, pixel);
        }
    }
}

} // namespace zedo::ui_kit
