/*
 * Watches an X display for newly mapped top-level windows, but only when built with TVL_BENCH_XCB;
 * otherwise ok() and waitForMap() always return false. The constructor connects to the display and
 * subscribes to the root window's substructure notifications, so only windows mapped after
 * construction are seen. waitForMap then drains queued events and polls the connection's
 * descriptor until a map notification arrives or the deadline passes.
 */
#include "xserver.h"

#include <poll.h>

#if TVL_BENCH_XCB
#include <cstdlib>
#include <thread>
#include <xcb/xcb.h>

struct TMapWatch::Private {
    xcb_connection_t *connection = nullptr;
};

TMapWatch::TMapWatch(const QString &display) : d(std::make_unique<Private>())
{
    if (display.isEmpty()) return;
    // The server may take a moment to accept clients after naming its display.
    for (int attempt = 0; attempt < 200; ++attempt) {
        // A failed connection is still an object that must be released before the next attempt;
        // 200 attempts 10 ms apart give the server about two seconds.
        if (d->connection) xcb_disconnect(d->connection);
        d->connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (!xcb_connection_has_error(d->connection)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (xcb_connection_has_error(d->connection)) return;
    // Map notifications of the root window's children are the top-level
    // windows of every client.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(d->connection)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // The checked request waits for the server's answer, so the subscription is in place when the
    // constructor returns.
    xcb_request_check(d->connection, xcb_change_window_attributes_checked(
                                         d->connection, root, XCB_CW_EVENT_MASK, &mask));
}

TMapWatch::~TMapWatch()
{
    if (d->connection) xcb_disconnect(d->connection);
}

bool TMapWatch::ok() const
{
    return d->connection && !xcb_connection_has_error(d->connection);
}

bool TMapWatch::waitForMap(std::chrono::milliseconds timeout)
{
    if (!ok()) return false;
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + timeout;
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(d->connection)) {
            // The high bit marks events sent by another client, so masking it counts those maps
            // too.
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            // Each event returned by xcb_poll_for_event belongs to the caller and must be freed.
            std::free(event);
            if (mapped) return true;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
        // Events already queued are drained before this check, so a map that arrived just past the
        // deadline still counts.
        if (left.count() <= 0 || xcb_connection_has_error(d->connection)) return false;
        pollfd fd{xcb_get_file_descriptor(d->connection), POLLIN, 0};
        ::poll(&fd, 1, int(left.count()));
    }
}

#else

struct TMapWatch::Private {
};

TMapWatch::TMapWatch(const QString &) : d(std::make_unique<Private>()) {}
TMapWatch::~TMapWatch() = default;
bool TMapWatch::ok() const
{
    return false;
}
bool TMapWatch::waitForMap(std::chrono::milliseconds)
{
    return false;
}

#endif
