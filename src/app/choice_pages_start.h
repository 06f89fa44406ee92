#pragma once

namespace zedo::app {

/// Registers the choice practice pages that the home routing table names, so that their feature buttons open
/// them over the home's runtime.
void register_choice_pages();

} // namespace zedo::app
