#pragma once

#include <filesystem>

namespace zedo::dev_server {

/// Writes a fresh certificate authority and a server certificate signed by it into `folder` (created when
/// missing): `ca.pem` (the authority's certificate, for the client's CA-file setting), `server.pem` and
/// `server.key` (mode 0600). The server certificate names 127.0.0.1 and localhost. The authority's own key is
/// thrown away, so nothing else can ever be signed with it. Throws std::runtime_error on failure.
void make_certificate_authority(const std::filesystem::path& folder);

} // namespace zedo::dev_server
