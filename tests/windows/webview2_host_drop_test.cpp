// Files dropped on the web view reach the core as the host's drag events.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "webview2_host_fixture.hpp"

namespace {

using namespace veloria::testing::webview2_host;

// A data object that carries files in the Windows file-drop format.
class FileDrop final : public IDataObject {
public:
    explicit FileDrop(const std::vector<std::wstring>& paths) {
        std::wstring list;
        for (const auto& path : paths) list += path + L'\0';
        list += L'\0';
        const SIZE_T size = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
        memory_ = ::GlobalAlloc(GHND, size);
        auto* header = static_cast<DROPFILES*>(::GlobalLock(memory_));
        header->pFiles = sizeof(DROPFILES);
        header->fWide = TRUE;
        std::memcpy(reinterpret_cast<char*>(header) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
        ::GlobalUnlock(memory_);
    }
    ~FileDrop() { ::GlobalFree(memory_); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
        const SIZE_T size = ::GlobalSize(memory_);
        HGLOBAL copy = ::GlobalAlloc(GHND, size);
        std::memcpy(::GlobalLock(copy), ::GlobalLock(memory_), size);
        ::GlobalUnlock(copy);
        ::GlobalUnlock(memory_);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = copy;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
        return format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    HGLOBAL memory_ = nullptr;
};

TEST_F(WebView2Host, FileDropsBecomeTheHostsDragEvents) {
    create();
    IDropTarget* target = view_->drop_target();
    ASSERT_NE(target, nullptr);
    FileDrop files({L"C:\\saves\\one.sav", L"C:\\saves\\two.sav"});

    POINT origin{0, 0};
    ::ClientToScreen(view_->host_window(), &origin);
    const POINTL at{origin.x + 30, origin.y + 40};
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragEnter(&files, 0, at, &effect), S_OK);
    EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
    EXPECT_EQ(target->DragOver(0, POINTL{at.x + 5, at.y + 5}, &effect), S_OK);
    EXPECT_EQ(target->Drop(&files, 0, POINTL{at.x + 10, at.y + 10}, &effect), S_OK);
    EXPECT_EQ(target->DragEnter(&files, 0, at, &effect), S_OK);
    EXPECT_EQ(target->DragLeave(), S_OK);

    const std::vector<std::string> paths = {"C:\\saves\\one.sav", "C:\\saves\\two.sav"};
    ASSERT_EQ(sink_.drags.size(), 5u);
    struct Expected {
        DragKind kind;
        bool with_paths;
        double x, y;
    };
    const Expected expected[] = {{DragKind::Enter, true, 30, 40},
                                 {DragKind::Over, false, 35, 45},
                                 {DragKind::Drop, true, 40, 50},
                                 {DragKind::Enter, true, 30, 40},
                                 {DragKind::Leave, false, 0, 0}};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sink_.drag_labels[i], "main");
        EXPECT_EQ(sink_.drags[i].kind, expected[i].kind);
        EXPECT_EQ(sink_.drags[i].paths, expected[i].with_paths ? paths : std::vector<std::string>{});
        EXPECT_DOUBLE_EQ(sink_.drags[i].x, expected[i].x);
        EXPECT_DOUBLE_EQ(sink_.drags[i].y, expected[i].y);
    }
}

}  // namespace
