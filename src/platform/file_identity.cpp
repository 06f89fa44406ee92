/*
 * Decides whether a root is already its own final path by comparing its absolute and resolved
 * spellings after normalising them and folding case.
 */
#include "platform/file_identity.h"

#include <algorithm>
#include <cctype>

#include "base/paths.h"

namespace zedo::platform {

namespace {

std::string folded(const std::filesystem::path& path)
{
    std::string text = base::path_utf8(path.lexically_normal());
    // lexically_normal keeps a trailing separator, so "/a/b/" is cut to "/a/b" here; a lone "/"
    // stays.
    while (text.size() > 1 && (text.back() == '/' || text.back() == '\\')) {
        text.pop_back();
    }
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

bool is_fully_resolved(const std::filesystem::path& root)
{
    std::filesystem::path resolved = final_path_name(root);
    return folded(std::filesystem::absolute(root)) == folded(resolved);
}

} // namespace zedo::platform
