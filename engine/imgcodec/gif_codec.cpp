// GIF through giflib: the first frame, placed on the logical screen.
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "imgcodec/codecs.hpp"

namespace qv {
namespace {

// A reading position in bytes owned by the caller. giflib keeps a pointer to it in UserData, so it
// must outlive the GifFileType.
struct MemoryFile {
    ByteView bytes;
    std::size_t position = 0;
};

// giflib's read callback. Near the end it returns fewer bytes than asked, then 0: with 10 left and
// 256 wanted it gives 10, which giflib takes as a failed read.
int read_gif(GifFileType* gif, GifByteType* buffer, int size) {
    auto* file = static_cast<MemoryFile*>(gif->UserData);
    if (size <= 0 || file->position >= file->bytes.size()) return 0;
    const std::size_t count = std::min(static_cast<std::size_t>(size), file->bytes.size() - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, count);
    file->position += count;
    return static_cast<int>(count);
}

// Closes the file on every way out of decode_gif, including the early returns for errors.
struct GifClose {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// GifErrorString returns null for codes it does not know, and a std::string must not be built from
// that.
std::string gif_message(int code) {
    const char* text = GifErrorString(code);
    return text != nullptr ? std::string(text) : std::string("damaged GIF file");
}

}  // namespace

Result<Image> codec::decode_gif(ByteView bytes) {
    MemoryFile file{bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifClose> gif(DGifOpen(&file, read_gif, &error));
    if (!gif) return fail(EngineError::image(gif_message(error)));
    QV_TRY(
        check_image_size(static_cast<std::uint64_t>(gif->SWidth), static_cast<std::uint64_t>(gif->SHeight)));

    // Colour indices run from 0 to 255, so -1 matches none and also means that no transparency was
    // declared.
    int transparent = -1;
    // Walks the records in file order and returns from inside the loop at the first image;
    // extensions before it are read for their transparent colour.
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR)
            return fail(EngineError::image(gif_message(gif->Error)));
        if (record == TERMINATE_RECORD_TYPE) return fail(EngineError::image("the GIF file holds no image"));
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR)
                return fail(EngineError::image(gif_message(gif->Error)));
            // block[0] is the length of the data after it, so it is tested before block[4], the
            // transparent index, is read. The low bit of block[1] says whether that index counts.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr && block[0] >= 4 && (block[1] & 1) != 0)
                transparent = block[4];
            // The remaining blocks of the extension have to be read through before the next record
            // can be; a null block marks the end.
            while (block != nullptr)
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR)
                    return fail(EngineError::image(gif_message(gif->Error)));
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif.get()) == GIF_ERROR)
            return fail(EngineError::image(gif_message(gif->Error)));
        const GifImageDesc& desc = gif->Image;
        // A frame's own colour table takes precedence over the shared one of the screen.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr) return fail(EngineError::image("the GIF file has no colour table"));
        // A negative offset would make put_row write before the start of the pixels.
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0)
            return fail(EngineError::image("damaged GIF file"));
        QV_TRY(check_image_size(static_cast<std::uint64_t>(desc.Width),
                                static_cast<std::uint64_t>(desc.Height)));

        // Frames may be larger than the screen they claim; the canvas takes both.
        const auto width = static_cast<std::uint32_t>(std::max(gif->SWidth, desc.Left + desc.Width));
        // A frame of height 6 at Top 8 on a screen 10 high gives 14 rows, so the rows written
        // below stay within the canvas.
        const auto height = static_cast<std::uint32_t>(std::max(gif->SHeight, desc.Top + desc.Height));
        Image image =
            QV_TRY(make_image(width, height, transparent >= 0 ? PixelFormat::Rgba : PixelFormat::Rgb));
        // Parts the frame leaves uncovered become white here. An Rgba canvas keeps its zeros
        // instead, which are fully transparent.
        if (transparent < 0) std::fill(image.pixels.begin(), image.pixels.end(), 0xFF);

        Bytes line(static_cast<std::size_t>(desc.Width));
        auto put_row = [&](int row) {
            const std::size_t n = channels(image.format);
            std::uint8_t* out = image.pixels.data() + (std::size_t(desc.Top + row) * width + desc.Left) * n;
            for (int x = 0; x < desc.Width; ++x, out += n) {
                const int index = line[static_cast<std::size_t>(x)];
                // The canvas keeps its zero alpha at this pixel.
                if (index == transparent) continue;
                // An index beyond the colour table is drawn black, so Colors is not read past its
                // end.
                const GifColorType color =
                    index < map->ColorCount ? map->Colors[index] : GifColorType{0, 0, 0};
                out[0] = color.Red;
                out[1] = color.Green;
                out[2] = color.Blue;
                if (n == 4) out[3] = 0xFF;
            }
        };
        // Lines arrive in the order the file stores them; row says only where the line goes on the
        // canvas.
        auto read_row = [&](int row) -> Status {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR)
                return fail(EngineError::image(gif_message(gif->Error)));
            put_row(row);
            return {};
        };
        if (desc.Interlace) {
            static constexpr int kStart[] = {0, 4, 2, 1};
            static constexpr int kStep[] = {8, 8, 4, 2};
            // Four passes together cover each row once. With 10 rows the order is 0, 8, then 4,
            // then 2, 6, then 1, 3, 5, 7, 9.
            for (int pass = 0; pass < 4; ++pass)
                for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) QV_TRY(read_row(row));
        } else {
            for (int row = 0; row < desc.Height; ++row) QV_TRY(read_row(row));
        }
        return image;
    }
}

}  // namespace qv
