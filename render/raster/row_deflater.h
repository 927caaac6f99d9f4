// A zlib stream for the Up-filtered rows of a slide picture, made without a
// general match finder.
//
// Slide pictures are mostly rows equal to the row above (all zeros once filtered
// with Up) and rows where a few runs differ. A general compressor hashes every
// byte of every row; here a row equal to the one above costs a comparison and a
// few tokens, and any other row is searched only for repeats of the pixel to its
// left (which also covers runs of zeros). The tokens are coded with Huffman codes
// made for each block of them. The stream is valid deflate that any inflater
// reads; it is a little larger than a general compressor's on text and photos.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace pellavo::render {

// The pieces RowDeflater is made of, shared with the encoder that tokenizes a
// picture's rows in bands on several threads and codes its blocks apart: the
// same tokens, cut into the same blocks, give the same stream.
namespace row_tokens {

// A block ends after the row that brings its tokens to this many or more:
// enough that the code tables cost little, few enough that the codes follow
// changes in the picture.
inline constexpr size_t kBlockTokens = 65536;

// The one token of a row of filter byte `filter` followed by zeros.
[[nodiscard]] uint32_t zeroRowToken(uint8_t filter);
// The Adler-32 of the bytes of `adler` followed by a row of filter byte
// `filter` and rowBytes zeros.
[[nodiscard]] uint32_t adlerAfterZeroRow(uint32_t adler, uint8_t filter, int rowBytes);
// Appends the tokens of a row of n bytes (filter byte first) of pixels of
// pixelBytes bytes: literals, and repeats of the pixel to the left. The 8
// bytes after the row must be readable (their values do not matter).
void tokenizeRow(const uint8_t* row, int n, int pixelBytes, std::vector<uint32_t>& tokens);

// The tokens of a zero row's zeros, the same for every row of one length.
struct ZeroRowTail {
    explicit ZeroRowTail(int rowBytes);
    std::vector<uint32_t> tokens;
    uint32_t litFreq[286] = {};
    uint32_t distFreq[30] = {};
};

// Where the next bit of a stream goes: bytes before `pos` are written, and
// `count` bits wait in `bits`.
struct StreamBits {
    size_t pos = 0;
    uint64_t bits = 0;
    int count = 0;
};

// What a block's codes are made from: how often each literal or length code
// and each distance code occurs, and the zero rows (each coded as its filter
// byte and a zero row's tail).
struct TokenCounts {
    uint32_t lit[286] = {};
    uint32_t dist[30] = {};
    uint32_t zeroRows = 0;
    size_t tokens = 0;
    void add(const TokenCounts& other);
};
void countTokens(const uint32_t* begin, const uint32_t* end, TokenCounts& counts);

// A block's Huffman codes, made for its counts, and the header that tells them.
// Its header, tokens and end may be written into separate buffers and their
// bits joined in order.
class BlockCode {
public:
    BlockCode(const TokenCounts& counts, const ZeroRowTail& tail);
    void writeHeader(bool last, std::vector<uint8_t>& out, StreamBits& at) const;
    // The bytes that tokens of these counts take at most once coded.
    [[nodiscard]] size_t bytesOf(const TokenCounts& counts) const;
    // Tokens that take at most `bytes` bytes (bytesOf their counts).
    void writeTokens(const uint32_t* begin, const uint32_t* end, size_t bytes, std::vector<uint8_t>& out,
                     StreamBits& at) const;
    void writeEnd(std::vector<uint8_t>& out, StreamBits& at) const;

private:
    template <class Bits>
    void putToken(Bits& to, uint32_t token) const;

    struct Rle {
        uint8_t symbol;
        uint8_t extra;
    };
    uint8_t m_litLengths[286];
    uint8_t m_distLengths[30];
    uint16_t m_litCodes[286] = {};
    uint16_t m_distCodes[30] = {};
    uint8_t m_clLengths[19];
    uint16_t m_clCodes[19] = {};
    int m_litCount = 0;
    int m_distCount = 0;
    int m_clCount = 0;
    Rle m_rle[286 + 30];
    int m_rleCount = 0;
    std::vector<std::pair<uint32_t, int>> m_zeroBits;
};

// Ends a stream whose last block is coded: its last bits padded to a byte and
// the Adler-32 of the bytes it holds; answers the stream's size.
size_t finishStream(std::vector<uint8_t>& out, StreamBits& at, uint32_t adler);

} // namespace row_tokens

class RowDeflater {
public:
    // Rows of rowBytes bytes after their filter byte, pixels of pixelBytes bytes
    // (3 or 4). The stream is written into out from its start; out is grown as
    // needed and never shrunk, so that a kept buffer is reused without clearing.
    RowDeflater(int rowBytes, int pixelBytes, std::vector<uint8_t>& out);

    // A row of filter byte `filter` followed by rowBytes zeros.
    void addZeroRow(uint8_t filter);
    // A row of 1 + rowBytes bytes (filter byte first); the 8 bytes after it must be
    // readable (their values do not matter).
    void addRow(const uint8_t* row);
    // Ends the stream; answers its size in bytes (the first bytes of out).
    [[nodiscard]] size_t finish();

private:
    void writeBlock(bool last);

    int m_rowBytes;
    int m_pixelBytes;
    std::vector<uint8_t>& m_out;
    row_tokens::StreamBits m_at;
    uint32_t m_adler = 1;
    std::vector<uint32_t> m_tokens;
    row_tokens::TokenCounts m_counts; // of m_tokens
    row_tokens::ZeroRowTail m_tail;
};

} // namespace pellavo::render
