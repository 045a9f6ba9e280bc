// What the window tests do to a window from outside, as a user's window manager would: ask it to
// close, or take a picture of it.
//   x_window_tool close <window id>
//   x_window_tool shot <window id> <file.png>
#include <X11/Xlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s close|shot <window id> [file.png]\n", argv[0]);
        return 2;
    }
    const Window window = std::strtoul(argv[2], nullptr, 0);
    if (std::strcmp(argv[1], "close") == 0) {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return 3;
        }
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        XCloseDisplay(display);
        return 0;
    }
    if (std::strcmp(argv[1], "shot") == 0 && argc == 4) {
        gdk_init(&argc, &argv);
        GdkWindow* foreign = gdk_x11_window_foreign_new_for_display(gdk_display_get_default(), window);
        if (foreign == nullptr) {
            return 3;
        }
        GdkPixbuf* picture = gdk_pixbuf_get_from_window(foreign, 0, 0, gdk_window_get_width(foreign),
                                                        gdk_window_get_height(foreign));
        if (picture == nullptr || !gdk_pixbuf_save(picture, argv[3], "png", nullptr, nullptr)) {
            return 4;
        }
        return 0;
    }
    return 2;
}
