/*
 * Implements X11Display over an Xlib connection kept as an untyped pointer, so the header needs no
 * Xlib names. Each method walks only the direct children of the root window, which XQueryTree
 * returns, and matches windows by the raw bytes of their _NET_WM_NAME. Close sends each match a
 * WM_DELETE_WINDOW client message, and TypeKey sends a synthetic key press and release to the
 * first match. Every public method returns an empty, zero or false result when the display did not
 * open, and XFlush pushes out any events that were sent.
 */
#include "support/X11Titles.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>

namespace testsupport {

namespace {

// Reads the property from offset 0 without deleting it; the length 4096 counts 32-bit units. The
// bytes are kept as stored, with no decoding, and count is their number for an 8-bit format such
// as UTF8_STRING. A property that is absent leaves data null and gives nullopt.
std::optional<std::string> TextProperty(Display* display, Window window, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success || data == nullptr)
        return std::nullopt;
    std::string text(reinterpret_cast<char*>(data), count);
    XFree(data);
    return text;
}

// WM_NAME as UTF-8, whatever encoding (STRING, COMPOUND_TEXT, UTF8_STRING) it is stored in.
std::optional<std::string> PlainName(Display* display, Window window) {
    XTextProperty property{};
    if (XGetWMName(display, window, &property) == 0 || property.value == nullptr) return std::nullopt;
    char** list = nullptr;
    int count = 0;
    std::optional<std::string> text;
    // A negative result is a failure; zero or more counts characters that could not be converted,
    // so a partial conversion is still accepted. Only the first string of the list is kept.
    if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success && count > 0) text = list[0];
    if (list != nullptr) XFreeStringList(list);
    XFree(property.value);
    return text;
}

// The top-level windows whose _NET_WM_NAME is title.
std::vector<Window> WindowsTitled(Display* display, const std::string& title) {
    std::vector<Window> found;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    // XQueryTree writes the root back into root; the children and their count are what the loop
    // below uses.
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return found;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    for (unsigned int i = 0; i < count; ++i)
        if (TextProperty(display, children[i], netName) == title) found.push_back(children[i]);
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace

// The result counts the windows that were asked to close, not the ones that actually closed.
int X11Display::Close(const std::string& title) const {
    auto* display = static_cast<Display*>(display_);
    if (display == nullptr) return 0;
    const std::vector<Window> windows = WindowsTitled(display, title);
    for (Window window : windows) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        // No event mask is given, so the event goes to the client that created the window, which
        // is where WM_DELETE_WINDOW is handled.
        XSendEvent(display, window, False, NoEventMask, &event);
    }
    XFlush(display);
    return static_cast<int>(windows.size());
}

// Only the first window with the title gets the key, even when several share it.
bool X11Display::TypeKey(const std::string& title, const char* key, bool control) const {
    auto* display = static_cast<Display*>(display_);
    if (display == nullptr) return false;
    const std::vector<Window> windows = WindowsTitled(display, title);
    if (windows.empty()) return false;
    const Window window = windows.front();
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    // A press and then a release make one keystroke; both carry the same state, so Control is held
    // for both.
    for (const int type : {KeyPress, KeyRelease}) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.display = display;
        event.xkey.window = window;
        event.xkey.root = DefaultRootWindow(display);
        event.xkey.subwindow = None;
        event.xkey.time = CurrentTime;
        event.xkey.same_screen = True;
        event.xkey.state = control ? ControlMask : 0;
        event.xkey.keycode = XKeysymToKeycode(display, XStringToKeysym(key));
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
    XFlush(display);
    return true;
}

// XOpenDisplay returns null when the display cannot be reached; open() reports this, and every
// method then does nothing.
X11Display::X11Display(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}

X11Display::~X11Display() {
    if (display_ != nullptr) XCloseDisplay(static_cast<Display*>(display_));
}

// In each pair, an empty string stands for a property that the window lacks; windows with neither
// property are left out.
std::vector<std::pair<std::string, std::string>> X11Display::Titles() const {
    std::vector<std::pair<std::string, std::string>> titles;
    auto* display = static_cast<Display*>(display_);
    if (display == nullptr) return titles;
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return titles;
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    for (unsigned int i = 0; i < count; ++i) {
        const auto net = TextProperty(display, children[i], netName);
        const auto plain = PlainName(display, children[i]);
        if (net || plain) titles.emplace_back(net.value_or(""), plain.value_or(""));
    }
    if (children != nullptr) XFree(children);
    return titles;
}

}  // namespace testsupport
