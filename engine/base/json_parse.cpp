/*
 * Reads JSON text through nlohmann's event parser, with a different handler for each purpose.
 * Builder makes a tree and notes repeated keys, Compactor writes compact text as the events
 * arrive, and Locator goes over a text again in search of the place an error's path names. The
 * iterator that feeds the parser updates the handler's own count of bytes taken, which is how
 * events get a position. Repeated keys reach the record readers through a thread-local pointer
 * that RepeatedKeysScope sets and puts back.
 */
#include <algorithm>
#include <iterator>

#include "base/json.hpp"

namespace qv::json {
namespace {

// Deeper texts are refused: the writer and the readers recurse once per level.
constexpr std::size_t max_depth = 128;

// A character iterator that tells how many bytes the parser has taken so far, so that events can
// be placed in the text. The parser looks one character past a number.
class CountingIterator {
  public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    // The parser copies its iterators, so the count lives outside them and is shared by pointer.
    // Making an iterator leaves the count alone; moving one forward sets it.
    CountingIterator(std::string_view text, std::size_t at, std::size_t* taken)
        : at_(text.begin() + at), begin_(text.begin()), taken_(taken) {}
    reference operator*() const { return *at_; }
    CountingIterator& operator++() {
        ++at_;
        *taken_ = static_cast<std::size_t>(at_ - begin_);
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

  private:
    std::string_view::const_iterator at_;
    std::string_view::const_iterator begin_;
    std::size_t* taken_;
};

struct Position {
    std::size_t line;
    std::size_t column;
};

Position position_at(std::string_view text, std::size_t offset) {
    offset = std::min(offset, text.size());
    const std::string_view before = text.substr(0, offset);
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t line_start = before.rfind('\n');
    const std::size_t column = line_start == std::string_view::npos ? offset : offset - line_start - 1;
    return {line, column};
}

JsonError error_at(std::string message, std::string_view text, std::size_t offset) {
    const Position at = position_at(text, offset);
    return {std::move(message), at.line, at.column};
}

// nlohmann's message without its own prefix and position.
std::string syntax_message(const std::string& what) {
    const std::size_t column = what.find("column ");
    const std::size_t start = column == std::string::npos ? std::string::npos : what.find(": ", column);
    if (start != std::string::npos) return what.substr(start + 2);
    // Messages without a position, such as that for a number out of range, lose just the bracketed
    // prefix.
    const std::size_t colon = what.find("] ");
    return colon == std::string::npos ? what : what.substr(colon + 2);
}

// `taken` must be the handler's own counter, since its events read it during the run. The callers
// ignore the result and look at what the handler recorded. Text after the first value is a syntax
// error, as sax_parse is strict by default.
template <typename Handler>
bool run_parser(std::string_view text, Handler& handler, std::size_t& taken) {
    const CountingIterator first(text, 0, &taken);
    const CountingIterator last(text, text.size(), &taken);
    return Value::sax_parse(first, last, &handler);
}

}  // namespace

namespace detail {

struct RepeatedKeys {
    // A view, so the caller's text must outlive this object: repeated_key_error works out lines
    // and columns from it later.
    std::string_view text;
    // The offset just after the second occurrence of each repeated key, by the object's member map,
    // whose address stays put while the value is moved.
    std::map<const Value::object_t*, std::map<std::string, std::size_t, std::less<>>> by_object;
};

}  // namespace detail

namespace {

// Builds the value as nlohmann's own DOM parser would, and also notes repeated keys and the depth.
class Builder : public nlohmann::json_sax<Value> {
  public:
    Builder(std::string_view text, detail::RepeatedKeys& repeated) : text_(text), repeated_(repeated) {}

    bool null() override { return add(Value(nullptr)); }
    bool boolean(bool value) override { return add(Value(value)); }
    bool number_integer(number_integer_t value) override { return add(Value(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(Value(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(Value(value)); }
    bool string(string_t& value) override { return add(Value(std::move(value))); }
    bool binary(binary_t& value) override { return add(Value::binary(std::move(value))); }

    bool start_object(std::size_t) override { return open(Value::object()); }
    bool start_array(std::size_t) override { return open(Value::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    // Called before the colon is read, so `taken` stands just after the closing quote: in
    // {"a":1,"a":2} the second key is noted at 10. emplace keeps the first note when a key comes a
    // third time.
    bool key(string_t& name) override {
        const auto& members = stack_.back()->get_ref<const Value::object_t&>();
        if (members.contains(name)) repeated_.by_object[&members].emplace(name, taken);
        key_ = std::move(name);
        return true;
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        error = error_at(syntax_message(ex.what()), text_, position);
        return false;
    }

    std::size_t taken = 0;
    Value root;
    std::optional<JsonError> error;

  private:
    // Moves a value to where it belongs in the tree (the root, the end of the open array or the
    // slot of the last key) and returns its address there, which `open` needs.
    Value* place(Value value) {
        if (stack_.empty()) {
            root = std::move(value);
            return &root;
        }
        Value& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Value& slot = parent[key_];
        // Assigning, not inserting, makes the last value of a repeated key win.
        slot = std::move(value);
        return &slot;
    }

    bool add(Value value) {
        place(std::move(value));
        return true;
    }

    bool open(Value container) {
        // 128 containers may be open at once and the 129th is refused. The parser does not call
        // parse_error when a handler stops it, so the error is set here.
        if (stack_.size() >= max_depth) {
            error = error_at("recursion limit exceeded", text_, taken);
            return false;
        }
        // The pointer stays valid while the container is open: its parent receives no further
        // value until it is closed, so an array above it cannot grow and move its elements.
        stack_.push_back(place(std::move(container)));
        return true;
    }

    bool close() {
        // The container already sits in the tree, so closing it just makes its parent current
        // again.
        stack_.pop_back();
        return true;
    }

    std::string_view text_;
    detail::RepeatedKeys& repeated_;
    std::vector<Value*> stack_;
    // One key is enough for all levels, because its value is placed before another key can arrive.
    std::string key_;
};

// Walks the text again to find where the value at a path ends.
class Locator : public nlohmann::json_sax<Value> {
  public:
    Locator(std::string_view text, const std::vector<PathStep>& target) : text_(text), target_(target) {}

    bool null() override { return scalar(); }
    bool boolean(bool) override { return scalar(); }
    bool number_integer(number_integer_t) override { return number(); }
    bool number_unsigned(number_unsigned_t) override { return number(); }
    bool number_float(number_float_t, const string_t&) override { return number(); }
    bool string(string_t&) override { return scalar(); }
    bool binary(binary_t&) override { return scalar(); }
    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override { return open(); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        containers_.back().key = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

    std::size_t taken = 0;
    std::optional<std::size_t> found;

  private:
    struct Container {
        std::size_t next_index = 0;
        std::string key;
        bool is_array = false;
    };

    // Adds the value's step to the path. The root has no container around it and adds none, so an
    // empty path stands for the root.
    void begin_value() {
        if (containers_.empty()) return;
        Container& parent = containers_.back();
        if (parent.is_array)
            path_.emplace_back(parent.next_index++);
        else
            path_.emplace_back(parent.key);
    }

    bool end_value() {
        // Compared when a value ends, so a matching object is placed at its closing brace.
        // Returning false stops the parser, as the rest of the text no longer matters.
        if (path_ == target_) {
            found = taken;
            return false;
        }
        // The path is empty here when the root itself ends without a match.
        if (!path_.empty()) path_.pop_back();
        return true;
    }

    // The parser has read one character past a number, unless the text ended there.
    bool number() {
        // A last byte that can belong to a number means that the text ended with it. In {"a":12}
        // the brace has been taken too, so the count goes from 8 back to 7, the end of the number.
        const bool looked_ahead =
            taken > 0 && taken <= text_.size() &&
            std::string_view("0123456789+-.eE").find(text_[taken - 1]) == std::string_view::npos;
        if (looked_ahead) --taken;
        const bool go_on = scalar();
        // The parser keeps the character it looked at and does not take it again, so without this
        // a container closed by it would end one byte early.
        if (looked_ahead) ++taken;
        return go_on;
    }

    bool scalar() {
        begin_value();
        return end_value();
    }

    bool open() {
        begin_value();
        containers_.push_back({});
        return true;
    }

    bool close() {
        // Popped before the comparison, so that the path left is the container's own.
        containers_.pop_back();
        return end_value();
    }

    std::string_view text_;
    const std::vector<PathStep>& target_;
    std::vector<PathStep> path_;
    std::vector<Container> containers_;
};

// Writes each value as the parser meets it, so no tree is built.
class Compactor : public nlohmann::json_sax<Value> {
  public:
    // The writer appends to the caller's string, which must outlive this object and holds partial
    // text after a failure.
    Compactor(std::string_view text, std::string& out) : text_(text), writer_(out) {}

    bool null() override {
        return wrote([&] { writer_.null(); });
    }
    bool boolean(bool value) override {
        return wrote([&] { writer_.boolean(value); });
    }
    bool number_integer(number_integer_t value) override {
        // The braces pick the writer's 64-bit overload and would not compile if the conversion
        // could lose digits.
        return wrote([&] { writer_.number(std::int64_t{value}); });
    }
    bool number_unsigned(number_unsigned_t value) override {
        return wrote([&] { writer_.number(std::uint64_t{value}); });
    }
    bool number_float(number_float_t value, const string_t&) override {
        return wrote([&] { writer_.number(value); });
    }
    bool string(string_t& value) override {
        return wrote([&] { writer_.string(value); });
    }
    bool binary(binary_t&) override { return false; }  // JSON text holds none

    bool start_object(std::size_t) override { return open(&Writer::begin_object); }
    bool start_array(std::size_t) override { return open(&Writer::begin_array); }
    bool end_object() override { return close(&Writer::end_object); }
    bool end_array() override { return close(&Writer::end_array); }
    // The writer puts the name out at once and nothing is remembered, so repeated keys pass
    // through in their order.
    bool key(string_t& name) override {
        return wrote([&] { writer_.key(name); });
    }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        error = error_at(syntax_message(ex.what()), text_, position);
        return false;
    }

    std::size_t taken = 0;
    std::optional<JsonError> error;

  private:
    // Gives the parser the `true` it needs to go on, as the writer's methods return nothing.
    template <typename F>
    static bool wrote(F write) {
        write();
        return true;
    }

    // Objects and arrays share the depth check by passing the writer's method. The limit is
    // Builder's, but with no tree a plain count replaces the stack.
    bool open(void (Writer::*begin)()) {
        if (depth_ >= max_depth) {
            error = error_at("recursion limit exceeded", text_, taken);
            return false;
        }
        ++depth_;
        (writer_.*begin)();
        return true;
    }

    bool close(void (Writer::*end)()) {
        // Cannot go below 0, since the parser reports an end only for a container it has started.
        --depth_;
        (writer_.*end)();
        return true;
    }

    std::string_view text_;
    Writer writer_;
    std::size_t depth_ = 0;
};

// Null when the text being read repeats no key or no scope is alive. Being per thread, it lets
// threads read different texts at once.
thread_local const detail::RepeatedKeys* current_keys = nullptr;

}  // namespace

namespace detail {

// Parses the text into a tree plus its repeated keys. A syntax or depth error is answered before
// the search for a NUL, so the earlier fault is the one reported.
Read<ParsedText> parse_text(std::string_view text) {
    auto repeated = std::make_shared<RepeatedKeys>();
    repeated->text = text;
    Builder builder(text, *repeated);
    try {
        run_parser(text, builder, builder.taken);
    } catch (const std::exception& ex) {
        // The parser reports its faults through the handler; this is only a guard.
        return std::unexpected(error_at(syntax_message(ex.what()), text, builder.taken));
    }
    if (builder.error) return std::unexpected(std::move(*builder.error));
    // nlohmann's lexer takes a NUL byte for the end of the input, so a text with anything after a
    // NUL would pass. Inside a string it refuses one itself; elsewhere no JSON text holds one.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return std::unexpected(error_at(
            "syntax error while parsing value - unexpected NUL; expected end of input", text, nul + 1));
    // A null pointer spares the readers the lookup in the usual case.
    if (repeated->by_object.empty()) repeated.reset();
    // The root has to be moved: a copy would have object maps at other addresses, and the notes
    // would no longer be found.
    return ParsedText{std::move(builder.root), std::move(repeated)};
}

// Remembering the previous keys lets scopes nest: a text read in the middle of another hides the
// outer notes, even when its own are null, until its scope ends.
RepeatedKeysScope::RepeatedKeysScope(const RepeatedKeys* keys) : previous_(current_keys) {
    current_keys = keys;
}

RepeatedKeysScope::~RepeatedKeysScope() {
    current_keys = previous_;
}

// Finds the object by address, so it must be the one in the parsed tree and not a copy; a value
// that is no object makes get_ref throw.
std::optional<JsonError> repeated_key_error(const Value& object, std::string_view key) {
    if (current_keys == nullptr) return std::nullopt;
    const auto in_object = current_keys->by_object.find(&object.get_ref<const Value::object_t&>());
    if (in_object == current_keys->by_object.end()) return std::nullopt;
    const auto repeat = in_object->second.find(key);
    if (repeat == in_object->second.end()) return std::nullopt;
    // The error carries its line already, so `locate` leaves it as it is.
    return error_at("duplicate field `" + std::string(key) + "`", current_keys->text, repeat->second);
}

void locate(JsonError& error, std::string_view text) {
    // Lines count from 1, so 0 means not yet placed.
    if (error.line != 0) return;
    Locator locator(text, error.path);
    try {
        run_parser(text, locator, locator.taken);
    } catch (const std::exception&) {
        locator.found.reset();  // unplaceable: the end of the text is the best guess
    }
    const Position at = position_at(text, locator.found.value_or(text.size()));
    error.line = at.line;
    error.column = at.column;
}

}  // namespace detail

Read<std::string> compact_json_text(std::string_view text) {
    std::string out;
    Compactor compactor(text, out);
    try {
        run_parser(text, compactor, compactor.taken);
    } catch (const std::exception& ex) {
        return std::unexpected(error_at(syntax_message(ex.what()), text, compactor.taken));
    }
    // The text written up to the fault is dropped with `out`.
    if (compactor.error) return std::unexpected(std::move(*compactor.error));
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        return std::unexpected(error_at(
            "syntax error while parsing value - unexpected NUL; expected end of input", text, nul + 1));
    return out;
}

Read<Value> parse_json_value(std::string_view text) {
    auto parsed = detail::parse_text(text);
    if (!parsed) return std::unexpected(std::move(parsed).error());
    // The notes on repeated keys are dropped here, as a free value just keeps the last one.
    return std::move(parsed->value);
}

}  // namespace qv::json
