#pragma once

#include <QObject>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui_kit/ui_typography.h"

class QTextDocument;

namespace zedo::ui_kit {

/// What a tag sets on the text it covers; unset parts leave the text's own format alone.
struct TextTagConfig {
    std::optional<std::string> foreground; ///< "#RRGGBB"; an empty text means none.
    std::optional<FontSpec> font;
    std::optional<int> spacing1; ///< Pixels above each paragraph.
    std::optional<int> spacing2; ///< Extra pixels between wrapped lines.
    std::optional<int> spacing3; ///< Pixels below each paragraph.
};

/// The named tags of a document, as a Tk text widget keeps them: each tag has a configuration and a set of
/// character ranges, later tags win over earlier ones, and changing either re-formats the covered text. Pictures
/// embedded in the document keep their own format.
class TextTagTable : public QObject {
    Q_OBJECT

public:
    /// The table of a document, made on first use; it lives as long as the document.
    static TextTagTable& of(QTextDocument& document);

    /// Merges the given parts into the tag's configuration (creating the tag) and re-formats.
    void tag_configure(const std::string& tag, const TextTagConfig& config);
    /// The tag's configuration; an unknown tag has an empty one.
    TextTagConfig tag_config(const std::string& tag) const;
    /// Adds the character range [start, end) to the tag (creating it) and re-formats.
    void tag_add(const std::string& tag, int start, int end);
    /// Removes every range of the tag (the tag itself stays) and re-formats.
    void tag_remove_all(const std::string& tag);
    /// The tag names in creation order.
    std::vector<std::string> tag_names() const;
    /// The ranges of a tag in the order they were added.
    std::vector<std::pair<int, int>> tag_ranges(const std::string& tag) const;
    /// Forgets every tag's ranges (the document's text was replaced) and keeps the configurations.
    void clear_ranges();

private:
    explicit TextTagTable(QTextDocument& document);
    void apply();

    struct Tag {
        std::string name;
        TextTagConfig config;
        std::vector<std::pair<int, int>> ranges;
    };
    Tag& tag(const std::string& name);
    const Tag* find(const std::string& name) const;

    QTextDocument& m_document;
    std::vector<Tag> m_tags;
};

} // namespace zedo::ui_kit
