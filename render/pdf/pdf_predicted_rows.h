// A large picture's colour samples as the PDF's FlateDecode stream with PNG
// predictors (/Predictor 15): each row led by the filter that leaves it the
// smallest differences, the rows cut into bands that are filtered and deflated
// on several threads and joined into one zlib stream.
//
// A photograph's colour, deflated as it is, was a third larger than its rows
// predicted, and one thread deflating all of it was the longest step of the
// file. The bands are fixed by the picture's size alone, and each starts with
// the end of the band before it as its dictionary: the stream is the same bytes
// however many threads made it.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <functional>

namespace pellavo::render {

// Whether the colour of a picture of `pixelBytes`-byte pixels (colour in the
// first three) is deflated as predicted rows: a large photograph. Drawn
// pictures deflate smaller as they are.
[[nodiscard]] bool predictsColour(const uint8_t* pixels, int width, int height, qsizetype stride, int pixelBytes);

// Runs `job` on another thread and answers true, or answers false having run
// nothing (the job's band is then done by the caller).
using BandThreads = std::function<bool(std::function<void()> job)>;

// The samples of `colors` channels starting at channel `first` of each
// `pixelBytes`-byte pixel of rows of `width` pixels, `stride` bytes apart,
// predicted and deflated. Bands are lent to `threads` when given.
[[nodiscard]] QByteArray deflatePredictedRows(const uint8_t* pixels, int width, int height, qsizetype stride,
                                              int pixelBytes, int first, int colors,
                                              const BandThreads& threads = {});

// The dictionary entry that tells a reader how the rows are predicted.
[[nodiscard]] QByteArray predictorParameters(int width, int colors);

} // namespace pellavo::render
