/*
 * Checks the address book through its three windows: the contact dialog, the group dialog and the
 * main list. Tests prepare contacts in the session's model, operate the window through its fields
 * and commands, and then inspect the model or the recorded prompts. Typed answers and chosen files
 * must be queued before the command that asks for them. One test also reopens the session to see
 * what reached the disk.
 */
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include "internet_tools/ui/wps_address_book_window.h"
#include "internet_tools/ui/wps_compose_window.h"
#include "session_fixture.h"

namespace zedo::internet_tools {
namespace {

namespace fs = std::filesystem;
using base::Value;
using namespace testing;

class AddressBook : public SessionTest<6> {
protected:
    AddressBookState& book() { return session->address_book(); }
};

TEST_F(AddressBook, ContactDialogSavesByAddressAndRefusesEmptyFields)
{
    const std::string id = book().add_contact("张三", "zhang@x.cn");
    WpsContactDialog blank(nullptr, session, Value(), "preset@x.cn", {}, &prompts);
    EXPECT_EQ(blank.entry("email")->text(), "preset@x.cn");
    // The preset address is there but the name is empty, and one missing field is enough for a
    // refusal.
    blank.save();
    EXPECT_EQ(prompts.last().text, "姓名和电子邮箱不能为空。");

    std::string saved;
    WpsContactDialog dialog(nullptr, session, Value(), "", [&saved](const std::string& value) { saved = value; }, &prompts);
    dialog.entry("name")->setText(" 张三丰 ");
    dialog.entry("email")->setText("ZHANG@x.cn");
    dialog.entry("mobile")->setText("13800000000");
    dialog.save();
    // The address matches the existing contact apart from case, so saving updates that contact and
    // reports its id instead of adding a second one. The blanks around the name are trimmed.
    EXPECT_EQ(saved, id);
    EXPECT_EQ(book().contacts().items().size(), 1u);
    EXPECT_EQ(book().contact_by_id(id)->get("name")->as_text(), "张三丰");
    // A second session on the same folder sees only what was written to disk, so this proves that
    // the dialog persisted the change.
    WpsWebSession reopened(dir / "web", web_record(6, 606));
    EXPECT_EQ(reopened.address_book().contact_by_id(id)->get("mobile")->as_text(), "13800000000");
}

TEST_F(AddressBook, GroupDialogReusesAGroupOfTheSameName)
{
    const std::string first = book().add_contact("甲", "a@x.cn");
    book().add_group("同学");
    book().add_group_member("同学", first);
    WpsGroupDialog dialog(nullptr, session, {}, &prompts);
    dialog.save();
    EXPECT_EQ(prompts.last().text, "组名不能为空。");
    dialog.name_entry()->setText(" 同学 ");
    // The group name is already filled in, so this refusal concerns the empty quick-add fields.
    dialog.quick_add();
    EXPECT_EQ(prompts.last().text, "姓名和电子邮件不能为空。");
    dialog.quick_name()->setText("乙");
    dialog.quick_email()->setText("b@x.cn");
    dialog.quick_add();
    // Choices count from 1, and contact 1 is the one added first, which already belongs to the
    // stored group.
    prompts.texts.push_back(std::string("1"));
    dialog.choose_member();
    EXPECT_EQ(dialog.members().size(), 2u);
    EXPECT_EQ(dialog.member_list()->count(), 2);
    dialog.save();
    ASSERT_EQ(book().groups().items().size(), 1u);
    // The typed name, once trimmed, equals that of the existing group. Its member is not entered
    // twice, so the group ends with two members rather than three.
    EXPECT_EQ(book().groups().items()[0].get("members")->items().size(), 2u);
}

TEST_F(AddressBook, WindowListsGroupsSearchesAndDeletes)
{
    const std::string a = book().add_contact("甲", "a@x.cn");
    const std::string b = book().add_contact("乙", "b@x.cn");
    const std::string group = book().add_group("同学");
    book().add_group_member("同学", a);
    WpsAddressBookWindow window(nullptr, session, &prompts);
    EXPECT_EQ(window.listed_ids(), (std::vector<std::string>{a, b}));
    window.select_group(group);
    EXPECT_EQ(window.listed_ids(), std::vector<std::string>{a});
    // The search ignores case and also looks at addresses. It stays in force when the group
    // changes, so showing all contacts still lists only the match until an empty search clears it.
    prompts.texts.push_back(std::string("B@X"));
    window.execute_command("find");
    window.select_group("");
    EXPECT_EQ(window.listed_ids(), std::vector<std::string>{b});
    prompts.texts.push_back(std::string(""));
    window.execute_command("find");
    EXPECT_EQ(window.listed_ids().size(), 2u);

    window.select_contacts({a});
    window.execute_command("delete");
    // Deleting a contact also takes it out of its group, but the group itself remains even when it
    // is left empty.
    EXPECT_EQ(book().groups().items().size(), 1u);
    EXPECT_FALSE(book().group_contains("同学", a));

    // The deleted contact was the selected one, so nothing is selected now and the command asks
    // for a choice.
    window.execute_command("send_mail");
    EXPECT_EQ(prompts.last().text, "请选择联系人。");
    window.select_contacts({b});
    window.execute_command("send_mail");
    auto* compose = window.findChild<WpsComposeWindow*>();
    ASSERT_NE(compose, nullptr);
    EXPECT_EQ(compose->to_field()->text(), "b@x.cn");
}

TEST_F(AddressBook, CsvExportImportsBackWithoutDuplicates)
{
    book().add_contact("甲", "a@x.cn");
    // The comma inside this name has to survive the trip through the comma-separated file.
    book().add_contact("乙, 二", "b@x.cn");
    WpsAddressBookWindow window(nullptr, session, &prompts);
    const fs::path file = session->candidate_folder() / u8"通讯簿.csv";
    prompts.files.push_back(file);
    window.execute_command("export");
    ASSERT_TRUE(fs::exists(file));
    // The address differs only in case, so this renames the first contact. The import then matches
    // by address and brings the exported name back, leaving two contacts.
    book().add_contact("甲改", "A@x.cn");
    prompts.files.push_back(file);
    window.execute_command("import");
    EXPECT_EQ(prompts.last().text, "已导入 2 位联系人。");
    EXPECT_EQ(book().contacts().items().size(), 2u);
    EXPECT_EQ(book().contacts().items()[0].get("name")->as_text(), "甲");

    // This path lies outside the candidate folder; the export reports an error and must not leave
    // a file behind.
    prompts.files.push_back(dir / "elsewhere.csv");
    window.execute_command("export");
    EXPECT_EQ(prompts.last().kind, "error");
    EXPECT_FALSE(fs::exists(dir / "elsewhere.csv"));
}

} // namespace
} // namespace zedo::internet_tools
