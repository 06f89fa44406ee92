/*
 * Derives the reader's font and line spacing from the question typography settings and marks
 * section label lines in bold through a text tag.
 */
#include "ui_kit/ui/question_reader_style.h"

#include <QFontMetrics>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>

#include "ui_kit/question_reader.h"
#include "ui_kit/ui/text_tags.h"
#include "ui_kit/ui/typography_fonts.h"

namespace zedo::ui_kit {

FontSpec reader_font()
{
    FontSpec font = question_font_for("reader_body");
    font.weight = "normal";
    return font;
}

TextSpacing reader_spacing(const QWidget* widget)
{
    const FontSpec font = reader_font();
    const QFont qfont = to_qfont(font);
    // Without a widget the height comes from metrics not tied to any display.
    const int line_height = widget ? QFontMetrics(qfont, widget).height() : QFontMetrics(qfont).height();
    return reader_spacing_for(-font.size, line_height, get_question_typography_settings().paragraph_spacing_px);
}

void style_reader_text(QTextDocument& document)
{
    TextTagTable& tags = TextTagTable::of(document);
    FontSpec bold = reader_font();
    bold.weight = "bold";
    tags.tag_configure("reader_section", TextTagConfig{std::nullopt, bold, {}, {}, {}});
    // Clearing first lets the function run again after the text changed, without old lines staying
    // bold.
    tags.tag_remove_all("reader_section");
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (is_reader_section_line(block.text().toStdString())) {
            // A block's length counts its paragraph separator. Five characters at position 10 have
            // length 6, so the range is 10 to 15.
            tags.tag_add("reader_section", block.position(), block.position() + block.length() - 1);
        }
    }
}

} // namespace zedo::ui_kit
