/*
 * Runs an expat parser over one XML part and turns what its callbacks see into a single yes or no.
 * The entry point keeps a CheckState on its stack, feed pushes the bytes through, and the
 * callbacks reach that state through the user data pointer. A callback that refuses the input
 * calls fail, which makes feed return false. Tags, text and namespace declarations are also passed
 * on to the optional scanners.
 */
#include "wps_spreadsheet_scoring/package/xml_check.h"

#include <climits>
#include <expat.h>
#include <strings.h>

#include <algorithm>

#include "wps_spreadsheet_scoring/package/sheet_index.h"
#include "wps_spreadsheet_scoring/package/string_scan.h"

namespace zedo::wps_spreadsheet_scoring {

namespace {

// Expat joins namespace URI and local name with this byte; only a sheet scanner looks at names.
constexpr char NS_SEPARATOR = '\x01';
// Expat copies what it is fed into its own buffer, so small pieces keep that copy small (several parts are
// checked at once); its verdict does not depend on where the input is cut.
constexpr std::size_t FEED_BYTES = 64u << 10;

struct CheckState {
    XML_Parser parser = nullptr;
    std::size_t depth = 0;
    std::size_t max_depth = 0;
    bool root_seen = false;
    bool failed = false;
    SheetScanner* scanner = nullptr;
    StringScanner* strings = nullptr;

    // XML_FALSE makes the stop final: XML_Parse reports an error and the parse cannot be resumed.
    void fail()
    {
        failed = true;
        XML_StopParser(parser, XML_FALSE);
    }
};

CheckState& state_of(void* data)
{
    return *static_cast<CheckState*>(data);
}

void on_start(void* data, const char* name, const char** attributes)
{
    CheckState& state = state_of(data);
    // Tested before counting: with max_depth 2, a third nested start tag sees depth 2 and is
    // refused; a max_depth of 0 refuses even the root.
    if (state.depth >= state.max_depth) {
        state.fail();
        return;
    }
    ++state.depth;
    state.root_seen = true;
    if (state.strings != nullptr) {
        state.strings->start(name);
    }
    if (state.scanner != nullptr) {
        // The byte index counts from the start of the whole input, not of the current piece, so
        // the ranges fit the caller's bytes.
        state.scanner->start(name, attributes, static_cast<std::uint64_t>(XML_GetCurrentByteIndex(state.parser)),
                             static_cast<std::uint64_t>(XML_GetCurrentByteCount(state.parser)));
    }
}

void on_end(void* data, const char*)
{
    CheckState& state = state_of(data);
    --state.depth;
    if (state.strings != nullptr) {
        state.strings->end();
    }
    if (state.scanner != nullptr) {
        state.scanner->end(static_cast<std::uint64_t>(XML_GetCurrentByteIndex(state.parser)),
                           static_cast<std::uint64_t>(XML_GetCurrentByteCount(state.parser)));
    }
}

// Registered only when strings is given, hence no null test; expat may deliver one run of text in
// several calls.
void on_text(void* data, const char* text, int size)
{
    state_of(data).strings->text(text, size);
}

// Registered only with a scanner. Expat reports an element's declarations before its start tag,
// with a null prefix for the default namespace.
void on_namespace(void* data, const char* prefix, const char* uri)
{
    state_of(data).scanner->namespace_declared(prefix, uri);
}

void on_doctype(void* data, const char*, const char*, const char*, int)
{
    state_of(data).fail();
}

void on_entity(void* data, const char*, int, const char*, int, const char*, const char*, const char*, const char*)
{
    state_of(data).fail();
}

void on_xml_declaration(void* data, const char*, const char* encoding, int)
{
    if (encoding == nullptr) {
        return;
    }
    if (state_of(data).scanner != nullptr) {
        state_of(data).scanner->declared_encoding(encoding);
    }
    // Expat can also read ISO-8859-1 and US-ASCII by itself, so other names have to be refused
    // here.
    for (const char* accepted : {"utf-8", "utf-16", "utf-16le", "utf-16be"}) {
        if (strcasecmp(encoding, accepted) == 0) {
            return;
        }
    }
    state_of(data).fail();
}

// Feeds the bytes piece by piece; false on any refusal.
bool feed(CheckState& state, std::string_view bytes)
{
    // The body runs once even for empty input, so expat still gets a final call and reports the
    // missing root. For 150000 bytes the pieces are 65536, 65536 and 18928, and only the third is
    // marked last, which lets expat detect a document that breaks off.
    do {
        const std::size_t piece = std::min(bytes.size(), FEED_BYTES);
        const bool last = piece == bytes.size();
        if (XML_Parse(state.parser, bytes.data(), static_cast<int>(piece), last) != XML_STATUS_OK || state.failed) {
            return false;
        }
        bytes.remove_prefix(piece);
    } while (!bytes.empty());
    return state.root_seen;
}

} // namespace

bool passes_xml_check(std::string_view bytes, std::size_t max_depth, SheetScanner* scanner, StringScanner* strings)
{
    // Offsets within this bound also fit the 32-bit fields of ByteSpan.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    CheckState state;
    state.max_depth = max_depth;
    state.scanner = scanner;
    state.strings = strings;
    state.parser = XML_ParserCreateNS(nullptr, NS_SEPARATOR);
    if (state.parser == nullptr) {
        return false;
    }
    XML_SetUserData(state.parser, &state);
    XML_SetElementHandler(state.parser, &on_start, &on_end);
    XML_SetStartDoctypeDeclHandler(state.parser, &on_doctype);
    XML_SetEntityDeclHandler(state.parser, &on_entity);
    XML_SetXmlDeclHandler(state.parser, &on_xml_declaration);
    XML_SetParamEntityParsing(state.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    if (scanner != nullptr) {
        XML_SetStartNamespaceDeclHandler(state.parser, &on_namespace);
    }
    if (strings != nullptr) {
        XML_SetCharacterDataHandler(state.parser, &on_text);
    }
    const bool passed = feed(state, bytes);
    XML_ParserFree(state.parser);
    return passed;
}

} // namespace zedo::wps_spreadsheet_scoring
