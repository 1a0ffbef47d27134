// COM plumbing for the WebView2 host: an owning interface pointer, lambdas as
// completion and event handlers, and event registrations that unregister
// themselves.
#pragma once

#include "host/windows/webview2/webview2_abi.hpp"

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

namespace veloria::host::wv2 {

// Holds one reference to a COM object; releases it when dropped.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    ComPtr(const ComPtr& other) : ptr_(other.ptr_) { add_ref(); }
    ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(ptr_, other.ptr_);
        return *this;
    }
    ~ComPtr() { reset(); }

    // Takes over a reference the caller already owns.
    static ComPtr adopt(T* ptr) {
        ComPtr out;
        out.ptr_ = ptr;
        return out;
    }
    // Adds a reference of its own.
    static ComPtr retain(T* ptr) {
        ComPtr out;
        out.ptr_ = ptr;
        out.add_ref();
        return out;
    }

    T* get() const { return ptr_; }
    T* operator->() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

    // For out-parameters: drops the current object first.
    T** put() {
        reset();
        return &ptr_;
    }
    void reset() {
        if (ptr_) std::exchange(ptr_, nullptr)->Release();
    }

    // The same object as interface U, or empty when it does not offer U.
    template <class U>
    ComPtr<U> query() const {
        ComPtr<U> out;
        if (ptr_) ptr_->QueryInterface(iid_of<U>, reinterpret_cast<void**>(out.put()));
        return out;
    }

private:
    void add_ref() {
        if (ptr_) ptr_->AddRef();
    }
    T* ptr_ = nullptr;
};

// IUnknown for an object that implements exactly one interface I.
template <class I>
class SingleInterface : public I {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (same_iid(iid, iid_of<IUnknown>) || same_iid(iid, iid_of<I>)) {
            *out = static_cast<I*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) std::default_delete<SingleInterface>{}(this);
        return left;
    }

    virtual ~SingleInterface() = default;

protected:
    SingleInterface() = default;

private:
    std::atomic<ULONG> refs_{1};
};

namespace detail {
template <class I, class F, class Sig>
class Handler;

template <class I, class F, class C, class... A>
class Handler<I, F, HRESULT (STDMETHODCALLTYPE C::*)(A...)> final : public SingleInterface<I> {
public:
    explicit Handler(F f) : f_(std::move(f)) {}
    HRESULT STDMETHODCALLTYPE Invoke(A... args) override {
        // Nothing may unwind into the runtime.
        try {
            return f_(args...);
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

private:
    F f_;
};
}  // namespace detail

// A completion or event handler of interface I that calls `f` with Invoke's
// arguments; `f` returns the HRESULT Invoke gives back.
template <class I, class F>
ComPtr<I> make_handler(F f) {
    using H = detail::Handler<I, std::decay_t<F>, decltype(&I::Invoke)>;
    auto owned = std::make_unique<H>(std::move(f));
    return ComPtr<I>::adopt(owned.release());
}

// One event registration; removes the handler when dropped.
class EventRegistration {
public:
    EventRegistration() = default;
    template <class Source>
    EventRegistration(ComPtr<Source> source, HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken),
                      EventRegistrationToken token)
        : remove_([source = std::move(source), remove, token] { ((*source.get()).*remove)(token); }) {}
    EventRegistration(EventRegistration&&) noexcept = default;
    EventRegistration& operator=(EventRegistration&& other) noexcept {
        if (this != &other) {
            reset();
            remove_ = std::move(other.remove_);
        }
        return *this;
    }
    EventRegistration(const EventRegistration&) = delete;
    EventRegistration& operator=(const EventRegistration&) = delete;
    ~EventRegistration() { reset(); }

    void reset() {
        if (auto remove = std::exchange(remove_, nullptr)) remove();
    }

private:
    std::function<void()> remove_;
};

// Frees a string the runtime allocated with CoTaskMemAlloc.
struct CoTaskMemString {
    LPWSTR text = nullptr;
    CoTaskMemString() = default;
    CoTaskMemString(const CoTaskMemString&) = delete;
    CoTaskMemString& operator=(const CoTaskMemString&) = delete;
    ~CoTaskMemString() { CoTaskMemFree(text); }
    LPWSTR* put() {
        CoTaskMemFree(std::exchange(text, nullptr));
        return &text;
    }
};

// A CoTaskMemAlloc copy for a COM out-parameter; the receiver frees it.
inline HRESULT copy_to_caller(std::wstring_view text, LPWSTR* out) {
    if (out == nullptr) return E_POINTER;
    auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy == nullptr) return E_OUTOFMEMORY;
    std::memcpy(copy, text.data(), text.size() * sizeof(wchar_t));
    copy[text.size()] = L'\0';
    *out = copy;
    return S_OK;
}

}  // namespace veloria::host::wv2
