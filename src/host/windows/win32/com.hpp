// COM for the Windows backend: interface IDs, an owning interface pointer,
// IUnknown for objects of our own, apartments, and strings from the COM
// allocator.
#pragma once

#include <windows.h>
#include <objbase.h>
#include <ole2.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

namespace veloria::host::win32 {

// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" to a GUID, at compile time.
namespace detail {
constexpr unsigned hex_digit(char c) {
    return c >= '0' && c <= '9'   ? unsigned(c - '0')
           : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
           : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                  : throw "not a hex digit";
}
constexpr unsigned long long hex_field(const char* s, int digits) {
    unsigned long long v = 0;
    for (int i = 0; i < digits; ++i) v = v * 16 + hex_digit(s[i]);
    return v;
}
}  // namespace detail

constexpr GUID parse_iid(const char (&s)[37]) {
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') throw "malformed IID";
    GUID g{};
    g.Data1 = static_cast<unsigned long>(detail::hex_field(s, 8));
    g.Data2 = static_cast<unsigned short>(detail::hex_field(s + 9, 4));
    g.Data3 = static_cast<unsigned short>(detail::hex_field(s + 14, 4));
    g.Data4[0] = static_cast<unsigned char>(detail::hex_field(s + 19, 2));
    g.Data4[1] = static_cast<unsigned char>(detail::hex_field(s + 21, 2));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = static_cast<unsigned char>(detail::hex_field(s + 24 + 2 * i, 2));
    return g;
}

// The IID of an interface: iid_of<ICoreWebView2>. Each interface we use
// declares its own; one without fails to compile.
template <class I>
inline constexpr GUID iid_of = I::veloria_iid_is_not_declared;
template <>
inline constexpr GUID iid_of<IUnknown> = parse_iid("00000000-0000-0000-c000-000000000046");

inline bool same_iid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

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
    // From a pointer to a derived interface or to an object of ours.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    ComPtr(ComPtr<U> other) : ptr_(other.detach()) {}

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
    void** put_void() { return reinterpret_cast<void**>(put()); }
    // Gives the reference up without releasing it.
    T* detach() { return std::exchange(ptr_, nullptr); }
    void reset() {
        if (ptr_) std::exchange(ptr_, nullptr)->Release();
    }

    // The same object as interface U, or empty when it does not offer U.
    template <class U>
    ComPtr<U> query() const {
        ComPtr<U> out;
        if (ptr_) ptr_->QueryInterface(iid_of<U>, out.put_void());
        return out;
    }

private:
    void add_ref() {
        if (ptr_) ptr_->AddRef();
    }
    T* ptr_ = nullptr;
};

// IUnknown for an object of ours that implements Primary and More: each
// answers QueryInterface for its own IID, IUnknown gives Primary. The object
// deletes itself when the last reference goes.
template <class Primary, class... More>
class ComObject : public Primary, public More... {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        *out = interface_for(iid);
        if (*out == nullptr) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --refs_;
        if (left == 0) std::default_delete<ComObject>{}(this);
        return left;
    }

    virtual ~ComObject() = default;

protected:
    ComObject() = default;

    // The pointer QueryInterface hands out for `iid`; null when not offered.
    virtual void* interface_for(REFIID iid) {
        if (same_iid(iid, iid_of<IUnknown>)) return static_cast<Primary*>(this);
        void* found = nullptr;
        (void)(offers<Primary>(iid, found) || (offers<More>(iid, found) || ...));
        return found;
    }

private:
    template <class I>
    bool offers(REFIID iid, void*& found) {
        if (!same_iid(iid, iid_of<I>)) return false;
        found = static_cast<I*>(this);
        return true;
    }

    std::atomic<ULONG> refs_{1};
};

// A new object of ours, held by its first reference.
template <class T, class... A>
ComPtr<T> make_com_object(A&&... args) {
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    return ComPtr<T>::adopt(owned.release());
}

// Frees a string the callee allocated with CoTaskMemAlloc.
struct CoTaskMemString {
    LPWSTR text = nullptr;
    CoTaskMemString() = default;
    CoTaskMemString(const CoTaskMemString&) = delete;
    CoTaskMemString& operator=(const CoTaskMemString&) = delete;
    ~CoTaskMemString() { ::CoTaskMemFree(text); }
    LPWSTR* put() {
        ::CoTaskMemFree(std::exchange(text, nullptr));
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

// One CoInitializeEx of the calling thread, undone when dropped if it
// succeeded. A thread already in another apartment keeps it and the result
// says so.
class ComApartment {
public:
    explicit ComApartment(DWORD model) : result_(::CoInitializeEx(nullptr, model)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (SUCCEEDED(result_)) ::CoUninitialize();
    }
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

}  // namespace veloria::host::win32
