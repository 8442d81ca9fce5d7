// SPDX-FileCopyrightText: 2026 Quorvane panel developers <panel@quorvane.invalid>
// SPDX-License-Identifier: MIT

#include "display_server.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#if defined(Q_OS_WIN)
#include <windows.h>
#endif

#if QT_CONFIG(xcb)
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <xcb/sync.h>
#include <xcb/xcb.h>
#endif

namespace ui {

#if QT_CONFIG(xcb)

namespace {

// libxcb hands out replies and errors from malloc.
struct FreeDeleter {
    void operator()(void* memory) const noexcept { std::free(memory); }
};
template <typename T> using XcbPointer = std::unique_ptr<T, FreeDeleter>;

// Qt's own connection to the X server; the offscreen platform answers for X11 too, without one.
xcb_connection_t* qtConnection() {
    if (qGuiApp == nullptr) {
        return nullptr;
    }
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

// A reply, with any error taken here rather than left in Qt's event queue as a report.
template <typename Reply, typename Cookie, typename Wait>
XcbPointer<Reply> waitFor(xcb_connection_t* connection, Cookie cookie, Wait wait) {
    xcb_generic_error_t* error = nullptr;
    XcbPointer<Reply> reply(wait(connection, cookie, &error));
    const XcbPointer<xcb_generic_error_t> dropped(error);
    return dropped ? nullptr : std::move(reply);
}

// libxcb's accessors for this list assume a padded record layout the protocol does not have, so the
// records are read as they come over the wire: CARD32 counter, INT64 resolution, CARD16 name length,
// the name, padding to four bytes.
std::optional<xcb_sync_counter_t> serverTimeCounter(xcb_connection_t* connection) {
    const auto reply = waitFor<xcb_sync_list_system_counters_reply_t>(
        connection, xcb_sync_list_system_counters(connection), &xcb_sync_list_system_counters_reply);
    if (!reply) {
        return std::nullopt;
    }
    constexpr std::size_t nameOffset = 14;
    const auto* records = reinterpret_cast<const unsigned char*>(reply.get() + 1);
    const std::size_t size = std::size_t{reply->length} * 4;
    std::size_t offset = 0;
    for (std::uint32_t i = 0; i < reply->counters_len && size - offset >= nameOffset; ++i) {
        xcb_sync_counter_t counter = 0;
        std::uint16_t nameLength = 0;
        std::memcpy(&counter, records + offset, sizeof counter);
        std::memcpy(&nameLength, records + offset + 12, sizeof nameLength);
        if (size - offset - nameOffset < nameLength) {
            return std::nullopt;
        }
        const std::string_view name(reinterpret_cast<const char*>(records + offset + nameOffset), nameLength);
        if (name == "SERVERTIME") {
            return counter;
        }
        offset = std::min(size, offset + ((nameOffset + nameLength + 3) & ~std::size_t{3}));
    }
    return std::nullopt;
}

} // namespace

DisplayServer::DisplayServer()
    : connection_(qtConnection()) {}

void DisplayServer::flush() const {
    if (connection_ != nullptr) {
        xcb_flush(connection_);
    }
}

std::optional<std::uint32_t> DisplayServer::currentTime() {
    if (connection_ == nullptr) {
        return std::nullopt;
    }
    if (!counterSought_) {
        counterSought_ = true;
        // Asking for an extension the server lacks would close the connection.
        const xcb_query_extension_reply_t* sync = xcb_get_extension_data(connection_, &xcb_sync_id);
        const bool present = sync != nullptr && sync->present != 0;
        const auto initialized =
            present ? waitFor<xcb_sync_initialize_reply_t>(
                          connection_,
                          xcb_sync_initialize(connection_, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION),
                          &xcb_sync_initialize_reply)
                    : nullptr;
        serverTimeCounter_ = initialized ? serverTimeCounter(connection_) : std::nullopt;
    }
    if (!serverTimeCounter_) {
        return std::nullopt;
    }
    const auto value = waitFor<xcb_sync_query_counter_reply_t>(
        connection_, xcb_sync_query_counter(connection_, *serverTimeCounter_), &xcb_sync_query_counter_reply);
    // The counter counts on in 64 bits; event stamps are its low 32.
    return value ? std::optional<std::uint32_t>(value->counter_value.lo) : std::nullopt;
}

#else

DisplayServer::DisplayServer() = default;

#if defined(Q_OS_WIN)

void DisplayServer::flush() const {
    // Wine 10 hands a new pointer to the X server from the window's thread, as a message of its own
    // that the thread takes when it looks at its queue: before a blocking exchange the busy pointer
    // would show only after it. Taking the messages sent to the thread does that now and leaves its
    // input queued; on Windows, which draws the pointer itself, there is seldom one waiting.
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
}

#else

void DisplayServer::flush() const {}

#endif

std::optional<std::uint32_t> DisplayServer::currentTime() {
    return std::nullopt;
}

#endif

#if defined(Q_OS_WIN)

void DisplayServer::discardQueuedInput() const {
    // Mouse input, in and outside the client area, and key input: what a user makes.
    constexpr struct {
        UINT first;
        UINT last;
    } input[] = {
        {WM_MOUSEFIRST, WM_MOUSELAST}, {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}, {WM_KEYFIRST, WM_KEYLAST}};
    // A queue holds at most 10000 messages, which bounds the loop.
    constexpr int queueLimit = 10000;
    for (const auto& range : input) {
        MSG message;
        for (int i = 0;
             i < queueLimit && PeekMessageW(&message, nullptr, range.first, range.last, PM_REMOVE) != 0;
             ++i) {
        }
    }
}

#else

void DisplayServer::discardQueuedInput() const {}

#endif

} // namespace ui
