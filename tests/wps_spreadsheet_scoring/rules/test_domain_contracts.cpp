/*
 * Feeds assertion fields, written as JSON text, to infer_range_field_domain and compares the
 * domain name it returns with the expected one. The domain follows from the path and, for
 * style.number_format.code, from the value as well. A field with no domain is refused with a
 * message, and the table keeps that message in the same column as the domain names, so one loop
 * checks both outcomes.
 */
#include <gtest/gtest.h>

#include "base/json.h"
#include "support/value_error.h"
#include "wps_spreadsheet_scoring/rules/domain_contracts.h"

namespace zedo::wps_spreadsheet_scoring {
namespace {

TEST(DomainContracts, RangeFieldDomains)
{
    struct Case {
        const char* field;
        // The domain name, or the full refusal text where the field must not be accepted.
        const char* domain;
    };
    // One path can lead to several domains: style.number_format.code gives percent for "0.00%",
    // thousands for "#,##0" and text for "@", while "General" and the number 5 fall back to the
    // plain code domain.
    const Case cases[] = {
        {R"({"path": "formula", "value": "SUM"})", "cell.formula"},
        {R"({"path": "value", "values": [1]})", "cell.value"},
        {R"({"path": "style.font.bold", "value": true})", "cell.font.bold"},
        {R"({"path": "style.font.size", "value": 11})", "cell.font.size"},
        {R"({"path": "style.font.color.theme", "value": 1})", "cell.font.theme"},
        {R"({"path": "style.alignment.horizontal", "value": "center"})", "cell.alignment.horizontal"},
        {R"({"path": "style.fill.pattern_type", "value": "solid"})", "cell.fill"},
        {R"({"path": "style.fill.foreground_color.theme", "value": 4})", "cell.fill"},
        {R"({"path": "style.border.top.style", "value": "thin"})", "cell.border.top"},
        {R"({"path": "style.number_format.code", "value": "0.00_ "})", "cell.number_format.decimal_places"},
        {R"({"path": "style.number_format.decimal_places", "value": 2})", "cell.number_format.decimal_places"},
        {R"({"path": "style.number_format.code", "value": "0.00%"})", "cell.number_format.percent"},
        {R"({"path": "style.number_format.code", "value": "yyyy-mm-dd"})", "cell.number_format.date"},
        {R"({"path": "style.number_format.code", "value": "m\"月\"d\"日\""})", "cell.number_format.date"},
        {R"({"path": "style.number_format.code", "value": "#,##0"})", "cell.number_format.thousands"},
        {R"({"path": "style.number_format.code", "value": "@"})", "cell.number_format.text"},
        {R"({"path": "style.number_format.code", "value": "General"})", "cell.number_format.code"},
        {R"({"path": "style.number_format.code", "value": 5})", "cell.number_format.code"},
        {R"({"path": "style.number_format.is_currency", "value": true})", "cell.number_format.currency"},
        {R"({"path": "width", "value": 12})", "column.width"},
        {R"({"path": "custom_width", "value": true})", "column.width"},
        {R"({"path": "hidden", "value": true})", "column.hidden"},
        {R"({"path": "style.protection.locked", "value": true})",
         "unknown assertion field domain: style.protection.locked"},
        {R"({"path": "style.border.top.color", "value": 1})", "unknown assertion field domain: style.border.top.color"},
    };
    for (const Case& c : cases) {
        std::string domain;
        // Stays empty when the inference goes through, because the empty fallback is what comes
        // back when nothing is refused; domain is then filled by the lambda.
        const std::string refusal =
            testing::value_error_message([&] { domain = infer_range_field_domain(base::json::parse(c.field)); }, "");
        // A refusal takes the place of the domain, so an unexpected refusal shows its message in
        // the failure output.
        EXPECT_EQ(refusal.empty() ? domain : refusal, c.domain) << c.field;
    }
}

} // namespace
} // namespace zedo::wps_spreadsheet_scoring
