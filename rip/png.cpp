#include "rip/png.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>

#include "capture/grey.h"
#include "io/message.h"

namespace rip {
namespace {

static_assert(std::endian::native == std::endian::little,
              "rows are read straight into pixel words as B, G, R, 0 bytes");

// Far beyond any screenshot; keeps a hostile header from asking for gigabytes.
constexpr png_uint_32 kLargestSide = 1 << 14;
constexpr const char* kTruncated = "truncated";

// libpng leaves by longjmp, so its message is kept in plain storage and every
// function that calls setjmp holds no object with a destructor.
struct Failure {
    char message[256] = "";
};

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
    auto* failure = static_cast<Failure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

PngError Failed(const Failure& failure) {
    if (std::strcmp(failure.message, kTruncated) == 0) return PngError("the file is truncated");
    return PngError(io::Message("cannot decode the PNG picture: %s", failure.message));
}

// --- reading

struct Source {
    std::span<const std::byte> bytes;
    std::size_t at = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, std::size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->at < length) png_error(png, kTruncated);
    std::memcpy(out, source->bytes.data() + source->at, length);
    source->at += length;
}

class Reader {
public:
    explicit Reader(Failure& failure)
        : png(png_create_read_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning)),
          info(png ? png_create_info_struct(png) : nullptr) {
        if (!info) {
            png_destroy_read_struct(&png, nullptr, nullptr);
            throw std::bad_alloc();
        }
    }
    ~Reader() { png_destroy_read_struct(&png, &info, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    png_structp png;
    png_infop info;
};

bool ReadHeader(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, nullptr);  // up to IEND, so that a cut file is noticed
    return true;
}

// --- writing

struct Layout {
    png_uint_32 width, height;
    int depth, colourType;
    std::span<const png_color> palette;
};

void WriteToMemory(png_structp png, png_bytep data, std::size_t length) {
    auto* out = static_cast<std::vector<std::byte>*>(png_get_io_ptr(png));
    bool full = false;
    try {
        const auto* bytes = reinterpret_cast<const std::byte*>(data);
        out->insert(out->end(), bytes, bytes + length);
    } catch (const std::bad_alloc&) {
        full = true;  // not left by longjmp from inside the handler
    }
    if (full) png_error(png, "out of memory");
}

void FlushNothing(png_structp) {}

class Writer {
public:
    explicit Writer(Failure& failure)
        : png(png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnError, OnWarning)),
          info(png ? png_create_info_struct(png) : nullptr) {
        if (!info) {
            png_destroy_write_struct(&png, nullptr);
            throw std::bad_alloc();
        }
    }
    ~Writer() { png_destroy_write_struct(&png, &info); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    png_structp png;
    png_infop info;
};

// Each step below is one protected call into libpng: a failure returns false.
bool StartPicture(png_structp png, png_infop info, const Layout& layout) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, layout.width, layout.height, layout.depth, layout.colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty())
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    png_write_info(png, info);
    return true;
}

bool WriteRows(png_structp png, png_bytepp rows, png_uint_32 count) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_rows(png, rows, count);
    return true;
}

bool EndPicture(png_structp png) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_write_end(png, nullptr);
    return true;
}

// Rows of `rowBytes` bytes each, packed one after another.
using Rows = std::vector<png_byte>;
// Packs the rows from `top` on (at least one) into `rows`; returns how many.
using RowSource = std::function<png_uint_32(png_uint_32 top, Rows& rows)>;

// Encodes the picture a band of rows at a time, so that a tall one is never
// held whole.
std::vector<std::byte> Encode(const Layout& layout, std::size_t rowBytes, const RowSource& source) {
    Failure failure;
    Writer writer(failure);
    std::vector<std::byte> file;
    png_set_write_fn(writer.png, &file, WriteToMemory, FlushNothing);
    const auto failed = [&] {
        return PngError(io::Message("cannot encode the PNG picture: %s", failure.message));
    };
    if (!StartPicture(writer.png, writer.info, layout)) throw failed();
    Rows band;
    std::vector<png_bytep> rows;
    for (png_uint_32 top = 0; top < layout.height;) {
        band.clear();
        const png_uint_32 count = std::min(source(top, band), layout.height - top);
        if (count == 0 || band.size() < count * rowBytes)
            throw std::logic_error("a band of the picture came without its rows");
        rows.clear();
        for (png_uint_32 row = 0; row < count; ++row) rows.push_back(band.data() + row * rowBytes);
        if (!WriteRows(writer.png, rows.data(), count)) throw failed();
        top += count;
    }
    if (!EndPicture(writer.png)) throw failed();
    return file;
}

png_byte Channel(capture::PixelWord word, int shift) {
    return static_cast<png_byte>(word >> shift & 0xFF);
}

}  // namespace

capture::Picture DecodePng(std::span<const std::byte> file) {
    constexpr std::size_t kSignature = 8;
    if (file.empty()) throw PngError("the file is empty");
    if (file.size() < kSignature ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(file.data()), 0, kSignature) != 0)
        throw PngError("not a PNG picture");
    Failure failure;
    Reader reader(failure);
    png_set_user_limits(reader.png, kLargestSide, kLargestSide);
    Source source{file};
    png_set_read_fn(reader.png, &source, ReadFromMemory);
    if (!ReadHeader(reader.png, reader.info)) throw Failed(failure);
    const png_uint_32 width = png_get_image_width(reader.png, reader.info);
    const png_uint_32 height = png_get_image_height(reader.png, reader.info);
    if (png_get_rowbytes(reader.png, reader.info) != width * sizeof(capture::PixelWord))
        throw PngError("cannot decode the PNG picture: unexpected row layout");
    capture::Picture picture(static_cast<int>(width), static_cast<int>(height));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(picture.ScanLine(static_cast<int>(y)).data());
    if (!ReadRows(reader.png, rows.data())) throw Failed(failure);
    return picture;
}

std::vector<std::byte> EncodeGreyPng(int width, int height, const GreyBands& band) {
    constexpr int kBits = 2;
    constexpr int kPerByte = 8 / kBits;
    std::array<png_color, capture::kGreyOfIndex.size()> palette;
    for (std::size_t index = 0; index < palette.size(); ++index) {
        const capture::PixelWord grey = capture::kGreyOfIndex[index];
        palette[index] = png_color{Channel(grey, 16), Channel(grey, 8), Channel(grey, 0)};
    }
    const Layout layout{static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), kBits,
                        PNG_COLOR_TYPE_PALETTE, palette};
    const std::size_t rowBytes = (static_cast<std::size_t>(width) + kPerByte - 1) / kPerByte;
    return Encode(layout, rowBytes, [&](png_uint_32 top, Rows& rows) {
        const capture::Picture pixels = band(static_cast<int>(top));
        if (pixels.Width() != width) throw std::logic_error("a band of the wrong width");
        rows.resize(rowBytes * static_cast<std::size_t>(pixels.Height()));
        for (int y = 0; y < pixels.Height(); ++y)
            for (int x = 0; x < width; ++x) {
                const int index = capture::ColourIndex(pixels.At(x, y));
                const int shift = 8 - kBits * (x % kPerByte + 1);
                rows[static_cast<std::size_t>(y) * rowBytes +
                     static_cast<std::size_t>(x / kPerByte)] |=
                    static_cast<png_byte>(index << shift);
            }
        return static_cast<png_uint_32>(pixels.Height());
    });
}

}  // namespace rip
