// COM plumbing for the WebView2 host: lambdas as completion and event
// handlers, and event registrations that unregister themselves. Pointers,
// IUnknown and strings come from the backend's COM helpers.
#pragma once

#include "host/windows/webview2/webview2_abi.hpp"
#include "host/windows/win32/com.hpp"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace veloria::host::wv2 {

using win32::ComObject;
using win32::ComPtr;
using win32::copy_to_caller;
using win32::CoTaskMemString;
using win32::make_com_object;

namespace detail {
template <class I, class F, class Sig>
class Handler;

template <class I, class F, class C, class... A>
class Handler<I, F, HRESULT (STDMETHODCALLTYPE C::*)(A...)> final : public ComObject<I> {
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
    return make_com_object<H>(std::move(f));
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
    // Lets go without unregistering: a closed web view already dropped its
    // handlers and fails every call.
    void forget() { remove_ = nullptr; }

private:
    std::function<void()> remove_;
};

// Adds `handler` to an event of `source` with its add_/remove_ pair and keeps
// the registration in `registrations`; returns what add_ returned.
template <class Source, class Handler>
HRESULT add_event(std::vector<EventRegistration>& registrations, const ComPtr<Source>& source,
                  HRESULT (STDMETHODCALLTYPE Source::*add)(Handler*, EventRegistrationToken*),
                  HRESULT (STDMETHODCALLTYPE Source::*remove)(EventRegistrationToken),
                  const ComPtr<Handler>& handler) {
    EventRegistrationToken token{};
    const HRESULT hr = ((*source.get()).*add)(handler.get(), &token);
    if (SUCCEEDED(hr)) registrations.emplace_back(source, remove, token);
    return hr;
}

}  // namespace veloria::host::wv2
