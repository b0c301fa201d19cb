// Writes a play's frames as PNG files, for benchmarks and for looking at:
//   record_frames PLAY DIRECTORY [FRAMES]
// PLAY is one of plays.h by name (rex-runner, tour8, ...); FRAMES, if given, ends the
// play after that many recorded frames.
#include <fstream>
#include <iostream>
#include <string>

#include "capture/grey.h"
#include "machine/plays.h"
#include "support/screenshots.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: record_frames PLAY DIRECTORY [FRAMES]\n";
        return 2;
    }
    const std::string name = argv[1];
    machine::Play play = machine::Named(name);
    if (play.name.empty()) {
        std::cerr << "record_frames: no play named " << name << "\n";
        return 2;
    }
    if (argc > 3) play.end = play.first + play.every * std::stoi(argv[3]);
    const std::vector<machine::Frame> frames = machine::Record(play);
    for (std::size_t t = 0; t < frames.size(); ++t) {
        const std::vector<std::byte> png =
            testing_support::EncodePng(machine::PictureOf(frames[t]));
        const std::string file = std::string(argv[2]) + "/" + play.name + "-" +
                                 std::to_string(100000 + t).substr(1) + ".png";
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()),
                  static_cast<std::streamsize>(png.size()));
        if (!out) {
            std::cerr << "record_frames: " << file << ": cannot be written\n";
            return 1;
        }
    }
    std::cout << frames.size() << " frames\n";
    return 0;
}
