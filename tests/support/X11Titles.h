// The titles of the top-level windows of an X display, closing them and typing into them, kept
// apart from Qt and GoogleTest, whose names Xlib's macros would clash with.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class X11Display {
public:
    explicit X11Display(const std::string& name);
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool open() const { return display_ != nullptr; }
    // _NET_WM_NAME and WM_NAME of every top-level window that has either.
    std::vector<std::pair<std::string, std::string>> Titles() const;
    // Asks every top-level window whose _NET_WM_NAME is title to close, as a window manager's
    // close button does (WM_DELETE_WINDOW); how many were asked.
    int Close(const std::string& title) const;
    // Gives the keyboard focus to the window titled title and types key (an X keysym name such
    // as "t" or "F1"), with Control held when control; false when there is no such window.
    bool TypeKey(const std::string& title, const char* key, bool control) const;

private:
    void* display_ = nullptr;
};

}  // namespace testsupport
