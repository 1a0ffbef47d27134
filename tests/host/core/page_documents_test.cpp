// What a page makes belongs to the document that made it, and only the top
// document listens: the same calls from the top document and from frames,
// over each transport, with what the engine can tell about the caller.
#include <gtest/gtest.h>

#include "host_fixture.hpp"

namespace veloria::host::testing {
namespace {

// The listen test prints this as its number in failure traces: 0 is Http, 1 is Channel and 2 is
// Relay.
enum class Via { Http, Channel, Relay };

// A calling document as a transport presents it to the core.
struct Document {
    // Only labels the failure traces; call() never sends it, so the core cannot decide by it.
    std::string name;
    Via via = Via::Http;
    std::string origin;
    // Channel passes this on as it is. Relay reduces it to a flag, role == Top, so Unknown would
    // be relayed as "not top". Http drops it: the core gets only the origin and the label there.
    FrameRole role = FrameRole::Unknown;  // Relay: Top or Frame only
};

struct Outcome {
    bool ok = false;
    // Over Http a failure keeps the raw response body as a string; a success is the parsed JSON.
    nlohmann::json value;  // the answer, or the failure text
};

class PageDocumentsTest : public HostTest {
protected:
    Document top(Via via = Via::Relay) const {
        return {"top", via, game_origin(), via == Via::Http ? FrameRole::Unknown : FrameRole::Top};
    }
    Document same_origin_frame(Via via = Via::Relay) const {
        return {"same_origin_frame", via, game_origin(), via == Via::Http ? FrameRole::Unknown : FrameRole::Frame};
    }
    // Differs from the game's own origin only by the extra "play." in the host, which is enough to
    // make it another origin.
    Document subdomain_frame(Via via = Via::Relay) const {
        return {"subdomain_frame", via, "https://play." + std::string(definition::game_host()),
                via == Via::Http ? FrameRole::Unknown : FrameRole::Frame};
    }

    // Sends one command the way the document's transport would and waits for its answer, so that
    // the tests can compare transports through one Outcome. Http answers in the return value; the
    // other two answer through a callback.
    Outcome call(const Document& doc, const std::string& cmd, const nlohmann::json& args,
                 const std::string& label = "main") {
        if (doc.via == Via::Http) {
            auto response = http({.identifier = cmd, .body = args.dump(), .origin = doc.origin, .label = label});
            const std::string text = body_text(response);
            if (response.status == 200) return {true, nlohmann::json::parse(text)};
            return {false, text};
        }
        // 7 and 8 are the callback ids the page would have made up. An answer addressed to 7 is
        // read below as success, and one with another id as failure.
        const std::string text = channel_message(cmd, args, 7, 8);
        std::optional<Outcome> outcome;
        if (doc.via == Via::Channel) {
            app->host_sink().channel_message_from(label, doc.role, text, doc.origin + "/play",
                                                  [&](std::string script) {
                                                      auto run = parse_run_callback(script);
                                                      // A script that does not parse as a callback call
                                                      // becomes a failure with a null value, so the
                                                      // caller's check reports it instead of a crash here.
                                                      outcome = Outcome{run && run->id == 7, run ? run->value : nullptr};
                                                  });
        } else {
            app->host_sink().relayed_call(
                label, RelayedCall{key, doc.origin, text, doc.role == FrameRole::Top},
                [&](RelayAnswer answer) {
                    // Other kinds carry plain text, not the JSON envelope with id and value, so
                    // they must return before the parse below.
                    if (answer.kind != RelayAnswer::Kind::Answer) {
                        outcome = Outcome{false, answer.text};
                        return;
                    }
                    auto json = nlohmann::json::parse(answer.text);
                    outcome = Outcome{json["id"] == 7, json["value"]};
                });
        }
        // The condition is tested before each wait, so an answer given during the call itself runs
        // no posted task. Both callbacks write to the local outcome, which is why this function
        // waits before it returns.
        EXPECT_TRUE(backend.run_posted_until([&] { return outcome.has_value(); })) << cmd;
        // EXPECT_TRUE does not stop the function, so a missing answer still needs a value to
        // return.
        return outcome.value_or(Outcome{false, "no answer"});
    }

    std::size_t listener_count(const std::string& event) { return core->events().reached(event, nullptr).size(); }
};

// Compared as a whole, so a change of wording in the core has to be repeated here.
const std::string kFrameListenRefusal =
    "event listeners are available to the window's top-level document only: this engine cannot "
    "deliver events to a frame";

TEST_F(PageDocumentsTest, OnlyTheTopDocumentListensOnEveryTransport) {
    struct Case {
        Document doc;
        bool admitted;
    };
    std::vector<Case> cases;
    // Three documents over three transports give nine cases; with the three added below, and two
    // commands, the loops make 24 calls.
    for (Via via : {Via::Http, Via::Channel, Via::Relay}) {
        cases.push_back({top(via), true});
        // Over HTTP a same-origin frame looks like the top document: its
        // listener is admitted, and random callback ids keep it harmless.
        cases.push_back({same_origin_frame(via), via == Via::Http});
        cases.push_back({subdomain_frame(via), false});
    }
    // A channel that cannot tell the frame judges by origin alone.
    cases.push_back({{"channel_unknown_top_origin", Via::Channel, game_origin(), FrameRole::Unknown}, true});
    cases.push_back({{"channel_unknown_subdomain", Via::Channel, subdomain_frame().origin, FrameRole::Unknown}, false});
    // A world that claims to be the top document of another origin is not.
    cases.push_back({{"relay_top_of_other_origin", Via::Relay, subdomain_frame().origin, FrameRole::Top}, false});

    // Both commands register for the same event, so one count serves for both. The second form
    // names no target.
    const std::vector<std::pair<std::string, nlohmann::json>> ways = {
        {"plugin:event|listen", {{"event", "ping"}, {"target", {{"kind", "Any"}}}, {"handler", 11}}},
        {"plugin:app|register_listener", {{"event", "ping"}, {"handler", 11}}},
    };
    for (const auto& [cmd, args] : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(cmd + " from " + c.doc.name + " via " + std::to_string(static_cast<int>(c.doc.via)));
            // Without this, a listener admitted in an earlier case would still be counted, and the
            // expected 1 or 0 would not hold.
            core->events().clear();
            auto outcome = call(c.doc, cmd, args);
            EXPECT_EQ(outcome.ok, c.admitted) << outcome.value;
            // The answer alone is not enough: a refusal that had registered the listener anyway
            // would pass the check above.
            EXPECT_EQ(listener_count("ping"), c.admitted ? 1u : 0u);
            if (!c.admitted) EXPECT_EQ(outcome.value, kFrameListenRefusal);
        }
    }
}

TEST_F(PageDocumentsTest, UnlistenRemovesOnlyTheCallersOwnListeners) {
    struct Way {
        std::string listen;
        nlohmann::json listen_args;
        std::string unlisten;
        // The two removal commands take the id under different names, so the removal arguments are
        // built with this key.
        std::string id_field;
    };
    const std::vector<Way> ways = {
        {"plugin:event|listen", {{"event", "veloria:close-requested"}, {"target", {{"kind", "Window"}, {"label", "main"}}}, {"handler", 3}, {"holdsClose", true}},
         "plugin:event|unlisten", "eventId"},
        {"plugin:app|register_listener", {{"event", "veloria:close-requested"}, {"handler", 3}}, "plugin:app|remove_listener", "id"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.unlisten);
        core->events().clear();
        auto listened = call(top(), way.listen, way.listen_args);
        ASSERT_TRUE(listened.ok) << listened.value;
        // Holds the real id of the top document's listener. The other documents therefore present
        // a valid id, and only who they are can make the removal miss.
        const nlohmann::json removal = {{"event", "veloria:close-requested"}, {way.id_field, listened.value}};
        // The same-origin frame over Http is left out on purpose: the listen test shows it
        // admitted there like the top document.
        for (const auto& other : {same_origin_frame(Via::Relay), same_origin_frame(Via::Channel),
                                  subdomain_frame(Via::Http), subdomain_frame(Via::Relay)}) {
            SCOPED_TRACE(other.name);
            // Removing a listener that is not the caller's still answers ok, so only the count
            // below tells whether anything was removed.
            EXPECT_TRUE(call(other, way.unlisten, removal).ok);
            EXPECT_EQ(listener_count("veloria:close-requested"), 1u) << "the game's listener stays";
        }
        // The same arguments work for the owner, which proves the earlier calls did not miss
        // because of a wrong id.
        EXPECT_TRUE(call(top(), way.unlisten, removal).ok);
        EXPECT_EQ(listener_count("veloria:close-requested"), 0u);
    }
}

TEST_F(PageDocumentsTest, ResourcesAreFoundOnlyByTheDocumentThatMadeThem) {
    struct Kind {
        std::string name;
        std::string create;
        nlohmann::json create_args;
        std::string query;
    };
    const std::vector<Kind> kinds = {
        {"image", "plugin:image|new", {{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}}, "plugin:image|size"},
        {"menu", "plugin:menu|new", {{"items", nlohmann::json::array()}}, "plugin:menu|items"},
    };
    struct Case {
        Document caller;
        std::string label;
    };
    // Found exactly when the caller is the maker's document (another web
    // view's are covered by the table's own test). A same-origin frame counts
    // as its top document: it could reach the maker's objects through the
    // DOM anyway.
    const std::vector<Case> cases = {
        {top(Via::Relay), "main"},
        {top(Via::Http), "main"},
        {same_origin_frame(Via::Channel), "main"},
        {subdomain_frame(Via::Relay), "main"},
        {subdomain_frame(Via::Http), "main"},
    };
    for (const auto& kind : kinds) {
        for (const auto& maker : {top(Via::Relay), subdomain_frame(Via::Relay)}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(kind.name + " made by " + maker.name + ", used by " + c.caller.name + " in " + c.label);
                // Made anew for each caller, because a caller that finds the resource also closes
                // it.
                auto made = call(maker, kind.create, kind.create_args);
                ASSERT_TRUE(made.ok) << made.value;
                // One create command may answer with an object holding "rid" and another with the
                // bare id; both forms are accepted.
                const auto rid = made.value.is_object() ? made.value["rid"] : made.value;
                // Neither transport nor role counts, only origin and label. For a resource of the
                // top document the first three callers find it; for one of the subdomain frame,
                // the last two do.
                const bool expect_found = c.label == "main" && c.caller.origin == maker.origin;
                // The query comes before the close, since a successful close would leave nothing
                // to find.
                auto queried = call(c.caller, kind.query, {{"rid", rid}}, c.label);
                auto closed = call(c.caller, "plugin:resources|close", {{"rid", rid}}, c.label);
                EXPECT_EQ(queried.ok, expect_found) << queried.value;
                EXPECT_EQ(closed.ok, expect_found) << closed.value;
                if (!expect_found) {
                    const std::string not_found = "resource " + rid.dump() + " not found";
                    EXPECT_EQ(queried.value, not_found);
                    EXPECT_EQ(closed.value, not_found);
                    // Shows that the refused close really left the resource in place, not just
                    // that it answered with an error.
                    EXPECT_TRUE(call(maker, "plugin:resources|close", {{"rid", rid}}).ok) << "still the maker's";
                }
            }
        }
    }
}

TEST_F(PageDocumentsTest, DroppedFilesAreGrantedToTheTopDocumentOfThatPage) {
    // The file does not exist, so from_path fails even when the path is granted. The test tells
    // the two failures apart by their text.
    const std::string path = "/nonexistent/veloria-drop.png";
    app->host_sink().drag_event("main", DragEvent{DragKind::Drop, {path}, 1, 1});
    const std::string refused = "`" + path + "` was not dropped on this window: pages may read only image files the player dropped on it";
    auto from = [&](const Document& doc) { return call(doc, "plugin:image|from_path", {{"path", path}}); };

    auto granted = from(top());
    EXPECT_FALSE(granted.ok);
    EXPECT_NE(granted.value, refused) << "granted: it fails only at reading the file";
    EXPECT_EQ(from(subdomain_frame()).value, refused);
    EXPECT_EQ(from(subdomain_frame(Via::Http)).value, refused);

    // A new document in the window ends the grant, although top() calls with the same origin as
    // before.
    app->host_sink().document_committed("main", game_page());
    EXPECT_EQ(from(top()).value, refused) << "the next page was given nothing";
}

}  // namespace
}  // namespace veloria::host::testing
