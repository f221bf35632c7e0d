/*
 * Runs small command bodies through the sync, worker and pool wrappers and checks how results, bad
 * arguments, exceptions and a failed thread start become replies. Later tests hold calls open to
 * observe which of them run together and in what order waiting ones start. Bodies are plain
 * functions given as template arguments, so they reach a test's locals through the global pointers
 * and the counter here, which a test must set before it makes its calls. Callbacks may come on
 * other threads, hence the locks and atomics.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <atomic>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <thread>

#include "commands/tests/test_support.hpp"

namespace qv {
namespace {

using namespace testing_support;

// Shared by the whole program, so a test sets it to 0 before counting. Atomic because counted runs
// on a worker thread while the test reads it.
std::atomic<int> bodies_run{0};

std::string counted(const std::string& text) {
    ++bodies_run;
    return text;
}

// The exception's own text, "broken", does not reach the reply; the tests expect a fixed message
// for each kind of wrapper.
[[noreturn]] std::string throws() {
    throw std::runtime_error("broken");
}

// Uses about 64 MiB of stack, which only a worker thread has.
std::uint64_t deep(std::uint64_t depth) {
    // One array of 4096 bytes per level: a depth of 16000 needs at least 65,536,000 bytes.
    // Volatile keeps the array from being optimised away.
    volatile char frame[4096] = {};
    frame[0] = static_cast<char>(depth);
    // Reading the frame after the inner call keeps that call from becoming a jump that reuses the
    // stack. The product adds 0, so the result equals the depth: deep(2) is 1 + 1 + 0 = 2.
    return depth == 0 ? frame[0] : 1 + deep(depth - 1) + static_cast<std::uint64_t>(frame[0] * 0);
}

std::uint64_t recurse(std::uint64_t depth) {
    return deep(depth);
}

Bytes bytes_reply() {
    return to_bytes("%PDF");
}
JsonText text_reply() {
    return {"[1,2]"};
}
void nothing() {}
// The quote, the backslash and the Hebrew letter show that error text is passed on as it stands,
// not escaped as JSON.
std::expected<std::string, std::string> refuses() {
    return std::unexpected("quote \" and \\ and א");
}

TEST(Dispatch, MatchesNamesExactly) {
    AppState state("/data", {});
    EXPECT_EQ(show(answer(state, json_call("App_Info", "{}"))), "error: not found");
    EXPECT_EQ(show(answer(state, json_call("open_files", "{}"))), "error: not found");
    EXPECT_EQ(command_not_found_text("nope"), "Command nope not found");
    // rfind with position 0 can match at the start only, so a result of 0 means "begins with". The
    // default font that follows depends on the system.
    EXPECT_EQ(
        show(answer(state, json_call("app_info", "{}"))).rfind(R"({"version":"1.2.0","dataDir":"/data",)", 0),
        0u);
}

TEST(Dispatch, EachNameIsInTheTableOnce) {
    std::set<std::string_view> names;
    for (const Command& command : command_table())
        EXPECT_TRUE(names.insert(command.name).second) << command.name;
}

TEST(Dispatch, RepliesTakeTheFormOfTheResult) {
    AppState state("", {});
    EXPECT_EQ(show(answer(state, sync<bytes_reply>("b"), json_call("b", "{}"))), "bytes: %PDF");
    EXPECT_EQ(show(answer(state, sync<text_reply>("t"), json_call("t", "{}"))), "[1,2]");
    EXPECT_EQ(show(answer(state, worker<nothing>("n"), json_call("n", "{}"))), "null");
    EXPECT_EQ(show(answer(state, worker<refuses>("r"), json_call("r", "{}"))),
              "error: quote \" and \\ and א");
}

TEST(Dispatch, WorkerRunsDeepBodiesAndSurvivesAPanic) {
    AppState state("", {});
    // The second argument of worker names the JSON key from which the body's parameter is read.
    const Command deep_command = worker<recurse>("deep", "depth");
    EXPECT_EQ(show(answer(state, deep_command, json_call("deep", R"({"depth":16000})"))), "16000");
    EXPECT_EQ(show(answer(state, worker<throws>("t"), json_call("t", "{}"))),
              "error: internal error (worker panicked)");
    // Running the same command again after the exception shows that later worker calls are still
    // served.
    EXPECT_EQ(show(answer(state, deep_command, json_call("deep", R"({"depth":1})"))), "1");
    EXPECT_EQ(show(answer(state, pool<throws>("p"), json_call("p", "{}"))),
              "error: internal error (task panicked)");
    // A fallback takes the place of the panic message, so the caller sees an ordinary "[]" instead
    // of an error.
    EXPECT_EQ(show(answer(state, pool<throws>("p").with_fallback("[]"), json_call("p", "{}"))), "[]");
    EXPECT_EQ(show(answer(state, sync<throws>("s"), json_call("s", "{}"))),
              "error: internal error (command panicked)");
}

// Address space in use, from Linux's process status. The number starts after the seven characters
// of "VmSize:"; stoull skips the blanks and stops at the unit. The figure is in units of 1024
// bytes, so 2048 gives 2,097,152. Returns 0 if the line is not found.
std::size_t mapped_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmSize:")) return std::stoull(line.substr(7)) * 1024;
    return 0;
}

TEST(Dispatch, AWorkerThatCannotStartIsAnsweredAndItsJobDropped) {
    // Leave room for a few ordinary pages but not for a 256 MiB stack.
    rlimit before{};
    ::getrlimit(RLIMIT_AS, &before);
    // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise the
    // soft one again afterwards.
    rlimit tight = before;
    tight.rlim_cur = mapped_bytes() + (std::size_t{64} << 20);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
    // The job captures a copy of this pointer, so its use count tells whether the job still
    // exists: 2 while the closure lives, 1 once it has been destroyed.
    auto held = std::make_shared<int>(0);
    bool ran = false;
    const Reply reply = run_on_worker([&ran, held]() -> Reply {
        ran = true;
        return JsonReply{"null"};
    });
    ::setrlimit(RLIMIT_AS, &before);
    // The old limit is already back at this point, so the comparisons and their strings have
    // memory to work with.
    EXPECT_EQ(show(reply), "error: Resource temporarily unavailable (os error 11)");
    EXPECT_FALSE(ran);
    EXPECT_EQ(held.use_count(), 1);
}

TEST(Dispatch, ABadArgumentRunsNothing) {
    AppState state("", {});
    bodies_run = 0;
    EXPECT_EQ(show(answer(state, worker<counted>("c", "text"), json_call("c", R"({"text":1})"))),
              "error: invalid args `text` for command `c`: invalid type: integer `1`, expected a string");
    // Arguments are read before the body is entered, so one of the wrong type leaves the counter
    // at 0.
    EXPECT_EQ(bodies_run, 0);
    EXPECT_EQ(show(answer(state, worker<counted>("c", "text"), json_call("c", R"({"text":"x"})"))), R"("x")");
    EXPECT_EQ(bodies_run, 1);
}

// The first call finishes only once the second has been answered.
std::promise<void>* second_answered = nullptr;

std::string first_waits() {
    second_answered->get_future().wait();
    return "first";
}

std::string second_goes() {
    return "second";
}

// The first body cannot return until the second call is answered. If the second were held back
// until the first ended, this test would never finish.
TEST(Dispatch, LongCallsRunSideBySideAndAnswerAsTheyFinish) {
    AppState state("", {});
    std::promise<void> answered;
    second_answered = &answered;
    std::mutex mutex;
    std::vector<std::string> answers;
    std::promise<void> both;
    const auto record = [&](const Reply& reply) {
        // The two replies may arrive on different threads, and answers is shared between them.
        const std::lock_guard lock(mutex);
        answers.push_back(show(reply));
        // Lets first_waits go on. The quotes belong to the compared text because a string result
        // is shown as JSON.
        if (answers.back() == R"("second")") answered.set_value();
        if (answers.size() == 2) both.set_value();
    };
    run_command(worker<first_waits>("first"), state, json_call("first", "{}"), record);
    run_command(worker<second_goes>("second"), state, json_call("second", "{}"), record);
    both.get_future().wait();
    // The promise both is set while the callback still holds the lock, so the tasks must end
    // before answers is read and the locals go away.
    wait_for_tasks();
    EXPECT_EQ(answers, (std::vector<std::string>{R"("second")", R"("first")"}));
}

// Each call records that it started, then holds its turn until the test lets it go.
struct Held {
    // Guards both started and released; the test and the bodies take it before touching either.
    std::mutex mutex;
    // Signalled for a start as well as for a release, so waiters check their own condition again
    // on waking.
    std::condition_variable changed;
    std::vector<std::uint64_t> started;
    std::set<std::uint64_t> released;
};
Held* held = nullptr;

std::uint64_t holds(std::uint64_t n) {
    std::unique_lock lock(held->mutex);
    held->started.push_back(n);
    held->changed.notify_all();
    // Waiting gives up the lock, so other calls can record their start. The condition is tested
    // before sleeping, so a release made earlier is not missed.
    held->changed.wait(lock, [&] { return held->released.contains(n); });
    return n;
}

// Polls for about ten seconds, 2000 times 5 ms, then looks a last time. Returns false instead of
// hanging, which lets the caller fail and clean up.
bool wait_until(const std::function<bool()>& done) {
    for (int k = 0; k < 2000; ++k) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return done();
}

// Makes three calls more than may run at once. With 4 at once, calls 0 to 3 start and 4, 5 and 6
// wait; releasing 0 lets 4 in, and so on.
TEST(Dispatch, LongCallsBeyondTheCoresWaitTheirTurnInOrder) {
    AppState state("/data", {});
    Held record;
    held = &record;
    const std::size_t at_once = long_calls_at_once();
    const Command command = worker<holds>("holds", "n");
    std::atomic<std::size_t> answered{0};
    const auto count = [&](const Reply&) { ++answered; };
    for (std::size_t n = 0; n < at_once + 3; ++n)
        run_command(command, state, json_call("holds", R"({"n":)" + std::to_string(n) + "}"), count);
    const auto started = [&] {
        const std::lock_guard lock(record.mutex);
        return record.started.size();
    };
    // Whatever fails below, every call is let go and answered before the test ends.
    const auto release_all = [&] {
        {
            const std::lock_guard lock(record.mutex);
            for (std::size_t n = 0; n < at_once + 3; ++n) record.released.insert(n);
        }
        record.changed.notify_all();
        wait_for_tasks();
    };
    // Used as a scope guard: the deleter frees nothing but runs release_all, even when an ASSERT
    // returns early. It is declared after the locals that the calls use, so it is destroyed before
    // them. On success release_all runs twice, which does no harm.
    const std::unique_ptr<Held, std::function<void(Held*)>> guard(&record, [&](Held*) { release_all(); });
    ASSERT_TRUE(wait_until([&] { return started() == at_once && long_call_queue().waiting() == 3; }));
    // Gives a call that wrongly skipped the queue time to show itself in the count below.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(started(), at_once);

    // Neither a short call nor a long one that fails on its arguments waits for a turn.
    EXPECT_EQ(show(answer(state, json_call("app_info", "{}"))).rfind(R"({"version")", 0), 0u);
    EXPECT_EQ(
        show(answer(state, command, json_call("holds", R"({"n":"x"})"))).rfind("error: invalid args", 0), 0u);
    // Nor do the long commands of small, bounded work: a file's facts are answered while every turn
    // is taken.
    for (const char* quick : {R"({"path":"/nonexistent/file.pdf","hash":true})", R"({})"}) {
        const std::string name = quick[1] == 'p' ? "file_info" : "ocr_languages";
        std::promise<std::string> reply;
        run_command(*find_command(name), state, json_call(name, quick),
                    [&](const Reply& r) { reply.set_value(show(r)); });
        std::future<std::string> answered_now = reply.get_future();
        ASSERT_EQ(answered_now.wait_for(std::chrono::seconds(20)), std::future_status::ready) << name;
        EXPECT_EQ(answered_now.get().rfind("error", 0), std::string::npos) << name;
    }
    EXPECT_EQ(long_call_queue().waiting(), 3u);

    // Each call that ends lets the next one in the order they were made.
    for (std::size_t k = 0; k < 3; ++k) {
        {
            const std::lock_guard lock(record.mutex);
            record.released.insert(k);
        }
        record.changed.notify_all();
        // Waits for exactly one new start per release. With 4 at once and k = 0, five have started
        // and the last is number 4.
        ASSERT_TRUE(wait_until([&] { return started() == at_once + k + 1; }));
        const std::lock_guard lock(record.mutex);
        EXPECT_EQ(record.started.back(), at_once + k);
    }
    release_all();
    EXPECT_EQ(answered, at_once + 3);
    EXPECT_EQ(long_call_queue().running(), 0u);
    EXPECT_EQ(long_call_queue().waiting(), 0u);
}

}  // namespace
}  // namespace qv
