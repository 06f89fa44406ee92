#pragma once

#include <string>
#include <string_view>

namespace zedo::base {

/// The code pages content and archives name: "utf-8", "gbk" (the same table as "cp936") and "cp437".
/// Names are matched the way the classic codec registry matches them: case-insensitive, with runs of
/// punctuation and spaces counting as one underscore, plus the usual aliases ("utf8", "936", "ibm437", ...).
/// Returns the canonical name ("utf-8", "gbk" or "cp437"); ValueError "unknown encoding: <name>" otherwise.
std::string canonical_encoding(std::string_view encoding);

/// Decodes `bytes` in `encoding` into UTF-8. The whole input must decode: a byte that the table does not map
/// raises ValueError naming the codec, the byte and its position. For GBK the table is the one text files of
/// the exam use: A1A4 is U+00B7, A1AA is U+2014, A844 is U+2015; a lone 0x80 and the user-defined areas are
/// invalid (they are not mapped to the euro sign or to private-use characters).
std::string decode_bytes(std::string_view bytes, std::string_view encoding);

/// Encodes UTF-8 text in `encoding`. ValueError when the text is not valid UTF-8 or a character has no mapping
/// (including invisible format characters, which are never dropped silently).
std::string encode_text(std::string_view utf8, std::string_view encoding);

} // namespace zedo::base
