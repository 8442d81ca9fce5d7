// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "connection_sweep.h"

#include "base/loopback_socket.h"

#include <charconv>
#include <dirent.h>
#include <memory>
#include <string_view>
#include <sys/socket.h>
#include <sys/stat.h>

namespace sim {
namespace {

// A TCP connection accepted on the port, not the socket listening there.
bool isConnectionOn(int fd, std::uint16_t port) {
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode)) {
        return false;
    }
    int listening = 0;
    socklen_t length = sizeof listening;
    if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || listening != 0) {
        return false;
    }
    return boundPort(fd) == port;
}

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};

} // namespace

void shutDownConnections(std::uint16_t port) {
    const std::unique_ptr<DIR, DirectoryCloser> descriptors(::opendir("/proc/self/fd"));
    if (!descriptors) {
        return;
    }
    while (const dirent* entry = ::readdir(descriptors.get())) {
        const std::string_view name(entry->d_name);
        int fd = -1;
        // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage): the end goes with the start.
        const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), fd);
        if (error == std::errc{} && end == name.data() + name.size() && isConnectionOn(fd, port)) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
}

} // namespace sim
