// Building blocks of the stand-in runtime: a journal of calls, a reference
// counted base that answers QueryInterface for a chain of interfaces, and
// E_NOTIMPL for every declared method nobody implemented.
#pragma once

#include "host/windows/webview2/webview2_abi.hpp"
#include "host/windows/webview2/webview2_com.hpp"
#include "host/windows/win32/wide_text.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veloria::standin {

using namespace veloria::host::wv2;
using nlohmann::json;

void journal(const std::string& call, json args = json::array());

// What a closed web view's methods return. Controller.Close: "After running
// Close, most methods will fail and event handlers stop running"; the runtime
// fails them with HRESULT_FROM_WIN32(ERROR_INVALID_STATE).
inline constexpr HRESULT kClosedError = static_cast<HRESULT>(0x8007139FL);
// Journals `call` made on a closed object and fails it.
inline HRESULT refuse_closed(const std::string& call) {
    journal(call, json::array({"closed"}));
    return kClosedError;
}
std::string text(LPCWSTR value);  // UTF-8; "" for null

struct InjectedFailure {
    HRESULT code = S_OK;
    bool in_completion = false;
};

struct Config {
    bool runtime_missing = false;
    bool legacy = false;
    std::map<std::string, InjectedFailure> failures;  // by journal name
};
Config& config();

// The failure a test chose for the call `call` itself, or for the completion
// it reports later; S_OK when none.
HRESULT injected_failure(const std::string& call);
HRESULT injected_completion(const std::string& call);
#define VELORIA_STANDIN_FAIL_IF_CHOSEN(call) \
    if (const HRESULT injected_ = injected_failure(call); FAILED(injected_)) return injected_

// Runs `task` later on this thread, from its message loop, as the runtime
// reports completions.
void post(std::function<void()> task);

using host::win32::widen;

#define VELORIA_STANDIN_STUB(name, params) \
    HRESULT STDMETHODCALLTYPE name params override { return E_NOTIMPL; }

// IUnknown for an object whose interfaces form one inheritance chain ending
// in Top: a pointer to Top serves IUnknown and every interface in `offered`,
// and nothing else (not even Top when it is not offered).
template <class Top>
class ChainObject : public host::win32::ComObject<Top> {
protected:
    void offer(std::initializer_list<GUID> iids) { offered_.assign(iids.begin(), iids.end()); }

    void* interface_for(REFIID iid) override {
        if (same_iid(iid, iid_of<IUnknown>)) return static_cast<Top*>(this);
        for (const GUID& offered : offered_)
            if (same_iid(iid, offered)) return static_cast<Top*>(this);
        return nullptr;
    }

private:
    std::vector<GUID> offered_;
};

// Handlers registered for one event, in registration order.
class EventList {
public:
    HRESULT add(const char* event, IUnknown* handler, EventRegistrationToken* token);
    HRESULT remove(const char* event, EventRegistrationToken token);
    // The runtime lets go of every handler (a closed web view).
    void clear() { handlers_.clear(); }
    template <class H, class... A>
    int raise(A... args) {
        auto copy = handlers_;  // a handler may unregister while it runs
        for (auto& entry : copy) static_cast<H*>(entry.handler.get())->Invoke(args...);
        return static_cast<int>(copy.size());
    }

private:
    struct Entry {
        std::int64_t token;
        ComPtr<IUnknown> handler;
    };
    std::vector<Entry> handlers_;
    std::int64_t next_ = 1;
};

}  // namespace veloria::standin

namespace veloria::standin {

// E_NOTIMPL for the own methods of one interface, stacked over Base.
#define VELORIA_STANDIN_LAYER(Name, Parent, Iid) \
    template <class B>                           \
    struct Layer_##Name : B {                    \
        VELORIA_WV2_METHODS_##Name(VELORIA_STANDIN_STUB) \
    };
VELORIA_WV2_INTERFACES(VELORIA_STANDIN_LAYER)
#undef VELORIA_STANDIN_LAYER

template <class Base, template <class> class... Layers>
struct Stack;
template <class Base>
struct Stack<Base> {
    using type = Base;
};
template <class Base, template <class> class L, template <class> class... Rest>
struct Stack<Base, L, Rest...> {
    using type = L<typename Stack<Base, Rest...>::type>;
};

// A single-interface object with every method stubbed.
template <class I, template <class> class Layer>
using Simple = typename Stack<ChainObject<I>, Layer>::type;

}  // namespace veloria::standin
