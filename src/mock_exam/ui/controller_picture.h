#pragma once

#include <QImage>

#include <map>
#include <tuple>

// The MS Office controller screenshot shows its first tab highlighted; the highlight moves to the active tab
// by recolouring only the blue tab background of the two tabs, once per size and tab.
namespace zedo::mock_exam {

/// An RGB copy of the picture (already scaled to the canvas) with the highlight moved to tab `active_index`
/// (clamped to 0..5); tab 0 gives the picture unchanged.
QImage ms_controller_surface_for_tab(const QImage& image, int active_index);

/// The recoloured pictures of one controller, by (width, height, tab).
class ControllerSurfaceCache {
public:
    const QImage& surface(const QImage& scaled, int active_index);
    std::size_t size() const { return m_cache.size(); }

private:
    std::map<std::tuple<int, int, int>, QImage> m_cache;
};

} // namespace zedo::mock_exam
