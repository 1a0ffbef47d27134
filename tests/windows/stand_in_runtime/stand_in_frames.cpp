// The frames of the page's document, and the frames the test created.
#include "stand_in_objects.hpp"
#include "stand_in_out_params.hpp"

namespace veloria::standin {

Frame::Frame(int id, std::wstring name, bool legacy) : id_(id), name_(std::move(name)) {
    // An older runtime reports frames without their own channel or children.
    if (legacy)
        offer({iid_of<ICoreWebView2Frame>});
    else
        offer({iid_of<ICoreWebView2Frame>, iid_of<ICoreWebView2Frame2>, iid_of<ICoreWebView2Frame3>,
               iid_of<ICoreWebView2Frame4>, iid_of<ICoreWebView2Frame5>, iid_of<ICoreWebView2Frame6>,
               iid_of<ICoreWebView2Frame7>});
}
HRESULT Frame::get_FrameId(UINT32* id) {
    if (id == nullptr) return E_POINTER;
    *id = static_cast<UINT32>(id_);
    return S_OK;
}
HRESULT Frame::IsDestroyed(BOOL* destroyed) { return read_flag(destroyed_, destroyed); }
HRESULT Frame::ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
    journal("Frame.ExecuteScript", {id_, text(script)});
    // Checked after the journal entry and before the script, so a null script on a closed frame
    // gives kClosedError and not E_INVALIDARG.
    if (closed_) return kClosedError;
    if (script == nullptr) return E_INVALIDARG;
    if (destroyed_) return E_FAIL;
    // The handler may be null. The reference is taken here because the task runs after this call
    // has returned.
    auto done = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::retain(handler);
    post([done] {
        if (done) done->Invoke(S_OK, L"null");
    });
    return S_OK;
}

HRESULT FrameCreatedArgs::get_Frame(ICoreWebView2Frame** frame) { return hand_out(frame_, frame); }

// One map for the whole process, keyed by frame id. Its entries own their frames, so a destroyed
// frame stays reachable until its entry is removed.
std::map<int, ComPtr<Frame>>& current_frames() {
    static std::map<int, ComPtr<Frame>> frames;
    return frames;
}

}  // namespace veloria::standin
