// plugin:menu|* — menus pages build, show as a menu bar or a context menu,
// and hold by resource id (docs/bridge.md, Menus).
#include <cmath>

#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"
#include "host/core/application_core.hpp"
#include "host/menus/menu_model.hpp"
#include "host/page_state/image_resource.hpp"

namespace veloria::host {
namespace {

using Json = nlohmann::json;

// Lets a handler return a plain JSON value where a Result is expected.
Result<CommandOutput> answer(Json value) { return CommandOutput{std::move(value)}; }

// The cast matters where char is signed: bytes of UTF-8 text from 0x80 up would be negative and
// count as below 0x20, so "é" (C3 A9) would be refused. Tab and newline do count as control
// characters.
bool has_control_characters(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    }
    return false;
}

// Checks a string from the page before a menu keeps it. The limit counts bytes, not characters, so
// "é" uses two. An empty string passes; a caller that cannot take one, as for `id`, tests for it.
Result<std::string> text_value(const Json& value, const char* name, std::size_t limit) {
    if (!value.is_string()) return make_error(std::string("argument `") + name + "` must be a string");
    auto text = value.get<std::string>();
    if (text.size() > limit) {
        return make_error(std::string("argument `") + name + "` is longer than " +
                          std::to_string(limit) + " bytes");
    }
    if (has_control_characters(text)) {
        return make_error(std::string("argument `") + name + "` must not hold control characters");
    }
    return text;
}

// Only reads the number. Whether it lies within the menu is not checked here; the menu's own
// insert or remove_at can still refuse it.
Result<std::size_t> position_field(const Json& object) {
    auto position = args::id_field(object, "position");
    if (!position) return position.error();
    return static_cast<std::size_t>(*position);
}

// The menu named by `rid`, the calling page's own.
Result<std::shared_ptr<MenuResource>> menu_arg(ApplicationCore& core, const Invocation& call,
                                               const Json& object, const char* name = "rid") {
    auto rid = args::id_field(object, name);
    if (!rid) return rid.error();
    return core.resources().get<MenuResource>(*rid, args::caller_document(call));
}

// The image as menus keep it: fitted once to the largest size they draw and
// shared, so the page's image may be closed and the item keeps only that.
Result<std::shared_ptr<const RgbaImage>> icon_arg(ApplicationCore& core, const Invocation& call,
                                                  const Json& value) {
    // Null never belongs here although the message allows it: both callers handle null first, as
    // an item without an icon.
    if (!value.is_number_unsigned()) return make_error("argument `icon` must be an image id or null");
    auto image = core.resources().get<ImageResource>(value.get<std::uint64_t>(), args::caller_document(call));
    if (!image) return image.error();
    return (*image)->fitted(kMenuIconSide);
}


// Counts `weight` bytes for `menu` from now on; refused past the budget.
Result<void> weigh(ApplicationCore& core, const MenuResource& menu, std::size_t weight) {
    // The weight given is the menu's whole new total, not a difference, so callers work out the
    // sum first. The menu must already have its rid and owner, which name the entry to update.
    return core.resources().set_weight(menu.rid(), menu.owner(), weight);
}

// Replaces `item` with `changed` if the menu's new weight fits.
Result<void> change_item(ApplicationCore& core, MenuResource& menu, MenuItem& item, MenuItem changed) {
    // The old item's weight is taken out and the new one's put in: a menu of 500 whose item goes
    // from 60 to 90 asks for 530. `item` must be part of `menu`, and `changed` a separate copy, or
    // the old weight would be lost. The item is replaced only after the total is accepted, so a
    // refusal leaves the menu as it was.
    const std::size_t weight = menu.weight() - item.weight() + changed.weight();
    if (auto fits = weigh(core, menu, weight); !fits) return fits;
    item = std::move(changed);
    return {};
}

// Names match exactly, with case. A new kind needs a row in the table, its name in the message
// below, and a look at the branches of parse_item that pick fields by kind.
Result<MenuItem::Kind> kind_of(const Json& object) {
    auto kind = args::string_field(object, "kind");
    if (!kind) return kind.error();
    static const std::pair<const char*, MenuItem::Kind> kKinds[] = {
        {"normal", MenuItem::Kind::Normal},       {"check", MenuItem::Kind::Check},
        {"icon", MenuItem::Kind::Icon},           {"separator", MenuItem::Kind::Separator},
        {"submenu", MenuItem::Kind::Submenu},     {"predefined", MenuItem::Kind::Predefined},
    };
    for (const auto& [name, value] : kKinds) {
        if (*kind == name) return value;
    }
    return make_error("unknown item kind `" + *kind +
                      "`: expected normal, check, icon, separator, submenu or predefined");
}

// One item from the page's description.
Result<MenuItem> parse_item(ApplicationCore& core, const Invocation& call, const Json& object) {
    // Builds the item without touching a menu, so an error at any point leaves nothing to undo.
    // Fields that a kind does not use are mostly ignored, but an accelerator on the wrong kind is
    // refused.
    if (!object.is_object()) return make_error("an item must be an object");
    auto kind = kind_of(object);
    if (!kind) return kind.error();
    MenuItem item;
    item.kind = *kind;

    // Returns null only when the field is absent. A field that holds JSON null still gives a
    // pointer, so the places below that treat null as absent test for it themselves.
    const auto field = [&](const char* name) -> const Json* {
        auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    };
    // A missing id and a null id both leave the item's id empty, while an empty string is refused.
    if (const Json* id = field("id"); id && !id->is_null()) {
        auto text = text_value(*id, "id", kMaxMenuIdBytes);
        if (!text) return text.error();
        if (text->empty()) return make_error("argument `id` must not be empty");
        item.id = std::move(*text);
    }
    if (item.kind == MenuItem::Kind::Predefined) {
        auto name = args::string_field(object, "item");
        if (!name) return name.error();
        // A predefined "separator" becomes an ordinary separator, the same as {"kind":
        // "separator"}. It keeps a given id, and its other fields are not read.
        if (*name == "separator") {
            item.kind = MenuItem::Kind::Separator;
            return item;
        }
        auto predefined = predefined_from_name(*name);
        if (!predefined) return make_error("unknown predefined item `" + *name + "`");
        // Stays empty when the page gives no text or null, which is how create_default also asks
        // for the item's standard form.
        std::optional<std::string> text;
        if (const Json* given = field("text"); given && !given->is_null()) {
            auto checked = text_value(*given, "text", kMaxMenuTextBytes);
            if (!checked) return checked.error();
            text = std::move(*checked);
        }
        // make_predefined returns a whole new item that replaces the one begun above, so the id
        // already read has to be carried over or it would be lost.
        MenuItem made = make_predefined(*predefined, std::move(text));
        made.id = std::move(item.id);
        item = std::move(made);
    } else if (item.kind != MenuItem::Kind::Separator) {
        // Text is required for the remaining kinds, though it may be empty.
        const Json* text = field("text");
        if (text == nullptr) return make_error("missing argument `text`");
        auto checked = text_value(*text, "text", kMaxMenuTextBytes);
        if (!checked) return checked.error();
        item.text = std::move(*checked);
    }
    // Separators are complete here. Past this point come states and keys, which the setters refuse
    // for separators as well.
    if (item.kind == MenuItem::Kind::Separator) return item;

    // When the field is absent the item keeps the state it was built with. Null is not skipped
    // here, unlike for `id` or `accelerator`: it goes to bool_field like any other value.
    if (field("enabled")) {
        auto enabled = args::bool_field(object, "enabled");
        if (!enabled) return enabled.error();
        item.enabled = *enabled;
    }
    // On other kinds `checked` is ignored without an error.
    if (item.kind == MenuItem::Kind::Check && field("checked")) {
        auto checked = args::bool_field(object, "checked");
        if (!checked) return checked.error();
        item.checked = *checked;
    }
    // The `set_accelerator` command tests the same three kinds; keep the two lists in step.
    const bool takes_accelerator = item.kind == MenuItem::Kind::Normal ||
                                   item.kind == MenuItem::Kind::Check ||
                                   item.kind == MenuItem::Kind::Icon;
    if (const Json* accelerator = field("accelerator"); accelerator && !accelerator->is_null()) {
        // Null passes for each kind that gets this far, but a real accelerator on a submenu or
        // predefined item is an error. Reading `kind` from the object cannot fail, since kind_of
        // has already found a string there.
        if (!takes_accelerator) return make_error("a " + object.at("kind").get<std::string>() + " item takes no accelerator");
        if (!accelerator->is_string()) return make_error("argument `accelerator` must be a string or null");
        auto parsed = parse_page_accelerator(accelerator->get<std::string>());
        if (!parsed) return parsed.error();
        // The parsed key and the page's own spelling are stored as a pair; `set_accelerator` sets
        // and clears both together too.
        item.accelerator = std::move(*parsed);
        item.accelerator_text = accelerator->get<std::string>();
    }
    if (item.kind == MenuItem::Kind::Icon) {
        if (const Json* icon = field("icon"); icon && !icon->is_null()) {
            auto image = icon_arg(core, call, *icon);
            if (!image) return image.error();
            // The item holds the fitted picture and, beside it, the id the page used. icon_arg has
            // already checked that the value is an unsigned number, so reading it again below
            // cannot throw.
            item.icon = std::move(*image);
            item.icon_rid = icon->get<std::uint64_t>();
        }
    }
    // A submenu is not described in place: the page creates the inner menu first and names it here
    // by `rid`. An unknown rid fails the whole item.
    if (item.kind == MenuItem::Kind::Submenu) {
        auto submenu = menu_arg(core, call, object, "rid");
        if (!submenu) return submenu.error();
        item.submenu = std::move(*submenu);
    }
    return item;
}

// Reads the whole list or nothing: the first bad item ends it with an error, before a menu has
// been changed. `required` tells the commands that add items, where a missing list is an error,
// from `new`, where it means an empty menu. An empty array is accepted by both.
Result<std::vector<MenuItem>> parse_items(ApplicationCore& core, const Invocation& call,
                                          const Json& object, bool required) {
    std::vector<MenuItem> items;
    auto it = object.find("items");
    if (it == object.end() || it->is_null()) {
        if (required) return make_error("missing argument `items`");
        return items;
    }
    if (!it->is_array()) return make_error("argument `items` must be an array");
    // Tested before parsing, so an overlong list costs no work. It counts this list only, not the
    // items the menu already holds.
    if (it->size() > kMaxMenuItems) {
        return make_error("a menu holds at most " + std::to_string(kMaxMenuItems) + " items");
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
        auto item = parse_item(core, call, (*it)[i]);
        // The index counts from 0, so a third item without text gives "item 2: missing argument
        // `text`".
        if (!item) return make_error("item " + std::to_string(i) + ": " + item.error().message);
        items.push_back(std::move(*item));
    }
    return items;
}

// Does no range check: `first` + `count` must not pass the menu's item count. A count of 0 gives
// an empty array.
Json describe_range(const MenuResource& menu, std::size_t first, std::size_t count) {
    Json out = Json::array();
    for (std::size_t i = first; i < first + count; ++i) out.push_back(menu.items()[i].describe());
    return out;
}

Json describe_all(const MenuResource& menu) { return describe_range(menu, 0, menu.item_count()); }

// A new menu for the calling page, filled with `items`.
Result<std::shared_ptr<MenuResource>> create_menu(ApplicationCore& core, const Invocation& call,
                                                  std::vector<MenuItem> items) {
    // The menu joins the table empty and is filled afterwards, because its rid comes from the
    // table and weigh needs both rid and owner to find the entry. Setting either of them later
    // would make the weighing below go to the wrong entry.
    auto menu = std::make_shared<MenuResource>();
    menu->set_owner(call.webview_label);
    auto rid = core.resources().add(args::caller_document(call), menu);
    if (!rid) return rid.error();
    menu->set_rid(*rid);
    std::size_t weight = 0;
    for (const auto& item : items) weight += item.weight();
    auto filled = weigh(core, *menu, weight);
    // Runs only if the weight was accepted. A failure of either step ends in the same cleanup,
    // which closes the new rid; otherwise a menu the page was never told about would go on using
    // its budget.
    if (filled) filled = menu->insert(0, std::move(items));
    if (!filled) {
        (void)core.resources().close(*rid, args::caller_document(call));
        return filled.error();
    }
    return menu;
}

using MenuCommandFn = std::function<Result<CommandOutput>(ApplicationCore&, const Invocation&,
                                                          const Json&)>;

// Wraps a function that returns its result into a command that replies. The reply is sent before
// the wrapper returns, exactly once. `object` points into `call`, so `fn` must not keep a
// reference to either of them.
Command command(MenuCommandFn fn) {
    return {.run = [fn = std::move(fn)](ApplicationCore& core, Invocation call, CommandReply reply) {
        auto object = args::object(call);
        if (!object) return reply(object.error());
        reply(fn(core, call, **object));
    }};
}

// Commands on one item of a menu: {rid, id, ...}.
using ItemFn = std::function<Result<CommandOutput>(ApplicationCore&, const Invocation&, const Json&,
                                                   MenuResource&, MenuItem&)>;

// Finds the menu by `rid` and then the item by `id`, and passes both on as references. `item`
// refers to the entry inside the menu, so writing to it changes the menu directly, and it must not
// be used after the item is removed.
Command item_command(ItemFn fn) {
    return command([fn = std::move(fn)](ApplicationCore& core, const Invocation& call,
                                        const Json& object) -> Result<CommandOutput> {
        auto menu = menu_arg(core, call, object);
        if (!menu) return menu.error();
        auto id = args::string_field(object, "id");
        if (!id) return id.error();
        auto item = (*menu)->find(*id);
        if (!item) return item.error();
        return fn(core, call, object, **menu, **item);
    });
}

// Guards the commands for text and enabled state, which a separator does not have. The other kinds
// pass, submenus and predefined items included.
Result<void> has_text(const MenuResource& menu, const MenuItem& item) {
    if (item.kind == MenuItem::Kind::Separator) {
        return make_error("item `" + item.id + "` of menu " + std::to_string(menu.rid()) +
                          " is a separator");
    }
    return {};
}

// `what` ends the message, so it carries its own article, as in "is not a check item".
Result<void> is_kind(const MenuResource& menu, const MenuItem& item, MenuItem::Kind kind,
                     const char* what) {
    if (item.kind != kind) {
        return make_error("item `" + item.id + "` of menu " + std::to_string(menu.rid()) +
                          " is not " + what);
    }
    return {};
}

// Common part of `append`, `prepend` and `insert`. An empty `at_end_or` stands for the end of the
// menu, while 0 stands for its start.
Result<CommandOutput> add_items(ApplicationCore& core, const Invocation& call, const Json& object,
                                std::optional<std::size_t> at_end_or) {
    auto menu = menu_arg(core, call, object);
    if (!menu) return menu.error();
    auto items = parse_items(core, call, object, true);
    if (!items) return items.error();
    // Taken now because the items are moved into the menu below, and the answer still needs their
    // number.
    const std::size_t count = items->size();
    const std::size_t position = at_end_or.value_or((*menu)->item_count());
    // The budget is charged first and the insert follows. A menu of 300 that gains items of 40 and
    // 60 asks for 400; if the insert is then refused, the weight is set back to 300, so the count
    // never drifts from what the menu holds.
    const std::size_t before = (*menu)->weight();
    std::size_t weight = before;
    for (const auto& item : *items) weight += item.weight();
    if (auto fits = weigh(core, **menu, weight); !fits) return fits.error();
    if (auto inserted = (*menu)->insert(position, std::move(*items)); !inserted) {
        (void)weigh(core, **menu, before);
        return inserted.error();
    }
    core.menus().changed(**menu);
    // Describes the new items only, not the whole menu. This relies on the insert having placed
    // them together, starting at `position`.
    return answer(describe_range(**menu, position, count));
}

// Builds the Edit and Window menus first and then a bar that refers to them, since a submenu item
// needs an existing menu. Each of the three takes its own rid and share of the budget, so a
// failure closes those already made.
Result<CommandOutput> create_default(ApplicationCore& core, const Invocation& call, const Json&) {
    using P = PredefinedItem;
    // An empty entry in the list stands for a separator.
    const auto submenu = [&](const std::vector<std::optional<P>>& entries)
        -> Result<std::shared_ptr<MenuResource>> {
        std::vector<MenuItem> items;
        for (const auto& entry : entries) {
            if (entry) {
                items.push_back(make_predefined(*entry));
            } else {
                items.push_back(MenuItem{.kind = MenuItem::Kind::Separator});
            }
        }
        return create_menu(core, call, std::move(items));
    };
    auto edit = submenu({P::Undo, P::Redo, std::nullopt, P::Cut, P::Copy, P::Paste, std::nullopt,
                         P::SelectAll});
    if (!edit) return edit.error();
    auto window = submenu({P::Minimize, P::Maximize, P::Fullscreen, std::nullopt, P::CloseWindow,
                           P::Quit});
    // The Edit menu is already in the table by now. The page never learned its rid and could not
    // close it, so it is closed here.
    if (!window) {
        (void)core.resources().close((*edit)->rid(), args::caller_document(call));
        return window.error();
    }
    // These items are built directly, without parse_item and its checks, so the ids and texts here
    // must keep to the same rules by themselves.
    std::vector<MenuItem> bar;
    bar.push_back(MenuItem{.kind = MenuItem::Kind::Submenu, .id = "edit", .text = "Edit",
                           .submenu = *edit});
    bar.push_back(MenuItem{.kind = MenuItem::Kind::Submenu, .id = "window", .text = "Window",
                           .submenu = *window});
    auto menu = create_menu(core, call, std::move(bar));
    // Only the two inner menus need closing; create_menu has already removed the bar it failed to
    // fill.
    if (!menu) {
        (void)core.resources().close((*edit)->rid(), args::caller_document(call));
        (void)core.resources().close((*window)->rid(), args::caller_document(call));
        return menu.error();
    }
    // The answer leads with the rid of the bar. The two inner menus stay in the table under rids
    // of their own.
    return answer({{"rid", (*menu)->rid()}, {"items", describe_all(**menu)}});
}

// Has three outcomes: an error, an empty optional when `at` is absent or null, and a point. The
// caller must therefore test the Result first and then pass on the optional inside it.
Result<std::optional<LogicalPoint>> popup_position(const Json& object) {
    auto it = object.find("at");
    if (it == object.end() || it->is_null()) return std::optional<LogicalPoint>();
    const auto coordinate = [&](const char* name) -> Result<double> {
        auto value = it->find(name);
        // The type is tested before the value is read, because reading a number from another JSON
        // type throws. Fractions and negative numbers pass; infinities and NaN do not.
        if (value == it->end() || !value->is_number() || !std::isfinite(value->get<double>())) {
            return make_error(std::string("argument `at.") + name + "` must be a finite number");
        }
        return value->get<double>();
    };
    // Has to stay ahead of the two calls to `coordinate`, so that an array or a string gets this
    // message and not one about a missing `at.x`.
    if (!it->is_object()) return make_error("argument `at` must be {x, y} or null");
    auto x = coordinate("x");
    if (!x) return x.error();
    auto y = coordinate("y");
    if (!y) return y.error();
    return std::optional<LogicalPoint>(LogicalPoint{*x, *y});
}

// Turns a step without a value into a command's answer: null on success, the step's own error
// otherwise.
Result<CommandOutput> done(Result<void> result) {
    if (!result) return result.error();
    return answer(nullptr);
}

// The command exists but replies with an error, so a page that calls it gets a clear reason. Its
// arguments are not looked at.
Command unsupported() {
    return {.run = [](ApplicationCore&, Invocation, CommandReply reply) {
        reply(make_error("not supported on this platform"));
    }};
}

}  // namespace

// The keys are the names that pages call after `plugin:menu|`. Commands made with item_command
// need both `rid` and `id`. Those that change a menu follow one order: check the arguments, settle
// the weight where it can change, alter the item, then tell core.menus(). Notifying earlier would
// show the old state.
CommandGroup make_menu_group() {
    CommandGroup group{"menu", {}};
    auto& c = group.commands;
    c.emplace("new", command([](ApplicationCore& core, const Invocation& call,
                                const Json& object) -> Result<CommandOutput> {
        // `items` is optional here, so a page can create an empty menu and fill it later with
        // `append`.
        auto items = parse_items(core, call, object, false);
        if (!items) return items.error();
        auto menu = create_menu(core, call, std::move(*items));
        if (!menu) return menu.error();
        return answer({{"rid", (*menu)->rid()}, {"items", describe_all(**menu)}});
    }));
    c.emplace("create_default", command(create_default));
    c.emplace("append", command([](ApplicationCore& core, const Invocation& call, const Json& object) {
        return add_items(core, call, object, std::nullopt);
    }));
    c.emplace("prepend", command([](ApplicationCore& core, const Invocation& call, const Json& object) {
        return add_items(core, call, object, 0);
    }));
    c.emplace("insert", command([](ApplicationCore& core, const Invocation& call,
                                   const Json& object) -> Result<CommandOutput> {
        // The position is required and has no default. It is read before add_items looks at the
        // menu or the items, so a bad position is the first error reported.
        auto position = position_field(object);
        if (!position) return position.error();
        return add_items(core, call, object, *position);
    }));
    c.emplace("remove", item_command([](ApplicationCore& core, const Invocation&, const Json&,
                                        MenuResource& menu, MenuItem& item) -> Result<CommandOutput> {
        // The id is copied first, because it is stored inside the very item that is being removed.
        // After this line `item` must not be used; the answer comes from `removed`.
        auto removed = menu.remove(std::string(item.id));
        if (!removed) return removed.error();
        (void)weigh(core, menu, menu.weight());
        core.menus().changed(menu);
        return answer(removed->describe());
    }));
    c.emplace("remove_at", command([](ApplicationCore& core, const Invocation& call,
                                      const Json& object) -> Result<CommandOutput> {
        auto menu = menu_arg(core, call, object);
        if (!menu) return menu.error();
        auto position = position_field(object);
        if (!position) return position.error();
        // The weight is read again after the removal. Dropping an item does not raise the total,
        // so the result of weighing is not checked. The order matters: read earlier, the weight
        // would still include the removed item.
        auto removed = (*menu)->remove_at(*position);
        if (!removed) return removed.error();
        (void)weigh(core, **menu, (*menu)->weight());
        core.menus().changed(**menu);
        return answer(removed->describe());
    }));
    c.emplace("items", command([](ApplicationCore& core, const Invocation& call,
                                  const Json& object) -> Result<CommandOutput> {
        auto menu = menu_arg(core, call, object);
        if (!menu) return menu.error();
        return answer(describe_all(**menu));
    }));
    c.emplace("get", item_command([](auto&, const auto&, const auto&, MenuResource&, MenuItem& item) {
        return answer(item.describe());
    }));
    c.emplace("popup", command([](ApplicationCore& core, const Invocation& call,
                                  const Json& object) -> Result<CommandOutput> {
        auto menu = menu_arg(core, call, object);
        if (!menu) return menu.error();
        auto at = popup_position(object);
        if (!at) return at.error();
        // The menu is passed on as a shared pointer, and an empty `at` travels along as no
        // position given. The page gets null if the popup call succeeds.
        return done(core.menus().popup(call.window_label, *menu, *at));
    }));
    c.emplace("set_as_window_menu", command([](ApplicationCore& core, const Invocation& call,
                                               const Json& object) -> Result<CommandOutput> {
        auto menu = menu_arg(core, call, object);
        if (!menu) return menu.error();
        // The target is the window the call came from; a page cannot name another one here.
        return done(core.menus().set_window_menu(call.window_label, *menu));
    }));
    c.emplace("set_as_app_menu", command([](ApplicationCore& core, const Invocation& call,
                                            const Json& object) -> Result<CommandOutput> {
        auto menu = menu_arg(core, call, object);
        if (!menu) return menu.error();
        // Unlike the window menu, this takes no window label.
        return done(core.menus().set_app_menu(*menu));
    }));
    c.emplace("set_text", item_command([](ApplicationCore& core, const Invocation&, const Json& object,
                                          MenuResource& menu, MenuItem& item) -> Result<CommandOutput> {
        if (auto ok = has_text(menu, item); !ok) return ok.error();
        auto it = object.find("text");
        if (it == object.end()) return make_error("missing argument `text`");
        auto text = text_value(*it, "text", kMaxMenuTextBytes);
        if (!text) return text.error();
        // The edit is made on a copy, because change_item needs the old item to work out the
        // difference in weight. If the new text does not fit, the menu still shows the old one.
        MenuItem changed = item;
        changed.text = std::move(*text);
        if (auto fits = change_item(core, menu, item, std::move(changed)); !fits) return fits.error();
        // By now `item` already holds the new text, since change_item assigns through the
        // reference.
        core.menus().item_changed(menu, item);
        return answer(nullptr);
    }));
    c.emplace("text", item_command([](auto&, const auto&, const auto&, MenuResource& menu,
                                      MenuItem& item) -> Result<CommandOutput> {
        if (auto ok = has_text(menu, item); !ok) return ok.error();
        return answer(item.text);
    }));
    c.emplace("set_enabled", item_command([](ApplicationCore& core, const Invocation&, const Json& object,
                                             MenuResource& menu, MenuItem& item) -> Result<CommandOutput> {
        if (auto ok = has_text(menu, item); !ok) return ok.error();
        auto value = args::bool_field(object, "value");
        if (!value) return value.error();
        // Written straight to the item, without change_item: a flag is not counted again in the
        // menu's weight.
        item.enabled = *value;
        // A disabled item lets its key go: the bar's keys are rebuilt.
        if (item.accelerator) {
            core.menus().changed(menu);
        } else {
            core.menus().item_changed(menu, item);
        }
        return answer(nullptr);
    }));
    c.emplace("is_enabled", item_command([](auto&, const auto&, const auto&, MenuResource& menu,
                                            MenuItem& item) -> Result<CommandOutput> {
        if (auto ok = has_text(menu, item); !ok) return ok.error();
        return answer(item.enabled);
    }));
    c.emplace("set_checked", item_command([](ApplicationCore& core, const Invocation&, const Json& object,
                                             MenuResource& menu, MenuItem& item) -> Result<CommandOutput> {
        if (auto ok = is_kind(menu, item, MenuItem::Kind::Check, "a check item"); !ok) return ok.error();
        auto value = args::bool_field(object, "value");
        if (!value) return value.error();
        // Sets the state that the page asks for and does not toggle it, so sending the same value
        // twice leaves the item as it was.
        item.checked = *value;
        core.menus().item_changed(menu, item);
        return answer(nullptr);
    }));
    c.emplace("is_checked", item_command([](auto&, const auto&, const auto&, MenuResource& menu,
                                            MenuItem& item) -> Result<CommandOutput> {
        if (auto ok = is_kind(menu, item, MenuItem::Kind::Check, "a check item"); !ok) return ok.error();
        return answer(item.checked);
    }));
    c.emplace("set_accelerator", item_command([](ApplicationCore& core, const Invocation&,
                                                 const Json& object, MenuResource& menu,
                                                 MenuItem& item) -> Result<CommandOutput> {
        if (item.kind != MenuItem::Kind::Normal && item.kind != MenuItem::Kind::Check &&
            item.kind != MenuItem::Kind::Icon) {
            return make_error("item `" + item.id + "` of menu " + std::to_string(menu.rid()) +
                              " takes no accelerator");
        }
        auto it = object.find("accelerator");
        // A missing field is an error while null clears the key, so a page cannot remove an
        // accelerator by leaving the argument out.
        if (it == object.end()) return make_error("missing argument `accelerator`");
        // Both branches below work on this copy. A string that does not parse returns before the
        // menu is touched, and the old key stays.
        MenuItem changed = item;
        if (it->is_null()) {
            changed.accelerator.reset();
            changed.accelerator_text.reset();
        } else {
            if (!it->is_string()) return make_error("argument `accelerator` must be a string or null");
            auto parsed = parse_page_accelerator(it->get<std::string>());
            if (!parsed) return parsed.error();
            changed.accelerator = std::move(*parsed);
            changed.accelerator_text = it->get<std::string>();
        }
        if (auto fits = change_item(core, menu, item, std::move(changed)); !fits) return fits.error();
        // Reports the whole menu as changed and not just the item, because the keys have to be
        // rebuilt, as when an item with a key is enabled or disabled.
        core.menus().changed(menu);
        return answer(nullptr);
    }));
    c.emplace("set_icon", item_command([](ApplicationCore& core, const Invocation& call,
                                          const Json& object, MenuResource& menu,
                                          MenuItem& item) -> Result<CommandOutput> {
        // Other kinds are refused, in line with parse_item, which reads `icon` for icon items
        // alone.
        if (auto ok = is_kind(menu, item, MenuItem::Kind::Icon, "an icon item"); !ok) return ok.error();
        auto it = object.find("icon");
        if (it == object.end()) return make_error("missing argument `icon`");
        MenuItem changed = item;
        // Null removes the picture and the remembered id together, so that an item never names an
        // image it no longer shows.
        if (it->is_null()) {
            changed.icon.reset();
            changed.icon_rid.reset();
        } else {
            auto image = icon_arg(core, call, *it);
            if (!image) return image.error();
            changed.icon = std::move(*image);
            changed.icon_rid = it->get<std::uint64_t>();
        }
        // A fitted icon may weigh more than the old one, so the change passes through the budget;
        // if it is refused, the item keeps its old picture.
        if (auto fits = change_item(core, menu, item, std::move(changed)); !fits) return fits.error();
        core.menus().item_changed(menu, item);
        return answer(nullptr);
    }));
    // Only meaningful where one menu bar serves the whole application with
    // special Help and Window menus.
    c.emplace("set_as_help_menu_for_nsapp", unsupported());
    c.emplace("set_as_windows_menu_for_nsapp", unsupported());
    return group;
}

}  // namespace veloria::host
