/*
 * Turns OLE drag callbacks on a window into DragEvent values for a sink. DragEnter decides whether
 * the drag carries files and keeps the answer in active_; the later callbacks report only while it
 * is set, and DragLeave and Drop clear it. The same flag picks the effect OLE gets back. Positions
 * arrive in screen pixels and leave as client coordinates divided by the DPI scale.
 */
#include "host/windows/webview2/webview2_drop_target.hpp"

#include <shellapi.h>

#include <string>
#include <vector>

#include "host/windows/win32/system_library.hpp"
#include "host/windows/win32/wide_text.hpp"

namespace veloria::host::wv2 {
namespace {

// Returns an empty list when there is no data object or it cannot supply the file list as global
// memory.
std::vector<std::string> dropped_paths(IDataObject* data) {
    std::vector<std::string> paths;
    if (data == nullptr) return paths;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (FAILED(data->GetData(&format, &medium))) return paths;
    if (auto drop = static_cast<HDROP>(::GlobalLock(medium.hGlobal))) {
        // Index 0xFFFFFFFF asks for the number of files instead of a name.
        const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
            // The reported length leaves out the terminator, but the copy writes one: an
            // 8-character path needs a buffer of 9, cut back to 8 afterwards.
            std::wstring path(length + 1, L'\0');
            ::DragQueryFileW(drop, i, path.data(), length + 1);
            path.resize(length);
            paths.push_back(win32::narrow(path));
        }
        ::GlobalUnlock(medium.hGlobal);
    }
    ::ReleaseStgMedium(&medium);
    return paths;
}

bool carries_files(IDataObject* data) {
    if (data == nullptr) return false;
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    return data->QueryGetData(&format) == S_OK;
}

class DropTarget final : public ComObject<IDropTarget> {
public:
    DropTarget(HWND window, DragSink sink) : window_(window), sink_(std::move(sink)) {}

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        active_ = carries_files(data);
        if (active_) report(DragKind::Enter, dropped_paths(data), point);
        return answer(effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
        // Moves carry no paths; those come with Enter and Drop.
        if (active_) report(DragKind::Over, {}, point);
        return answer(effect);
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        if (active_) report(DragKind::Leave, {}, POINTL{0, 0});
        active_ = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        if (active_) report(DragKind::Drop, dropped_paths(data), point);
        // The effect depends on active_, so it is worked out before the flag is cleared.
        const HRESULT result = answer(effect);
        active_ = false;
        return result;
    }

private:
    HRESULT answer(DWORD* effect) const {
        if (effect != nullptr) *effect = active_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }

    void report(DragKind kind, std::vector<std::string> paths, POINTL screen) {
        POINT point{screen.x, screen.y};
        double scale = 1.0;
        if (kind != DragKind::Leave) {
            ::ScreenToClient(window_, &point);
            scale = dpi_scale();
        } else {
            // A leave has no position, so it reports 0, 0 at scale 1.
            point = POINT{0, 0};
        }
        DragEvent event;
        event.kind = kind;
        event.paths = std::move(paths);
        event.x = point.x / scale;
        event.y = point.y / scale;
        // An exception must not unwind into OLE.
        try {
            sink_(event);
        } catch (...) {
        }
    }

    double dpi_scale() const {
        using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
        static const auto get_dpi = win32::loaded_export<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
        const UINT dpi = get_dpi != nullptr ? get_dpi(window_) : 96;
        // 96 DPI is scale 1. At 144 DPI the scale is 1.5, so client x 300 is reported as 200.
        return dpi == 0 ? 1.0 : dpi / 96.0;
    }

    HWND window_;
    DragSink sink_;
    bool active_ = false;
};

}  // namespace

ComPtr<IDropTarget> make_drop_target(HWND window, DragSink sink) {
    return make_com_object<DropTarget>(window, std::move(sink));
}

}  // namespace veloria::host::wv2
