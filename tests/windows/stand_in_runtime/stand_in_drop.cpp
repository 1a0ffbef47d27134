// The runtime's own window over the host's, with its own drop registration,
// and the files a page hands the host with postMessageWithAdditionalObjects.
#include "stand_in_control.h"
#include "stand_in_drop.hpp"
#include "stand_in_objects.hpp"
#include "stand_in_out_params.hpp"

#include <shlobj.h>
#include <shellapi.h>

#include <cstring>
#include <cwchar>

namespace veloria::host::win32 {
// Gives the web view a real child window with its own OLE drop target and lets the harness drag
// files onto it. standin_drag_files packs the paths into a FileDrop and calls the target's methods
// directly; the target decides from the controller's current state and, on an accepted drop,
// unpacks the paths into a process-wide list that standin_page_drop reads. Order matters within a
// drag: DragEnter records whether files are carried, and the later steps rely on it. File and
// ObjectCollection stand apart from this and wrap the files that come with a page message.
template <>
inline constexpr GUID iid_of<IDropTarget> = parse_iid("00000122-0000-0000-c000-000000000046");
template <>
inline constexpr GUID iid_of<IDataObject> = parse_iid("0000010e-0000-0000-c000-000000000046");
}  // namespace veloria::host::win32

namespace veloria::standin {
namespace {

constexpr const wchar_t* kViewClass = L"VeloriaStandInWebViewWindow";

// Files of the last accepted drop. A refused drop leaves the list as it was, and the next accepted
// one replaces it, which ends the life of the pointers standin_page_drop gave out.
std::vector<std::wstring>& last_page_drop() {
    static std::vector<std::wstring> paths;
    return paths;
}

bool carries_files(IDataObject* data) {
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    // Compared with S_OK rather than tested with SUCCEEDED, because S_FALSE is a success code that
    // does not mean the format is there.
    return data != nullptr && data->QueryGetData(&format) == S_OK;
}

std::vector<std::wstring> file_paths(IDataObject* data) {
    std::vector<std::wstring> paths;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data == nullptr || FAILED(data->GetData(&format, &medium))) return paths;
    if (auto drop = static_cast<HDROP>(::GlobalLock(medium.hGlobal))) {
        // The index 0xFFFFFFFF asks DragQueryFileW for the number of files instead of a name.
        const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // The length query leaves out the terminating NUL, but the copy needs room for it. For
            // an 8-character path the buffer is 9 long, the copy returns 8, and the resize cuts
            // the NUL off again.
            std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
            path.resize(::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
            paths.push_back(path);
        }
        ::GlobalUnlock(medium.hGlobal);
    }
    ::ReleaseStgMedium(&medium);
    return paths;
}

// The web view's own drop target. AllowExternalDrop: "If it's disabled,
// drag&drop objects from outside into current webview2 will be forbidden";
// the web view keeps this registration and refuses files itself. Allowed,
// a file drop goes to the page's DOM drop event.
class ViewDropTarget final : public host::win32::ComObject<IDropTarget> {
public:
    explicit ViewDropTarget(Controller* owner) : owner_(owner) {}
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        // Remembered for the whole drag, since DragOver is not given the data object and could not
        // look for itself.
        files_ = carries_files(data);
        return answer(effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return answer(effect); }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        files_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        // Relies on files_ from the earlier DragEnter, so a drop that no enter preceded is
        // refused. The effect may be read below only because answer() fails on a null pointer and
        // the success test comes first.
        const HRESULT result = answer(effect);
        if (SUCCEEDED(result) && *effect != DROPEFFECT_NONE) last_page_drop() = file_paths(data);
        files_ = false;
        return result;
    }
    Controller* owner_;  // outlives its window's registration

private:
    // The effect goes both ways: in come the operations the source allows, out goes the one taken.
    // With copy, move and link allowed (1 | 2 | 4 = 7) an accepted drag answers 7 & 1 = 1, copy. A
    // source that allows only move gets 2 & 1 = 0, the same as a refusal. A refusal is still S_OK.
    HRESULT answer(DWORD* effect) const {
        if (effect == nullptr) return E_INVALIDARG;
        const bool accepted = files_ && !owner_->closed_ && owner_->allow_external_drop_;
        *effect = accepted ? (*effect & DROPEFFECT_COPY) : DROPEFFECT_NONE;
        return S_OK;
    }
    // Whether the drag now over the window carries files; leaving and dropping both clear it, so
    // nothing carries over to the next drag.
    bool files_ = false;
};

// A data object carrying files in the Windows file-drop format.
class FileDrop final : public host::win32::ComObject<IDataObject> {
public:
    // Builds the CF_HDROP block once: a DROPFILES header, then each path with its NUL, then one
    // more NUL to end the list. The paths "a" and "bc" make 6 wide characters, 12 bytes after the
    // header.
    explicit FileDrop(const std::vector<std::wstring>& paths) {
        std::wstring list;
        for (const auto& path : paths) list += path + L'\0';
        list += L'\0';
        bytes_.resize(sizeof(DROPFILES) + list.size() * sizeof(wchar_t));
        DROPFILES header{};
        // Byte offset from the start of the block to the first path; fWide then says that the
        // paths are wide characters.
        header.pFiles = sizeof(DROPFILES);
        header.fWide = TRUE;
        std::memcpy(bytes_.data(), &header, sizeof header);
        std::memcpy(bytes_.data() + sizeof header, list.data(), list.size() * sizeof(wchar_t));
    }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        // Each call hands out a fresh copy, so the receiver can free its block without touching
        // bytes_. GHND memory is movable and has to be locked before it has an address.
        HGLOBAL copy = ::GlobalAlloc(GHND, bytes_.size());
        std::memcpy(::GlobalLock(copy), bytes_.data(), bytes_.size());
        ::GlobalUnlock(copy);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        // Null makes the receiver the owner of the memory; ReleaseStgMedium in file_paths then
        // frees it.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        // tymed is a set of acceptable media, so a request naming several matches as long as
        // global memory is among them. The aspect and the index are not looked at.
        return format != nullptr && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK
                                                                                                  : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    std::vector<unsigned char> bytes_;
};

}  // namespace

// In windowed hosting the web view draws in a child window of its own over
// the app's window, and "only Chrome_WidgetWin_0 is registered" for drops
// there (WebView2Feedback #278, #1480): the app's own registration below it
// is never reached.
ViewWindow::ViewWindow(HWND parent, Controller* owner) {
    // The runtime initialises OLE for its drop target itself.
    ::OleInitialize(nullptr);
    // Registered anew for each ViewWindow. From the second one on the registration fails because
    // the class exists, which does no harm: the window is created from the class already there.
    WNDCLASSW view_class{};
    view_class.lpfnWndProc = ::DefWindowProcW;
    view_class.hInstance = ::GetModuleHandleW(nullptr);
    view_class.lpszClassName = kViewClass;
    ::RegisterClassW(&view_class);
    RECT client{};
    ::GetClientRect(parent, &client);
    window_ = ::CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom, parent,
                                nullptr, ::GetModuleHandleW(nullptr), nullptr);
    target_ = make_com_object<ViewDropTarget>(owner);
    // Remembers whether there is a registration to revoke; the target itself exists even if the
    // window could not be made.
    if (window_ != nullptr) registered_ = SUCCEEDED(::RegisterDragDrop(window_, target_.get()));
}

ViewWindow::~ViewWindow() { close(); }

// Can run twice, once from Controller::close_down and again from the destructor, so each step
// leaves a state that makes the next run do nothing. The registration is revoked while the window
// still exists. The IsWindow test covers a host that destroyed the parent first, which takes the
// child with it.
void ViewWindow::close() {
    if (registered_) ::RevokeDragDrop(window_);
    registered_ = false;
    if (window_ != nullptr && ::IsWindow(window_)) ::DestroyWindow(window_);
    window_ = nullptr;
}

void ViewWindow::place(const RECT& bounds) {
    if (window_ != nullptr)
        ::SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.right - bounds.left,
                       bounds.bottom - bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ViewWindow::show(bool visible) {
    // SW_SHOWNA shows the window without activating it, so focus stays where the host put it.
    if (window_ != nullptr) ::ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE);
}

// ---- the page's files --------------------------------------------------------

File::File(std::wstring path) : path_(std::move(path)) { offer({iid_of<ICoreWebView2File>}); }
HRESULT File::get_Path(LPWSTR* path) { return copy_to_caller(path_, path); }

ObjectCollection::ObjectCollection(std::vector<ComPtr<IUnknown>> objects) : objects_(std::move(objects)) {
    offer({iid_of<ICoreWebView2ObjectCollectionView>});
}
HRESULT ObjectCollection::get_Count(UINT32* count) {
    if (count == nullptr) return E_POINTER;
    *count = static_cast<UINT32>(objects_.size());
    return S_OK;
}
// Valid indexes run from 0 to the count less one: with two objects, index 2 gives E_INVALIDARG and
// a null value.
HRESULT ObjectCollection::GetValueAtIndex(UINT32 index, IUnknown** value) {
    if (value == nullptr) return E_POINTER;
    *value = nullptr;
    if (index >= objects_.size()) return E_INVALIDARG;
    return hand_out(objects_[index], value);
}

}  // namespace veloria::standin

using namespace veloria::standin;

STANDIN_API HWND standin_web_view_window(void) {
    auto& controller = current_controller();
    // Null before the first controller and again after closing, since ViewWindow::close clears its
    // handle.
    return controller && controller->view_ ? controller->view_->window() : nullptr;
}

STANDIN_API int standin_drag_files(int kind, POINT at, const wchar_t* paths) {
    std::vector<std::wstring> list;
    // Steps over each path and its NUL and stops at the empty one: for "a", "bc" the pointer moves
    // 2, then 3 characters. A null `paths` gives an empty list.
    for (const wchar_t* p = paths; p != nullptr && *p != L'\0'; p += std::wcslen(p) + 1) list.emplace_back(p);
    // What OLE does: the window at the point gets the drag; here only the
    // runtime's own window is played, any other is reported as missed.
    auto& controller = current_controller();
    const HWND hit = ::WindowFromPoint(at);
    if (!controller || !controller->view_ || hit != controller->view_->window()) return -2;
    IDropTarget* target = controller->view_->target();
    auto data = make_com_object<FileDrop>(list);
    // Offers every usual operation, as a file manager would, so that the answer shows what the
    // target chose.
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
    const POINTL point{at.x, at.y};
    HRESULT result = S_OK;
    switch (kind) {
        case STANDIN_DRAG_ENTER: result = target->DragEnter(data.get(), 0, point, &effect); break;
        case STANDIN_DRAG_OVER: result = target->DragOver(0, point, &effect); break;
        case STANDIN_DRAG_DROP: result = target->Drop(data.get(), 0, point, &effect); break;
        // Takes the leave and any unknown kind; neither has an effect to report.
        default:
            target->DragLeave();
            return 0;
    }
    // A refused drag is no failure: it returns 0, DROPEFFECT_NONE, while an accepted one returns
    // 1, DROPEFFECT_COPY.
    return FAILED(result) ? -1 : static_cast<int>(effect);
}

// The pointer refers into the stored list; an index past its end gives null, so a caller can count
// up until then.
STANDIN_API const wchar_t* standin_page_drop(size_t index) {
    const auto& paths = last_page_drop();
    return index < paths.size() ? paths[index].c_str() : nullptr;
}
