// The perceptual hashes on pictures drawn here, the Hamming index against brute force, and the
// grouping rules: no chains, RAW and JPEG of one shot apart, turned copies found.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <cmath>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "match/HammingIndex.h"
#include "match/NearPairs.h"
#include "match/SimilarGrouping.h"
#include "picture/PerceptualHash.h"

namespace tallowmere {

// Members print as {photo, similarity, form} in failure messages.
void PrintTo(const SimilarMember& m, std::ostream* out)
{
    *out << "{" << m.photo << ", " << int(m.similarity) << " %, form " << int(m.form) << "}";
}

namespace {

// An 8-bit grey picture stored row after row with no padding, so pixel (x, y) sits at y * width +
// x; the row index is widened to size_t before multiplying so the product is not taken in 32 bits.
struct Gray {
    uint32_t width, height;
    std::vector<uint8_t> pixels;
    uint8_t& At(uint32_t x, uint32_t y) { return pixels[std::size_t{y} * width + x]; }
    uint8_t At(uint32_t x, uint32_t y) const { return pixels[std::size_t{y} * width + x]; }
};

// A picture of soft blobs on a gradient, different for each seed.
Gray DrawPicture(uint32_t seed, uint32_t width = 320, uint32_t height = 240)
{
    // Seeding the generator makes the picture a pure function of the seed and size, so two calls
    // with one seed draw identical pictures and different seeds give unrelated ones.
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    struct Blob { double x, y, r, v; };
    std::vector<Blob> blobs(12);
    // Braced initialisers are evaluated left to right, so the draws always land in the same
    // fields. Centres lie in [0, 1), radii in 0.05 to 0.30 and strengths in -100 to 100 grey
    // levels.
    for (Blob& b : blobs) b = {unit(random), unit(random), 0.05 + 0.25 * unit(random), unit(random) * 200 - 100};
    const double gx = unit(random) * 80 - 40, gy = unit(random) * 80 - 40;
    Gray picture{width, height, std::vector<uint8_t>(std::size_t{width} * height)};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Coordinates are fractions of the picture size, so the blobs cover the same share of
            // the picture at any resolution.
            const double fx = double(x) / width, fy = double(y) / height;
            double v = 128 + gx * (fx - 0.5) + gy * (fy - 0.5);
            for (const Blob& b : blobs) {
                const double d2 = (fx - b.x) * (fx - b.x) + (fy - b.y) * (fy - b.y);
                // Each blob adds a Gaussian bump: its full strength at its centre, and about 37 %
                // of it at distance r.
                v += b.v * std::exp(-d2 / (b.r * b.r));
            }
            // Clamping first keeps the conversion within uint8_t's range; the sum of bumps and
            // gradient can go below 0 or above 255.
            picture.At(x, y) = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
        }
    }
    return picture;
}

// The picture shown with EXIF orientation form+1.
Gray Transformed(const Gray& in, int form)
{
    // Forms 4 to 7 exchange the axes, so a 320 × 240 picture comes out 240 × 320; the pixel count
    // is unchanged, so the input's buffer size fits.
    const bool swap = form >= 4;
    Gray out{swap ? in.height : in.width, swap ? in.width : in.height, std::vector<uint8_t>(in.pixels.size())};
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            // Each output pixel starts from the same or the transposed source position, and the
            // cases below mirror one or both axes of that.
            uint32_t sx = swap ? y : x, sy = swap ? x : y;
            const uint32_t w = in.width, h = in.height;
            switch (form) {
            // Form 1 mirrors left to right, form 2 turns half round, form 3 mirrors top to bottom,
            // form 4 is the bare transpose, and form 6 transposes across the other diagonal.
            case 1: sx = w - 1 - x; break;
            case 2: sx = w - 1 - x, sy = h - 1 - y; break;
            case 3: sy = h - 1 - y; break;
            case 4: break;
            // Worked case: a 4 × 3 input gives a 3 × 4 output, and output (0, 0) reads input (0,
            // 2), the bottom-left pixel, which lands top-left as a clockwise turn requires.
            case 5: sy = h - 1 - x; break;                 // turned clockwise
            case 6: sx = w - 1 - y, sy = h - 1 - x; break;
            case 7: sx = w - 1 - y; break;                 // turned anticlockwise
            // Form 0 and any number outside 0 to 7 copy the picture unchanged.
            default: break;
            }
            out.At(x, y) = in.At(sx, sy);
        }
    }
    return out;
}

PerceptualHashes Hash(const Gray& g) { return HashLuminance(g.pixels.data(), g.width, g.height, g.width); }

// Box-shrinks by a whole factor, with a little noise, as a resized and re-encoded copy would be.
Gray ShrunkNoisy(const Gray& in, uint32_t factor, uint32_t seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 4);
    // Integer division drops leftover rows and columns: a width of 321 shrunk by 2 gives 160, and
    // the last column is never read.
    Gray out{in.width / factor, in.height / factor, {}};
    out.pixels.resize(std::size_t{out.width} * out.height);
    for (uint32_t y = 0; y < out.height; ++y) {
        for (uint32_t x = 0; x < out.width; ++x) {
            double sum = 0;
            for (uint32_t dy = 0; dy < factor; ++dy)
                for (uint32_t dx = 0; dx < factor; ++dx) sum += in.At(x * factor + dx, y * factor + dy);
            // Each output pixel is the mean of factor × factor source pixels plus Gaussian noise
            // with standard deviation 4, clamped back into 0 to 255.
            out.At(x, y) = static_cast<uint8_t>(std::clamp(sum / (factor * factor) + noise(random), 0.0, 255.0));
        }
    }
    return out;
}

// Hashing a turned or mirrored picture directly must give, within one bit in each hash, what
// Turned derives from the upright hashes, for every form including the identity.
TEST(PerceptualHash, TurnedHashesAreTheHashesOfTheTurnedPicture)
{
    const Gray picture = DrawPicture(7, 256, 192);
    const PerceptualHashes upright = Hash(picture);
    for (int form = 0; form < kPictureForms; ++form) {
        const PerceptualHashes direct = Hash(Transformed(picture, form));
        const PerceptualHashes derived = Turned(upright, form);
        EXPECT_LE(HashDistance(direct.frequency, derived.frequency), 1) << "form " << form;
        EXPECT_LE(HashDistance(direct.layout, derived.layout), 1) << "form " << form;
    }
}

// The same two-part rule the grouping uses is checked from both sides: shrunk noisy copies pass
// it, and none of the 780 pairs among the 40 unrelated pictures passes it.
TEST(PerceptualHash, CopiesStayWithinTheRadiusAndOtherPicturesDoNot)
{
    const int radius = RadiusForSimilarity(kDefaultSimilarity);
    std::vector<PerceptualHashes> originals;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const Gray picture = DrawPicture(seed);
        const PerceptualHashes hashes = Hash(picture);
        for (uint32_t factor : {2u, 4u}) {
            const PerceptualHashes copy = Hash(ShrunkNoisy(picture, factor, seed));
            EXPECT_LE(HashDistance(hashes.frequency, copy.frequency), radius) << seed << " / " << factor;
            // The layout hash is allowed twice the frequency radius, matching the grouping rule.
            EXPECT_LE(HashDistance(hashes.layout, copy.layout), 2 * radius) << seed << " / " << factor;
        }
        originals.push_back(hashes);
    }
    for (std::size_t a = 0; a < originals.size(); ++a) {
        for (std::size_t b = a + 1; b < originals.size(); ++b) {
            // A pair fails the test only if it passes both hashes, so an unrelated pair that
            // happens to be close in one hash alone is acceptable.
            const bool both = HashDistance(originals[a].frequency, originals[b].frequency) <= radius &&
                              HashDistance(originals[a].layout, originals[b].layout) <= 2 * radius;
            EXPECT_FALSE(both) << a << " and " << b;
        }
    }
}

TEST(HammingIndex, FindsExactlyWhatBruteForceFinds)
{
    std::mt19937_64 random(42);
    std::vector<uint64_t> hashes(3000);
    for (uint64_t& h : hashes) h = random();
    // Near copies and clusters in one substring, so that every radius has answers.
    for (std::size_t n = 0; n < 1000; ++n) hashes[2000 + n] = hashes[n] ^ (uint64_t{1} << (random() % 64)) ^ (uint64_t{1} << (random() % 64));
    // Hashes 1000 to 1199 share their low 16 bits, so any index that splits the hash into parts
    // meets one crowded part.
    for (std::size_t n = 1000; n < 1200; ++n) hashes[n] = (hashes[n] & ~uint64_t{0xFFFF}) | 0x1234;
    for (const int radius : {0, 1, 3, 4, 6, 9, 12, 19}) {
        const HammingIndex index(hashes);
        // Every 37th hash is queried, which gives 82 queries from 0 to 2997.
        for (std::size_t q = 0; q < hashes.size(); q += 37) {
            // Multisets make a result reported twice differ from brute force, which a set would
            // hide.
            std::multiset<std::pair<uint32_t, int>> found, expected;
            index.Within(hashes[q], radius, [&](uint32_t id, int d) { found.insert({id, d}); });
            for (std::size_t n = 0; n < hashes.size(); ++n) {
                const int d = HashDistance(hashes[n], hashes[q]);
                // The query's own entry is expected at distance 0, so Within must report the query
                // hash itself.
                if (d <= radius) expected.insert({static_cast<uint32_t>(n), d});
            }
            ASSERT_EQ(found, expected) << "radius " << radius << " query " << q;
        }
        std::multiset<std::tuple<uint32_t, uint32_t, int>> joined, brute;
        const BitTurn upright;
        // A default BitTurn is passed as the single upright form, so every reported turn must be
        // 0.
        JoinTurnedWithinRadius(hashes, {&upright, 1}, radius, [&](int turn, uint32_t a, uint32_t b, int d) {
            EXPECT_EQ(turn, 0);
            // The pair's order is normalised because brute force lists each pair only once, with a
            // < b; a self-pair or a pair reported in both orders would therefore make the
            // multisets differ.
            joined.insert({std::min(a, b), std::max(a, b), d});
        });
        for (uint32_t a = 0; a < hashes.size(); ++a)
            for (uint32_t b = a + 1; b < hashes.size(); ++b)
                if (HashDistance(hashes[a], hashes[b]) <= radius) brute.insert({a, b, HashDistance(hashes[a], hashes[b])});
        ASSERT_EQ(joined, brute) << "radius " << radius;
    }
}

TEST(HammingIndex, EveryWayOfCountingBitsFindsThePairsWithinRadius)
{
    std::mt19937_64 random(3);
    const uint64_t base = random();
    // Hashes near one another, so that every radius splits them; each run is cut from a longer
    // one whose next hashes lie within any radius, which a comparison reading past the end finds.
    std::vector<uint64_t> pool(64);
    // ANDing three draws sets each bit with probability 1/8, so pool hashes lie about 8 bits from
    // base and about 14 from one another, and the chosen radii fall on both sides of most pairs.
    for (uint64_t& h : pool) h = base ^ (random() & random() & random());
    for (const BitCounting counting : BitCountingsHere()) {
        for (std::size_t leftSize : {0u, 1u, 5u, 8u, 13u}) {
            for (std::size_t rightSize = 0; rightSize <= 17; ++rightSize) {
                const std::span<const uint64_t> left(pool.data(), leftSize), right(pool.data() + 20, rightSize);
                // The slots just past the right run are filled with copies of pool[0], which lie
                // at distance 0 from the first left hash, so reading beyond rightSize would add
                // pairs that brute force lacks.
                std::fill(pool.begin() + 20 + static_cast<std::ptrdiff_t>(rightSize), pool.begin() + 40, pool[0]);
                // Radius 64 admits every pair, since two 64-bit hashes differ in at most 64 bits.
                for (const int radius : {0, 3, 6, 10, 64}) {
                    std::vector<NearPair> near;
                    FindNearPairs(left, right, radius, near, counting);
                    std::set<std::tuple<uint32_t, uint32_t, int>> found, expected;
                    for (const NearPair& n : near) found.insert({n.left, n.right, n.distance});
                    for (uint32_t i = 0; i < left.size(); ++i)
                        for (uint32_t j = 0; j < right.size(); ++j)
                            if (HashDistance(left[i], right[j]) <= radius) expected.insert({i, j, HashDistance(left[i], right[j])});
                    // The set removes duplicates, so comparing its size with the vector's catches
                    // a pair that FindNearPairs reported twice.
                    ASSERT_EQ(near.size(), found.size());
                    ASSERT_EQ(found, expected) << "way " << int(counting) << ", " << leftSize << " x " << rightSize << ", radius " << radius;
                }
            }
        }
    }
}

// The frequency hash's forms as turns of its bits, upright first.
std::vector<BitTurn> FrequencyTurns()
{
    // Entry f turns a frequency hash as Turned does for form f, with the layout set to 0 because
    // only the frequency half is used.
    std::vector<BitTurn> turns;
    for (int form = 0; form < kPictureForms; ++form)
        turns.push_back(BitTurn::Of([form](uint64_t h) { return Turned({h, 0}, form).frequency; }));
    return turns;
}

TEST(HammingIndex, TurnedJoinFindsExactlyWhatBruteForceFinds)
{
    const std::vector<BitTurn> turns = FrequencyTurns();
    std::mt19937_64 random(11);
    std::vector<uint64_t> hashes(1500);
    for (uint64_t& h : hashes) h = random();
    // Turned copies in every form a few bits away, and hashes that a form leaves as they are (a
    // symmetric bit matrix transposed; the same with odd rows flipped, transversed), whose turned
    // forms stay in their own bucket.
    for (std::size_t n = 0; n < 700; ++n) {
        const uint64_t flips = (uint64_t{1} << (random() % 64)) ^ (uint64_t{1} << (random() % 64)) ^ (uint64_t{1} << (random() % 64));
        // When n is a multiple of 3 the copy is exact, which gives 234 pairs at distance 0 that
        // every radius must find.
        hashes[800 + n] = turns[n % kPictureForms](hashes[n]) ^ (n % 3 == 0 ? 0 : flips);
    }
    for (std::size_t n = 700; n < 800; ++n) hashes[n] = (hashes[n] | turns[4](hashes[n])) ^ (n % 2 ? 0 : 0xFF00FF00FF00FF00ULL);
    const std::vector<int> radii = {0, 2, 4, 6, 9, 13};
    // The brute-force pairs are collected once for the largest radius and then filtered for each
    // smaller one.
    std::vector<std::tuple<int, uint32_t, uint32_t, int>> everyPair;  // within the largest radius
    for (int turn = 0; turn < kPictureForms; ++turn) {
        for (uint32_t a = 0; a < hashes.size(); ++a) {
            // For a turn that undoes itself, turned a against b is as far apart as turned b
            // against a, so only a < b is kept. The quarter turns are not symmetric this way, so
            // every ordered pair is kept for them.
            for (uint32_t b = turns[turn].UndoesItself() ? a + 1 : 0; b < hashes.size(); ++b) {
                const int d = HashDistance(turns[turn](hashes[a]), hashes[b]);
                // A hash whose turned form lies near itself is still not paired with itself.
                if (a != b && d <= radii.back()) everyPair.emplace_back(turn, a, b, d);
            }
        }
    }
    for (const int radius : radii) {
        std::multiset<std::tuple<int, uint32_t, uint32_t, int>> joined, brute;
        JoinTurnedWithinRadius(hashes, turns, radius, [&](int turn, uint32_t a, uint32_t b, int d) {
            // A turn that undoes itself reports a pair one way round, either one.
            if (turns[turn].UndoesItself()) std::tie(a, b) = std::pair(std::min(a, b), std::max(a, b));
            joined.insert({turn, a, b, d});
        });
        for (const auto& pair : everyPair)
            if (std::get<3>(pair) <= radius) brute.insert(pair);
        ASSERT_EQ(joined, brute) << "radius " << radius;
        // The 234 exact copies already keep this above 200 at radius 0.
        EXPECT_GE(brute.size(), 200u) << "radius " << radius;  // copies of every kind met
    }
}

TEST(HammingIndex, TurnsAreMovedAndFlippedBits)
{
    const std::vector<BitTurn> turns = FrequencyTurns();
    std::mt19937_64 random(5);
    for (int form = 0; form < kPictureForms; ++form) {
        const uint64_t h = random();
        // The bit form must reproduce Turned exactly for any hash, not only for hashes of
        // pictures.
        EXPECT_EQ(turns[form](h), Turned({h, 0}, form).frequency) << "form " << form;
        // The quarter turns undo each other; the other forms undo themselves.
        EXPECT_EQ(turns[form].UndoesItself(), form != 5 && form != 7) << "form " << form;
    }
    for (const auto& notATurn : std::vector<std::function<uint64_t(uint64_t)>>{
             [](uint64_t h) { return h * 3; }, [](uint64_t h) { return h | (h >> 1); }, [](uint64_t h) { return h & 0xFF; }})
        EXPECT_THROW(BitTurn::Of(notATurn), std::invalid_argument);
    // A rotation moves every bit through all 64 places: no substring of 16 holds its own.
    const BitTurn rotation = BitTurn::Of([](uint64_t h) { return std::rotl(h, 1); });
    // The rotation is itself accepted as a BitTurn; only the substring layout rejects it.
    EXPECT_THROW(SubstringLayout({&rotation, 1}), std::invalid_argument);
}

TEST(HammingIndex, TurnedJoinStops)
{
    const std::atomic<bool> stop{true};
    // These 100 equal hashes would otherwise give 4950 pairs for every form, so any pair reported
    // means the stop flag was ignored.
    const std::vector<uint64_t> hashes(100, 7);
    int reported = 0;
    // The flag is already set before the call, so the join must report false and call the callback
    // not even once.
    EXPECT_FALSE(JoinTurnedWithinRadius(hashes, FrequencyTurns(), 6, [&](int, uint32_t, uint32_t, int) { ++reported; }, &stop));
    EXPECT_EQ(reported, 0);
}

SimilarPhoto Photo(uint64_t frequency, uint64_t layout = 0, uint32_t shot = 0, ShotFormat format = ShotFormat::Other)
{
    // By default the layout hash is 0, shot 0 marks no shot, and the format is Other, so neither
    // the layout test nor the shot rule affects the result.
    return {{frequency, layout}, shot, format};
}

std::vector<std::vector<uint32_t>> Members(const std::vector<SimilarGroup>& groups)
{
    // Keeps only each member's photo index, in group order, so tests can compare groups while
    // ignoring similarity and form.
    std::vector<std::vector<uint32_t>> out;
    for (const SimilarGroup& g : groups) {
        out.emplace_back();
        for (const SimilarMember& m : g) out.back().push_back(m.photo);
    }
    return out;
}

TEST(SimilarGrouping, ThresholdMapsToRadiusAndSimilarity)
{
    EXPECT_EQ(RadiusForSimilarity(100), 0);
    // Worked case: at threshold 90 the radius is 6 because SimilarityForDistance(6) is at least 90
    // and SimilarityForDistance(7) is below it, as the loop below checks for every threshold.
    EXPECT_EQ(RadiusForSimilarity(90), 6);
    EXPECT_EQ(RadiusForSimilarity(50), 32);
    for (int threshold = 50; threshold <= 100; ++threshold) {
        const int radius = RadiusForSimilarity(threshold);
        EXPECT_GE(SimilarityForDistance(radius), threshold);
        EXPECT_LT(SimilarityForDistance(radius + 1), threshold);
    }
}

TEST(SimilarGrouping, AChainOfSmallStepsDoesNotJoinFarPhotos)
{
    // A to B 5 bits, B to C 5 bits, A to C 10 bits: C stays out of A's group.
    const uint64_t a = 0, b = 0x1F, c = 0x3FF;
    // The radius at 90 is 6. C is 10 bits from the leader A, so it stays out, and alone it forms
    // no group, since a group needs two members.
    const auto groups = GroupSimilarPhotos({Photo(a), Photo(b), Photo(c)}, {90, false, false});
    ASSERT_EQ(Members(groups), (std::vector<std::vector<uint32_t>>{{0, 1}}));
    EXPECT_EQ(groups[0][1].similarity, SimilarityForDistance(5));
    // In another order, B leads and takes both.
    EXPECT_EQ(Members(GroupSimilarPhotos({Photo(b), Photo(a), Photo(c)}, {90, false, false})),
              (std::vector<std::vector<uint32_t>>{{0, 1, 2}}));
}

TEST(SimilarGrouping, TheLayoutHashRejectsChanceMatches)
{
    // The frequencies differ in 1 bit, but the layouts differ in 16 bits, which is more than twice
    // the radius of 6, so the pair is refused.
    const auto groups = GroupSimilarPhotos({Photo(0, 0), Photo(1, 0xFFFF)}, {90, false, false});
    EXPECT_TRUE(groups.empty());
}

TEST(SimilarGrouping, RawAndJpegOfOneShotStayApartUnlessAsked)
{
    const std::vector<SimilarPhoto> photos = {Photo(0, 0, 1, ShotFormat::Raw), Photo(1, 0, 1, ShotFormat::Jpeg),
                                              Photo(2, 0, 2, ShotFormat::Jpeg), Photo(3, 0, 3, ShotFormat::Raw)};
    // Photo 0 leads; photo 1 is the JPEG of photo 0's RAW shot, so it is left out and forms no
    // group alone. Photos 2 and 3 are other shots and join.
    EXPECT_EQ(Members(GroupSimilarPhotos(photos, {90, false, false})), (std::vector<std::vector<uint32_t>>{{0, 2, 3}}));
    EXPECT_EQ(Members(GroupSimilarPhotos(photos, {90, false, true})), (std::vector<std::vector<uint32_t>>{{0, 1, 2, 3}}));
    // Two JPEGs of one stem (say a.jpg and a.jpeg) are ordinary copies.
    EXPECT_EQ(Members(GroupSimilarPhotos({Photo(0, 0, 1, ShotFormat::Jpeg), Photo(0, 0, 1, ShotFormat::Jpeg)}, {})),
              (std::vector<std::vector<uint32_t>>{{0, 1}}));
}

TEST(SimilarGrouping, TurnedCopiesOnlyWithTheOption)
{
    const Gray picture = DrawPicture(3);
    // Photo n holds the picture in form n, and the last photo is an unrelated picture that must
    // not join.
    std::vector<SimilarPhoto> photos = {{Hash(picture), 0, ShotFormat::Other}};
    for (int form = 1; form < kPictureForms; ++form) photos.push_back({Hash(Transformed(picture, form)), 0, ShotFormat::Other});
    photos.push_back({Hash(DrawPicture(4)), 0, ShotFormat::Other});
    const auto groups = GroupSimilarPhotos(photos, {90, true, false});
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].size(), 8u);
    for (uint32_t n = 1; n < 8; ++n) {
        EXPECT_EQ(groups[0][n].photo, n);
        // The recorded form is the one that takes the leader's hashes onto the member, so photo n
        // must carry form n.
        EXPECT_EQ(groups[0][n].form, n);
        // The derived hashes lie within a bit of the direct ones, so each turned copy scores near
        // 100 %.
        EXPECT_GE(groups[0][n].similarity, 95);
    }
    // Without turned forms the copies are far apart upright, so no group forms at all.
    EXPECT_TRUE(GroupSimilarPhotos(photos, {90, false, false}).empty());
}

// The grouping rules applied by comparing every photo with every other in all 8 forms: the leader
// takes every photo not yet grouped that lies within the radius (and the layout within twice that)
// in some form, with its closest form, the first of equally close ones.
std::vector<SimilarGroup> GroupByBruteForce(const std::vector<SimilarPhoto>& photos, const SimilarityOptions& options)
{
    // Leaders are tried in index order, and a photo that joins a group can no longer lead or join
    // another.
    const int radius = RadiusForSimilarity(options.threshold);
    std::vector<bool> grouped(photos.size(), false);
    std::vector<SimilarGroup> groups;
    for (uint32_t leader = 0; leader < photos.size(); ++leader) {
        if (grouped[leader]) continue;
        // The leader is its own member at 100 % in form 0.
        SimilarGroup group{{leader, 100, 0}};
        for (uint32_t b = 0; b < photos.size(); ++b) {
            if (b == leader || grouped[b]) continue;
            // Starting above the radius means a form counts only if it falls within the radius.
            // The strict less-than keeps the first of equally close forms.
            int best = radius + 1, bestForm = 0;
            for (int form = 0; form < (options.turnedForms ? kPictureForms : 1); ++form) {
                const PerceptualHashes turned = Turned(photos[leader].hashes, form);
                const int d = HashDistance(turned.frequency, photos[b].hashes.frequency);
                // A form whose layout is too far off is skipped, even if its frequency distance is
                // the smallest.
                if (d < best && HashDistance(turned.layout, photos[b].hashes.layout) <= 2 * radius) best = d, bestForm = form;
            }
            if (best > radius) continue;
            // The shot rule is checked against every member accepted so far, not only the leader,
            // so a JPEG is refused once any RAW of its shot is in. Shot 0 and format Other never
            // split a shot.
            const bool splitsShot = !options.rawWithJpeg && std::any_of(group.begin(), group.end(), [&](const SimilarMember& m) {
                const SimilarPhoto &x = photos[m.photo], &y = photos[b];
                return x.shot != 0 && x.shot == y.shot && x.format != y.format && x.format != ShotFormat::Other &&
                       y.format != ShotFormat::Other;
            });
            if (!splitsShot) group.push_back({b, static_cast<uint8_t>(SimilarityForDistance(best)), static_cast<uint8_t>(bestForm)});
        }
        // A leader that finds nobody is not marked as grouped, so a later leader may still take
        // it.
        if (group.size() < 2) continue;
        for (const SimilarMember& m : group) grouped[m.photo] = true;
        groups.push_back(std::move(group));
    }
    return groups;
}

uint64_t FlipBits(uint64_t hash, int count, std::mt19937_64& random)
{
    // Toggling the same bit twice cancels it, so the result differs from the input in at most
    // count bits.
    for (int n = 0; n < count; ++n) hash ^= uint64_t{1} << (random() % 64);
    return hash;
}

// Random photos with planted copies: near copies, turned copies in every form, copies of copies
// (chains), copies whose layout is too far off, photos that a form leaves as they are (so that
// several forms tie), and RAW and JPEG shots.
std::vector<SimilarPhoto> PlantedPhotos(uint64_t seed, int maxFlips)
{
    std::mt19937_64 random(seed);
    std::vector<SimilarPhoto> photos;
    auto pick = [&] { return photos[random() % photos.size()].hashes; };
    for (int n = 0; n < 600; ++n) {
        // maxFlips is set two above the radius by the caller, so some planted copies fall just
        // outside it.
        const int flips = static_cast<int>(random() % (maxFlips + 1));
        PerceptualHashes h{random(), random()};
        ShotFormat format = ShotFormat::Other;
        uint32_t shot = 0;
        // The first photo is always random, because pick needs an earlier photo to copy from.
        switch (photos.empty() ? 0 : random() % 8) {
        case 0: case 1: break;
        // A near copy of a random earlier photo, with both hashes moved by the same number of
        // flips.
        case 2: h = pick(), h.frequency = FlipBits(h.frequency, flips, random), h.layout = FlipBits(h.layout, flips, random); break;
        case 3: case 4: {
            const int form = static_cast<int>(random() % kPictureForms);
            h = Turned(pick(), form);
            h.frequency = FlipBits(h.frequency, flips, random), h.layout = FlipBits(h.layout, 2 * flips, random);
            break;
        }
        // A copy of the photo just before, so runs of these form chains where neighbours are close
        // and the ends may not be.
        case 5: h = photos.back().hashes, h.frequency = FlipBits(h.frequency, flips, random); break;
        case 6: {  // symmetric: upright and transposed alike
            const uint64_t f = random(), l = random();
            // ORing a hash with its transpose gives a hash that form 4 leaves unchanged, so the
            // upright and transposed forms tie at equal distance.
            h = {f | Turned({f, 0}, 4).frequency, l | Turned({0, l}, 4).layout};
            break;
        }
        default:
            // Inverting the layout puts this photo 64 layout bits from the photo it copies. Shots
            // are drawn from 40 numbers, so several RAW and JPEG photos share a shot.
            h = pick(), h.frequency = FlipBits(h.frequency, flips, random), h.layout = ~h.layout;
            shot = 1 + static_cast<uint32_t>(random() % 40);
            format = random() % 2 ? ShotFormat::Raw : ShotFormat::Jpeg;
            break;
        }
        photos.push_back({h, shot, format});
    }
    return photos;
}

// Members that another form shows as close to their group's first as their own form does.
int TiedMembers(const std::vector<SimilarPhoto>& photos, const std::vector<SimilarGroup>& groups)
{
    int tied = 0;
    for (const SimilarGroup& group : groups) {
        for (const SimilarMember& m : group) {
            auto distance = [&](int form) {
                return HashDistance(Turned(photos[group[0].photo].hashes, form).frequency, photos[m.photo].hashes.frequency);
            };
            // Counts each pair of a non-leader member and another form that is exactly as close in
            // frequency as the recorded form; the bool adds as 0 or 1.
            for (int form = 0; form < kPictureForms; ++form) tied += m.photo != group[0].photo && form != m.form && distance(form) == distance(m.form);
        }
    }
    return tied;
}

TEST(SimilarGrouping, GroupsExactlyAsComparingEveryPairInEveryForm)
{
    for (const int threshold : {100, 95, 90, 85, 80}) {
        const int radius = RadiusForSimilarity(threshold);
        for (const bool turned : {true, false}) {
            for (const bool rawWithJpeg : {false, true}) {
                // The seed depends only on the threshold, so all four option combinations at one
                // threshold group the same photos.
                const std::vector<SimilarPhoto> photos = PlantedPhotos(1000 + threshold, radius + 2);
                const SimilarityOptions options{threshold, turned, rawWithJpeg};
                const auto groups = GroupSimilarPhotos(photos, options);
                // Equality covers each member's photo, similarity and form, so the closest-form
                // and first-tie rules are checked as well as membership.
                ASSERT_EQ(groups, GroupByBruteForce(photos, options))
                    << "threshold " << threshold << (turned ? " turned" : "") << (rawWithJpeg ? " raw with jpeg" : "");
                // Not a vacuous match: copies were found, turned ones with the option, and some
                // members look alike in two forms.
                EXPECT_GE(groups.size(), 20u) << "threshold " << threshold;
                if (turned) {
                    // Ties show that the rule picking the first of equally close forms was
                    // actually exercised.
                    EXPECT_GE(TiedMembers(photos, groups), 3) << "threshold " << threshold;
                }
                // A member with a non-zero form must appear exactly when turned forms are enabled.
                EXPECT_EQ(std::any_of(groups.begin(), groups.end(), [](const SimilarGroup& g) {
                              return std::any_of(g.begin(), g.end(), [](const SimilarMember& m) { return m.form != 0; });
                          }),
                          turned)
                    << "threshold " << threshold;
            }
        }
    }
}

TEST(SimilarGrouping, StopEndsWithNothing)
{
    const std::atomic<bool> stop{true};
    // Two identical photos would otherwise form a group, so an empty result shows the stop flag,
    // already set before the call, was honoured.
    EXPECT_TRUE(GroupSimilarPhotos({Photo(0), Photo(0)}, {}, &stop).empty());
}

}  // namespace
}  // namespace tallowmere
