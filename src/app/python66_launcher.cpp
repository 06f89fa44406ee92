/*
 * Starts the selector through the shared preparation steps, passing a catalogue filter as a
 * callback so that only one subject is left.
 */
#include "app/python66_launcher.h"

#include <algorithm>

#include "services/ui/store_notice_ui.h"

namespace zedo::app {

void narrow_to_python66(shell::SelectorCatalog& catalog) {
    std::erase_if(catalog.subjects, [](const shell::Subject& subject) { return subject.code != PYTHON66_CODE; });
    // The level list is replaced outright, even when no subject survived the filter.
    catalog.levels = {PYTHON66_LEVEL};
}

std::unique_ptr<shell::SubjectSelectorApp> start_python66_application(QApplication& application,
                                                                      const StartupOptions& options) {
    PreparedSelector prepared = prepare_selector(application, options, narrow_to_python66);
    auto selector = std::make_unique<shell::SubjectSelectorApp>(std::move(prepared.setup));
    // Created before the selector is shown, so it is already in place when the window appears.
    new services::StoreNoticeBoxes(selector.get());
    selector->show();
    return selector;
}

} // namespace zedo::app
