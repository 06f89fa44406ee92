#pragma once

#include <string>
#include <string_view>

namespace zedo::wps_word_scoring {

/// Transitional OOXML namespace URIs read by the document model; a document written with the strict forms
/// matches none of them and yields empty or null values.
namespace ns {
inline constexpr std::string_view w = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view a = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view wp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr std::string_view r = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view rel = "http://schemas.openxmlformats.org/package/2006/relationships";
inline constexpr std::string_view pic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr std::string_view v = "urn:schemas-microsoft-com:vml";
inline constexpr std::string_view w14 = "http://schemas.microsoft.com/office/word/2010/wordml";
inline constexpr std::string_view wps = "http://schemas.microsoft.com/office/word/2010/wordprocessingShape";
inline constexpr std::string_view o = "urn:schemas-microsoft-com:office:office";
inline constexpr std::string_view mc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
} // namespace ns

/// "{uri}local", the form in which the XML tree names elements and attributes.
std::string qualified(std::string_view uri, std::string_view local);

/// Twentieths of a point (twips) in centimetres: value × 2.54 / 1440.
inline double twips_to_cm(double value)
{
    return value * 2.54 / 1440.0;
}
/// English metric units in centimetres.
inline double emu_to_cm(double value)
{
    return value / 360000.0;
}
/// Half-points in points.
inline double half_points_to_points(double value)
{
    return value / 2.0;
}

} // namespace zedo::wps_word_scoring
