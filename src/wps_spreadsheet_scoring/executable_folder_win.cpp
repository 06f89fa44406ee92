#include "wps_spreadsheet_scoring/executable_folder.h"

#include <windows.h>

#include <vector>

namespace zedo::wps_spreadsheet_scoring {

std::filesystem::path executable_folder()
{
    // Long installation paths need more than MAX_PATH characters; grow the buffer until the name fits.
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return std::filesystem::current_path();
        }
        if (length < buffer.size()) {
            return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace zedo::wps_spreadsheet_scoring
