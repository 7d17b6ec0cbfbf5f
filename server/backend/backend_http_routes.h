// BackendHttpRoutes: mounts the telemetry backend on the shared HTTP listener under /api/: every method of
// every path there reaches the service, which answers 404 and 405 itself; bodies over a path's bound are
// refused with 413 before they are read.
#pragma once

#include "server/backend/backend_service.h"
#include "server/http/http_listener.h"

namespace kelvo::server::backend {

class BackendHttpRoutes {
public:
    static void Mount(http::HttpListener& listener, BackendService& service);
};

}  // namespace kelvo::server::backend
