#pragma once

// XlsxFixture: a small but complete .xlsx package for tests, written with the ZIP builder so that a test can
// still bend any byte of it. Sheets, styles and shared strings are given as their XML bodies; every other part
// is added with its content type and, when it is related to a sheet or the workbook, by its relationship.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "support/zip_builder.h"

namespace zedo::testing {

struct FixtureSheet {
    std::string name;
    std::string body;          // the children of <worksheet>
    std::string relationships; // <Relationship> elements of the sheet's relationships part
    std::string attributes;    // extra attributes of the workbook's <sheet> element
};

struct FixturePart {
    std::string name;
    std::string content;
    std::string content_type; // empty: no override
};

class XlsxFixture {
public:
    std::vector<FixtureSheet> sheets;
    std::string workbook_properties;                        // e.g. <workbookPr date1904="1"/>
    std::string workbook_children;                          // after <sheets>: definedNames, pivotCaches, ...
    std::optional<std::string> styles;                      // the children of <styleSheet>
    std::optional<std::vector<std::string>> shared_strings; // <si> bodies
    std::vector<FixturePart> parts;
    std::string workbook_relationships; // extra <Relationship> elements of the workbook
    std::string root_relationships;     // extra <Relationship> elements of the package root

    /// Adds a sheet and returns it.
    FixtureSheet& sheet(std::string name, std::string body, std::string relationships = {});
    /// The honest package as a ZIP builder.
    ZipBuilder builder() const;
    /// Writes the package (or a bent builder of it) into `folder` and returns the path.
    std::filesystem::path write(const std::filesystem::path& folder, const std::string& name = "book.xlsx") const;
    static std::filesystem::path write(const ZipBuilder& zip, const std::filesystem::path& folder,
                                       const std::string& name = "book.xlsx");
};

/// A relationship element of an office-document kind ("worksheet", "table", ...).
std::string office_relationship(const std::string& id, const std::string& kind, const std::string& target,
                                bool external = false);

/// Opens the fixture's package from a temporary file and builds its workbook model.
base::Value model_of(const XlsxFixture& fixture);
/// The same for a bent builder.
base::Value model_of(const ZipBuilder& zip);
/// The model's refusal message for a fixture, or "" when the model builds.
std::string model_refusal(const XlsxFixture& fixture);

/// The SpreadsheetML main namespace declaration with the relationship prefix r.
extern const char* const MAIN_NAMESPACES;

} // namespace zedo::testing
