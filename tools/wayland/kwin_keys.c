// SPDX-License-Identifier: MIT
// Copyright (c) 2026 The Korrivel developers
//
// Usage: kwin-keys WORD...   types and clicks into kwin_wayland through its fake-input protocol
//
// For `make check-wayland`'s kwin rows; built by the script against the protocol's header. A
// WORD is a key name (Return, Alt_L, Tab, space, a to z), "text:S" for each character of S,
// "hold:KEY:MS" for a key held MS milliseconds, "press:KEY" and "release:KEY" for a key held
// across the words between them, "pause:MS", or "click:X:Y" for a left click at X, Y on the
// screen. Fails when kwin does not offer the protocol.
#include "fake-input.h"

#include <linux/input-event-codes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

// Null until global() binds it during main's first roundtrip, and main stops if it still is. Each
// word is then sent through this one object, and each request is followed by a roundtrip before
// the next.
static struct org_kde_kwin_fake_input *fake;

// Called once for each interface that the compositor announces; the others are passed over. It
// binds version 4 even when a higher one is offered, and an offer below 4 is ignored, since
// binding above the announced version is a protocol error.
static void global(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                   uint32_t version)
{
    (void)data;
    if (strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        fake = wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4);
}

// Nothing to do, but the listener needs an entry for this event too, as libwayland calls through
// the table.
static void global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data, (void)registry, (void)name;
}

// libwayland keeps the pointer and does not copy the table, so it has to outlive the registry.
static const struct wl_registry_listener listener = {global, global_remove};

static void pause_ms(long ms)
{
    // nanosleep takes less than a second in the second field: 1500 ms becomes 1 s and 500000000
    // ns.
    struct timespec wait = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&wait, NULL);
}

// Takes a length because the name in a "hold:" word ends at a colon, not at a NUL. Returns -1 for
// a name it does not know.
static int code_of(const char *name, size_t length)
{
    static const struct
    {
        const char *name;
        int code;
    } named[] = {{"Return", KEY_ENTER}, {"Alt_L", KEY_LEFTALT}, {"Tab", KEY_TAB},
                 {"space", KEY_SPACE},  {" ", KEY_SPACE},       {"Escape", KEY_ESC}};
    // Kernel key codes follow the rows of a keyboard, not the alphabet, so they cannot be computed
    // from the letter.
    static const int letters[] = {KEY_A, KEY_B, KEY_C, KEY_D, KEY_E, KEY_F, KEY_G, KEY_H, KEY_I,
                                  KEY_J, KEY_K, KEY_L, KEY_M, KEY_N, KEY_O, KEY_P, KEY_Q, KEY_R,
                                  KEY_S, KEY_T, KEY_U, KEY_V, KEY_W, KEY_X, KEY_Y, KEY_Z};
    for (size_t i = 0; i < sizeof named / sizeof named[0]; ++i) {
        // The lengths must be equal as well, or "T" would match "Tab" by its first letter.
        if (strlen(named[i].name) == length && strncmp(named[i].name, name, length) == 0)
            return named[i].code;
    }
    if (length == 1 && name[0] >= 'a' && name[0] <= 'z')
        return letters[name[0] - 'a'];
    return -1;
}

// The roundtrip sends the request and waits until the compositor has handled it, so the pauses in
// key() are counted from then on.
static void key_state(struct wl_display *display, int code, uint32_t state)
{
    org_kde_kwin_fake_input_keyboard_key(fake, (uint32_t)code, state);
    wl_display_roundtrip(display);
}

static void key(struct wl_display *display, int code, long held_ms)
{
    key_state(display, code, WL_KEYBOARD_KEY_STATE_PRESSED);
    pause_ms(held_ms);
    key_state(display, code, WL_KEYBOARD_KEY_STATE_RELEASED);
    pause_ms(10);
}

// Works through the words in order and returns 1 when there is no display or protocol, 2 for a
// word it cannot read. Words before a bad one have already taken effect by then.
int main(int argc, char **argv)
{
    struct wl_display *display = wl_display_connect(NULL);
    if (!display) {
        fprintf(stderr, "no Wayland display\n");
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, NULL);
    // The announcements come before the answer to this roundtrip, so fake is settled once it
    // returns.
    wl_display_roundtrip(display);
    if (!fake) {
        fprintf(stderr, "no org_kde_kwin_fake_input of version 4\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fake, "check-wayland", "types for the check");
    wl_display_roundtrip(display);
    for (int i = 1; i < argc; ++i) {
        const char *word = argv[i];
        if (strncmp(word, "text:", 5) == 0) {
            for (const char *c = word + 5; *c; ++c) {
                int code = code_of(c, 1);
                // Characters without a code are passed over, so "text:a-b" types a and b.
                if (code >= 0)
                    key(display, code, 10);
            }
        } else if (strncmp(word, "click:", 6) == 0) {
            char *end = NULL;
            double x = strtod(word + 6, &end);
            // For "click:100:200" the first number ends at the second colon, and Y is read from
            // just behind it.
            if (!end || *end != ':')
                return 2;
            double y = strtod(end + 1, NULL);
            // Coordinates travel as fixed-point numbers with 8 fraction bits: 10.5 is sent as
            // 2688.
            org_kde_kwin_fake_input_pointer_motion_absolute(fake, wl_fixed_from_double(x),
                                                            wl_fixed_from_double(y));
            wl_display_roundtrip(display);
            pause_ms(100);
            org_kde_kwin_fake_input_button(fake, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            wl_display_roundtrip(display);
            pause_ms(50);
            org_kde_kwin_fake_input_button(fake, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
            wl_display_roundtrip(display);
            pause_ms(10);
        } else if (strncmp(word, "press:", 6) == 0 || strncmp(word, "release:", 8) == 0) {
            const char *name = strchr(word, ':') + 1;
            int code = code_of(name, strlen(name));
            if (code < 0)
                return 2;
            // The first letter is enough, as only "press:" and "release:" reach this branch. A
            // pressed key stays down across the following words, which is how Alt_L can be held
            // while Tab is typed.
            key_state(display, code,
                      word[0] == 'p' ? WL_KEYBOARD_KEY_STATE_PRESSED
                                     : WL_KEYBOARD_KEY_STATE_RELEASED);
        } else if (strncmp(word, "pause:", 6) == 0) {
            pause_ms(atol(word + 6));
        } else if (strncmp(word, "hold:", 5) == 0) {
            const char *colon = strchr(word + 5, ':');
            // In "hold:Return:500" the second colon is at index 11, so the name is 11 - 5 = 6
            // characters long. Without that colon the code is -1 and the word is refused.
            int code = colon ? code_of(word + 5, (size_t)(colon - word - 5)) : -1;
            if (code < 0)
                return 2;
            key(display, code, atol(colon + 1));
        } else {
            int code = code_of(word, strlen(word));
            if (code < 0) {
                fprintf(stderr, "no key %s\n", word);
                return 2;
            }
            key(display, code, 10);
        }
    }
    wl_display_disconnect(display);
    return 0;
}
