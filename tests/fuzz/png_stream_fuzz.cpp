// libFuzzer target: the framing of a stream of PNG pictures on any bytes, read
// from a pipe in parts as standard input gives them, and each picture found
// decoded. Every byte must come out as a picture or a damaged stretch.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <thread>

#include "capture/picture_size.h"
#include "rip/png.h"
#include "rip/png_stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    int ends[2];
    if (::pipe(ends) != 0) std::abort();
    // The writer gives the bytes a few at a time, as a slow producer would.
    std::thread writer([&] {
        for (std::size_t at = 0; at < size;) {
            const std::size_t part = std::min<std::size_t>(size - at, 1 + data[at] % 97);
            if (::write(ends[1], data + at, part) != static_cast<ssize_t>(part)) break;
            at += part;
        }
        ::close(ends[1]);
    });
    rip::PngStream stream(ends[0], "fuzz");
    while (const auto picture = stream.Next()) {
        if (!picture->damage.empty()) continue;
        try {
            rip::DecodePng(picture->bytes);
        } catch (const rip::PngError&) {
        } catch (const capture::PictureTooLarge&) {
        }
    }
    writer.join();
    ::close(ends[0]);
    return 0;
}
