// A core that hears every report and does nothing with it: test doubles
// derive from it and keep only what they record.
#pragma once

#include "host/backend.hpp"

namespace veloria::host {

class QuietHostSink : public HostSink {
public:
    void scheme_request(std::string_view, std::string_view, SchemeRequest, SchemeResponder) override {}
    void channel_message(std::string_view, std::string_view, std::optional<std::string>,
                         ScriptSink) override {}
    bool close_requested(std::string_view) override { return true; }
    void window_destroyed(std::string_view) override {}
    void drag_event(std::string_view, const DragEvent&) override {}
    void document_committed(std::string_view, std::string_view) override {}
    void window_resized(std::string_view, PhysicalSize) override {}
    void window_moved(std::string_view, PhysicalPosition) override {}
    void window_focus_changed(std::string_view, bool) override {}
    void window_scale_changed(std::string_view, double, PhysicalSize) override {}
    void theme_changed(std::string_view, Theme) override {}
};

}  // namespace veloria::host
