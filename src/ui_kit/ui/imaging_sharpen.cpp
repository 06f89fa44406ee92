// The unsharp mask of the imaging module.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/errors.h"
#include "ui_kit/ui/imaging.h"

namespace zedo::ui_kit {

namespace {

std::vector<double> gaussian_kernel(double radius)
{
    // The radius acts as the standard deviation, and the kernel reaches three of them each way,
    // where the weights have almost vanished. Radius 1 gives reach 3 and 7 weights; tiny radii
    // still get 3.
    const int reach = std::max(1, static_cast<int>(std::ceil(radius * 3.0)));
    std::vector<double> kernel(static_cast<std::size_t>(2 * reach + 1));
    double total = 0.0;
    for (int i = -reach; i <= reach; ++i) {
        const double weight = std::exp(-(i * i) / (2.0 * radius * radius));
        kernel[static_cast<std::size_t>(i + reach)] = weight;
        total += weight;
    }
    // With a sum of 1, a flat area blurs to its own value and so is not sharpened.
    for (double& weight : kernel) {
        weight /= total;
    }
    return kernel;
}

// Blurs one colour channel of an RGBA8888 picture, extending the edge pixels outward.
std::vector<double> blurred_channel(const QImage& image, int channel, const std::vector<double>& kernel)
{
    const int width = image.width();
    const int height = image.height();
    // The kernel length is 2 * reach + 1, so whole-number halving recovers the reach: 7 gives 3.
    const int reach = static_cast<int>(kernel.size() / 2);
    // A Gaussian splits into a row pass and a column pass, which costs two short sums per pixel
    // instead of a square one. The row results stay unrounded for the second pass.
    std::vector<double> rows(static_cast<std::size_t>(width) * height);
    std::vector<double> result(rows.size());
    for (int y = 0; y < height; ++y) {
        const uchar* line = image.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            double sum = 0.0;
            for (int k = -reach; k <= reach; ++k) {
                const int sx = std::clamp(x + k, 0, width - 1);
                sum += line[sx * 4 + channel] * kernel[static_cast<std::size_t>(k + reach)];
            }
            rows[static_cast<std::size_t>(y) * width + x] = sum;
        }
    }
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sum = 0.0;
            for (int k = -reach; k <= reach; ++k) {
                const int sy = std::clamp(y + k, 0, height - 1);
                sum += rows[static_cast<std::size_t>(sy) * width + x] * kernel[static_cast<std::size_t>(k + reach)];
            }
            result[static_cast<std::size_t>(y) * width + x] = sum;
        }
    }
    return result;
}

} // namespace

QImage unsharp_mask(const QImage& image, double radius, int percent, int threshold)
{
    // Written as a negation so that NaN is refused too; a zero radius would divide by zero in the
    // kernel.
    if (!(radius > 0.0) || !std::isfinite(radius)) {
        throw base::ValueError("unsharp mask radius must be positive");
    }
    QImage result = image.convertToFormat(QImage::Format_RGBA8888);
    // A deep copy, so the blur reads pixels that the writes into result do not touch.
    const QImage source = result.copy();
    const auto kernel = gaussian_kernel(radius);
    // Channel 3, the alpha, is left out and keeps its value.
    for (int channel = 0; channel < 3; ++channel) {
        const auto blurred = blurred_channel(source, channel, kernel);
        for (int y = 0; y < result.height(); ++y) {
            uchar* line = result.scanLine(y);
            for (int x = 0; x < result.width(); ++x) {
                const int original = line[x * 4 + channel];
                const int blur =
                    static_cast<int>(std::nearbyint(blurred[static_cast<std::size_t>(y) * result.width() + x]));
                const int difference = original - blur;
                if (std::abs(difference) >= threshold) {
                    // Original 120 over blur 100 at 150 percent adds 30 and gives 150. Multiplying
                    // before the whole-number division keeps small differences from vanishing
                    // early; the quotient is cut toward zero, so a difference of 1 at 50 percent
                    // changes nothing.
                    line[x * 4 + channel] =
                        static_cast<uchar>(std::clamp(original + difference * percent / 100, 0, 255));
                }
            }
        }
    }
    return result;
}

} // namespace zedo::ui_kit
