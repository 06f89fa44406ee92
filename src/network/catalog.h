#pragma once

#include <string>
#include <vector>

#include "base/value.h"

// The question lists of the network fill-blank page: its categories and the built-in catalogue of 36 questions
// per category, or the records of the subject's bank when the bank lists some under the page's key.
namespace zedo::network {

/// Category names of the comprehensive page, in rail order.
inline constexpr const char* CATEGORY_IP_PLANNING = "IP地址规划设计技术";
inline constexpr const char* CATEGORY_ROUTER = "路由器及其配置";
inline constexpr const char* CATEGORY_DHCP = "DHCP协议";
inline constexpr const char* CATEGORY_NETWORK_MANAGEMENT = "网络管理技术";
inline constexpr const char* PAGE_COMPREHENSIVE = "综合题";
inline constexpr const char* PAGE_APPLICATION = "应用题";
/// The analysis text of every built-in question.
inline constexpr const char* PLACEHOLDER_ANALYSIS = "填空题评分逻辑待接入。";

/// One category of the rail: its name and question count.
struct KnowledgePoint {
    std::string name;
    int count = 0;
};

/// What the catalogue needs to know about the page.
struct CatalogPage {
    std::string page_title;   ///< "综合题" or "应用题"
    std::string subject_code; ///< "35" for the network subject
    std::string chapter;      ///< empty when the page has none
};

/// The categories: the four comprehensive ones (36 each) on "综合题"; on "应用题" one per distinct stripped
/// `knowledge_point` of the records (the page title when missing or empty) in first-appearance order, else the
/// single category "应用题" of 36 questions.
std::vector<KnowledgePoint> build_knowledge_points(const CatalogPage& page, const base::Value& records);

/// The question of bank record `index` (0-based position among its category's records).
base::Value question_from_record(const CatalogPage& page, std::size_t index, const base::Value& record);

/// The standard answer of a record: `correct_answers`, else `correct`; a list is joined by "；" after stripping
/// its items and dropping empty ones.
std::string record_standard_answer(const base::Value& record);

/// The built-in questions (36) of `category`.
std::vector<base::Value> build_placeholder_questions(const CatalogPage& page, const std::string& category);

/// The questions of `category`: the records whose `knowledge_point` equals it, numbered from 1 in bank order,
/// or the built-in catalogue when none matches.
std::vector<base::Value> questions_for_category(const CatalogPage& page, const std::string& category,
                                                const base::Value& records);

/// Titles by number.
std::string router_config_title(int number);
std::string dhcp_protocol_title(int number);
std::string network_management_title(int number);
std::string application_title(int number);

/// Internal ids: the IP-planning id (9860 + n outside the table) and the router id (4900 + n outside it).
int placeholder_internal_id(int number);
int router_placeholder_internal_id(int number);

/// Exam sessions, newest first: the IP-planning list of n for "综合题" (list 1 otherwise and outside 1-36), and
/// the router list of n ((77) outside 1-36).
std::vector<int> placeholder_exam_sessions(int number, const std::string& page_title);
std::vector<int> router_placeholder_exam_sessions(int number);

/// Session list `list` (1 to 35) of the catalogue.
std::vector<int> exam_session_list(int list);

} // namespace zedo::network
