#pragma once
// A command table entry: name, kind, argument keys and function, bound once by `sync`, `worker`
// or `pool`. The function's parameters say what the call supplies, in order:
//
//     AppState&, SharedState&              the application state (not a key)
//     const std::shared_ptr<SharedState>&  the same, held by a long job until its body has ended
//     Call&                                the call itself, for a raw body and headers
//     any other type                       the argument under the next key, read by its json::Codec
//
// and its result becomes the reply: Result<T> answers the engine error's text (error_text.hpp) or T,
// std::expected<T, std::string> a text of the command's own or T; Bytes a raw reply; JsonText the
// JSON it holds; void and nullptr null; any other T its compact JSON.
//
//     Result<JsonText> source_info(SharedState& state, const std::string& id);
//     sync<source_info>("source_info", "id")

#include <array>
#include <cstddef>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "base/json_record.hpp"
#include "commands/args.hpp"
#include "commands/call.hpp"
#include "commands/error_text.hpp"
#include "commands/job_runner.hpp"
#include "commands/state.hpp"

namespace qv {

enum class CommandKind {
    Sync,    // runs at once on the thread that delivers the call
    Worker,  // a long command whose body runs on its own 256 MiB-stack worker thread
    Pool,    // a long command whose body runs on its task thread
};

struct Command;
using Prepared = std::expected<Job, std::string>;

struct Command {
    std::string_view name;
    CommandKind kind = CommandKind::Sync;
    std::array<std::string_view, 8> keys{};  // argument keys in reading order
    // Reads the arguments (the first failure is the answer) and binds them to the function.
    Prepared (*prepare)(const Command&, AppState&, Call&) = nullptr;
    // For Pool commands: the JSON answered instead of an error when the body throws.
    std::string_view fallback;
    // A long command whose work is small and bounded (a file's size and hash, a list, the wait for an
    // installer) runs at once, never waiting for a turn behind the heavy calls.
    bool quick = false;

    constexpr Command with_fallback(std::string_view json) const {
        Command copy = *this;
        copy.fallback = json;
        return copy;
    }
    constexpr Command without_turn() const {
        Command copy = *this;
        copy.quick = true;
        return copy;
    }
};

namespace detail {

template <typename P>
using Base = std::remove_cvref_t<P>;

template <typename P>
inline constexpr bool is_context =
    std::is_same_v<Base<P>, AppState> || std::is_same_v<Base<P>, SharedState> ||
    std::is_same_v<Base<P>, Call> || std::is_same_v<Base<P>, std::shared_ptr<SharedState>>;

// How a parameter is kept between reading and running: contexts by pointer, arguments by value.
template <typename P>
using Stored = std::conditional_t<is_context<P> && !std::is_same_v<Base<P>, std::shared_ptr<SharedState>>,
                                  Base<P>*, Base<P>>;

template <typename F>
struct Signature;
template <typename R, typename... P>
struct Signature<R (*)(P...)> {
    using Result = R;
    static constexpr std::size_t argument_count = (std::size_t{0} + ... + (is_context<P> ? 0 : 1));
};

struct Reading {
    const Command& command;
    AppState& state;
    Call& call;
    std::size_t next_key = 0;
};

template <typename P>
std::expected<Stored<P>, std::string> take(Reading& reading) {
    if constexpr (std::is_same_v<Base<P>, AppState>)
        return &reading.state;
    else if constexpr (std::is_same_v<Base<P>, SharedState>)
        return reading.state.shared().get();
    else if constexpr (std::is_same_v<Base<P>, std::shared_ptr<SharedState>>)
        return reading.state.shared();
    else if constexpr (std::is_same_v<Base<P>, Call>)
        return &reading.call;
    else
        return read_argument<Base<P>>(reading.call, reading.command.keys[reading.next_key++]);
}

template <typename P>
decltype(auto) give(Stored<P>& stored) {
    if constexpr (std::is_pointer_v<Stored<P>>)
        return *stored;
    else
        return std::move(stored);
}

template <typename T>
inline constexpr bool is_expected = false;
template <typename T, typename E>
inline constexpr bool is_expected<std::expected<T, E>> = true;

// Takes the result whole: most forms move out of it.
template <typename V>
Reply to_reply(V value) {  // NOLINT(performance-unnecessary-value-param)
    if constexpr (is_expected<V>) {
        if (!value) {
            if constexpr (std::is_same_v<typename V::error_type, EngineError>)
                return ErrorReply{error_text(value.error())};
            else
                return ErrorReply{std::move(value).error()};
        }
        if constexpr (std::is_void_v<typename V::value_type>)
            return JsonReply{"null"};
        else
            return to_reply(std::move(*value));
    } else if constexpr (std::is_same_v<V, Bytes>) {
        return BytesReply{std::move(value)};
    } else if constexpr (std::is_same_v<V, JsonText>) {
        return JsonReply{std::move(value.text)};
    } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
        return JsonReply{"null"};
    } else {
        return JsonReply{json::to_json(value)};
    }
}

template <auto Function, typename R, typename... P>
Prepared prepare(Reading& reading, R (*)(P...)) {
    std::tuple<std::optional<Stored<P>>...> taken;
    std::string error;
    const bool complete = [&]<std::size_t... I>(std::index_sequence<I...>) {
        return ([&] {
            auto value = take<P>(reading);
            if (!value) {
                error = std::move(value).error();
                return false;
            }
            std::get<I>(taken).emplace(std::move(*value));
            return true;
        }() && ...);
    }
    (std::index_sequence_for<P...>{});
    if (!complete) return std::unexpected(std::move(error));
    return Job([taken = std::move(taken)]() mutable -> Reply {
        return std::apply(
            [](auto&... stored) -> Reply {
                if constexpr (std::is_void_v<R>) {
                    Function(give<P>(*stored)...);
                    return JsonReply{"null"};
                } else {
                    return to_reply(Function(give<P>(*stored)...));
                }
            },
            taken);
    });
}

template <auto Function>
Prepared prepare_call(const Command& command, AppState& state, Call& call) {
    Reading reading{command, state, call};
    return prepare<Function>(reading, Function);
}

template <auto Function, CommandKind Kind, typename... Keys>
constexpr Command bind(std::string_view name, Keys... keys) {
    static_assert(sizeof...(Keys) == Signature<decltype(Function)>::argument_count,
                  "one key for each parameter that is read from the arguments");
    return Command{name, Kind, {std::string_view(keys)...}, &prepare_call<Function>, {}};
}

}  // namespace detail

template <auto Function, typename... Keys>
constexpr Command sync(std::string_view name, Keys... keys) {
    return detail::bind<Function, CommandKind::Sync>(name, keys...);
}

template <auto Function, typename... Keys>
constexpr Command worker(std::string_view name, Keys... keys) {
    return detail::bind<Function, CommandKind::Worker>(name, keys...);
}

template <auto Function, typename... Keys>
constexpr Command pool(std::string_view name, Keys... keys) {
    return detail::bind<Function, CommandKind::Pool>(name, keys...);
}

// The table, in table.cpp.
std::span<const Command> command_table();
const Command* find_command(std::string_view name);

// Runs one call of the command and answers it once, as dispatch_command does after finding it.
void run_command(const Command& command, AppState& state, Call call, ReplyFn reply);

}  // namespace qv
