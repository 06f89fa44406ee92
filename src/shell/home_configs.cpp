/*
 * Holds the built-in home page layouts and derives the effective layout of one subject from them.
 * build_home_configs makes a table keyed by home key, which is kept process-wide behind a mutex:
 * install_home_configs replaces it, and home_configs fills it from the defaults if nothing was
 * installed before. home_config_for_subject picks an entry, lets _home_config_with_system_settings
 * settle the group of other features, and then adjusts the full-bank and mock-exam buttons. These
 * steps work on copies, so the table itself keeps its original buttons.
 */
#include "shell/home_configs.h"

#include <algorithm>
#include <mutex>

#include "base/record_text.h"
#include "base/text.h"
#include "shell/catalog_store.h"
#include "shell/subject_isolation.h"

namespace zedo::shell {

namespace {

using Buttons = std::vector<std::string>;

// These captions double as action keys: resolve_wps_mock_action compares them literally, so a
// caption changed here must be changed there too.
const Buttons MOCK_BUTTONS = {"随机选题", "指定选题", "继续考试"};
// Each of these is also in RETIRED_BUTTONS, so they appear in the raw table but not in the group
// that home_config_for_subject settles.
const Buttons OTHER_BUTTONS = {"设置题库版本", "查找题目", "默认窗口大小"};
// The buttons that the system settings replace in every home.
const Buttons RETIRED_BUTTONS = {"设置题库版本", "题库版本", "查找题目", "默认窗口大小"};

Value texts(const Buttons& items) {
    Value list = Value::list();
    for (const auto& item : items) {
        list.append(Value(item));
    }
    return list;
}

// Titles are matched exactly and anything unknown gets the settings icon, so a new kind of group
// needs its own case here.
std::string icon_for(const std::string& title) {
    if (title == "全真题库") {
        return "question_bank";
    }
    if (title == "章节练习") {
        return "chapter";
    }
    return title == "模拟考试" ? "mock_exam" : "settings";
}

Value group(const std::string& title, const Buttons& buttons) {
    return Value(base::Map{{Value("title"), Value(title)},
                           {Value("icon"), Value(icon_for(title))},
                           {Value("icon_image"), Value("")},
                           {Value("buttons"), texts(buttons)}});
}

Value config(const Value& qr_image, const Value& carousel, Value groups) {
    return Value(base::Map{{Value("qr_image"), qr_image},
                           {Value("carousel_images"), carousel},
                           {Value("feature_groups"), std::move(groups)}});
}

// The four-group layout of the office homes: full bank, chapters, mock exam and other features.
Value office_groups(const Buttons& full_bank, const Buttons& chapters) {
    return Value::list({group("全真题库", full_bank), group("章节练习", chapters), group("模拟考试", MOCK_BUTTONS),
                        group(OTHER_FEATURES_TITLE, OTHER_BUTTONS)});
}

// It has no groups at all; _home_config_with_system_settings later adds the one that holds the
// settings button.
Value unavailable_config() {
    return config(Value(""), Value::list(), Value::list());
}

// Returns a reference either into `group_value` or to a shared empty list. It is valid only while
// the group's buttons are not replaced, and a caller that wants to change the buttons has to copy
// them first.
const Value& group_buttons_or_empty(const Value& group_value) {
    static const Value none = Value::list();
    const Value* buttons = base::list_member(group_value, "buttons");
    return buttons != nullptr ? *buttons : none;
}

bool has_button(const Value& buttons, std::string_view caption) {
    return std::any_of(buttons.items().begin(), buttons.items().end(),
                       [&](const Value& item) { return base::text_of(&item) == caption; });
}

// Repairs a configuration whose `feature_groups` is missing or not a list by putting an empty list
// in place, so callers can iterate and append without checks. The second find is needed because
// the first pointer was null or pointed to the replaced value. `configuration` must be a map.
Value& groups_of(Value& configuration) {
    Value* groups = configuration.as_map().find("feature_groups");
    if (groups == nullptr || !groups->is_list()) {
        configuration.as_map().set(Value("feature_groups"), Value::list());
        groups = configuration.as_map().find("feature_groups");
    }
    return *groups;
}

// Guards installed_table, which must be touched only while this lock is held. As a function-local
// static it exists before its first use, even during start-up of other statics.
std::mutex& table_mutex() {
    static std::mutex mutex;
    return mutex;
}

// Empty until install_home_configs runs or home_configs is first called.
std::optional<Value>& installed_table() {
    static std::optional<Value> table;
    return table;
}

} // namespace

// Each entry except the unavailable one shares the QR image of the Python home. The level-one
// office homes and wps_level2 use the two fixed WPS images, and the others take the Python
// carousel. Missing image or group lists become empty lists, so a home block without content still
// gives a complete table.
Value build_home_configs(const Value& python_home) {
    const Value qr(base::member_text(python_home, "qr_image"));
    const Value* home_images = base::list_member(python_home, "carousel_images");
    const Value python_images = home_images != nullptr ? *home_images : Value::list();
    const Value wps_images = texts({"assets/carousel/wps_home_1.png", "assets/carousel/wps_home_2.png"});
    const Value* python_groups = base::list_member(python_home, "feature_groups");
    return Value(base::Map{
        {Value("wps_level1"), config(qr, wps_images,
                                     office_groups({"选择题", "基本操作题", "上网", "WPS文字", "WPS表格", "WPS演示"},
                                                   {"选择题", "WPS文字", "WPS表格", "WPS演示"}))},
        {Value("ms_level1"), config(qr, wps_images,
                                    office_groups({"选择题", "基本操作题", "上网", "字处理", "电子表格", "演示文稿"},
                                                  {"选择题", "字处理", "电子表格", "演示文稿"}))},
        {Value("ai_level1"),
         config(qr, python_images,
                Value::list({group("全真题库", {"单项选择题", "多项选择题", "综合填空题"}),
                             group("模拟考试", MOCK_BUTTONS), group(OTHER_FEATURES_TITLE, OTHER_BUTTONS)}))},
        {Value("network_level3"),
         config(qr, python_images,
                Value::list({group("全真题库", {"选择题", "综合题", "应用题"}), group("章节练习", {"选择题"}),
                             group("模拟考试", {"模拟考试"}), group(OTHER_FEATURES_TITLE, {"题库版本", "查找题目"})}))},
        {Value("ms_level2"), config(qr, python_images,
                                    office_groups({"选择题", "字处理", "电子表格", "演示文稿"},
                                                  {"公共基础", "字处理", "电子表格", "演示文稿"}))},
        {Value("python_level2"),
         config(qr, python_images, python_groups != nullptr ? *python_groups : Value::list())},
        {Value("wps_level2"), config(qr, wps_images,
                                     office_groups({"选择题", "WPS文字", "WPS表格", "WPS演示"},
                                                   {"公共基础", "WPS文字", "WPS表格", "WPS演示"}))},
        {Value(UNAVAILABLE), unavailable_config()},
    });
}

void install_home_configs(const Value& start_catalog) {
    const Value* home = base::map_member(start_catalog, "python_home");
    // The table is built before the lock is taken, so the lock covers only the exchange.
    Value table = build_home_configs(home != nullptr ? *home : Value::map());
    std::lock_guard lock(table_mutex());
    installed_table() = std::move(table);
}

Value home_configs() {
    std::lock_guard lock(table_mutex());
    // An install that came earlier is kept, and one that comes later still replaces this default
    // table. The table is built while the non-recursive mutex is held, so build_home_configs must
    // not call home_configs.
    if (!installed_table()) {
        const Value catalog = normalize_catalog(default_catalog());
        installed_table() = build_home_configs(*catalog.get("python_home"));
    }
    // The copy is made before the lock is released, so a concurrent install cannot change it
    // midway.
    return *installed_table();
}

std::vector<std::string> full_bank_titles(std::string_view subject_code) {
    static const std::vector<std::pair<std::string_view, Buttons>> titles = {
        {"14", {"选择题", "基本操作题", "上网", "WPS文字", "WPS表格", "WPS演示"}},
        {"15", {"选择题", "基本操作题", "上网", "字处理", "电子表格", "演示文稿"}},
        {"18", {"单项选择题", "多项选择题", "综合填空题"}},
        {"35", {"选择题", "综合题", "应用题"}},
        {"65", {"选择题", "字处理", "电子表格", "演示文稿"}},
        {"66", {"选择题", "基本操作题", "简单应用题", "综合应用题"}},
        {"67", {"选择题", "WPS文字", "WPS表格", "WPS演示"}},
    };
    // Surrounding blanks are ignored, so " 66 " finds the entry for 66.
    const std::string code = base::strip(subject_code);
    for (const auto& [template_code, sections] : titles) {
        if (template_code == code) {
            return sections;
        }
    }
    // An empty result tells home_config_for_subject to leave the group's own buttons alone.
    return {};
}

Value _home_config_with_system_settings(const Value& configuration) {
    Value result = configuration.is_map() ? configuration : unavailable_config();
    Value& groups = groups_of(result);
    for (auto& item : groups.items()) {
        if (!item.is_map() || base::member_text(item, "title") != OTHER_FEATURES_TITLE) {
            continue;
        }
        // The list is rebuilt with the other buttons in their order. The three OTHER_BUTTONS thus
        // become just "系统设置", and a group that already has that button does not get it twice, so
        // applying the function again changes nothing.
        Value buttons = Value::list();
        for (const auto& button : group_buttons_or_empty(item).items()) {
            const std::string caption = base::text_of(&button);
            if (std::find(RETIRED_BUTTONS.begin(), RETIRED_BUTTONS.end(), caption) == RETIRED_BUTTONS.end()) {
                buttons.append(button);
            }
        }
        if (!has_button(buttons, SYSTEM_SETTINGS_BUTTON)) {
            buttons.append(Value(SYSTEM_SETTINGS_BUTTON));
        }
        item.as_map().set(Value("buttons"), std::move(buttons));
        // Only the first matching group is settled; a later one with the same title keeps its
        // buttons.
        return result;
    }
    groups.append(group(OTHER_FEATURES_TITLE, {SYSTEM_SETTINGS_BUTTON}));
    return result;
}

Value home_config_for_subject(std::string_view subject_code, const Value& configs) {
    const SubjectProfile profile = subject_profile_for(subject_code);
    const Value* entry = configs.get(profile.home_key);
    // The table must hold the unavailable entry whenever the home key is missing, because that
    // pointer is dereferenced unchecked. The function called here returns a copy, so the edits
    // below do not reach `configs`.
    Value result = _home_config_with_system_settings(entry != nullptr ? *entry : *configs.get(UNAVAILABLE));
    const Value titles = texts(full_bank_titles(profile.code));
    for (auto& item : groups_of(result).items()) {
        // A group that is not a map gets an empty title, matches neither rule below and passes
        // through unchanged.
        const std::string title = item.is_map() ? base::member_text(item, "title") : std::string();
        // This also overrides buttons that came from the catalogue: for 66 the full-bank group
        // always ends up with the four sections listed in full_bank_titles. A code without an
        // entry there, such as 24, keeps what its home defines.
        if ((title == "全真题库" || title == "全真套题") && !titles.items().empty()) {
            item.as_map().set(Value("buttons"), titles);
        }
        // The groups of subject 66 come from catalogue data, which may lack the resume button,
        // whereas the office homes get it from MOCK_BUTTONS.
        if (profile.code == "66" && title == "模拟考试" && !has_button(group_buttons_or_empty(item), "继续考试")) {
            // The copy is needed because the helper returns a const reference to the group's own
            // list or to the shared empty one.
            Value buttons = group_buttons_or_empty(item);
            buttons.append(Value("继续考试"));
            item.as_map().set(Value("buttons"), std::move(buttons));
        }
    }
    return result;
}

Value home_config_for_subject(std::string_view subject_code) {
    // Works on a copy of the table, so the mutex is already free while the layout is derived.
    return home_config_for_subject(subject_code, home_configs());
}

// The caption must match exactly, without trimming. Anything else, including the "模拟考试" button of
// the network home, gives nullopt.
std::optional<std::string> resolve_wps_mock_action(std::string_view action) {
    if (action == "随机选题") {
        return "random";
    }
    if (action == "指定选题") {
        return "custom";
    }
    if (action == "继续考试") {
        return "resume";
    }
    return std::nullopt;
}

} // namespace zedo::shell
