#pragma once

#include "platform/environment.h"

#include <string>
#include <string_view>

namespace zedo::platform {

/// The full path of the office program for a tool id, or empty text when none is found; never fails.
///
/// Tool ids (trimmed, compared in lower case): "wps", "et", "wpp" (WPS Office writer, spreadsheet,
/// presentation) and "word", "excel", "powerpoint" (Microsoft Office). The programs are wps.exe, et.exe,
/// wpp.exe, winword.exe, excel.exe and powerpnt.exe on Windows; on Linux the WPS binaries wps, et and wpp, and
/// LibreOffice's soffice standing in for the three Microsoft programs.
///
/// Microsoft ids: the program on the search path, then the folder `KARVO_MS_OFFICE_DIR`, then under
/// `ProgramFiles` and `ProgramFiles(x86)` the folders Microsoft Office/root/Office16, Microsoft Office/Office16
/// and Microsoft Office/Office15 (each only directly inside). WPS ids: the folder `KARVO_WPS_OFFICE_DIR`, then
/// Kingsoft/WPS Office under `LOCALAPPDATA`: the program directly inside, else the last in path order of the
/// files of that name (without case) in folders named "office6" (without case) anywhere below; on Linux the
/// search path comes last.
std::string discover_wps_executable(std::string_view tool_id, const EnvLookup& env = process_env);

} // namespace zedo::platform
