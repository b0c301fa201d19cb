// libFuzzer target: the PNG decoder on any bytes. A picture or one of the
// decoder's own refusals is fine; anything else (a crash, a read out of
// bounds, a leak) is what the fuzzer looks for.
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "capture/picture_size.h"
#include "rip/png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const capture::Picture picture = rip::DecodePng(std::as_bytes(std::span(data, size)));
        if (picture.Width() > 0 && picture.Height() > 0)
            static_cast<void>(picture.At(picture.Width() - 1, picture.Height() - 1));
    } catch (const rip::PngError&) {
    } catch (const capture::PictureTooLarge&) {
    }
    return 0;
}
