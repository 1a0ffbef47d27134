// The web view's own child window with its drop registration, and the file
// objects a page hands over with its messages.
#pragma once

#include "stand_in_com.hpp"

#include <oleidl.h>

#include <string>
#include <vector>

namespace veloria::standin {

class Controller;

// A child window of the controller's parent window, over the host's, where
// the web view takes outside drops.
class ViewWindow {
public:
    ViewWindow(HWND parent, Controller* owner);
    ~ViewWindow();
    ViewWindow(const ViewWindow&) = delete;
    ViewWindow& operator=(const ViewWindow&) = delete;

    HWND window() const { return window_; }
    IDropTarget* target() const { return target_.get(); }
    void place(const RECT& bounds);
    void show(bool visible);
    void close();

private:
    HWND window_ = nullptr;
    ComPtr<IDropTarget> target_;
    bool registered_ = false;
};

class File final : public Simple<ICoreWebView2File, Layer_ICoreWebView2File> {
public:
    explicit File(std::wstring path);
    HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* path) override;

private:
    std::wstring path_;
};

class ObjectCollection final
    : public Simple<ICoreWebView2ObjectCollectionView, Layer_ICoreWebView2ObjectCollectionView> {
public:
    explicit ObjectCollection(std::vector<ComPtr<IUnknown>> objects);
    HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override;
    HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** value) override;

private:
    std::vector<ComPtr<IUnknown>> objects_;
};

}  // namespace veloria::standin
