#pragma once

// Stand-ins for the parts of the subject opening that other pieces deliver: the sign-in dialog, the
// subject-content update with its progress dialog, and the app-state file. Each one is replaced by the real
// part when that lands; the selector only sees the interfaces.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zedo::shell {
class SignInPrompt;
class SubjectContentUpdater;
} // namespace zedo::shell

namespace zedo::app {

/// Tells the user that signing in is not available in this build and reports no sign-in.
std::shared_ptr<shell::SignInPrompt> make_interim_sign_in_prompt();

/// Opens every subject on the content that ships with the program, delivered at the next idle moment.
std::shared_ptr<shell::SubjectContentUpdater> make_shipped_content_updater();

/// Writes `app_state.json` ({"schema_version": 1, "selected_subject_code": code}; sorted keys, two-space
/// indentation, non-ASCII kept, final line break) through an atomic replacement. A code outside `valid_codes`
/// raises base::ValueError "unknown subject code: <code>" and nothing is written.
void save_selected_subject(const std::filesystem::path& path, const std::string& code,
                           const std::vector<std::string>& valid_codes);

} // namespace zedo::app
