#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/CursorKinds.h"
#include "platform/WindowSystem.h"

namespace framework {

// The framework's own window classes: a name and the procedure its windows start with. The
// player's skinned window is not one of them (it takes over a window the program made); these
// serve the framework's plain windows, drop-downs, menus and dialogs.
class WindowClasses {
public:
    enum class Procedure {
        // Closing destroys the window; everything else gets the platform's default handling.
        Default,
        // Like Default, and Escape or losing the focus also destroys the window, as a menu goes
        // away when the user turns elsewhere.
        Menu,
    };

    static constexpr std::uint32_t kRedrawOnHeightChange = 0x0001;
    static constexpr std::uint32_t kRedrawOnWidthChange = 0x0002;
    static constexpr std::uint32_t kDoubleClicks = 0x0008;

    struct WindowClass {
        std::string name;
        Procedure procedure;
        std::uint32_t style = kRedrawOnHeightChange | kRedrawOnWidthChange | kDoubleClicks;
        int cursorKind = platform::kCursorArrow;
    };

    static constexpr const char* kComboBox = "DoraZezuvComboBox";
    static constexpr const char* kMenu = "DoraZezuvMenu";
    static constexpr const char* kDialogBox = "DoraZezuvDialogBox";
    // The name a class registered without one gets.
    static constexpr const char* kUnnamed = "DoraZezuvFoundation";

    // Registers the three classes above.
    explicit WindowClasses(platform::WindowSystem& windows);

    // Adds a class; a second class of the same name is refused (false).
    bool registerClass(const std::string& name, Procedure procedure);
    const WindowClass* find(const std::string& name) const;
    const std::vector<WindowClass>& all() const { return classes_; }

    // A window of the class with the class procedure as its message handler; 0 for an unknown
    // class.
    platform::WindowId createWindow(const std::string& className, platform::Rect bounds,
                                    const std::string& title = {},
                                    platform::WindowKind kind = platform::WindowKind::TopLevel);

    // The two procedures, usable as the handler of any window.
    static std::intptr_t defaultProcedure(platform::WindowSystem& windows,
                                          platform::WindowId window, std::uint32_t msg,
                                          std::uintptr_t wParam, std::intptr_t lParam);
    static std::intptr_t menuProcedure(platform::WindowSystem& windows, platform::WindowId window,
                                       std::uint32_t msg, std::uintptr_t wParam,
                                       std::intptr_t lParam);

private:
    platform::WindowSystem& windows_;
    std::vector<WindowClass> classes_;
};

}  // namespace framework
