/*
 * Runs one native game window, from its creation out of a plan to its destruction. The window
 * class must be registered before a window is created. Messages enter at window_proc, which finds
 * the object through the window's user data and hands them to handle_message; from there they
 * reach the web view, the menus or the sink. Frame and menu bar follow from fullscreen_,
 * decorations_ and resizable_: a setter changes its flag first, then applies the style, places the
 * bar and moves the window. Once the window is gone, window_ is null and later requests fail or do
 * nothing.
 */
#include "host/windows/win32/win32_window.hpp"

#include <cstring>
#include <cwchar>
#include <exception>

#include "host/platform/fatal.hpp"
#include "host/windows/win32/dpi.hpp"
#include "host/windows/win32/wide_text.hpp"
#include "host/windows/win32/win32_error.hpp"
#include "host/windows/win32/window_placement.hpp"

namespace veloria::host::win32 {
namespace {

// WS_CLIPCHILDREN keeps the window's own black background from being painted over the child
// windows inside it.
constexpr DWORD kFramedStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
// The same frame without WS_THICKFRAME and WS_MAXIMIZEBOX, so the player can neither drag the
// border nor maximize.
constexpr DWORD kFixedFramedStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX |
                                    WS_CLIPCHILDREN;
// No caption and no sizing border: the client area is the whole window.
constexpr DWORD kFramelessStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
                                  WS_CLIPCHILDREN;
// Style bits that tell the window's present state rather than its look. apply_style carries them
// over from the live window, since writing a style without them would make Windows' record of
// visible, minimized or maximized wrong.
constexpr DWORD kStateBits = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED;
// Gives the window a taskbar button, even in the frameless popup style. The frame calculations
// below must be passed the same extended style.
constexpr DWORD kExStyle = WS_EX_APPWINDOW;

// Takes an origin and a size, while RECT stores edges: left 10 with width 100 gives right 110.
RECT to_rect(long left, long top, long width, long height) {
    return RECT{left, top, left + width, top + height};
}

// The icon Windows shows for the window, from straight-alpha RGBA pixels.
UniqueIcon make_icon(const RgbaImage& image) {
    // The pixel buffer must match the stated size exactly, because the copy loop runs over the
    // buffer and writes into a bitmap made from the size. A 32 by 32 image needs 4096 bytes. The
    // product is taken in size_t so that it is not computed in a narrower type.
    if (image.width == 0 || image.height == 0 ||
        image.pixels.size() != std::size_t{image.width} * image.height * 4)
        return {};
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = static_cast<LONG>(image.width);
    // A negative height makes the bitmap top-down, so the first source row is also the first row
    // in memory and no flipping is needed.
    header.bV5Height = -static_cast<LONG>(image.height);
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    // The masks describe a little-endian 32-bit pixel, which lies in memory as blue, green, red,
    // alpha. The V5 header is used because it can name an alpha mask.
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    WindowDc screen(nullptr);
    UniqueBitmap colour(::CreateDIBSection(screen.get(), reinterpret_cast<BITMAPINFO*>(&header),
                                           DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!colour || bits == nullptr) return {};
    auto* out = static_cast<std::uint8_t*>(bits);
    // Swaps red and blue and keeps the rest: source bytes 10, 20, 30, 255 are written as 30, 20,
    // 10, 255, which reads as 0xFF0A141E and fits the masks above.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        out[i] = image.pixels[i + 2];
        out[i + 1] = image.pixels[i + 1];
        out[i + 2] = image.pixels[i];
        out[i + 3] = image.pixels[i + 3];
    }
    UniqueBitmap mask(::CreateBitmap(static_cast<int>(image.width), static_cast<int>(image.height),
                                     1, 1, nullptr));
    if (!mask) return {};
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmMask = mask.get();
    info.hbmColor = colour.get();
    // CreateIconIndirect copies both bitmaps, so colour and mask may be freed on return while the
    // icon lives on.
    return UniqueIcon(::CreateIconIndirect(&info));
}

}  // namespace

// May be called again: a class that is already registered counts as success. The class name is
// also what from_handle relies on to recognise windows of this kind.
Result<void> Win32Window::register_class() {
    WNDCLASSEXW klass{};
    klass.cbSize = sizeof klass;
    // Asks for a full repaint whenever the width or height changes.
    klass.style = CS_HREDRAW | CS_VREDRAW;
    klass.lpfnWndProc = window_proc;
    klass.hInstance = ::GetModuleHandleW(nullptr);
    klass.hCursor = ::LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    // Black until the page draws: the game's pages are dark.
    klass.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    klass.lpszClassName = kWindowClassName;
    if (::RegisterClassExW(&klass) == 0 && ::GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return os_error("cannot register the window class");
    return {};
}

// Only records the plan. The flags must be set before create asks style() for the first window
// style, and window_ is filled in later, by WM_NCCREATE.
Win32Window::Win32Window(Private, const WindowPlan& plan, HostSink& sink)
    : label_(plan.label),
      sink_(&sink),
      decorations_(plan.decorations),
      resizable_(plan.resizable),
      min_inner_size_(plan.min_inner_size),
      max_inner_size_(plan.max_inner_size) {
    windowed_.length = sizeof windowed_;
}

// Builds the window hidden, then adds menus, icon, fullscreen state and web view, and shows it
// last. On an error return after the window exists, `self` goes out of scope and its destructor
// takes the window down without a report to the sink.
Result<std::unique_ptr<Win32Window>> Win32Window::create(const WindowPlan& plan, HostSink& sink,
                                                         const WebViewFactory& web_views) {
    auto self = std::make_unique<Win32Window>(Private{}, plan, sink);

    // Placement before the window exists: the primary monitor holds (0, 0).
    HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    ::GetMonitorInfoW(primary, &monitor);
    const unsigned dpi = dpi_for_monitor(primary);
    const long width = to_physical(plan.inner_size.width, dpi);
    const long height = to_physical(plan.inner_size.height, dpi);
    const DWORD style = self->style();
    // The plan gives the size of the client area, but CreateWindowExW wants the outer size, so the
    // frame is added here for the primary monitor's DPI.
    const RECT outer = outer_rect_for_client(to_rect(0, 0, width, height), style, kExStyle, dpi);
    const long outer_width = outer.right - outer.left;
    const long outer_height = outer.bottom - outer.top;
    int x = CW_USEDEFAULT;
    int y = CW_USEDEFAULT;
    if (plan.centred) {
        const PixelRect work{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right,
                             monitor.rcWork.bottom};
        const PixelPoint origin = centred_origin(work, outer_width, outer_height);
        x = static_cast<int>(origin.x);
        y = static_cast<int>(origin.y);
    }

    const std::wstring title = widen(plan.title);
    // The last argument reaches window_proc in WM_NCCREATE, which sets window_ and the user data
    // before this call returns. Messages sent during creation therefore already run on the object,
    // while menus_ and web_view_ are still null; the handlers check for that.
    HWND window = ::CreateWindowExW(kExStyle, kWindowClassName, title.c_str(), style, x, y,
                                    static_cast<int>(outer_width), static_cast<int>(outer_height),
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), self.get());
    if (window == nullptr) return make_error("failed to create window");
    // The callbacks hold a raw pointer, which stays valid because the object sits on the heap and
    // owns its menus; handing on the unique_ptr does not move it.
    self->menus_ = std::make_unique<Win32Menus>(
        window, [raw = self.get()] { raw->place_menu_bar(); },
        [raw = self.get()](MenuAction action) { raw->menu_window_action(action); });

    // The window does not take ownership of an icon set by WM_SETICON, so icon_ keeps it for the
    // window's lifetime.
    if (plan.icon) self->icon_ = make_icon(*plan.icon);
    if (self->icon_) {
        ::SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(self->icon_.get()));
        ::SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(self->icon_.get()));
    }
    // Done before the web view is attached, so that the web view is first fitted to the final
    // client size.
    if (plan.fullscreen) {
        if (auto entered = self->set_fullscreen(true); !entered) return entered.error();
    }
    if (web_views) {
        auto web_view = web_views(AttachmentContext{
            window, plan, sink, [raw = self.get()](UINT key, LPARAM data) { return raw->take_menu_key(key, data); }});
        if (!web_view) return web_view.error();
        self->web_view_ = std::move(web_view.value());
        self->fit_web_view();
    }
    ::ShowWindow(window, plan.focused ? SW_SHOW : SW_SHOWNA);
    // Placed once shown: showing may move a window that overhangs the screen.
    if (!plan.fullscreen) self->keep_frame_on_screen();
    // SetFocus leads to WM_SETFOCUS, where the focus is passed on to the web view. An unfocused
    // plan skips this and was shown with SW_SHOWNA, which does not activate.
    if (plan.focused) {
        ::SetForegroundWindow(window);
        ::SetFocus(window);
    }
    return self;
}

// Clearing the user data first makes window_proc treat the coming messages as those of a stranger,
// so on_destroy does not run and the sink hears nothing. After a normal WM_DESTROY window_ is
// already null and there is nothing left to do.
Win32Window::~Win32Window() {
    if (window_ == nullptr) return;
    // The owner is going away: the window dies silently, without reports.
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    web_view_.reset();
    // The bar is ours to destroy, not the window's.
    ::SetMenu(window_, nullptr);
    ::DestroyWindow(window_);
}

DWORD Win32Window::framed_style() const {
    return resizable_ ? kFramedStyle : kFixedFramedStyle;
}

// The style the flags call for, without state bits. Fullscreen wins over decorations, so a framed
// window is frameless while it covers a monitor.
DWORD Win32Window::style() const {
    return fullscreen_ || !decorations_ ? kFramelessStyle : framed_style();
}

// Windows goes on using its cached frame until a SetWindowPos with SWP_FRAMECHANGED, so callers
// follow this with one.
void Win32Window::apply_style() {
    const auto current = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
    ::SetWindowLongPtrW(window_, GWL_STYLE, static_cast<LONG_PTR>(style() | (current & kStateBits)));
}

// Uses rcMonitor, not rcWork, so that the taskbar's area is covered too. It also runs on a DPI
// change in fullscreen, in place of the size Windows suggests.
void Win32Window::cover_monitor() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& r = monitor.rcMonitor;
    ::SetWindowPos(window_, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
                   SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

Result<void> Win32Window::set_fullscreen(bool on) {
    if (window_ == nullptr) return make_error("the window is gone");
    if (on == fullscreen_) return {};
    if (on) {
        // The placement must be read while the window still has its old style and state; leaving
        // fullscreen restores from this record, including whether it was maximized.
        windowed_.length = sizeof windowed_;
        if (!::GetWindowPlacement(window_, &windowed_))
            return os_error("cannot read the window placement");
        windowed_framed_ = decorations_;
        // A maximized window is restored first, without activating it, so that the maximized state
        // does not carry over into the fullscreen style through kStateBits.
        if (::IsZoomed(window_)) ::ShowWindow(window_, SW_SHOWNOACTIVATE);
        fullscreen_ = true;
        apply_style();
        place_menu_bar();
        cover_monitor();
        return {};
    }
    fullscreen_ = false;
    apply_style();
    place_menu_bar();
    WINDOWPLACEMENT placement = windowed_;
    // The decorations were switched during fullscreen, so the recorded outer box belongs to the
    // other frame. The frame of an empty client box gives the offsets: if the left border was 8
    // pixels and is now 0, before.left is -8 and after.left is 0, and the box's left edge moves 8
    // to the right.
    if (windowed_framed_ != decorations_) {
        // Keep the recorded client box; only the frame around it changes.
        const unsigned dpi = dpi_for_window(window_);
        const RECT empty{0, 0, 0, 0};
        const RECT before = outer_rect_for_client(
            empty, windowed_framed_ ? framed_style() : kFramelessStyle, kExStyle, dpi);
        const RECT after = outer_rect_for_client(empty, style(), kExStyle, dpi);
        RECT& box = placement.rcNormalPosition;
        box.left += after.left - before.left;
        box.top += after.top - before.top;
        box.right += after.right - before.right;
        box.bottom += after.bottom - before.bottom;
    }
    // SetWindowPlacement also applies the show command, which would bring a hidden window onto the
    // screen.
    if (!::IsWindowVisible(window_)) placement.showCmd = SW_HIDE;
    placement.flags = 0;
    ::SetWindowPlacement(window_, &placement);
    ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                       SWP_NOOWNERZORDER);
    // Only a frame that was gained during fullscreen can push the caption somewhere new; otherwise
    // the recorded place is left alone.
    if (decorations_ && !windowed_framed_) keep_frame_on_screen();
    return {};
}

Result<void> Win32Window::set_decorations(bool on) {
    if (window_ == nullptr) return make_error("the window is gone");
    if (on == decorations_) return {};
    decorations_ = on;
    // In fullscreen the frame stays hidden; leaving fullscreen applies it.
    if (fullscreen_) return {};
    // Position and size belong to the maximized or minimized state here, so only the style and the
    // bar change and the frame is recalculated in place.
    if (::IsZoomed(window_) || ::IsIconic(window_)) {
        apply_style();
        place_menu_bar();
        ::SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                       SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return {};
    }
    // The client box stays where it is; the frame grows or shrinks around it.
    // A menu bar counts as part of the box: it comes and goes with the frame
    // and takes its height from the client area while shown.
    RECT client{};
    ::GetClientRect(window_, &client);
    ::MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // The height must be read before place_menu_bar can detach the bar. With the client top at 131
    // and a 20 pixel bar the box starts at 111, and that is where a frameless window will begin.
    client.top -= menu_bar_height();
    apply_style();
    place_menu_bar();
    const RECT outer = outer_rect_for_client(client, style(), kExStyle, dpi_for_window(window_));
    ::SetWindowPos(window_, nullptr, outer.left, outer.top, outer.right - outer.left,
                   outer.bottom - outer.top,
                   SWP_FRAMECHANGED | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    if (on) keep_frame_on_screen();
    return {};
}

// A frame that grows around a client box sized for a larger screen can end
// above the work area, caption and all; the player must be able to grab it.
void Win32Window::keep_frame_on_screen() {
    // Without a caption there is nothing to keep in reach, and a maximized or minimized window is
    // placed by Windows.
    if (fullscreen_ || !decorations_ || ::IsZoomed(window_) || ::IsIconic(window_)) return;
    RECT client{};
    ::GetClientRect(window_, &client);
    ::MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    client.top -= menu_bar_height();  // the bar sits inside the box, below the frame
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromRect(&client, MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const unsigned dpi = dpi_for_window(window_);
    // Around an empty box, left and top come out negative and right and bottom positive. Negating
    // the first two below turns all four into border thicknesses.
    const RECT frame = outer_rect_for_client(RECT{0, 0, 0, 0}, style(), kExStyle, dpi);
    const LogicalSize minimum = min_inner_size_.value_or(LogicalSize{0, 0});
    const RECT& work = monitor.rcWork;
    const PixelRect box = fit_framed_box(
        {work.left, work.top, work.right, work.bottom},
        {client.left, client.top, client.right, client.bottom},
        {-frame.left, -frame.top, frame.right, frame.bottom}, to_physical(minimum.width, dpi),
        to_physical(minimum.height, dpi));
    RECT outer{};
    ::GetWindowRect(window_, &outer);
    // Skips the call when the box already fits, which avoids needless move and size handling.
    if (outer.left == box.left && outer.top == box.top && outer.right == box.right &&
        outer.bottom == box.bottom)
        return;
    ::SetWindowPos(window_, nullptr, static_cast<int>(box.left), static_cast<int>(box.top),
                   static_cast<int>(box.width()), static_cast<int>(box.height()),
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

// Centres the outer frame in the work area of the nearest monitor. In fullscreen, maximized or
// minimized state it succeeds without moving anything.
Result<void> Win32Window::center() {
    if (window_ == nullptr) return make_error("the window is gone");
    if (fullscreen_ || ::IsZoomed(window_) || ::IsIconic(window_)) return {};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!::GetMonitorInfoW(::MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
        return os_error("cannot read the monitor");
    RECT outer{};
    ::GetWindowRect(window_, &outer);
    const PixelRect work{monitor.rcWork.left, monitor.rcWork.top, monitor.rcWork.right,
                         monitor.rcWork.bottom};
    const PixelPoint origin =
        centred_origin(work, outer.right - outer.left, outer.bottom - outer.top);
    ::SetWindowPos(window_, nullptr, static_cast<int>(origin.x), static_cast<int>(origin.y), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    return {};
}

void Win32Window::destroy() {
    // Nothing of `this` is used afterwards: the core may drop the window
    // when it hears that it is gone.
    if (window_ != nullptr) ::DestroyWindow(window_);
}

void Win32Window::hide() {
    if (window_ != nullptr) ::ShowWindow(window_, SW_HIDE);
}

void Win32Window::evaluate_script(std::string script) {
    if (web_view_) web_view_->evaluate_script(std::move(script));
}

void Win32Window::reload() {
    if (web_view_) web_view_->reload();
}

void Win32Window::show_builtin_page(const std::string& html, const std::string& url) {
    if (web_view_) web_view_->show_builtin_page(html, url);
}

// Given to the web view at creation as its key callback. GetKeyState reports a held key by its
// high bit, hence the tests for a negative value; bit 29 of the key data is the Alt flag.
bool Win32Window::take_menu_key(UINT virtual_key, LPARAM key_data) {
    if (!menus_ || window_ == nullptr) return false;
    // The engine's window shares this thread's key state; a system key
    // also says in its data whether Alt was down.
    const bool alt = ::GetKeyState(VK_MENU) < 0 || (key_data & (LPARAM(1) << 29)) != 0;
    return menus_->post_accelerator(virtual_key, ::GetKeyState(VK_CONTROL) < 0, ::GetKeyState(VK_SHIFT) < 0, alt);
}

void Win32Window::fit_web_view() {
    if (!web_view_ || window_ == nullptr) return;
    RECT client{};
    ::GetClientRect(window_, &client);
    web_view_->fit(client);
}

// Attaches the bar only to a decorated window outside fullscreen, and detaches it otherwise.
// SetMenu does not destroy the menu it replaces, so the bar can return later. DrawMenuBar runs
// even when the handle is unchanged, because the items in it may have changed.
void Win32Window::place_menu_bar() {
    if (window_ == nullptr) return;
    HMENU wanted = menus_ && !fullscreen_ && decorations_ ? menus_->bar() : nullptr;
    if (::GetMenu(window_) != wanted) ::SetMenu(window_, wanted);
    if (wanted != nullptr) ::DrawMenuBar(window_);
}

// The difference between the frame with and without a menu: tops of -51 and -31 give -31 - (-51) =
// 20 pixels. It is 0 when no bar is attached, whatever menus_ holds.
long Win32Window::menu_bar_height() const {
    if (window_ == nullptr || ::GetMenu(window_) == nullptr) return 0;
    const auto current = static_cast<DWORD>(::GetWindowLongPtrW(window_, GWL_STYLE));
    RECT with{0, 0, 0, 0};
    RECT without{0, 0, 0, 0};
    ::AdjustWindowRectEx(&with, current, TRUE, kExStyle);
    ::AdjustWindowRectEx(&without, current, FALSE, kExStyle);
    return without.top - with.top;
}

// Maximize acts as a toggle: a window that is already maximized is restored. Fullscreen ignores
// both actions, since the window's state and recorded placement must stay as set_fullscreen left
// them.
void Win32Window::menu_window_action(MenuAction action) {
    if (window_ == nullptr || fullscreen_) return;
    if (action == MenuAction::Minimize) ::ShowWindow(window_, SW_MINIMIZE);
    if (action == MenuAction::Maximize) ::ShowWindow(window_, ::IsZoomed(window_) ? SW_RESTORE : SW_MAXIMIZE);
}

// The class name is checked before the user data is read, because other windows may keep anything
// in that slot. The result is also null for a window of this class whose object has let go of it.
Win32Window* Win32Window::from_handle(HWND handle) {
    wchar_t name[32] = {};
    if (handle == nullptr || ::GetClassNameW(handle, name, 32) == 0 ||
        std::wcscmp(name, kWindowClassName) != 0) {
        return nullptr;
    }
    return reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(handle, GWLP_USERDATA));
}

// Turns the logical client limits into outer sizes in pixels, as track sizes include the frame. An
// absent limit leaves the value Windows filled in, and fullscreen skips both so that a maximum
// size cannot stop the window from covering the monitor.
void Win32Window::limit_size(MINMAXINFO& info) const {
    if (fullscreen_) return;
    const unsigned dpi = dpi_for_window(window_);
    const DWORD current = style();
    auto outer_size = [&](const LogicalSize& size) {
        const RECT outer = outer_rect_for_client(
            to_rect(0, 0, to_physical(size.width, dpi), to_physical(size.height, dpi)), current,
            kExStyle, dpi);
        return POINT{outer.right - outer.left, outer.bottom - outer.top};
    };
    if (min_inner_size_) info.ptMinTrackSize = outer_size(*min_inner_size_);
    if (max_inner_size_) info.ptMaxTrackSize = outer_size(*max_inner_size_);
}

// Detaches the bar before the window dies, as Windows destroys a menu that is still attached, and
// menus_ owns this one. The sink and label are copied to locals so that the final call does not
// rest on members of an object that may be deleted during it.
void Win32Window::on_destroy() {
    // Reports go out last: the core may drop this object when it hears.
    ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    web_view_.reset();
    if (menus_) {
        ::SetMenu(window_, nullptr);
        menus_->window_gone();
    }
    window_ = nullptr;
    HostSink* sink = sink_;
    const std::string label = label_;
    sink->window_destroyed(label);
}

LRESULT CALLBACK Win32Window::window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Messages that arrive before this one find no user data and go to the default handler.
    if (message == WM_NCCREATE) {
        auto* self = static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
        self->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) return ::DefWindowProcW(window, message, wparam, lparam);
    // An exception must not unwind through the Windows code that called this procedure, so both
    // handlers end in fatal.
    try {
        return self->handle_message(message, wparam, lparam);
    } catch (const std::exception& error) {
        fatal(std::string("unexpected exception in the window procedure: ") + error.what());
    } catch (...) {
        fatal("unexpected exception in the window procedure");
    }
}

// A case that returns has dealt with its message completely; one that breaks still lets Windows do
// its default work.
LRESULT Win32Window::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CLOSE:
            // The sink decides whether to close. Returning 0 either way matters, because the
            // default handling of WM_CLOSE would destroy the window regardless.
            if (sink_->close_requested(label_)) ::DestroyWindow(window_);
            return 0;
        case WM_DESTROY:
            on_destroy();
            return 0;
        case WM_COMMAND:
            // Menu picks (0) and accelerators (1); controls would carry a handle.
            if (lparam == 0 && HIWORD(wparam) <= 1) {
                sink_->menu_command(label_, LOWORD(wparam));
                return 0;
            }
            break;
        case kShowPopupMessage:
            if (menus_) menus_->show_pending_popup();
            return 0;
        case WM_GETMINMAXINFO:
            limit_size(*reinterpret_cast<MINMAXINFO*>(lparam));
            return 0;
        case WM_SIZE:
            // The web view is fitted before the size is reported.
            fit_web_view();
            report_size(wparam);
            break;
        case WM_MOVE:
            if (web_view_) web_view_->window_moved();
            report_move();
            break;
        case WM_ACTIVATE:
            report_activation(wparam);
            break;
        case WM_SETTINGCHANGE:
            report_setting(lparam);
            break;
        case WM_SETFOCUS:
            // Keyboard focus belongs in the web view, so the frame passes it on as soon as it
            // receives it.
            if (web_view_) {
                web_view_->focus();
                return 0;
            }
            break;
        case WM_SHOWWINDOW:
            if (web_view_) web_view_->visibility_changed(wparam != FALSE);
            break;
        case WM_DPICHANGED: {
            if (fullscreen_) {
                cover_monitor();
            } else {
                // Windows suggests an outer box scaled for the new DPI. The window is moved before
                // the new scale is reported.
                const RECT& suggested = *reinterpret_cast<const RECT*>(lparam);
                ::SetWindowPos(window_, nullptr, suggested.left, suggested.top,
                               suggested.right - suggested.left, suggested.bottom - suggested.top,
                               SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
            }
            report_scale();
            return 0;
        }
        default:
            break;
    }
    return ::DefWindowProcW(window_, message, wparam, lparam);
}

// Last in the file, so that a release build's lines stay where they are.
#ifdef VELORIA_DEVELOPER_BUILD
// WebView2 opens its developer tools window but offers no call that closes
// it: the toggle opens (or brings forward) the tools, which close with their
// own close box or F12.
Result<void> Win32Window::toggle_devtools() {
    if (!web_view_) return make_error("webview `" + label_ + "` not found");
    return web_view_->open_devtools();
}
#endif

}  // namespace veloria::host::win32
