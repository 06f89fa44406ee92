#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/value.h"

// The table of bank loaders that the content registry calls, keyed by bank kind, and the bank layout of each
// subject: which file and which kind fill its choice bank, operation banks and chapter banks.
namespace zedo::shell {

using base::Value;

/// What a bank loader receives: the subject, its content root (absolute), the bank file relative to the root
/// (empty for banks taken from the catalogue), the component or list the bank is drawn from, the subject's
/// normalised catalogue of this load, and whether the package checks run.
struct BankLoadRequest {
    std::string subject_code;
    std::filesystem::path content_root;
    std::string file;
    std::string component;
    const Value& catalog;
    bool verify_assets = false;
};

/// A bank loader returns the bank (a map for choice banks, a list of records for the others). It raises the
/// loader's own errors.
using BankLoader = std::function<Value(const BankLoadRequest& request)>;

/// Bank loaders by kind. Reads and registrations may come from several threads.
class BankLoaderTable {
public:
    /// Adds or replaces the loader of `kind`.
    void register_loader(std::string kind, BankLoader loader);
    /// The loader of `kind`; ValueError "unsupported bank kind: %s" when none is registered.
    BankLoader loader_for(std::string_view kind) const;
    /// True when a loader is registered for `kind`.
    bool supports(std::string_view kind) const;

private:
    mutable std::shared_mutex m_mutex;
    std::map<std::string, BankLoader, std::less<>> m_loaders;
};

/// The process-wide table, filled on first use with the loaders that are built.
BankLoaderTable& bank_loader_table();

/// One bank of a subject: the key it is stored under, its kind, its file relative to the content root (empty
/// when it comes from the catalogue) and the component or list it is drawn from.
struct BankSource {
    std::string_view key;
    std::string_view kind;
    std::string_view file;
    std::string_view component;
};

/// The banks of one subject.
struct SubjectBankLayout {
    std::string_view subject_code;
    BankSource choice;
    std::vector<BankSource> operations;
    std::vector<BankSource> chapters;
};

/// The layout of an implemented subject, or null for a code without content.
const SubjectBankLayout* subject_bank_layout(std::string_view subject_code);

/// Runs the loader of `source` for the given request context (file and component taken from the source).
Value load_bank(const BankSource& source, const std::string& subject_code, const std::filesystem::path& root,
                const Value& catalog, bool verify_assets);

} // namespace zedo::shell
