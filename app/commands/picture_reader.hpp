#pragma once
// The recognition of the pages that an export turns into pictures (secure redaction), the same for
// a document's export and a bundle's.

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "writer/output_document.hpp"

namespace qv {

// Reads each picture in Hebrew when it is installed, else in the first language that is; the language
// is looked for once, when the first picture comes, and without one every picture fails with "no OCR
// language" and stays unsearchable. `reading`, when given, is told the position of each picture about
// to be read. `call()` may be called from several threads at once.
class PictureReader {
  public:
    using Reading = std::function<void(std::size_t position)>;
    explicit PictureReader(Reading reading = {}) : reading_(std::move(reading)) {}
    PictureReader(const PictureReader&) = delete;
    PictureReader& operator=(const PictureReader&) = delete;

    const OcrRecognizer& call() const { return call_; }

  private:
    Result<std::vector<RecognizedWord>> read(const RecognitionImage& image);

    Reading reading_;
    std::once_flag chosen_;
    std::optional<std::string> language_;
    OcrRecognizer call_ = [this](const RecognitionImage& image) { return read(image); };
};

}  // namespace qv
