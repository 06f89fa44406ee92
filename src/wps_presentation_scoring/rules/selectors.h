#pragma once

// Checks of the selector forms that the static rule check shares between rule types.

#include <string>

#include "wps_presentation_scoring/rules/checks.h"

namespace zedo::wps_presentation_scoring::selectors {

/// No key at all.
void none(const base::Map& selector);
/// `slide` (required index), plus the keys in `extra`.
void slide(const base::Map& selector, const checks::Fields& extra = {});
/// `master` (required index or text).
void master(const base::Map& selector);
/// Exactly one of `layout` and `slide`, each an index or a text.
void layout(const base::Map& selector, const checks::Fields& extra = {},
            const std::string& message = "layout rule requires exactly one layout or slide selector");
/// Exactly one of `theme`, `slide` (index), `master`, `layout`.
void theme(const base::Map& selector, const checks::Fields& extra = {});
/// Exactly one of `slide` and `slides`; for `audio` and `video` also one playback anchor.
void slide_or_slides(const base::Map& selector, const std::string& type);
/// One target, optional scope, one anchor and the keys that `type` adds.
void content(const base::Map& selector, const std::string& type);
/// One target, optional scope, and `order`, `target_name` or `target_text` (or `orders` for animation_set).
void animation(const base::Map& selector, const std::string& type);
/// `slide`, and at most one of `index` and `text`.
void comments(const base::Map& selector);
/// A non-empty list of distinct indexes under `key`, each labelled `item_label`.
void index_list(const base::Value& value, const std::string& empty_message, const std::string& item_label,
                const std::string& duplicate_message);

} // namespace zedo::wps_presentation_scoring::selectors
