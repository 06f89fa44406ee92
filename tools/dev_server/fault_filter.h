#pragma once

#include <httplib.h>

#include "endpoint_family.h"

namespace zedo::dev_server {

/// Puts the request log and the fault switches in front of every route: each request is logged, control
/// requests from outside the loopback address are refused, and a switched-on fault for the request's path
/// delays, replaces, redirects, pads or gzips the reply.
void install_fault_filter(httplib::Server& server, ServerContext& ctx);

} // namespace zedo::dev_server
