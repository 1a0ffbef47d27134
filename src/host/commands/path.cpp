// plugin:path|* — the platform's path rules and well-known folders.
#include <vector>

#include "host/commands/arguments.hpp"
#include "host/commands/groups.hpp"
#include "host/core/application_core.hpp"
#include "host/platform/platform_files.hpp"
#include "host/rules/known_folders.hpp"
#include "host/rules/path_rules.hpp"

namespace veloria::host {
namespace {

// A namespace-scope constant, so the lambdas in make_path_group can use it without a capture.
constexpr PathStyle kStyle = kNativePathStyle;

// Copies an array argument, or gives the first error met: missing, not an array, or an item that
// is not a string. Null counts as not an array, and an empty array gives an empty list. One bad
// item discards everything, so ["a", 1] is an error and not the list ["a"].
Result<std::vector<std::string>> string_list(const nlohmann::json& object, const char* name) {
    auto it = object.find(name);
    if (it == object.end()) return make_error(std::string("missing argument `") + name + "`");
    if (!it->is_array()) {
        return make_error(std::string("argument `") + name + "` must be an array of strings");
    }
    std::vector<std::string> out;
    out.reserve(it->size());
    for (const auto& item : *it) {
        if (!item.is_string()) {
            return make_error(std::string("argument `") + name + "` must be an array of strings");
        }
        out.push_back(item.get<std::string>());
    }
    return out;
}

// An optional string: absent and null both mean none.
Result<std::string> optional_string(const nlohmann::json& object, const char* name) {
    // An empty string sent by the page and no argument at all look the same to the callers, since
    // both come back as an empty string.
    auto it = object.find(name);
    if (it == object.end() || it->is_null()) return std::string();
    if (!it->is_string()) return make_error(std::string("argument `") + name + "` must be a string");
    return it->get<std::string>();
}

// A command taking {path} and answering f(path).
Command on_path(nlohmann::json (*answer)(const std::string&)) {
    // answer is a plain function pointer, so only a function or a lambda without captures fits,
    // and the copy kept in the command owns nothing.
    return {.run = [answer](ApplicationCore&, Invocation call, CommandReply reply) {
        auto object = args::object(call);
        if (!object) return reply(object.error());
        auto path = args::string_field(**object, "path");
        if (!path) return reply(path.error());
        reply(CommandOutput{answer(*path)});
    }};
}

void basename_command(ApplicationCore&, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto path = args::string_field(**object, "path");
    if (!path) return reply(path.error());
    auto extension = optional_string(**object, "ext");
    if (!extension) return reply(extension.error());
    reply(CommandOutput{nlohmann::json(basename(kStyle, *path, *extension))});
}

void join_command(ApplicationCore&, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto paths = string_list(**object, "paths");
    if (!paths) return reply(paths.error());
    reply(CommandOutput{nlohmann::json(join(kStyle, *paths))});
}

void resolve_command(ApplicationCore&, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto paths = string_list(**object, "paths");
    if (!paths) return reply(paths.error());
    // Read at each call instead of being kept, so a change of directory shows in the next answer.
    // A failed read fails the command even when the given paths are absolute.
    auto cwd = current_directory();
    if (!cwd) return reply(make_error("cannot read the current directory: " + cwd.error().message));
    reply(CommandOutput{nlohmann::json(resolve(kStyle, *paths, *cwd))});
}

}  // namespace

// Joins the recipe's base folder, then for a per-application folder the identifier and the part
// below it, then the caller's path. With base "/data", identifier "my.app", below "logs" and path
// "x/y.txt" the result is "/data/my.app/logs/x/y.txt"; a folder that is not per application gives
// "/data/x/y.txt".
Result<std::string> resolve_folder(const Backend& backend, std::string_view identifier,
                                   std::string_view directory, std::string_view path) {
    const FolderRecipe* recipe = find_folder(directory);
    if (recipe == nullptr) return make_error("unknown folder `" + std::string(directory) + "`");
    // Checked before joining: afterwards the ".." parts would already be folded away, and a path
    // that left the folder would look like a plain one.
    if (!stays_inside(kStyle, path)) {
        return make_error("path `" + std::string(path) + "` leaves the " + std::string(directory) +
                          " folder: give a relative path without `..` out of it");
    }
    auto base = backend.platform_folder(recipe->base);
    if (!base) return make_error("no " + std::string(directory) + " folder: " + base.error().message);
    std::vector<std::string> parts{*base};
    if (recipe->per_application) {
        parts.emplace_back(identifier);
        parts.emplace_back(recipe->below);
    }
    parts.emplace_back(path);
    // Resolving the absolute result drops a trailing separator.
    const std::string joined = join(kStyle, parts);
    // The joined path also stands in for the current directory: it is already absolute, so the
    // process's own directory need not be read, a step that can fail in resolve_command.
    return resolve(kStyle, std::vector<std::string>{joined}, joined);
}

namespace {

void resolve_directory_command(ApplicationCore& core, Invocation call, CommandReply reply) {
    auto object = args::object(call);
    if (!object) return reply(object.error());
    auto directory = args::string_field(**object, "directory");
    if (!directory) return reply(directory.error());
    // Without a path an empty last part is joined, and the answer is the folder itself.
    auto path = optional_string(**object, "path");
    if (!path) return reply(path.error());
    auto resolved = resolve_folder(core.backend(), core.definition().identifier, *directory, *path);
    if (!resolved) return reply(resolved.error());
    reply(CommandOutput{nlohmann::json(*resolved)});
}

}  // namespace

CommandGroup make_path_group() {
    CommandGroup group{"path", {}};
    group.commands.emplace("basename", Command{.run = basename_command});
    group.commands.emplace("dirname", on_path([](const std::string& p) {
        return nlohmann::json(dirname(kStyle, p));
    }));
    group.commands.emplace("extname", on_path([](const std::string& p) {
        return nlohmann::json(extname(kStyle, p));
    }));
    group.commands.emplace("is_absolute", on_path([](const std::string& p) {
        return nlohmann::json(is_absolute(kStyle, p));
    }));
    group.commands.emplace("normalize", on_path([](const std::string& p) {
        return nlohmann::json(normalize(kStyle, p));
    }));
    group.commands.emplace("join", Command{.run = join_command});
    group.commands.emplace("resolve", Command{.run = resolve_command});
    group.commands.emplace("resolve_directory", Command{.run = resolve_directory_command});
    return group;
}

}  // namespace veloria::host
