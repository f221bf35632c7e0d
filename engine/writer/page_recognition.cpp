/*
 * Passes a picture from submit through waiting_ to a reader thread, which stores the words in
 * done_ under the page's position until take collects them. mutex_ guards this shared state and is
 * released while a picture is being read, so submit and take are not held up by the recogniser
 * itself. Readers, submit and take wait on the same condition variable for different things, which
 * is why a change wakes all of them.
 */
#include "writer/page_recognition.hpp"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace qv {

PageRecognition::PageRecognition(const OcrRecognizer& recognizer, unsigned threads, std::size_t held,
                                 std::size_t held_bytes)
    : recognizer_(recognizer),
      threads_(std::max(threads, 1U)),
      held_(std::max<std::size_t>(held, 1)),
      held_bytes_limit_(held_bytes) {}

PageRecognition::~PageRecognition() {
    {
        const std::scoped_lock lock(mutex_);
        stopping_ = true;
        waiting_.clear();
    }
    changed_.notify_all();
    // The lock has to be free by now: a reader needs it to store its words and to see stopping_
    // before it can be joined.
    workers_.clear();  // joins
}

unsigned PageRecognition::default_threads() {
    // Each reader holds its own models and working memory, some tens of megabytes.
    const unsigned cores = std::thread::hardware_concurrency();
    // The system may report 0 cores when it does not know, which gives 1 thread just as a single
    // core does; 8 cores give 7, and 32 are capped at 12.
    return std::clamp(cores > 1 ? cores - 1 : 1U, 1U, 12U);
}

// Fewer threads than asked for when the system gives no more; with none, submit reads each picture
// itself.
void PageRecognition::start_threads() {
    try {
        while (workers_.size() < threads_) workers_.emplace_back([this] { read_pictures(); });
    } catch (const std::system_error&) {
        return;
    }
}

Result<std::vector<RecognizedWord>> PageRecognition::recognise(const Picture& picture) const {
    // An exception leaving a reader thread would end the process, so it becomes an error that take
    // hands out for this page.
    try {
        return recognizer_({picture.rgba, picture.width, picture.height, picture.position});
    } catch (const std::exception& error) {
        return fail(EngineError::image(std::string("text recognition failed: ") + error.what()));
    }
}

void PageRecognition::submit(std::size_t position, Bytes rgba, std::uint32_t width, std::uint32_t height) {
    Picture picture{position, std::move(rgba), width, height};
    std::unique_lock lock(mutex_);
    submitted_.push_back(position);
    if (workers_.empty()) start_threads();
    if (workers_.empty()) {
        lock.unlock();
        Result<std::vector<RecognizedWord>> words = recognise(picture);
        lock.lock();
        done_.insert_or_assign(position, std::move(words));
        return;
    }
    const std::size_t bytes = picture.rgba.size();
    changed_.wait(lock, [&] {
        const std::size_t held = waiting_.size() + reading_;
        // With nothing held, a picture of any size is let in, or one above the limit would wait
        // forever. With a limit of 512 MiB and 300 MiB held, a picture of 250 MiB waits even if
        // the count leaves room.
        return held == 0 || (held < held_ && held_bytes_ + bytes <= held_bytes_limit_);
    });
    held_bytes_ += bytes;
    waiting_.push_back(std::move(picture));
    changed_.notify_all();
}

void PageRecognition::read_pictures() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        if (stopping_) return;
        Picture picture = std::move(waiting_.front());
        waiting_.pop_front();
        ++reading_;
        lock.unlock();
        Result<std::vector<RecognizedWord>> words = recognise(picture);
        const std::size_t position = picture.position, bytes = picture.rgba.size();
        picture = {};  // the pixels go before the lock is taken again
        lock.lock();
        --reading_;
        held_bytes_ -= bytes;
        done_.insert_or_assign(position, std::move(words));
        changed_.notify_all();
    }
}

Result<std::vector<RecognizedWord>> PageRecognition::take(std::size_t position) {
    std::unique_lock lock(mutex_);
    // Without this check, a position never submitted or already taken would wait on done_ forever.
    if (std::ranges::find(submitted_, position) == submitted_.end())
        return fail(
            EngineError::invalid_input("no picture of page " + std::to_string(position) + " was read"));
    changed_.wait(lock, [&] { return done_.contains(position); });
    auto found = done_.find(position);
    Result<std::vector<RecognizedWord>> words = std::move(found->second);
    done_.erase(found);
    // Found again: the list may have grown while this waited.
    submitted_.erase(std::ranges::find(submitted_, position));
    return words;
}

}  // namespace qv
