// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Usage: map-stall TITLE PID MS   (on the X display $DISPLAY)
//
// For `make check-wayland`'s stall rows; built by the row. Waits for a window titled TITLE to be
// mapped, then stops process PID (the compositor) for MS milliseconds and lets it go on: a
// busy machine that handles the map late. Watches every window as it is made, since a window
// manager that frames its windows maps the window inside its frame, where the root sees
// nothing. Prints "stopped MS ms at SECONDS" (the time of the stop) once done.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <xcb/xcb.h>

static xcb_atom_t atom(xcb_connection_t *c, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, (uint16_t)strlen(name), name), NULL);
    xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return result;
}

static int has_title(xcb_connection_t *c, xcb_window_t window, xcb_atom_t property,
                     const char *title)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 256), NULL);
    int same = reply && (size_t)xcb_get_property_value_length(reply) == strlen(title) &&
               memcmp(xcb_get_property_value(reply), title, strlen(title)) == 0;
    free(reply);
    return same;
}

static void watch(xcb_connection_t *c, xcb_window_t window, uint32_t mask)
{
    xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
}

static int mapped(xcb_connection_t *c, xcb_window_t window)
{
    xcb_get_window_attributes_reply_t *reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), NULL);
    int result = reply && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    free(reply);
    return result;
}

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: map-stall TITLE PID MS\n");
        return 2;
    }
    const char *title = argv[1];
    pid_t pid = (pid_t)atol(argv[2]);
    long ms = atol(argv[3]);
    xcb_connection_t *c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) {
        fprintf(stderr, "cannot open the display %s\n", getenv("DISPLAY"));
        return 1;
    }
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_atom_t net_wm_name = atom(c, "_NET_WM_NAME");
    watch(c, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
    xcb_flush(c);
    xcb_generic_event_t *event;
    while ((event = xcb_wait_for_event(c))) {
        xcb_window_t window = XCB_WINDOW_NONE;
        switch (event->response_type & 0x7f) {
        case XCB_CREATE_NOTIFY: {
            // Its own map is then seen wherever it is put; one mapped before the watch began
            // is taken as it is.
            xcb_window_t made = ((xcb_create_notify_event_t *)event)->window;
            watch(c, made, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
            if (mapped(c, made))
                window = made;
            break;
        }
        case XCB_MAP_NOTIFY:
            window = ((xcb_map_notify_event_t *)event)->window;
            break;
        default:
            break;
        }
        free(event);
        if (window == XCB_WINDOW_NONE || !(has_title(c, window, net_wm_name, title) ||
                                           has_title(c, window, XCB_ATOM_WM_NAME, title)))
            continue;
        struct timespec at;
        clock_gettime(CLOCK_REALTIME, &at);
        if (kill(pid, SIGSTOP) != 0) {
            perror("kill");
            return 1;
        }
        struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
        nanosleep(&wait, NULL);
        kill(pid, SIGCONT);
        printf("stopped %ld ms at %lld.%09ld\n", ms, (long long)at.tv_sec, at.tv_nsec);
        return 0;
    }
    fprintf(stderr, "the display went away before %s was mapped\n", title);
    return 1;
}
