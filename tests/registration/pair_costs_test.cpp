// The line costs of a pair of frames, counted a word at a time, against the
// same counted pixel by pixel.
#include "registration/pair_costs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "registration/line_counts.h"
#include "registration/line_runs.h"
#include "registration/pair_summary.h"

namespace {

using registration::Motion;
using registration::PairCosts;
using registration::PieceWeights;
using registration::PlaneFrame;

// Checks fast counts of differing pixels between two frames against slower references built on
// random input, so a mismatch points at the fast path. Frames are generated as runs of shades, and
// PlainCosts then recounts PairCosts pixel by pixel. Below that, RandomLines feeds raw words
// straight to the line and run counters, and RandomPair feeds the counters that shift a line by
// dx, each checked beside its plain twin. The last test reads a PairSummary against the PairCosts
// of the same pair. Random engines have fixed seeds and are passed by reference, so adding or
// reordering a draw changes every input after it.
constexpr int kWidth = 160, kHeight = 144;

// Runs are laid over the frame as one long row, so they cross line ends, and two neighbouring runs
// can draw the same shade and merge. With `runs` at 1 each pixel is drawn on its own.
std::vector<std::uint8_t> Noise(std::mt19937& random, int runs) {
    std::vector<std::uint8_t> shades(kWidth * kHeight);
    std::uniform_int_distribution<int> shade(0, 3), length(1, runs);
    for (std::size_t i = 0; i < shades.size();) {
        const auto value = static_cast<std::uint8_t>(shade(random));
        for (int n = length(random); n > 0 && i < shades.size(); --n) shades[i++] = value;
    }
    return shades;
}

// What PairCosts counts, pixel by pixel: the differing pixels of line y at the
// motion, scaled to the line's width, and each piece's weighed, capped count.
struct Plain {
    // Both stay kNone for a line whose source line falls off the earlier frame, which is what
    // PairCosts must report there too.
    int cost = PairCosts::kNone, robust = PairCosts::kNone;
};

Plain PlainCosts(const PlaneFrame& before, const PlaneFrame& after, const PieceWeights& weights,
                 int y, Motion motion) {
    // The motion leads from the later frame back to the earlier one: pixel x, y of `after` is held
    // against x + dx, y + dy of `before`.
    const int from = y + motion.dy;
    if (from < 0 || from >= kHeight) return {};
    int differ = 0, robust = 0;
    for (int piece = 0; piece < weights.Pieces(); ++piece) {
        int count = 0;
        for (int x = piece * PieceWeights::kPiece; x < (piece + 1) * PieceWeights::kPiece; ++x) {
            const int source = x + motion.dx;
            // The last piece may reach past the width, and a moved pixel may have no partner in
            // the earlier frame; neither counts as a difference.
            if (x >= kWidth || source < 0 || source >= kWidth) continue;
            count += before.Shade(source, from) != after.Shade(x, y);
        }
        differ += count;
        // The cap comes before the weight, so one badly differing piece adds at most its weight
        // times kPieceCap. The unweighed cost takes the count uncapped.
        robust += weights.At(y, piece) * std::min(count, PairCosts::kPieceCap);
    }
    // Scaling makes motions of unlike overlap comparable: at dx 16 only 144 pixels have partners,
    // so 90 differing ones cost 90 * 160 / 144 = 100. The division drops the remainder, and a test
    // for equality needs the same rounding. The robust sum is left unscaled.
    return {differ * kWidth / (kWidth - std::abs(motion.dx)), robust};
}

TEST(PairCostsTest, EveryLineAndMotionCountsAsPixelByPixel) {
    std::mt19937 random(7);
    for (const int runs : {1, 4, 40}) {  // noise, short runs, long runs
        const PlaneFrame before(Noise(random, runs), kWidth, kHeight);
        const PlaneFrame after(Noise(random, runs), kWidth, kHeight);
        PieceWeights weights(kHeight, kWidth);
        // Zero and kFull are both drawn, so pieces that count for nothing are covered as well as
        // those at full weight.
        std::uniform_int_distribution<int> weight(0, PieceWeights::kFull);
        for (int y = 0; y < kHeight; ++y)
            for (int piece = 0; piece < weights.Pieces(); ++piece)
                weights.Set(y, piece, static_cast<std::uint8_t>(weight(random)));
        // Around dy -5 the first lines have no source line, which brings the kNone case in; around
        // dx 13 the overlap is narrower than the frame, so the scaling matters.
        for (const Motion center : {Motion{0, 0}, Motion{13, -5}}) {
            const PairCosts costs(before, after, 3, &weights, center);
            for (int y = 0; y < kHeight; ++y)
                for (int k = 0; k < costs.Candidates(); ++k) {
                    // The motion is read back from the index, so this loop doesn't depend on the
                    // order in which the candidates are laid out.
                    const Plain plain = PlainCosts(before, after, weights, y, costs.MotionOf(k));
                    ASSERT_EQ(costs.Cost(y, k), plain.cost) << "line " << y << " motion " << k;
                    ASSERT_EQ(costs.Robust(y, k), plain.robust) << "line " << y << " motion " << k;
                }
        }
    }
}

// Whether a piece changes shade within, pixel by pixel.
bool PlainTextured(const std::vector<std::uint8_t>& shades, int width, int y, int piece) {
    // The loop below starts at the piece's second pixel, so a change between two pieces belongs to
    // neither. A last piece only one pixel wide has nothing to compare and is never textured.
    const int end = std::min(width, (piece + 1) * PlaneFrame::kPiece);
    for (int x = piece * PlaneFrame::kPiece + 1; x < end; ++x)
        if (shades[static_cast<std::size_t>(y * width + x)] !=
            shades[static_cast<std::size_t>(y * width + x - 1)])
            return true;
    return false;
}

TEST(PairCostsTest, PlanesAndTextureAreThoseOfThePixels) {
    std::mt19937 random(11);
    // Widths that end a word, a piece, or neither.
    for (const int width : {kWidth, 128, 150, 17, 64}) {
        // Runs of up to 200 pixels outlast the widest line here, so some lines hold a single shade
        // and must read as untextured.
        for (const int runs : {1, 8, 16, 200}) {
            std::vector<std::uint8_t> shades(static_cast<std::size_t>(width * kHeight));
            std::uniform_int_distribution<int> shade(0, 3), length(1, runs);
            for (std::size_t i = 0; i < shades.size();) {
                const auto value = static_cast<std::uint8_t>(shade(random));
                for (int n = length(random); n > 0 && i < shades.size(); --n) shades[i++] = value;
            }
            const PlaneFrame frame(shades, width, kHeight);
            for (int y = 0; y < kHeight; ++y) {
                // The planes hold each pixel's two bits; a line is textured
                // when it changes shade twice or more.
                int edges = 0;
                for (int x = 0; x < width; ++x) {
                    const int shade = shades[static_cast<std::size_t>(y * width + x)];
                    // Pixel x is bit x % 64 of word x / 64, lowest bit first: pixel 70 is bit 6 of
                    // word 1. The shift binds before the mask.
                    const int low = static_cast<int>(frame.Low(y)[x / 64] >> (x % 64) & 1);
                    const int high = static_cast<int>(frame.High(y)[x / 64] >> (x % 64) & 1);
                    ASSERT_EQ(low | high << 1, shade) << "width " << width << " pixel " << x;
                    // The test for x > 0 must come first: at the first pixel of the frame there is
                    // no pixel before to read. Shades 0 0 1 1 make one edge and leave the line
                    // plain; 0 0 1 0 make two and texture it.
                    edges += x > 0 && shade != shades[static_cast<std::size_t>(y * width + x - 1)];
                }
                ASSERT_EQ(frame.Textured(y), edges >= 2) << "width " << width << " line " << y;
            }
            // Checked apart from the lines because neither follows from the other: a change on the
            // border of two pieces counts for the line only, and a single change inside a piece
            // textures the piece but not the line.
            for (int y = 0; y < kHeight; ++y)
                for (int piece = 0; piece < frame.Pieces(); ++piece)
                    ASSERT_EQ(frame.PieceTextured(y, piece), PlainTextured(shades, width, y, piece))
                        << "width " << width << " line " << y << " piece " << piece;
        }
    }
}

// Line a, `count` lines b one after another, the overlap and the weights, as
// random words; on odd rounds the lines b differ from a by few bits a lane,
// where the cap bites.
class RandomLines {
public:
    // The buffer holds four rows that all lines share, then a low and a high row for each line b,
    // each row `words` long.
    RandomLines(std::mt19937_64& random, int words, int count, bool sparse)
        : words_(words), count_(count), planes_(static_cast<std::size_t>((4 + 2 * count) * words)) {
        std::uniform_int_distribution<int> weight(0, PieceWeights::kFull);
        for (std::uint64_t& word : planes_) word = random();
        for (int line = 0; sparse && line < count; ++line)
            for (int w = 0; w < words; ++w) {
                // Three random words ANDed leave a bit set one time in eight, so about 2 of a
                // lane's 16 pixels differ before the overlap masks them. Unrelated words would
                // differ in about 12 of 16. The high planes are copied whole, so the low plane
                // alone makes the differences.
                Word(Part::kBLow, line, w) =
                    Word(Part::kALow, 0, w) ^ (random() & random() & random());
                Word(Part::kBHigh, line, w) = Word(Part::kAHigh, 0, w);
            }
        for (int w = 0; w < words; ++w) {
            std::uint64_t weights = 0;
            // Replaces the random words put here at first, since a lane of 16 random bits could
            // exceed kFull. Each weight sits in the low end of its own 16 bits.
            for (int lane = 0; lane < registration::lanes::kLanes; ++lane)
                weights |= std::uint64_t(weight(random)) << (lane * 16);
            Word(Part::kWeights, 0, w) = weights;
        }
    }
    // The pointers lead into planes_, so this object must outlive what it returns. Line a, the
    // overlap and the weights are the same for each line b.
    registration::LineWords Line(int line) const {
        return {&Word(Part::kALow, 0, 0),
                &Word(Part::kAHigh, 0, 0),
                &Word(Part::kBLow, line, 0),
                &Word(Part::kBHigh, line, 0),
                &Word(Part::kOverlap, 0, 0),
                &Word(Part::kWeights, 0, 0),
                words_};
    }
    // One step of words_ leads to the next line in both planes, because the low rows lie together
    // and so do the high ones.
    registration::LineRun Run() const { return {Line(0), static_cast<std::size_t>(words_), count_}; }

private:
    // a's planes, the overlap and the weights, then b's low planes line after
    // line, then b's high planes.
    enum class Part { kALow, kAHigh, kOverlap, kWeights, kBLow, kBHigh };
    std::uint64_t& Word(Part part, int line, int w) { return planes_[Index(part, line, w)]; }
    const std::uint64_t& Word(Part part, int line, int w) const {
        return planes_[Index(part, line, w)];
    }
    std::size_t Index(Part part, int line, int w) const {
        const int at = part == Part::kBLow    ? 4 + line
                       : part == Part::kBHigh ? 4 + count_ + line
                                              : static_cast<int>(part);
        return static_cast<std::size_t>(at * words_ + w);
    }
    int words_, count_;
    std::vector<std::uint64_t> planes_;
};

TEST(PairCostsTest, LinesCountedTwoWordsAtATimeCountAsAWordAtATime) {
    std::mt19937_64 random(13);
    // Odd word counts leave a last word without a partner, and even ones do not; both endings are
    // covered.
    for (int words = 1; words <= 5; ++words)
        for (int round = 0; round < 2000; ++round) {
            const RandomLines lines(random, words, 1, round % 2 == 1);
            ASSERT_EQ(registration::CountLine(lines.Line(0)), registration::CountLinePlain(lines.Line(0)))
                << words << " words";
        }
}

TEST(PairCostsTest, RunsOfLinesCountAsLineByLine) {
    std::mt19937_64 random(17);
    // Runs of odd and even length, lines of up to four words and more.
    for (int words = 1; words <= 6; ++words)
        for (const int count : {1, 2, 7, 17})
            for (int round = 0; round < 200; ++round) {
                const RandomLines lines(random, words, count, round % 2 == 1);
                std::vector<registration::LineCounts> run(static_cast<std::size_t>(count)),
                    plain(run.size());
                registration::CountRun(lines.Run(), run.data());
                registration::CountRunPlain(lines.Run(), plain.data());
                ASSERT_EQ(run, plain) << words << " words, " << count << " lines";
                // Ties the plain run to the count of a single line, which the two runs agreeing
                // would not show. The last line is the one that a wrong step from line to line
                // would miss furthest.
                ASSERT_EQ(plain.back(), registration::CountLinePlain(lines.Line(count - 1)));
            }
}

TEST(PairCostsTest, AFrameMovedFitsOnlyItsMotion) {
    std::mt19937 random(3);
    const std::vector<std::uint8_t> map = Noise(random, 6);
    std::vector<std::uint8_t> moved(map.size());
    // Pixel x, y of the later frame shows pixel x + 3, y - 2 of the earlier.
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // Clamping fills the pixels that have no source. At motion 3, -2 the last three
            // columns lie outside the overlap, so their repeated shades cost nothing.
            const int sx = std::min(kWidth - 1, x + 3), sy = std::max(0, y - 2);
            moved[static_cast<std::size_t>(y * kWidth + x)] =
                map[static_cast<std::size_t>(sy * kWidth + sx)];
        }
    const PairCosts costs(PlaneFrame(map, kWidth, kHeight), PlaneFrame(moved, kWidth, kHeight), 8);
    const int right = costs.IndexOf({3, -2});
    for (int y = 2; y < kHeight; ++y) {
        EXPECT_EQ(costs.Least(y), 0);
        EXPECT_EQ(costs.Cost(y, right) > 0, false) << "line " << y;
    }
}

// A later frame and an earlier one that differs in about one pixel in
// `oneIn`, both `width` wide.
struct MovedPair {
    // The later frame comes first, and RandomPair fills the pair by position.
    PlaneFrame after, before;
};
MovedPair RandomPair(std::mt19937& random, int width, unsigned oneIn) {
    std::vector<std::uint8_t> a(static_cast<std::size_t>(width * kHeight)), b(a.size());
    std::uniform_int_distribution<int> shade(0, 3);
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = static_cast<std::uint8_t>(shade(random));
        // A redrawn pixel gets its old shade one time in four, so with `oneIn` at 4 about 3 pixels
        // in 16 truly differ.
        b[i] = random() % oneIn == 0 ? static_cast<std::uint8_t>(shade(random)) : a[i];
    }
    return {PlaneFrame(a, width, kHeight), PlaneFrame(b, width, kHeight)};
}

// What line y of `after` weighs against line `from` of `before` moved by dx,
// from the pixels' own differences: the pieces' capped counts within the
// overlap, weighed by the line's `weights` (a word of lanes each).
int RobustOfPixels(const MovedPair& pair, int y, int from, int dx,
                   const std::vector<std::uint64_t>& overlap, const std::uint64_t* weights) {
    int robust = 0;
    // The mask goes on before the cap, so pixels without a partner can't use up a piece's capped
    // count.
    for (int w = 0; w < pair.after.Words(); ++w)
        robust += registration::lanes::CappedSum(pair.after.DifferFrom(pair.before, y, from, dx, w) &
                                              overlap[static_cast<std::size_t>(w)],
                                          weights[w]);
    return robust;
}

// The mask depends on the width and dx alone, so one serves all lines moved by the same dx.
std::vector<std::uint64_t> OverlapOf(int width, int words, int dx) {
    std::vector<std::uint64_t> overlap(static_cast<std::size_t>(words));
    for (int w = 0; w < words; ++w)
        overlap[static_cast<std::size_t>(w)] = registration::lanes::OverlapBits(width, w, dx);
    return overlap;
}

// Lanes hold 16 bits each, the same layout as the weights in RandomLines.
std::uint64_t RandomLanes(std::mt19937& random) {
    std::uniform_int_distribution<int> weight(0, PieceWeights::kFull);
    std::uint64_t lanes = 0;
    for (int lane = 0; lane < registration::lanes::kLanes; ++lane)
        lanes = (lanes << 16) | std::uint64_t(weight(random));
    return lanes;
}

TEST(PairCostsTest, ALineMovedCountsAsItsPixelsDo) {
    std::mt19937 random(23);
    // Widths of one word to past four (the plain way), lines at the edges of
    // the planes read past them.
    for (const int width : {40, 160, 250, 300}) {
        const MovedPair pair = RandomPair(random, width, 4);
        const int count = pair.after.Words();
        std::vector<std::uint64_t> weights(static_cast<std::size_t>(count));
        for (const int y : {0, 1, kHeight / 2, kHeight - 1})
            for (const int from : {0, y, kHeight - 1})
                for (int dx = -63; dx <= 63; ++dx) {
                    for (auto& lanes : weights) lanes = RandomLanes(random);
                    const std::vector<std::uint64_t> overlap = OverlapOf(width, count, dx);
                    const int expected = RobustOfPixels(pair, y, from, dx, overlap, weights.data());
                    // The earlier line is handed over unmoved, with dx passed beside it. The
                    // struct holds bare pointers, so `overlap` and `weights` must live through
                    // both calls.
                    const registration::LineWords line{pair.after.Low(y),
                                                pair.after.High(y),
                                                pair.before.Low(from),
                                                pair.before.High(from),
                                                overlap.data(),
                                                weights.data(),
                                                count};
                    ASSERT_EQ(registration::RobustMoved(line, dx), expected)
                        << "width " << width << " line " << y << " from " << from << " dx " << dx;
                    // The plain way is held to the pixels as well, so an error shared by both ways
                    // would still show.
                    ASSERT_EQ(registration::RobustMovedPlain(line, dx), expected);
                }
    }
}

TEST(PairCostsTest, LinesMovedSumAsEachLineCounts) {
    std::mt19937 random(37);
    for (const int width : {40, 160, 300}) {
        const MovedPair pair = RandomPair(random, width, 3);
        const int words = pair.after.Words();
        std::vector<std::uint64_t> weights(static_cast<std::size_t>(words * kHeight));
        for (auto& lanes : weights) lanes = RandomLanes(random);
        for (const int dx : {-63, -9, 0, 1, 40, 63})
            for (const int dy : {-5, 0, 7}) {
                const std::vector<std::uint64_t> overlap = OverlapOf(width, words, dx);
                // The lines whose line dy below lies on the frame, in any order.
                std::vector<int> ys;
                for (int y = std::max(0, -dy); y < std::min(kHeight, kHeight - dy); ++y)
                    if (random() % 3 == 0) ys.push_back(y);
                std::shuffle(ys.begin(), ys.end(), random);
                const registration::MovedLines lines{pair.after.Low(0),
                                              pair.after.High(0),
                                              pair.before.Low(0),
                                              pair.before.High(0),
                                              overlap.data(),
                                              weights.data(),
                                              words,
                                              dx,
                                              dy};
                int expected = 0;
                // The weights are those of the later frame's line y, not of the line y + dy it is
                // held against.
                for (const int y : ys)
                    expected += RobustOfPixels(pair, y, y + dy, dx, overlap,
                                               &weights[static_cast<std::size_t>(y * words)]);
                ASSERT_EQ(registration::RobustMovedSum(lines, ys), expected)
                    << "width " << width << " dx " << dx << " dy " << dy;
                ASSERT_EQ(registration::RobustMovedSumPlain(lines, ys), expected);
            }
    }
}

// Band finding's summary of a pair, which costs only the textured lines at
// every motion, says what the pair's costs at every line say.
TEST(PairCostsTest, ASummaryReadsAsThePairsCosts) {
    std::mt19937 random(43);
    for (int round = 0; round < 6; ++round) {
        // Runs grow from single pixels in the first round to as many as 16 in the last, so the
        // later rounds have fewer textured lines.
        std::vector<std::uint8_t> map = Noise(random, 1 + round * 3);
        // Blank lines here and there, at the edges too.
        for (int y = 0; y < kHeight; ++y)
            if (y < 3 || y > kHeight - 4 || random() % 3 == 0)
                std::fill_n(map.begin() + y * kWidth, kWidth, std::uint8_t(round % 4));
        std::vector<std::uint8_t> moved(map.size());
        // Both parts lie in -4 to 4, well within the 8 given to the summary and the costs.
        const int dx = static_cast<int>(random() % 9) - 4, dy = static_cast<int>(random() % 9) - 4;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                moved[static_cast<std::size_t>(y * kWidth + x)] =
                    map[static_cast<std::size_t>(std::clamp(y + dy, 0, kHeight - 1) * kWidth +
                                                 std::clamp(x + dx, 0, kWidth - 1))];
        PieceWeights weights(kHeight, kWidth);
        for (int y = 0; y < kHeight; ++y)
            for (int piece = 0; piece < weights.Pieces(); ++piece)
                weights.Set(y, piece,
                            static_cast<std::uint8_t>(random() % (PieceWeights::kFull + 1)));
        const PlaneFrame before(map, kWidth, kHeight), after(moved, kWidth, kHeight);
        // Built with the same reach as the costs below, since the checks use one index k for both.
        const registration::PairSummary summary(before, after, 8, weights);
        const PairCosts costs(before, after, 8, &weights);
        // Rest is kept from the start, so its weighed costs are compared even if no textured line
        // finds it cheapest.
        std::vector<int> kept{costs.IndexOf({0, 0})};
        for (int y = 0; y < kHeight; ++y) {
            if (!after.Textured(y)) continue;
            // A line has moved only if some motion beats rest outright; where rest ties for the
            // least cost, it counts as still.
            ASSERT_EQ(summary.Moved(y), costs.Cost(y, kept[0]) > costs.Least(y)) << "line " << y;
            // Takes the first motion that reaches the least, so ties go to the lowest index:
            // robust costs 5, 2, 2 give 1. The summary must break ties the same way.
            int cheapest = 0;
            while (costs.Robust(y, cheapest) != costs.LeastRobust(y)) ++cheapest;
            ASSERT_EQ(summary.Cheapest(y), cheapest) << "line " << y;
            kept.push_back(cheapest);
        }
        // The weighed costs are compared at every line, blank ones too, but only for rest and the
        // motions cheapest for some textured line. A motion may be kept twice, which merely
        // repeats its check.
        for (const int k : kept)
            for (int y = 0; y < kHeight; ++y)
                ASSERT_EQ(summary.Weighed(k)[y], costs.Weighed(y, k))
                    << "round " << round << " line " << y << " motion " << k;
    }
}

}  // namespace
