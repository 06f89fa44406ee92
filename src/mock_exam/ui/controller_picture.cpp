/*
 * Recolours the tab row of the captured MS Office controller picture so that another of its six
 * tabs looks selected. The tab background is shifted pixel by pixel on a copy, and the cache keeps
 * each result by size and tab so that redraws skip this work.
 */
#include "mock_exam/ui/controller_picture.h"

#include <algorithm>

#include "mock_exam/exam_geometry.h"

namespace zedo::mock_exam {

namespace {

// The blue background of a tab cell; labels, icons and the white or grey surroundings keep their colours.
bool tab_blue(const QColor& c)
{
    // A pixel of 0,150,230 passes; white fails because its blue does not exceed its red by 80.
    return c.green() >= 125 && c.blue() >= 200 && c.blue() >= c.red() + 80 && c.blue() >= c.green() + 45;
}

void shift_tab(QImage& image, const std::pair<int, int>& bounds, int dr, int dg, int db)
{
    const double sx = image.width() / 750.0;
    const double sy = image.height() / 450.0;
    // Only the top 46 design rows hold tabs; the limits keep the loops inside the image.
    const int rows = std::min(image.height(), static_cast<int>(46 * sy));
    const int left = std::max(0, static_cast<int>(bounds.first * sx));
    const int right = std::min(image.width(), static_cast<int>(bounds.second * sx));
    for (int y = 0; y < rows; ++y)
        for (int x = left; x < right; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (!tab_blue(c))
                continue;
            image.setPixelColor(x, y, QColor(std::clamp(c.red() + dr, 0, 255), std::clamp(c.green() + dg, 0, 255),
                                             std::clamp(c.blue() + db, 0, 255)));
        }
}

} // namespace

QImage ms_controller_surface_for_tab(const QImage& image, int active_index)
{
    QImage copy = image.convertToFormat(QImage::Format_RGB32);
    const int active = std::clamp(active_index, 0, 5);
    // The capture already shows the first tab selected, so it needs no shift.
    if (active == 0)
        return copy;
    const auto tabs = controller_tab_bounds(6, "ms_office");
    // The first tab is darkened and the chosen one lightened by equal amounts, which swaps their
    // looks.
    shift_tab(copy, tabs[0], -44, -25, -24);
    shift_tab(copy, tabs[static_cast<std::size_t>(active)], 44, 25, 24);
    return copy;
}

const QImage& ControllerSurfaceCache::surface(const QImage& scaled, int active_index)
{
    // The key holds no pixel content, so one cache must be given one picture only. Clamping lets
    // index 7 share the entry of 5.
    const auto key = std::make_tuple(scaled.width(), scaled.height(), std::clamp(active_index, 0, 5));
    auto found = m_cache.find(key);
    if (found == m_cache.end())
        found = m_cache.emplace(key, ms_controller_surface_for_tab(scaled, active_index)).first;
    return found->second;
}

} // namespace zedo::mock_exam
