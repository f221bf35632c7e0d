/*
 * Runs page recognition on worker threads with fake recognisers: pictures are submitted under a
 * position and their words taken back by that same position. The fakes put the pixel value and the
 * position into the word, so a mix-up between pages shows in the text. The tests cover order, the
 * bounds on pictures held, failures that stay with one page, and ending early.
 */
#include "writer/page_recognition.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace qv {
namespace {

using namespace std::chrono_literals;

// A picture of one pixel whose red value names it; the recogniser reads that value back as a word.
Bytes picture_of(std::uint8_t value) {
    // Four bytes of RGBA, a size the byte bounds in the tests below count on.
    return Bytes{value, 0, 0, 255};
}

Result<std::vector<RecognizedWord>> read_value(const RecognitionImage& image) {
    // A red value of 103 at position 6 reads as "103@6".
    return std::vector<RecognizedWord>{
        {std::to_string(image.rgba[0]) + "@" + std::to_string(image.position), 0, 0, 1, 1}};
}

// Holds every reader until opened, and counts the readers held.
class Gate {
  public:
    Result<std::vector<RecognizedWord>> pass(const RecognitionImage& image) {
        std::unique_lock lock(mutex_);
        ++held_;
        // The predicate guards against spurious wake-ups and lets a reader that arrives after
        // opening go straight through, since open_ is never reset.
        opened_.wait(lock, [this] { return open_; });
        --held_;
        return read_value(image);
    }
    void open() {
        {
            const std::scoped_lock lock(mutex_);
            open_ = true;
        }
        // Several readers may be waiting, so all are woken, after the lock is released so that
        // they can take it.
        opened_.notify_all();
    }
    int held() {
        const std::scoped_lock lock(mutex_);
        return held_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = false;
    int held_ = 0;
};

TEST(PageRecognition, EachPageGetsTheWordsOfItsOwnPictureWhateverOrderTheyAreReadIn) {
    const OcrRecognizer recognizer = read_value;
    // Four threads and at most six pictures held. All 20 are submitted before any is taken, so
    // finished words must not count against the six, or submit would block for good.
    PageRecognition reading(recognizer, 4, 6);
    for (std::size_t page = 0; page < 20; ++page)
        reading.submit(page * 2, picture_of(static_cast<std::uint8_t>(page + 100)), 1, 1);
    // Taken in reverse: page 19 comes first, from position 38, as "119@38". Only even positions
    // are used, which leaves 1 as one never submitted.
    for (std::size_t page = 20; page-- > 0;) {
        Result<std::vector<RecognizedWord>> words = reading.take(page * 2);
        ASSERT_TRUE(words);
        ASSERT_EQ(words->size(), 1U);
        EXPECT_EQ(words->front().text, std::to_string(page + 100) + "@" + std::to_string(page * 2));
    }
    EXPECT_FALSE(reading.take(0)) << "a page's words are taken once";
    EXPECT_FALSE(reading.take(1)) << "a page never handed over has no words";
}

// Memory stays bounded: with every reader busy, handing over a picture beyond the bound, in pictures
// or in bytes, waits.
TEST(PageRecognition, NoMorePicturesAreHeldThanTheBound) {
    struct Case {
        unsigned threads;
        std::size_t held, held_bytes;
        int handed, reading;
    };
    // In the first case the fourth submit blocks, so handed stays at 3. In the second a third
    // picture would make 12 bytes, so the third reader stays idle although the count bound is ten.
    for (const Case& bound : {Case{2, 3, 1000, 3, 2},   // two being read and one waiting
                              Case{3, 10, 9, 2, 2}}) {  // two pictures of four bytes fit in nine
        // The gate is declared before the reading and the producer after it, so the producer is
        // joined first and the gate outlives the workers that use it.
        Gate gate;
        const OcrRecognizer recognizer = [&gate](const RecognitionImage& image) { return gate.pass(image); };
        PageRecognition reading(recognizer, bound.threads, bound.held, bound.held_bytes);
        std::atomic<int> handed = 0;
        std::jthread producer([&] {
            for (std::uint8_t page = 0; page < 6; ++page) {
                reading.submit(page, picture_of(page), 1, 1);
                ++handed;
            }
        });
        // Polls for up to five seconds until both expected counts are reached.
        for (int tries = 0; tries < 500 && (handed < bound.handed || gate.held() < bound.reading); ++tries)
            std::this_thread::sleep_for(10ms);
        // The extra wait gives a submit that wrongly passes the bound time to show up in the
        // counts.
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(handed, bound.handed) << bound.held_bytes;
        EXPECT_EQ(gate.held(), bound.reading) << bound.held_bytes;
        // Opening must come before the join: the producer is blocked in submit until a reader
        // finishes a picture.
        gate.open();
        producer.join();
        for (std::uint8_t page = 0; page < 6; ++page) {
            Result<std::vector<RecognizedWord>> words = reading.take(page);
            ASSERT_TRUE(words);
            EXPECT_EQ(words->front().text, std::to_string(page) + "@" + std::to_string(page));
        }
    }
}

// A picture larger than the bound in bytes is still read, alone.
TEST(PageRecognition, APictureLargerThanTheByteBoundIsReadAlone) {
    const OcrRecognizer recognizer = read_value;
    // The bound is two bytes and each picture has four. If a picture had to fit the bound even
    // with nothing else held, the first submit would never return.
    PageRecognition reading(recognizer, 2, 4, 2);
    for (std::uint8_t page = 0; page < 3; ++page) reading.submit(page, picture_of(page), 1, 1);
    for (std::uint8_t page = 0; page < 3; ++page) EXPECT_TRUE(reading.take(page));
}

TEST(PageRecognition, AFailureOrAThrowStaysWithItsPage) {
    const OcrRecognizer recognizer =
        [](const RecognitionImage& image) -> Result<std::vector<RecognizedWord>> {
        if (image.position == 1) return fail(EngineError::image("unreadable"));
        // This is thrown on a worker thread, where an escaping exception would end the process, so
        // it has to come back as an error of page 2.
        if (image.position == 2) throw std::runtime_error("out of models");
        return read_value(image);
    };
    PageRecognition reading(recognizer, 3, 3);
    for (std::uint8_t page = 0; page < 4; ++page) reading.submit(page, picture_of(page), 1, 1);
    EXPECT_TRUE(reading.take(0));
    Result<std::vector<RecognizedWord>> failed = reading.take(1);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().detail, "unreadable");
    Result<std::vector<RecognizedWord>> thrown = reading.take(2);
    ASSERT_FALSE(thrown);
    EXPECT_NE(thrown.error().detail.find("out of models"), std::string::npos);
    EXPECT_TRUE(reading.take(3));
}

// An export that stops early drops the pictures it handed over without waiting for all of them.
TEST(PageRecognition, EndingWithPicturesNotTakenReturns) {
    // Declared outside the block so that the workers can still count while the reading is being
    // destroyed.
    std::atomic<int> read = 0;
    const OcrRecognizer recognizer = [&read](const RecognitionImage& image) {
        std::this_thread::sleep_for(20ms);
        ++read;
        return read_value(image);
    };
    {
        // With one thread at 20 ms a picture, reading all 40 would take at least 800 ms. The bound
        // of 50 pictures is above 40, so the count does not hold up the submits, and the block
        // ends with most pictures still unread.
        PageRecognition reading(recognizer, 1, 50);
        for (std::uint8_t page = 0; page < 40; ++page) reading.submit(page, picture_of(page), 1, 1);
    }
    EXPECT_LT(read, 40);
}

}  // namespace
}  // namespace qv
