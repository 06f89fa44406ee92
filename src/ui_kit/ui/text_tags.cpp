/*
 * Keeps named tags with character ranges for a document and writes their combined look straight
 * into its block and character formats. The shared state is m_tags, whose order is both creation
 * order and priority. Configuring a tag, adding a range or removing a tag's ranges ends in apply,
 * which re-formats the whole document. Ranges are plain positions that are not moved when the text
 * is edited.
 */
#include "ui_kit/ui/text_tags.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "ui_kit/ui/typography_fonts.h"

namespace zedo::ui_kit {
namespace {

// The object name under which of() finds the table again among the document's direct children.
constexpr const char* kTableName = "zedo_text_tag_table";

// The end is exclusive: the range 3 to 5 covers positions 3 and 4 but not 5.
bool covers(const std::vector<std::pair<int, int>>& ranges, int position)
{
    for (const auto& [start, end] : ranges) {
        if (position >= start && position < end) {
            return true;
        }
    }
    return false;
}

} // namespace

// The document is the QObject parent and so owns the table, which is why of() can create it with a
// bare new.
TextTagTable::TextTagTable(QTextDocument& document) : QObject(&document), m_document(document)
{
    setObjectName(kTableName);
}

TextTagTable& TextTagTable::of(QTextDocument& document)
{
    if (auto* table = document.findChild<TextTagTable*>(kTableName, Qt::FindDirectChildrenOnly)) {
        return *table;
    }
    return *new TextTagTable(document);
}

// Finds or creates the tag. The reference points into m_tags, so creating another tag may
// invalidate it.
TextTagTable::Tag& TextTagTable::tag(const std::string& name)
{
    for (auto& entry : m_tags) {
        if (entry.name == name) {
            return entry;
        }
    }
    m_tags.push_back({name, {}, {}});
    return m_tags.back();
}

const TextTagTable::Tag* TextTagTable::find(const std::string& name) const
{
    for (const auto& entry : m_tags) {
        if (entry.name == name) {
            return &entry;
        }
    }
    return nullptr;
}

void TextTagTable::tag_configure(const std::string& name, const TextTagConfig& config)
{
    Tag& entry = tag(name);
    if (config.foreground) {
        entry.config.foreground = config.foreground;
    }
    if (config.font) {
        entry.config.font = config.font;
    }
    // Only parts that are set are copied, so a spacing once given can be changed, to 0 for
    // example, but not unset again.
    for (auto [target, source] : {std::pair{&entry.config.spacing1, &config.spacing1},
                                  std::pair{&entry.config.spacing2, &config.spacing2},
                                  std::pair{&entry.config.spacing3, &config.spacing3}}) {
        if (*source) {
            *target = *source;
        }
    }
    apply();
}

TextTagConfig TextTagTable::tag_config(const std::string& name) const
{
    const Tag* entry = find(name);
    return entry ? entry->config : TextTagConfig{};
}

void TextTagTable::tag_add(const std::string& name, int start, int end)
{
    // An empty or reversed range still creates the tag, which fixes its place in the priority
    // order, but stores nothing.
    if (end > start) {
        tag(name).ranges.emplace_back(start, end);
    } else {
        tag(name);
    }
    apply();
}

void TextTagTable::tag_remove_all(const std::string& name)
{
    tag(name).ranges.clear();
    apply();
}

std::vector<std::string> TextTagTable::tag_names() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_tags) {
        names.push_back(entry.name);
    }
    return names;
}

std::vector<std::pair<int, int>> TextTagTable::tag_ranges(const std::string& name) const
{
    const Tag* entry = find(name);
    return entry ? entry->ranges : std::vector<std::pair<int, int>>{};
}

// Does not call apply, so formats already written stay until the next change that does.
void TextTagTable::clear_ranges()
{
    for (auto& entry : m_tags) {
        entry.ranges.clear();
    }
}

// Rebuilds the tagged parts of every text fragment from its own format: the properties tags may set are cleared,
// then the tags covering the fragment set them in creation order. Block spacing follows the same rule.
void TextTagTable::apply()
{
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat block_format = block.blockFormat();
        block_format.clearProperty(QTextFormat::BlockTopMargin);
        block_format.clearProperty(QTextFormat::BlockBottomMargin);
        block_format.setLineHeight(0, QTextBlockFormat::LineDistanceHeight);
        for (const auto& entry : m_tags) {
            // A paragraph takes a tag's spacing when its first or last character is covered; a
            // range strictly inside it has no effect. The length includes the paragraph separator:
            // "hello" at position 10 has length 6, so 10 and 14 are tested. An empty paragraph has
            // length 1, and the max keeps the offset at 0.
            if (!covers(entry.ranges, block.position()) &&
                !covers(entry.ranges, block.position() + std::max(block.length() - 2, 0))) {
                continue;
            }
            if (entry.config.spacing1) {
                block_format.setTopMargin(*entry.config.spacing1);
            }
            if (entry.config.spacing2) {
                block_format.setLineHeight(*entry.config.spacing2, QTextBlockFormat::LineDistanceHeight);
            }
            if (entry.config.spacing3) {
                block_format.setBottomMargin(*entry.config.spacing3);
            }
        }
        QTextCursor(block).setBlockFormat(block_format);
    }
    // Character by character, so that reformatting never invalidates what is being walked.
    QTextCursor cursor(&m_document);
    // The count includes the final paragraph separator: "abc" counts 4, so positions 0 to 2 are
    // visited.
    for (int position = 0; position + 1 < m_document.characterCount(); ++position) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        // With a selection ending at position + 1, this reads the format of the character at
        // position, the one just before the cursor.
        QTextCharFormat format = cursor.charFormat();
        if (format.isImageFormat()) {
            continue;
        }
        format.clearForeground();
        format.clearProperty(QTextFormat::FontFamilies);
        format.clearProperty(QTextFormat::FontPixelSize);
        format.clearProperty(QTextFormat::FontWeight);
        for (const auto& entry : m_tags) {
            if (!covers(entry.ranges, position)) {
                continue;
            }
            // An empty colour sets nothing, so the colour of an earlier covering tag remains.
            if (entry.config.foreground && !entry.config.foreground->empty()) {
                format.setForeground(QColor(QString::fromStdString(*entry.config.foreground)));
            }
            if (entry.config.font) {
                // Writes only what to_qfont set explicitly; a font of size 0 therefore leaves the
                // size from an earlier tag.
                format.setFont(to_qfont(*entry.config.font), QTextCharFormat::FontPropertiesSpecifiedOnly);
            }
        }
        cursor.setCharFormat(format);
    }
}

} // namespace zedo::ui_kit
