/*
 * Feeds a byte string to Expat and answers whether it is well-formed, stays within a nesting limit
 * and carries no document type declaration, no entity declaration and no declared encoding beyond
 * the UTF-8 and UTF-16 names. No tree is built. The handlers share one CheckState, handed to Expat
 * as user data; a handler that refuses sets its flag and stops the parser, which ends the feeding
 * loop.
 */
#include "wps_spreadsheet_scoring/xml_check.h"

#include <climits>
#include <expat.h>
#include <strings.h>

#include <algorithm>

namespace zedo::wps_spreadsheet_scoring {

namespace {

// Expat joins namespace URI and local name with this byte; the check never looks at names.
constexpr char NS_SEPARATOR = '\x01';
// 16 MiB: an input of 40 MiB goes in as pieces of 16, 16 and 8 MiB, and just the last is marked
// final.
constexpr std::size_t FEED_BYTES = 16u << 20;

struct CheckState {
    XML_Parser parser = nullptr;
    std::size_t depth = 0;
    std::size_t max_depth = 0;
    bool root_seen = false;
    bool failed = false;

    // XML_FALSE makes the stop an abort that cannot be resumed; the flag is what feed() tests
    // beside Expat's own status.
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

void on_start(void* data, const char*, const char**)
{
    CheckState& state = state_of(data);
    // Tested before the increment: with a limit of 2 the third nested element is refused, with 0
    // even the root.
    if (state.depth >= state.max_depth) {
        state.fail();
        return;
    }
    ++state.depth;
    state.root_seen = true;
}

void on_end(void* data, const char*)
{
    --state_of(data).depth;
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
    for (const char* accepted : {"utf-8", "utf-16", "utf-16le", "utf-16be"}) {
        if (strcasecmp(encoding, accepted) == 0) {
            return;
        }
    }
    state_of(data).fail();
}

// Feeds the bytes in the same pieces as the shared reader; false on any refusal.
bool feed(CheckState& state, std::string_view bytes)
{
    // The test comes last so that empty input still gets one final XML_Parse call.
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

bool passes_xml_check(std::string_view bytes, std::size_t max_depth)
{
    // XML_Parse counts bytes in an int.
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    CheckState state;
    state.max_depth = max_depth;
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
    const bool passed = feed(state, bytes);
    XML_ParserFree(state.parser);
    return passed;
}

} // namespace zedo::wps_spreadsheet_scoring
