#include "registration/session.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "registration/in_parallel.h"
#include "registration/layer_votes.h"
#include "registration/pair_costs.h"
#include "registration/piece_weights.h"
#include "registration/side_hud.h"
#include "registration/tracks.h"

namespace registration {
namespace {

// Band finding weighs a pair for every kFramesAPair frames, spread over the
// session, and from kLeastPairs to kMostPairs of them: a short play shows its
// bands in fewer, while a long one's slow bands, between restarts, take more.
constexpr std::size_t kFramesAPair = 4, kLeastPairs = 128, kMostPairs = 256;
// How sharply placing frames favours the pieces textured most often.
constexpr int kPlacingPower = 3;

// Pairs of consecutive frames spread over the session, for learning its bands
// and which pieces of the lines show the background.
std::vector<PairLook> SamplePairs(const FrameStore& frames, const PieceWeights& weights) {
    std::vector<PairLook> pairs;
    if (frames.size() < 2) return pairs;
    // Evenly at a step that need not be whole: a whole step keeps one phase
    // of whatever the game does every few frames (a score that changes every
    // fourth frame, then, changes in every pair).
    const std::size_t count = std::min(
        frames.size() - 1, std::clamp((frames.size() - 1) / kFramesAPair, kLeastPairs, kMostPairs));
    std::vector<std::size_t> afters;
    for (std::size_t i = 0; i < count; ++i) afters.push_back(1 + i * (frames.size() - 1) / count);
    // Only what band finding needs of each pair's costs is kept.
    std::vector<std::optional<PairSummary>> costs(afters.size());
    InParallel(afters.size(), [&](std::size_t i) {
        const std::size_t t = afters[i];
        costs[i].emplace(*frames[t - 1], *frames[t], kNearRadius, weights);
    });
    for (std::size_t i = 0; i < afters.size(); ++i)
        pairs.push_back({std::move(*costs[i]), frames[afters[i] - 1], frames[afters[i]]});
    return pairs;
}

// The layer that places a frame (the playfield): the moving band that shows
// the most motion over the session, its textured lines times how far it
// moved in the pairs. Of parallax bands the nearest moves farthest, and two
// bands may show about as many textured lines. The first of those tied.
std::size_t MainLayer(const std::vector<Band>& bands, const FrameStore& frames,
                      const std::vector<Motion>& motions) {
    // Each line's textured frames, counted in one pass over the frames.
    std::vector<long> texturedAt(static_cast<std::size_t>(frames.Height()));
    for (std::size_t t = 0; t < frames.size(); ++t) {
        const std::shared_ptr<const PlaneFrame> frame = frames[t];
        for (int y = 0; y < frames.Height(); ++y)
            texturedAt[static_cast<std::size_t>(y)] += frame->Textured(y);
    }
    std::size_t main = 0;
    double most = -1;
    for (std::size_t b = 0; b < bands.size(); ++b) {
        if (bands[b].still) continue;
        long textured = 0, moved = 0;
        for (int y = bands[b].top; y < bands[b].bottom; ++y)
            textured += texturedAt[static_cast<std::size_t>(y)];
        for (std::size_t p = b; p < motions.size(); p += bands.size())
            moved += std::abs(motions[p].dx) + std::abs(motions[p].dy);
        // Without pairs, or where nothing moved, the textured lines alone.
        const double shown = static_cast<double>(textured) * static_cast<double>(moved + 1);
        if (shown > most) most = shown, main = b;
    }
    return main;
}

}  // namespace

std::uint8_t LayerRegion::At(int x, int y) const {
    if (wrapsAcross) x = Wrap(x, width);
    if (wrapsDown) y = Wrap(y, height);
    if (x < 0 || y < 0 || x >= width || y >= height) return kUnseen;
    return shades[static_cast<std::size_t>(y * width + x)];
}

std::uint32_t LayerRegion::SeenAt(int x, int y) const {
    if (wrapsAcross) x = Wrap(x, width);
    if (wrapsDown) y = Wrap(y, height);
    return firstSeen[static_cast<std::size_t>(y * width + x)];
}

std::pair<int, int> LayerRegion::FirstBlockIn(const Place& place, int top) const {
    return {Wrap(phaseX - place.x, io::kBlockSide),
            top + Wrap(phaseY - place.y - top, io::kBlockSide)};
}

void PlaySession::Add(std::span<const std::uint8_t> shades) {
    const Remap remap = palette_.Next(shades);
    remaps_.push_back(remap);
    if (remap != kSameShades) {
        remapped_ += !palette_.Faded();
        remapped_shades_.resize(shades.size());
        for (std::size_t i = 0; i < shades.size(); ++i) remapped_shades_[i] = remap[shades[i] & 3u];
        shades = remapped_shades_;
    }
    const bool faded = palette_.Faded();
    FrameStore& store = faded ? fadedFrames_ : frames_;
    stored_.push_back({faded, store.size()});
    store.Add(PlaneFrame(shades, width_, height_));
    // Once there is a session to finish, its threads get ready while the
    // other frames come in.
    if (stored_.size() == 2) StartWorkers();
}

std::vector<std::uint8_t> PlaySession::GivenShades(std::size_t t) const {
    // The remap is a swap of the four shades: each has one shade it came from.
    Remap given{};
    for (std::uint8_t shade = 0; shade < 4; ++shade) given[remaps_[t][shade]] = shade;
    const std::shared_ptr<const PlaneFrame> frame = Frame(t);
    std::vector<std::uint8_t> shades;
    shades.reserve(static_cast<std::size_t>(width_ * height_));
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) shades.push_back(given[frame->Shade(x, y)]);
    return shades;
}

SessionMaps PlaySession::Finish(const KnownBlock& known, Looking looking, std::size_t parts) const {
    SessionMaps maps = Registered(known, looking, parts);
    // The maps numbered the frames registered; the session numbers all.
    std::vector<std::uint32_t> sessionOf;
    for (std::size_t t = 0; t < stored_.size(); ++t)
        if (!stored_[t].faded) sessionOf.push_back(static_cast<std::uint32_t>(t));
    if (sessionOf.size() == stored_.size()) return maps;
    std::vector<LeftOut> leftOut(stored_.size(), LeftOut::Faded);
    for (std::size_t c = 0; c < sessionOf.size(); ++c) leftOut[sessionOf[c]] = maps.leftOut[c];
    maps.leftOut = std::move(leftOut);
    for (Layer& layer : maps.layers) {
        std::vector<std::optional<Place>> places(stored_.size());
        for (std::size_t c = 0; c < sessionOf.size(); ++c) places[sessionOf[c]] = layer.places[c];
        layer.places = std::move(places);
        for (LayerRegion& region : layer.regions)
            for (std::uint32_t& seen : region.firstSeen)
                if (seen < sessionOf.size()) seen = sessionOf[seen];
    }
    return maps;
}

SessionMaps PlaySession::Registered(const KnownBlock& known, Looking looking,
                                    std::size_t parts) const {
    SessionMaps maps;
    if (frames_.empty()) {
        // Every frame was of a fade: a layer that places none.
        maps.layers.push_back({{0, height_, false}, {}, {}});
        return maps;
    }
    std::vector<Band> bands{{0, height_, false}};
    // Bands are told by every piece that moves, sparse clouds too. The
    // playfield's frames are placed by the pieces that show in nearly every
    // frame, so that sprites passing often sway nothing; the other bands have
    // too few of those.
    const PieceWeights linear = TextureWeights(frames_, 1, {0, height_, false});
    PieceWeights weights = linear;
    const std::vector<PairLook> pairs = SamplePairs(frames_, linear);
    if (!pairs.empty()) bands = FindBands(pairs, height_);
    const std::vector<Motion> motions = PairMotions(pairs, bands, linear);
    maps.main = MainLayer(bands, frames_, motions);
    // A HUD down the side is no part of any moving band.
    const int hud = SideHud(pairs, motions, bands, maps.main);
    for (Band& band : bands)
        if (!band.still) band.right = hud;
    if (!pairs.empty()) {
        const PieceWeights sharp = TextureWeights(frames_, kPlacingPower, bands[maps.main]);
        for (int y = bands[maps.main].top; y < bands[maps.main].bottom; ++y)
            for (int piece = 0; piece < weights.Pieces(); ++piece)
                weights.Set(y, piece, sharp.At(y, piece));
        weights = ByAgreement(std::move(weights), pairs, bands, motions);
        // The HUD's pieces, and those it shares with the playfield, weigh
        // nothing.
        for (const Band& band : bands) {
            if (band.still) continue;
            for (int y = band.top; y < band.bottom; ++y)
                for (int piece = band.RightIn(width_) / PieceWeights::kPiece;
                     piece < weights.Pieces(); ++piece)
                    weights.Set(y, piece, 0);
        }
    }
    // A fade ends a stretch of play: what follows it is joined back only
    // where the maps agree.
    std::vector<bool> anew;
    for (std::size_t t = 0; t < stored_.size(); ++t)
        if (!stored_[t].faded) anew.push_back(t > 0 && stored_[t - 1].faded);
    const Tracks tracks(frames_, bands, maps.main, weights, looking, parts, anew);
    maps.leftOut = tracks.LeftOutFrames();
    maps.followed = tracks.Followed();
    std::vector<std::optional<Layer>> layers(bands.size());
    InParallel(bands.size(), [&](std::size_t b) {
        layers[b].emplace(BuildLayer(frames_, bands[b], tracks.Of(b), known));
    });
    for (std::optional<Layer>& layer : layers) maps.layers.push_back(std::move(*layer));
    maps.regions = maps.layers[maps.main].regions.size();
    return maps;
}

}  // namespace registration
