#pragma once
// Text recognition of an export's page pictures on several threads, while the pages after them are
// composed: recognition takes seconds a page, drawing and writing a page far less.
//
// What bites:
// - The recogniser is called from the pool's threads, several calls at once: it must be safe for that.
// - At most `held` pictures, and no more than `held_bytes` of their pixels unless there is only one,
//   are waiting or being read at any time; handing over one more waits until a reader is done with
//   one, so memory stays bounded however many pages become pictures, and however large they are.
// - Threads start with the first picture: an export without one starts none.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "writer/output_document.hpp"

namespace qv {

class PageRecognition {
  public:
    static constexpr std::size_t kHeldPixelBytes = std::size_t{512} << 20;

    PageRecognition(const OcrRecognizer& recognizer, unsigned threads, std::size_t held,
                    std::size_t held_bytes = kHeldPixelBytes);
    ~PageRecognition();  // pictures not yet read are dropped; those being read are finished first
    PageRecognition(const PageRecognition&) = delete;
    PageRecognition& operator=(const PageRecognition&) = delete;

    // Queues the picture of the output page at `position` (each position once).
    void submit(std::size_t position, Bytes rgba, std::uint32_t width, std::uint32_t height);

    // The words of that page, once read; waits for them. A position never submitted, or taken
    // before, is an error.
    Result<std::vector<RecognizedWord>> take(std::size_t position);

    // Threads for an export on this machine: one core is left to the composition of pages.
    static unsigned default_threads();

  private:
    struct Picture {
        std::size_t position = 0;
        Bytes rgba;
        std::uint32_t width = 0, height = 0;
    };

    void read_pictures();
    void start_threads();
    Result<std::vector<RecognizedWord>> recognise(const Picture& picture) const;

    const OcrRecognizer& recognizer_;
    const unsigned threads_;
    const std::size_t held_;
    const std::size_t held_bytes_limit_;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Picture> waiting_;
    std::size_t reading_ = 0;
    std::size_t held_bytes_ = 0;  // of the pictures waiting or being read
    std::map<std::size_t, Result<std::vector<RecognizedWord>>> done_;
    std::vector<std::size_t> submitted_;
    bool stopping_ = false;
    std::vector<std::jthread> workers_;
};

}  // namespace qv
