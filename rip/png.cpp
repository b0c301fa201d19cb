#include "rip/png.h"

#include <fcntl.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <stdexcept>

#include "capture/grey.h"
#include "capture/picture_size.h"
#include "io/message.h"
#include "io/posix_file.h"
#include "rip/rgb_rows.h"

namespace rip {
namespace {

constexpr const char* kTruncated = "truncated";
constexpr const char* kUnreadable = "unreadable";
constexpr std::size_t kSignature = 8;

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

// Where a picture's bytes come from; Fill() gives exactly out.size() bytes or
// says why not, and never throws, as libpng's callback must not.
class Source {
public:
    virtual ~Source() = default;
    bool Fill(std::span<std::byte> out) noexcept {
        const std::size_t again = std::min(out.size(), readAgain_.size() - readAgainAt_);
        if (again != 0) std::memcpy(out.data(), readAgain_.data() + readAgainAt_, again);
        readAgainAt_ += again;
        return FillFresh(out.subspan(again));
    }
    // The next Fill() calls give these bytes first, as if never read.
    void ReadAgain(std::span<const std::byte> bytes) {
        readAgain_.assign(bytes.begin(), bytes.end());
        readAgainAt_ = 0;
    }
    // Set when Fill() failed for a reason other than the end of the bytes.
    std::optional<io::FileError> error;

private:
    virtual bool FillFresh(std::span<std::byte> out) noexcept = 0;

    std::vector<std::byte> readAgain_;
    std::size_t readAgainAt_ = 0;
};

class MemorySource : public Source {
public:
    explicit MemorySource(std::span<const std::byte> bytes) : bytes_(bytes) {}

private:
    bool FillFresh(std::span<std::byte> out) noexcept override {
        if (bytes_.size() - at_ < out.size()) return false;
        if (out.empty()) return true;
        std::memcpy(out.data(), bytes_.data() + at_, out.size());
        at_ += out.size();
        return true;
    }

    std::span<const std::byte> bytes_;
    std::size_t at_ = 0;
};

// A file read a buffer at a time: only the bytes the decoding asks for are
// read, so trailing bytes after the picture, however many, cost nothing.
class FileSource : public Source {
public:
    FileSource(int fd, const std::filesystem::path& file) : fd_(fd), file_(file) {}

private:
    bool FillFresh(std::span<std::byte> out) noexcept override {
        try {
            while (!out.empty()) {
                if (begin_ == end_ && !Refill()) return false;
                const std::size_t taken = std::min(out.size(), end_ - begin_);
                std::memcpy(out.data(), buffer_.get() + begin_, taken);
                begin_ += taken;
                out = out.subspan(taken);
            }
            return true;
        } catch (const io::FileError& failure) {
            error = failure;
        } catch (const std::bad_alloc&) {
            error = io::FileError("read", file_, ENOMEM);
        }
        return false;
    }

    static constexpr std::size_t kBufferBytes = 64 * 1024;
    bool Refill() {
        // Not zeroed first: a screenshot is smaller than the buffer, and every
        // file would pay for clearing all of it.
        if (!buffer_) buffer_ = std::make_unique_for_overwrite<std::byte[]>(kBufferBytes);
        end_ = io::ReadAt(fd_, std::span(buffer_.get(), kBufferBytes), offset_, file_);
        begin_ = 0;
        offset_ += static_cast<off_t>(end_);
        return end_ != 0;
    }

    int fd_;
    std::filesystem::path file_;
    std::unique_ptr<std::byte[]> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    off_t offset_ = 0;
};

void ReadFromSource(png_structp png, png_bytep out, std::size_t length) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (!source->Fill(std::span(reinterpret_cast<std::byte*>(out), length)))
        png_error(png, source->error ? kUnreadable : kTruncated);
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
    std::span<const png_byte> opacity;  // of the first palette entries; the rest opaque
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
    if (!layout.opacity.empty())
        png_set_tRNS(png, info, layout.opacity.data(), static_cast<int>(layout.opacity.size()),
                     nullptr);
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

// Reads the size from the header chunk, which must come first, so that a
// hostile header is refused before libpng reads on, let alone allocates. A
// damaged header (its checksum wrong) is left for libpng to refuse as such.
void RefuseTooLarge(Source& source) {
    constexpr std::size_t kHeaderChunk = 4 + 4 + 13 + 4;  // length, "IHDR", data, CRC
    std::array<std::byte, kHeaderChunk> chunk;
    if (!source.Fill(chunk)) return source.ReadAgain({});  // libpng says what is wrong
    source.ReadAgain(chunk);
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = at; i < at + 4; ++i)
            value = value << 8 | std::to_integer<std::uint32_t>(chunk[i]);
        return value;
    };
    const auto* typeAndData = reinterpret_cast<const Bytef*>(chunk.data() + 4);
    if (std::memcmp(chunk.data() + 4, "IHDR", 4) != 0 ||
        crc32(crc32(0, nullptr, 0), typeAndData, 4 + 13) != word(21))
        return;
    // A side beyond PNG's own limit is libpng's to refuse.
    if (word(8) <= PNG_UINT_31_MAX && word(12) <= PNG_UINT_31_MAX)
        capture::RequirePixels(word(8), word(12));
}

// The picture from its source, refusing one of more than capture::kMostPixels
// before its pixels are allocated.
capture::Picture Decode(Source& source) {
    std::array<std::byte, kSignature> signature;
    if (!source.Fill(std::span(signature).first(1))) {
        if (source.error) throw *source.error;
        throw PngError("the file is empty");
    }
    if (!source.Fill(std::span(signature).subspan(1)) ||
        png_sig_cmp(reinterpret_cast<png_const_bytep>(signature.data()), 0, kSignature) != 0) {
        if (source.error) throw *source.error;
        throw PngError("not a PNG picture");
    }
    RefuseTooLarge(source);
    Failure failure;
    Reader reader(failure);
    // Only the pixel count limits a picture, and it was checked above.
    png_set_user_limits(reader.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
#ifdef PNG_IGNORE_ADLER32
    // Every chunk's CRC already guards the compressed bytes; the second sum
    // inside them cost a tenth of the decoding.
    png_set_option(reader.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    // Ancillary chunks say nothing of the pixels as they are read here (no
    // gamma, no colour profile, alpha stripped): libpng would hold the text
    // and profiles it knows, a gigabyte of tEXt too. Each is read past.
    static constexpr png_byte kReadPast[] =
        "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0"
        "pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0"
        "zTXt\0tRNS";
    png_set_keep_unknown_chunks(reader.png, PNG_HANDLE_CHUNK_NEVER, kReadPast,
                                static_cast<int>(sizeof kReadPast / 5));
    png_set_read_fn(reader.png, &source, ReadFromSource);
    png_set_sig_bytes(reader.png, kSignature);
    const auto failed = [&] {
        if (source.error) throw *source.error;
        throw Failed(failure);
    };
    if (!ReadHeader(reader.png, reader.info)) failed();
    const png_uint_32 width = png_get_image_width(reader.png, reader.info);
    const png_uint_32 height = png_get_image_height(reader.png, reader.info);
    if (png_get_rowbytes(reader.png, reader.info) != width * kRgbBytes)
        throw PngError("cannot decode the PNG picture: unexpected row layout");
    // Decoded as RGB into a buffer kept from picture to picture, then made
    // pixel words.
    thread_local std::vector<png_byte> rgb;
    rgb.resize(static_cast<std::size_t>(width) * height * kRgbBytes + kRgbSlack);
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = rgb.data() + y * width * kRgbBytes;
    if (!ReadRows(reader.png, rows.data())) failed();
    capture::Picture picture(static_cast<int>(width), static_cast<int>(height));
    for (png_uint_32 y = 0; y < height; ++y)
        ToWords(rgb.data() + y * width * kRgbBytes, picture.ScanLine(static_cast<int>(y)));
    return picture;
}

}  // namespace

capture::Picture DecodePng(std::span<const std::byte> file) {
    MemorySource source(file);
    return Decode(source);
}

capture::Picture ReadPngFile(const std::filesystem::path& file) {
    const io::UniqueFd fd = io::OpenFile(file, O_RDONLY, "read");
    FileSource source(fd.Get(), file);
    return Decode(source);
}

std::vector<std::byte> EncodeGreyPng(int width, int height, const GreyBands& band) {
    return EncodeGreysAs(width, height, capture::kGreyOfIndex, band);
}

std::vector<std::byte> EncodeGreysAs(int width, int height,
                                     const std::array<capture::PixelWord, 4>& colours,
                                     const GreyBands& band, bool clear) {
    // Four entries fit in 2 bits; the clear fifth needs 4.
    const int bits = clear ? 4 : 2;
    const int perByte = 8 / bits;
    std::vector<png_color> palette;
    for (const capture::PixelWord colour : colours)
        palette.push_back(png_color{Channel(colour, 16), Channel(colour, 8), Channel(colour, 0)});
    std::vector<png_byte> opacity;
    if (clear) {
        palette.push_back(png_color{0, 0, 0});
        opacity.assign(colours.size(), 0xFF);
        opacity.push_back(0);
    }
    const Layout layout{static_cast<png_uint_32>(width),
                        static_cast<png_uint_32>(height),
                        bits,
                        PNG_COLOR_TYPE_PALETTE,
                        palette,
                        opacity};
    const std::size_t rowBytes =
        (static_cast<std::size_t>(width) + static_cast<std::size_t>(perByte) - 1) /
        static_cast<std::size_t>(perByte);
    return Encode(layout, rowBytes, [&](png_uint_32 top, Rows& rows) {
        const capture::Picture pixels = band(static_cast<int>(top));
        if (pixels.Width() != width) throw std::logic_error("a band of the wrong width");
        rows.assign(rowBytes * static_cast<std::size_t>(pixels.Height()), 0);
        for (int y = 0; y < pixels.Height(); ++y)
            for (int x = 0; x < width; ++x) {
                const capture::PixelWord word = pixels.At(x, y);
                const int index = clear && word == kClear ? static_cast<int>(colours.size())
                                                          : capture::ColourIndex(word);
                const int shift = 8 - bits * (x % perByte + 1);
                rows[static_cast<std::size_t>(y) * rowBytes +
                     static_cast<std::size_t>(x / perByte)] |=
                    static_cast<png_byte>(index << shift);
            }
        return static_cast<png_uint_32>(pixels.Height());
    });
}

}  // namespace rip
