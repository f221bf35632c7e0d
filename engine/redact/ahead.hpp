#pragma once
// The redaction walks of a long export's source pages, run on threads of their own while the export
// composes the pages before them. Each of the (at most two) threads reads the sources through
// documents of its own, opened on their immutable bytes and opened again every 128 pages, and answers
// what redact_page would write for the page: its new content, encoded, and the words removed.
//
// What bites:
// - A walk stands for the page only while the output page's content and resources are the source
//   page's as imported: the caller must not use one after changing either (erased text, hidden
//   layers left out).
// - A page whose walk would add objects to its document (a form or an image rewritten as a copy), or
//   that must become a picture, or whose content cannot be read, comes back as none: redact_page
//   then walks it on the export's own document as it always does.
// - At most a bounded number of pages are walked beyond the last one taken, and their results are
//   bounded in bytes, so the walks hold little memory whatever the document's length.

#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/bytes.hpp"
#include "base/result.hpp"
#include "pdf/content.hpp"
#include "pdf/objects.hpp"
#include "pdf/streams.hpp"
#include "redact/area.hpp"
#include "source/source.hpp"

namespace qv {

// A source page to walk, with its areas in its own user space, exactly as redact_page will be given
// them.
struct AheadPage {
    SourceHandle source;
    std::size_t page_index = 0;
    std::vector<RedactionArea> areas;
};

// The new content of a page as redact_page writes it: the kept operations inside a save and restore
// of their own, Flate-compressed unless compression failed.
struct EncodedContent {
    Bytes data;
    bool compressed = false;
};

// The operations as the new content of a page: the export draws after it without reading it again.
Result<EncodedContent> encode_enclosed_content(const std::vector<Operation>& operations);

struct WalkedAhead {
    std::vector<RedactionArea> areas;  // those walked
    bool changed = false;              // something was removed; `content` is then set
    std::optional<EncodedContent> content;
    std::vector<std::string> removed_texts;
    std::vector<std::string> removed_outside;
};

class RedactionAhead {
  public:
    // By output position, none for a page not to walk ahead. `encode`: the new content is wanted
    // (precise mode); without it only the words removed are. The walks count what they decode
    // against the decode budget of the constructing thread.
    RedactionAhead(std::vector<std::optional<AheadPage>> pages, bool encode);
    // Stops the walks, waiting only for those under way.
    ~RedactionAhead();
    RedactionAhead(const RedactionAhead&) = delete;
    RedactionAhead& operator=(const RedactionAhead&) = delete;

    // The walk of the page at that position, waiting for it: none when it was not asked for or
    // cannot stand for the page. Positions are taken in increasing order; walks of earlier positions
    // not taken are dropped.
    std::optional<WalkedAhead> take(std::size_t position);

  private:
    void work();
    // Under the lock.
    bool claimable() const;
    using Finished = std::map<std::size_t, std::optional<WalkedAhead>>;  // by position
    void drop(Finished::iterator first, Finished::iterator last);

    std::vector<std::optional<AheadPage>> pages_;
    bool encode_ = false;
    DecodeBudget* budget_ = nullptr;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;   // the next position to claim
    std::size_t taken_ = 0;  // the last position taken
    bool stopping_ = false;
    Finished done_;
    std::size_t held_ = 0;  // what done_ holds, in bytes
    std::vector<std::thread> threads_;
};

}  // namespace qv
