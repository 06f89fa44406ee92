#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/value.h"
#include "internet_tools/operation_session.h"
#include "internet_tools/wps_web_models.h"

namespace zedo::internet_tools {

/// The session of one internet question: owns the simulated browser, mailbox, mail settings and address book
/// of the question, keeps them in `session_state.json` of the question's folder so that tool windows continue
/// where the student stopped, writes what the tools save into the candidate folder, scores the question from
/// the recorded state and files, and can replay the rules as a full-score answer. Nothing here uses a network.
class WpsWebSession : public OperationQuestionSession {
public:
    /// Sets the folders (`work_root` made absolute, links not resolved) and loads the state file, or starts
    /// fresh models when it is missing or unreadable; an unreadable one is set aside as
    /// "session_state.json.corrupt-<hex>", nothing else on disk is touched. A record whose site addresses are
    /// not local pages raises ValueError; a record without `ordinal` raises KeyError.
    WpsWebSession(const std::filesystem::path& work_root, const base::Value& question);

    const std::filesystem::path& work_root() const { return m_work_root; }
    const base::Value& question() const { return m_question; }
    const std::filesystem::path& question_root() const { return m_question_root; }
    const std::filesystem::path& candidate_folder() const override { return m_candidate_folder; }
    const std::filesystem::path& state_path() const { return m_state_path; }
    /// True when the state file holds the current models: they were read from it, or persisted since.
    bool state_is_stored() const { return m_state_stored; }

    BrowserState& browser() { return m_models->browser; }
    /// The mailbox; the mail window may replace it wholesale (mailbox import).
    MailState& mail() { return m_models->mail; }
    MailSettingsState& mail_settings() { return m_models->mail_settings; }
    AddressBookState& address_book() { return m_models->address_book; }
    /// Saved-file key → {kind, page_key, content}.
    const base::Map& saved_files() const { return m_models->saved_files; }
    /// Saved-file key → {message_id, attachment}.
    const base::Map& saved_attachments() const { return m_models->saved_attachments; }

    /// A relative Windows path joined to the candidate folder (links not resolved); ValueError "path escaped
    /// candidate folder" or "unsafe relative path: …" when it would leave it.
    std::filesystem::path resolve_candidate_path(const base::Value& value) const;

    /// Wipes the question's folder (state file included; state files set aside stay), starts fresh models,
    /// writes the initial files and persists. ValueError "unsafe question root" when the folder lies outside the work
    /// root.
    std::filesystem::path extract_resources() override;
    /// Replaces the state file whole with the current models.
    void persist();
    /// Saves the page of `page_key` under `relative_name` as "image", "html", "docx" or "text"; the body is
    /// `content` when given, else the page body. Records the save and persists; returns the path written.
    std::filesystem::path save_browser_file(const std::string& relative_name, const std::string& save_kind,
                                            const std::string& page_key,
                                            const std::optional<std::string>& content = std::nullopt);
    /// Saves an attachment of a mailbox message (or, before delivery, of the question's mail) under
    /// `relative_name`; KeyError for an unknown message or attachment. Records, persists, returns the path.
    std::filesystem::path save_attachment(const std::string& message_id, const std::string& attachment_name,
                                          const std::string& relative_name);
    /// The record's initial files, then one listed-only entry "<id>.data" per initial message.
    base::Value original_entries() const override;
    /// Writes the initial files whose keys are among the given paths again; the state file is not changed.
    std::vector<std::string> copy_original_entries(const std::vector<std::string>& relative_paths) override;
    /// Scores every rule from the recorded state and the candidate folder; decimal points.
    base::Value score() override;
    /// Replays the rules into the current state (nothing is reset) and persists.
    std::filesystem::path apply_full_score_answer() override;

private:
    struct Models {
        BrowserState browser;
        MailState mail;
        MailSettingsState mail_settings;
        AddressBookState address_book;
        base::Map saved_files;
        base::Map saved_attachments;
    };
    std::unique_ptr<Models> fresh_models() const;
    std::unique_ptr<Models> stored_models() const;
    // Empties the question's folder for a fresh start, keeping the state files set aside in it.
    void clear_question_root() const;
    bool rule_holds(const base::Value& rule);
    bool sent_message_matches(const base::Value& message, const base::Value& rule) const;
    void replay_rule(const base::Value& rule);
    void send_gathered_fields();

    std::filesystem::path m_work_root;
    base::Value m_question;
    std::filesystem::path m_question_root;
    std::filesystem::path m_candidate_folder;
    std::filesystem::path m_state_path;
    std::unique_ptr<Models> m_models;
    bool m_state_stored = false;
};

} // namespace zedo::internet_tools
