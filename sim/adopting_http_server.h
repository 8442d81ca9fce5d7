// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#pragma once

#include "base/unique_fd.h"

#include <httplib.h>

namespace sim {

// httplib's server, serving on a listening socket made elsewhere instead of one it binds itself.
class AdoptingHttpServer : public httplib::Server {
public:
    AdoptingHttpServer() = default;
    ~AdoptingHttpServer() override;
    AdoptingHttpServer(const AdoptingHttpServer&) = delete;
    AdoptingHttpServer& operator=(const AdoptingHttpServer&) = delete;

    // Takes over a listening, blocking socket; call once, before serve().
    void adopt(UniqueFd listening);
    // Accepts and answers on the adopted socket until stop(); false when accepting failed.
    bool serve();

private:
    // From serve() on, httplib owns the socket: stop() or a failing accept closes it.
    bool served_ = false;
};

} // namespace sim
