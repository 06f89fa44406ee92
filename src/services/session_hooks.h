#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zedo::services {

/// The signed-in session as the notes and usage services see it: the current user's mobile number and the
/// bearer token, each empty text when absent.
struct NotesSession {
    std::string account;
    std::string token;

    bool operator==(const NotesSession&) const = default;
};

/// Gives the in-memory bearer token, or nothing when signed out. Called from the services' own threads.
using BearerTokenProvider = std::function<std::optional<std::string>()>;
/// Gives the current NotesSession. Called from the services' own threads.
using NotesSessionProvider = std::function<NotesSession()>;

/// A function the services register to hear that the signed-in user or token changed. It must be safe to
/// call from any thread and must not call back into the signed-in state while it runs.
using SessionListener = std::function<void()>;

/// Adds a listener for sign-in changes (the notes and usage services register theirs when configured);
/// returns an id for `remove_session_listener`. Thread-safe.
int add_session_listener(SessionListener listener);

/// Removes a listener; unknown ids are ignored. Thread-safe.
void remove_session_listener(int id);

/// Tells every listener that the session changed. The signed-in state calls it after it released its
/// locks. A listener that throws is skipped; the others still run. Thread-safe.
void notify_session_listeners();

} // namespace zedo::services
