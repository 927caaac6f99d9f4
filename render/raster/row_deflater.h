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
    static uint32_t matchToken(int length, int distance);
    static void count(uint32_t token, uint32_t* litFreq, uint32_t* distFreq);
    void add(uint32_t token);
    void writeBlock(bool last);

    int m_rowBytes;
    int m_pixelBytes;
    std::vector<uint8_t>& m_out;
    size_t m_pos = 0;
    uint64_t m_bits = 0;
    int m_bitCount = 0;
    uint32_t m_adlerA = 1;
    uint32_t m_adlerB = 0;
    std::vector<uint32_t> m_tokens;
    uint32_t m_litFreq[286] = {};
    uint32_t m_distFreq[30] = {};
    // A zero row is one token; the tokens of its zeros are the same for every row.
    std::vector<uint32_t> m_zeroTail;
    uint32_t m_zeroTailLitFreq[286] = {};
    uint32_t m_zeroTailDistFreq[30] = {};
    std::vector<std::pair<uint32_t, int>> m_zeroTailBits;
    uint32_t m_zeroRows = 0;
};

} // namespace pellavo::render
