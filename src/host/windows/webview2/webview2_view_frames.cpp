// The page's frames. Each posts over its own channel and gets its answers in
// its own document, identified by the source the runtime reports for it; an
// answer for a document the frame has left goes nowhere.
#include <cstdint>
#include <string>

#include "host/windows/webview2/webview2_view_state.hpp"

namespace veloria::host::wv2 {

void watch_frame(const StatePtr& state, ICoreWebView2Frame* raw) {
    if (raw == nullptr || state->frames.contains(raw)) return;
    const auto frame = ComPtr<ICoreWebView2Frame>::retain(raw);
    const auto frame2 = frame.query<ICoreWebView2Frame2>();
    if (!frame2) return;  // a runtime too old to carry a frame's messages
    auto& watch = state->frames[raw];
    const WeakState weak = state;
    const auto document = watch.document;

    // A frame's registrations are kept when the runtime takes them; one it
    // refuses leaves that frame without the event, not the page.
    add_event(watch.registrations, frame2, &ICoreWebView2Frame2::add_ContentLoading,
              &ICoreWebView2Frame2::remove_ContentLoading,
              make_handler<ICoreWebView2FrameContentLoadingEventHandler>(
                  [document](ICoreWebView2Frame*, ICoreWebView2ContentLoadingEventArgs*) {
                      ++*document;
                      return S_OK;
                  }));
    add_event(watch.registrations, frame2, &ICoreWebView2Frame2::add_WebMessageReceived,
              &ICoreWebView2Frame2::remove_WebMessageReceived,
              make_handler<ICoreWebView2FrameWebMessageReceivedEventHandler>(
                  [weak, document](ICoreWebView2Frame* sender, ICoreWebView2WebMessageReceivedEventArgs* args) {
                      auto target = ComPtr<ICoreWebView2Frame>::retain(sender).query<ICoreWebView2Frame2>();
                      if (!target) return S_OK;
                      const std::uint64_t sent_from = *document;
                      return deliver_web_message(weak, args, [target, document, sent_from](std::string script) {
                          if (*document != sent_from) return;  // that document is gone
                          execute_script(target, script);
                      });
                  }));
    if (const auto frame7 = frame.query<ICoreWebView2Frame7>()) {
        add_event(watch.registrations, frame7, &ICoreWebView2Frame7::add_FrameCreated,
                  &ICoreWebView2Frame7::remove_FrameCreated,
                  make_handler<ICoreWebView2FrameChildFrameCreatedEventHandler>(
                      [weak](ICoreWebView2Frame*, ICoreWebView2FrameCreatedEventArgs* args) {
                          ComPtr<ICoreWebView2Frame> child;
                          auto s = weak.lock();
                          if (s && args != nullptr && SUCCEEDED(args->get_Frame(child.put())))
                              watch_frame(s, child.get());
                          return S_OK;
                      }));
    }
    add_event(watch.registrations, frame, &ICoreWebView2Frame::add_Destroyed, &ICoreWebView2Frame::remove_Destroyed,
              make_handler<ICoreWebView2FrameDestroyedEventHandler>(
                  [weak, raw, document](ICoreWebView2Frame*, IUnknown*) {
                      ++*document;
                      if (auto s = weak.lock()) s->frames.erase(raw);
                      return S_OK;
                  }));
}

}  // namespace veloria::host::wv2
