#pragma once

// Stand-in for the subject-content update of the selector until the update service with its progress dialog
// is wired in: the selector only sees the SubjectContentUpdater interface.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace zedo::shell {
class SubjectContentUpdater;
} // namespace zedo::shell

namespace zedo::app {

/// Opens every subject on the content that ships with the program, delivered at the next idle moment.
std::shared_ptr<shell::SubjectContentUpdater> make_shipped_content_updater();

} // namespace zedo::app
