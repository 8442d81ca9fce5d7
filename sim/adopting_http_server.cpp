// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "adopting_http_server.h"

namespace sim {

AdoptingHttpServer::~AdoptingHttpServer() {
    // httplib's own destructor leaves the socket open; it is still ours when serve() never ran.
    if (!served_) {
        const UniqueFd left(svr_sock_.exchange(INVALID_SOCKET));
    }
}

void AdoptingHttpServer::adopt(UniqueFd listening) {
    UniqueFd previous(svr_sock_.exchange(listening.release()));
}

bool AdoptingHttpServer::serve() {
    served_ = true;
    return listen_after_bind();
}

} // namespace sim
