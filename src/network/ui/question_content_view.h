#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/value.h"

class QWidget;

// Builds the content of the current network question with its numbered blanks into the page's content host.
// The builders are tried in the order application, DHCP, network management, router; the address table takes
// every question that none of them takes. Texts that are question content and not part of the built-in catalogue
// come from the content root's question texts; where they are absent the figure shows a placeholder, and every
// builder still makes its blanks in rule order.
namespace zedo::network {

class BlankEntries;
class NetworkQuestionTexts;
struct DhcpPlan;
struct DhcpTexts;

enum class ContentKind { Application, Dhcp, NetworkManagement, Router, IpPlanning };

struct ContentContext {
    std::string page_title;
    std::string subject_code;
    base::Value question;
    std::filesystem::path content_root;
    /// The question texts of the content root (null: none, every figure shows its placeholder).
    std::shared_ptr<const NetworkQuestionTexts> texts;
};

/// Empties the host (whose layout is a vertical box) and the blank list, then builds the question's content.
ContentKind build_question_content(QWidget* host, BlankEntries& blanks, const ContentContext& context);

/// Builds the DHCP figure of `plan` into the host (a vertical box), with `texts` or, when null, the placeholder
/// and the five blanks.
void build_dhcp_content(QWidget* host, BlankEntries& blanks, const DhcpPlan& plan, const DhcpTexts* texts);

} // namespace zedo::network
