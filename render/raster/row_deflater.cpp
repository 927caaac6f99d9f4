/*
 * Compresses filtered image rows into one zlib stream of dynamic Huffman blocks. Each row becomes
 * tokens: literals, repeats of the pixel just before in the same row, or a single token for a row
 * of zeros. Tokens gather while their symbols are counted; once a block is full at a row's end,
 * the counts give the Huffman codes, and header, tokens and end code are written in that order.
 * The counts must cover exactly the tokens written, as a symbol left out has no code. Byte
 * position and waiting bits pass from block to block, and finishing adds the Adler-32 checksum.
 */
#include "render/raster/row_deflater.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace pellavo::render {

namespace {

constexpr uint32_t kAdlerModulus = 65521;
// A token is a literal byte (below 256); a match: the flag, the distance code in
// bits 25-29, the length in bits 16-24 and the distance in bits 0-15; or a whole
// row of zeros: its flag and the row's filter byte.
constexpr uint32_t kMatchFlag = 0x80000000u;
// Bit 30 stays clear in a match, since distance codes end at 29 and fit in bits 25-29; testing
// this flag alone therefore tells a zero row from the other tokens.
constexpr uint32_t kZeroRowFlag = 0x40000000u;
constexpr int kMaxMatch = 258;
constexpr int kMinMatch = 3;
constexpr int kEndOfBlock = 256;

// Deflate's length codes: the smallest length of each, and below it how many extra bits give the
// offset from it. Length 20 falls to index 12 (base 19, 2 extra bits), so it is written as symbol
// 257 + 12 = 269 and then the value 1 in 2 bits.
constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kDistanceBase[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                   193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
// The order in which deflate stores the lengths of the code length code; those least likely to be
// used come last, so that a tail of zeros can be cut off.
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Length (3..258) to its code's index among the 29 length codes.
struct RowDeflaterLengthTable {
    std::array<uint8_t, kMaxMatch + 1> code{};
    constexpr RowDeflaterLengthTable()
    {
        // Index 27 covers 227 to 257, because 258 has an index of its own without extra bits.
        // Entries 0 to 2 stay 0; no match is that short.
        for (int c = 0; c < 29; ++c)
            for (int len = kLengthBase[c]; len < (c + 1 < 29 ? kLengthBase[c + 1] : kMaxMatch + 1); ++len)
                code[size_t(len)] = uint8_t(c);
    }
};
constexpr RowDeflaterLengthTable kLengthCodes;

struct DistanceCode {
    int code;
    int extraBits;
    int extra;
};

// Works on distance - 1: the highest set bit and the bit below it choose the code, and the
// remaining low bits are the extra value. Distance 8 gives x = 7, b = 2, code 5, one extra bit of
// value 1, and indeed kDistanceBase[5] + 1 = 8. The distance must be at least 1.
DistanceCode distanceCodeOf(int distance)
{
    const int x = distance - 1;
    // The first four distances are their own codes; returning here also keeps zero from
    // __builtin_clz, whose result for it is undefined.
    if (x < 4)
        return {x, 0, 0};
    const int b = 31 - __builtin_clz(uint32_t(x));
    const int code = 2 * b + ((x >> (b - 1)) & 1);
    return {code, b - 1, x - ((2 + (code & 1)) << (b - 1))};
}

// Copied with memcpy because the address may have any alignment.
uint32_t load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

uint64_t load64(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// Huffman code lengths of at most maxBits for the symbols of freq (unused
// symbols get 0). At least two symbols always get a code, so that every code
// is complete, as inflaters require of all but the simplest.
void huffmanLengths(const uint32_t* freqIn, int count, int maxBits, uint8_t* lengths)
{
    std::array<uint32_t, 286> freq{};
    std::copy(freqIn, freqIn + count, freq.begin());
    int used = int(std::count_if(freq.begin(), freq.begin() + count, [](uint32_t f) { return f > 0; }));
    // A block without matches has no distance in use: codes 0 and 1 then get frequency 1 each, and
    // so one bit each.
    for (int s = 0; used < 2 && s < count; ++s)
        if (freq[size_t(s)] == 0) {
            freq[size_t(s)] = 1;
            ++used;
        }
    // Leaves by rising frequency, then the two-queue construction of the tree.
    std::array<int, 286> symbols{};
    int m = 0;
    for (int s = 0; s < count; ++s)
        if (freq[size_t(s)] > 0)
            symbols[size_t(m++)] = s;
    std::stable_sort(symbols.begin(), symbols.begin() + m,
                     [&](int a, int b) { return freq[size_t(a)] < freq[size_t(b)]; });
    std::array<uint64_t, 2 * 286> weight{};
    std::array<int, 2 * 286> parent{};
    for (int i = 0; i < m; ++i)
        weight[size_t(i)] = freq[size_t(symbols[size_t(i)])];
    int leaf = 0;
    int inner = m;
    // Leaves wait in sorted order and joined nodes arise in rising weight, so the lightest node is
    // at the front of one of the two queues. On a tie the leaf goes first, which keeps the tree
    // shallow. inner >= next means that no joined node is waiting.
    auto takeSmallest = [&](int next) {
        if (leaf < m && (inner >= next || weight[size_t(leaf)] <= weight[size_t(inner)]))
            return leaf++;
        return inner++;
    };
    for (int next = m; next < 2 * m - 1; ++next) {
        const int a = takeSmallest(next);
        const int b = takeSmallest(next);
        weight[size_t(next)] = weight[size_t(a)] + weight[size_t(b)];
        parent[size_t(a)] = next;
        parent[size_t(b)] = next;
    }
    // Depths from the root down; leaves come first in the node order.
    std::array<int, 2 * 286> depth{};
    std::array<int, 64> perLength{};
    // A parent has a higher index than its children, so going down from the node below the root (2
    // * m - 2, depth 0) finds each parent's depth already set.
    for (int i = 2 * m - 3; i >= 0; --i) {
        depth[size_t(i)] = depth[size_t(parent[size_t(i)])] + 1;
        if (i < m)
            ++perLength[size_t(std::min(depth[size_t(i)], 63))];
    }
    // Longer codes than allowed are folded into the longest allowed length, and
    // codes lengthened until the lengths again fill the code space exactly.
    for (int len = maxBits + 1; len < 64; ++len) {
        perLength[size_t(maxBits)] += perLength[size_t(len)];
        perLength[size_t(len)] = 0;
    }
    // The code space taken, in units of one code of maxBits; the codes fit when it is at most
    // 2^maxBits.
    uint64_t total = 0;
    for (int len = 1; len <= maxBits; ++len)
        total += uint64_t(perLength[size_t(len)]) << (maxBits - len);
    // Each round takes a longest code away and puts it beside a shorter one that grows by a bit:
    // the number of codes stays, the total falls by 1. With a limit of 3, depths 4, 4, 3, 2, 1
    // fold to one code of 1 bit, one of 2 and three of 3, total 4 + 2 + 3 = 9. One round turns the
    // 2-bit code into a 3-bit one, leaving 1, 3, 3, 3, 3 and total 8.
    while (total > (uint64_t(1) << maxBits)) {
        --perLength[size_t(maxBits)];
        for (int len = maxBits - 1; len > 0; --len)
            if (perLength[size_t(len)] > 0) {
                --perLength[size_t(len)];
                perLength[size_t(len + 1)] += 2;
                break;
            }
        --total;
    }
    std::fill(lengths, lengths + count, uint8_t(0));
    int at = 0; // the rarest symbols take the longest codes
    for (int len = maxBits; len >= 1; --len)
        for (int k = 0; k < perLength[size_t(len)]; ++k)
            lengths[symbols[size_t(at++)]] = uint8_t(len);
}

// Canonical codes of the lengths, bit-reversed for writing from the low bit up.
void canonicalCodes(const uint8_t* lengths, int count, uint16_t* codes)
{
    std::array<int, 16> perLength{};
    for (int s = 0; s < count; ++s)
        ++perLength[lengths[s]];
    // Unused symbols must not take up code space. Lengths 2, 1, 2 give the codes 10, 0, 11 in
    // binary; the first is stored reversed, as 01.
    perLength[0] = 0;
    std::array<int, 16> next{};
    int code = 0;
    for (int len = 1; len < 16; ++len) {
        code = (code + perLength[size_t(len - 1)]) << 1;
        next[size_t(len)] = code;
    }
    for (int s = 0; s < count; ++s) {
        const int len = lengths[s];
        if (len == 0)
            continue;
        int c = next[size_t(len)]++;
        // Deflate sends a Huffman code from its top bit, but other fields from their low bit;
        // reversing lets put() treat both alike.
        int reversed = 0;
        for (int i = 0; i < len; ++i, c >>= 1)
            reversed = (reversed << 1) | (c & 1);
        codes[s] = uint16_t(reversed);
    }
}

// Bits written from the low end of each byte up, as deflate stores them. Each
// flush writes whole bytes; the buffer must have 8 bytes to spare past the
// position.
struct RowDeflaterBits {
    uint8_t* at;
    uint64_t bits;
    int count;

    // Nothing is checked: value must have no bits above n, and the count must stay within 64.
    // After a flush at most 7 bits wait, and the longest match takes 15 + 5 + 15 + 13 = 48 more,
    // so one flush per token is enough.
    void put(uint32_t value, int n)
    {
        bits |= uint64_t(value) << count;
        count += n;
    }
    void flush()
    {
        // Stores all 8 bytes but advances by the full ones; the next flush overwrites the rest.
        // With 19 bits waiting, the position moves by 2 and 3 bits remain. This relies on a
        // little-endian machine.
        std::memcpy(at, &bits, 8);
        const int whole = count >> 3;
        at += whole;
        // Shifting a 64-bit value by 64 is undefined, hence the case of its own.
        bits = whole == 8 ? 0 : bits >> (whole * 8);
        count &= 7;
    }
};

// Keeps the distance code in the token so that counting and writing need not work it out again.
// Length 20 at distance 4 (code 3) becomes 0x86140004.
uint32_t matchToken(int length, int distance)
{
    return kMatchFlag | uint32_t(distanceCodeOf(distance).code) << 25 | uint32_t(length) << 16 | uint32_t(distance);
}

// For literals and matches; a zero row's token would be counted here as a match, so it must be
// sorted out before.
void count(uint32_t token, uint32_t* litFreq, uint32_t* distFreq)
{
    if (token < 256) {
        ++litFreq[token];
        return;
    }
    ++litFreq[257 + kLengthCodes.code[token >> 16 & 0x1FF]];
    ++distFreq[token >> 25 & 0x1F];
}

} // namespace

namespace row_tokens {

uint32_t zeroRowToken(uint8_t filter)
{
    return kZeroRowFlag | filter;
}

// Takes a row of zeros into the checksum without reading it: the filter byte changes a, after
// which each zero adds the same a to b. From adler 1 with filter 2 and 4 zeros: a = 3, b = 3 + 4 *
// 3 = 15, giving 0x000F0003. rowBytes leaves the filter byte out, and the product needs 64 bits.
uint32_t adlerAfterZeroRow(uint32_t adler, uint8_t filter, int rowBytes)
{
    uint32_t a = adler & 0xFFFF;
    uint32_t b = adler >> 16;
    a = (a + filter) % kAdlerModulus;
    b = (b + a) % kAdlerModulus;
    b = uint32_t((b + uint64_t(a) * uint64_t(rowBytes)) % kAdlerModulus);
    return b << 16 | a;
}

// Here n counts the filter byte in row[0]. Matches reach back exactly one pixel and may overlap
// themselves, so a run of equal pixels is one pixel of literals and then long matches. With 3-byte
// pixels, the row 2, 5 6 7, 5 6 7, 5 6 7 gives four literals and one match of length 6, distance
// 3.
void tokenizeRow(const uint8_t* row, int n, int pixelBytes, std::vector<uint32_t>& tokens)
{
    const int d = pixelBytes;
    tokens.push_back(row[0]);
    int i = 1;
    while (i < n) {
        // i > d keeps the source of a match past the filter byte and inside this row, so rows can
        // be tokenized independently. The mask drops the fourth byte loaded, which with three
        // bytes left lies just past the row and must still be readable.
        if (i > d && n - i >= kMinMatch && ((load32(row + i) ^ load32(row + i - d)) & 0xFFFFFF) == 0) {
            const int most = std::min(kMaxMatch, n - i);
            int len = kMinMatch;
            for (;;) {
                // Fewer than 8 bytes before the limit: compared one by one, so that load64 stays
                // inside the row and the length within 258.
                if (len + 8 > most) {
                    while (len < most && row[i + len] == row[i + len - d])
                        ++len;
                    break;
                }
                const uint64_t diff = load64(row + i + len) ^ load64(row + i + len - d);
                if (diff != 0) {
                    // The lowest set bit lies in the first byte that differs; its index divided by
                    // 8 is the number of further equal bytes.
                    len += __builtin_ctzll(diff) >> 3;
                    break;
                }
                len += 8;
            }
            tokens.push_back(matchToken(len, d));
            i += len;
        } else {
            tokens.push_back(row[i]);
            ++i;
        }
    }
}

ZeroRowTail::ZeroRowTail(int rowBytes)
{
    // The zeros of a zero row: one literal, then repeats of the byte before.
    tokens.push_back(0);
    // The first zero is a literal because the byte before it is the filter. A row of 261 bytes
    // leaves 260: a match of 258 and two literals, as 2 is too short for a match.
    int left = rowBytes - 1;
    for (; left >= kMinMatch; left -= std::min(left, kMaxMatch))
        tokens.push_back(matchToken(std::min(left, kMaxMatch), 1));
    for (; left > 0; --left)
        tokens.push_back(0);
    for (const uint32_t token : tokens)
        count(token, litFreq, distFreq);
}

void TokenCounts::add(const TokenCounts& other)
{
    for (int i = 0; i < 286; ++i)
        lit[i] += other.lit[i];
    for (int i = 0; i < 30; ++i)
        dist[i] += other.dist[i];
    zeroRows += other.zeroRows;
    tokens += other.tokens;
}

void countTokens(const uint32_t* begin, const uint32_t* end, TokenCounts& counts)
{
    counts.tokens += size_t(end - begin);
    for (const uint32_t* t = begin; t != end; ++t) {
        if (*t & kZeroRowFlag) {
            // Just the filter byte is counted for a zero row; its zeros are multiplied in by
            // BlockCode from the row count.
            ++counts.lit[*t & 0xFF];
            ++counts.zeroRows;
        } else {
            count(*t, counts.lit, counts.dist);
        }
    }
}

namespace {

// Makes room for `more` bytes past `at` (and the 8 a flush writes past them).
uint8_t* roomFor(std::vector<uint8_t>& out, const StreamBits& at, size_t more)
{
    const size_t need = at.pos + more + 16;
    if (out.size() < need)
        out.resize(std::max(need, out.size() * 2));
    return out.data() + at.pos;
}

} // namespace

BlockCode::BlockCode(const TokenCounts& counts, const ZeroRowTail& tail)
{
    uint32_t litFreq[286];
    uint32_t distFreq[30];
    std::copy(std::begin(counts.lit), std::end(counts.lit), litFreq);
    std::copy(std::begin(counts.dist), std::end(counts.dist), distFreq);
    // The end code occurs once a block and is no token, so it is counted here.
    ++litFreq[kEndOfBlock];
    for (int i = 0; i < 286; ++i)
        litFreq[i] += counts.zeroRows * tail.litFreq[i];
    for (int i = 0; i < 30; ++i)
        distFreq[i] += counts.zeroRows * tail.distFreq[i];
    huffmanLengths(litFreq, 286, 15, m_litLengths);
    huffmanLengths(distFreq, 30, 15, m_distLengths);
    m_litCount = 286;
    while (m_litCount > 257 && m_litLengths[m_litCount - 1] == 0)
        --m_litCount;
    m_distCount = 30;
    while (m_distCount > 1 && m_distLengths[m_distCount - 1] == 0)
        --m_distCount;

    // The two length lists as one run-length coded sequence.
    uint8_t all[286 + 30];
    std::memcpy(all, m_litLengths, size_t(m_litCount));
    std::memcpy(all + m_litCount, m_distLengths, size_t(m_distCount));
    const int total = m_litCount + m_distCount;
    uint32_t clFreq[19] = {};
    auto addRun = [&](int symbol, int extra) {
        m_rle[m_rleCount++] = Rle{uint8_t(symbol), uint8_t(extra)};
        ++clFreq[symbol];
    };
    // Symbol 18 stands for 11 to 138 zeros, 17 for 3 to 10 zeros, 16 for 3 to 6 repeats of the
    // length before. A run of 150 zeros becomes 138 and 12; eight lengths of 5 become a 5, a
    // repeat of 6 and another 5. A run may cross from the first list into the second, as deflate
    // allows.
    for (int i = 0; i < total;) {
        const uint8_t len = all[i];
        int run = 1;
        while (i + run < total && all[i + run] == len)
            ++run;
        i += run;
        if (len == 0) {
            for (; run >= 11; run -= std::min(run, 138))
                addRun(18, std::min(run, 138) - 11);
            if (run >= 3) {
                addRun(17, run - 3);
                run = 0;
            }
        } else {
            addRun(len, 0);
            --run;
            for (; run >= 3; run -= std::min(run, 6))
                addRun(16, std::min(run, 6) - 3);
        }
        for (; run > 0; --run)
            addRun(len, 0);
    }
    // At most 7 bits, since the header stores each of these lengths in 3 bits.
    huffmanLengths(clFreq, 19, 7, m_clLengths);
    canonicalCodes(m_clLengths, 19, m_clCodes);
    m_clCount = 19;
    while (m_clCount > 4 && m_clLengths[kCodeLengthOrder[m_clCount - 1]] == 0)
        --m_clCount;
    canonicalCodes(m_litLengths, 286, m_litCodes);
    canonicalCodes(m_distLengths, 30, m_distCodes);

    // The bits of a zero row's zeros, made once for the block, in pieces of up
    // to 32 bits.
    if (counts.zeroRows > 0) {
        // Offers the same put() as RowDeflaterBits, so putToken serves both. A put adds at most 15
        // bits to the 31 or fewer waiting, so one piece at most comes due each time.
        struct {
            std::vector<std::pair<uint32_t, int>>& pieces;
            uint64_t bits = 0;
            int count = 0;
            void put(uint32_t value, int n)
            {
                bits |= uint64_t(value) << count;
                count += n;
                if (count >= 32) {
                    pieces.emplace_back(uint32_t(bits), 32);
                    bits >>= 32;
                    count -= 32;
                }
            }
        } pieces{m_zeroBits};
        for (const uint32_t token : tail.tokens)
            putToken(pieces, token);
        if (pieces.count > 0)
            pieces.pieces.emplace_back(uint32_t(pieces.bits), pieces.count);
    }
}

template <class Bits>
void BlockCode::putToken(Bits& to, uint32_t token) const
{
    if (token < 256) {
        to.put(m_litCodes[token], m_litLengths[token]);
        return;
    }
    const int length = int(token >> 16 & 0x1FF);
    const int lc = kLengthCodes.code[size_t(length)];
    to.put(m_litCodes[257 + lc], m_litLengths[257 + lc]);
    to.put(uint32_t(length - kLengthBase[lc]), kLengthExtra[lc]);
    const int dc = int(token >> 25 & 0x1F);
    to.put(m_distCodes[dc], m_distLengths[dc]);
    to.put(uint32_t(int(token & 0xFFFF) - kDistanceBase[dc]), dc < 4 ? 0 : dc / 2 - 1);
}

void BlockCode::writeHeader(bool last, std::vector<uint8_t>& outBytes, StreamBits& at) const
{
    // 1024 bytes are ample: at most 286 + 30 entries of up to 7 + 7 bits take 553 bytes, and the
    // fields before them about ten.
    RowDeflaterBits out{roomFor(outBytes, at, 1024), at.bits, at.count};
    out.put(last ? 1 : 0, 1);
    out.put(2, 2); // dynamic Huffman codes
    out.put(uint32_t(m_litCount - 257), 5);
    out.put(uint32_t(m_distCount - 1), 5);
    out.put(uint32_t(m_clCount - 4), 4);
    out.flush();
    for (int i = 0; i < m_clCount; ++i) {
        out.put(m_clLengths[kCodeLengthOrder[i]], 3);
        out.flush();
    }
    static constexpr int kRleExtraBits[19] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 7};
    for (int i = 0; i < m_rleCount; ++i) {
        out.put(m_clCodes[m_rle[i].symbol], m_clLengths[m_rle[i].symbol]);
        out.put(m_rle[i].extra, kRleExtraBits[m_rle[i].symbol]);
        out.flush();
    }
    at.pos = size_t(out.at - outBytes.data());
    at.bits = out.bits;
    at.count = out.count;
}

// An upper bound for the tokens counted, without the end code, which writeEnd makes room for
// itself. The first 7 allows for bits already waiting, the second rounds up: 9 bits give (9 + 14)
// / 8 = 2 bytes.
size_t BlockCode::bytesOf(const TokenCounts& counts) const
{
    uint64_t bits = 0;
    for (int s = 0; s < 256; ++s)
        bits += uint64_t(counts.lit[s]) * m_litLengths[s];
    for (int lc = 0; lc < 29; ++lc)
        bits += uint64_t(counts.lit[257 + lc]) * uint64_t(m_litLengths[257 + lc] + kLengthExtra[lc]);
    for (int dc = 0; dc < 30; ++dc)
        bits += uint64_t(counts.dist[dc]) * uint64_t(m_distLengths[dc] + (dc < 4 ? 0 : dc / 2 - 1));
    uint64_t zeroRowBits = 0;
    for (const auto& piece : m_zeroBits)
        zeroRowBits += uint64_t(piece.second);
    bits += uint64_t(counts.zeroRows) * zeroRowBits;
    // The bits waiting before the tokens, and a last byte begun.
    return size_t((bits + 7 + 7) / 8);
}

// Room is made once, before the loop, so bytes must be no less than these tokens need; bytesOf for
// their counts gives such a number. No end code is written, so a block's tokens may come in
// several calls.
void BlockCode::writeTokens(const uint32_t* begin, const uint32_t* end, size_t bytes, std::vector<uint8_t>& outBytes,
                            StreamBits& at) const
{
    RowDeflaterBits out{roomFor(outBytes, at, bytes), at.bits, at.count};
    for (const uint32_t* t = begin; t != end; ++t) {
        const uint32_t token = *t;
        if (token & kZeroRowFlag) {
            const uint32_t filter = token & 0xFF;
            out.put(m_litCodes[filter], m_litLengths[filter]);
            out.flush();
            for (const auto& [bits, n] : m_zeroBits) {
                out.put(bits, n);
                out.flush();
            }
            continue;
        }
        putToken(out, token);
        out.flush();
    }
    at.pos = size_t(out.at - outBytes.data());
    at.bits = out.bits;
    at.count = out.count;
}

void BlockCode::writeEnd(std::vector<uint8_t>& outBytes, StreamBits& at) const
{
    RowDeflaterBits out{roomFor(outBytes, at, 8), at.bits, at.count};
    out.put(m_litCodes[kEndOfBlock], m_litLengths[kEndOfBlock]);
    out.flush();
    at.pos = size_t(out.at - outBytes.data());
    at.bits = out.bits;
    at.count = out.count;
}

size_t finishStream(std::vector<uint8_t>& out, StreamBits& at, uint32_t adler)
{
    if (out.size() < at.pos + 16)
        out.resize(at.pos + 16);
    // The checksum starts on a whole byte, so the last bits are padded with zeros. The end code's
    // flush left at most 7, hence a single byte.
    if (at.count > 0) {
        out[at.pos++] = uint8_t(at.bits);
        at.bits = 0;
        at.count = 0;
    }
    for (int shift = 24; shift >= 0; shift -= 8)
        out[at.pos++] = uint8_t(adler >> shift);
    // The stream's length; the buffer itself is usually longer.
    return at.pos;
}

} // namespace row_tokens

RowDeflater::RowDeflater(int rowBytes, int pixelBytes, std::vector<uint8_t>& out)
    : m_rowBytes(rowBytes), m_pixelBytes(pixelBytes), m_out(out), m_tail(rowBytes)
{
    // A block is cut after a whole row, so it can pass the limit by nearly one row's tokens, at
    // most one per byte and filter.
    m_tokens.reserve(row_tokens::kBlockTokens + size_t(rowBytes) + 1);
    if (m_out.size() < 64)
        m_out.resize(64);
    // zlib header: deflate with a 32 KiB window, fastest level, no dictionary.
    m_out[0] = 0x78;
    // Read as one big-endian number, the two header bytes must be a multiple of 31: 0x7801 = 30721
    // = 31 * 991.
    m_out[1] = 0x01;
    m_at.pos = 2;
}

// The row is not seen here: the caller must know that all its bytes after the filter are zero.
void RowDeflater::addZeroRow(uint8_t filter)
{
    m_adler = row_tokens::adlerAfterZeroRow(m_adler, filter, m_rowBytes);
    m_tokens.push_back(row_tokens::zeroRowToken(filter));
    ++m_counts.lit[filter];
    ++m_counts.zeroRows;
    if (m_tokens.size() >= row_tokens::kBlockTokens)
        writeBlock(false);
}

void RowDeflater::addRow(const uint8_t* row)
{
    const int n = m_rowBytes + 1;
    m_adler = libdeflate_adler32(m_adler, row, size_t(n));
    // Earlier tokens of the block are already counted, so counting starts at this row's first.
    const size_t from = m_tokens.size();
    row_tokens::tokenizeRow(row, n, m_pixelBytes, m_tokens);
    for (size_t i = from; i < m_tokens.size(); ++i)
        count(m_tokens[i], m_counts.lit, m_counts.dist);
    if (m_tokens.size() >= row_tokens::kBlockTokens)
        writeBlock(false);
}

void RowDeflater::writeBlock(bool last)
{
    const row_tokens::BlockCode code(m_counts, m_tail);
    code.writeHeader(last, m_out, m_at);
    code.writeTokens(m_tokens.data(), m_tokens.data() + m_tokens.size(), code.bytesOf(m_counts), m_out, m_at);
    code.writeEnd(m_out, m_at);
    m_tokens.clear();
    // The next block's codes must rest on its own tokens alone.
    m_counts = {};
}

size_t RowDeflater::finish()
{
    // Written even when no tokens wait: the stream needs a block marked as last, and an empty one
    // holds just its end code.
    writeBlock(true);
    return row_tokens::finishStream(m_out, m_at, m_adler);
}

} // namespace pellavo::render
