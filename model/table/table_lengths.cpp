/*
 * Divides a total into whole lengths, either evenly or in proportion to existing ones, and hands
 * out the rounding remainder instead of losing it.
 */
#include "model/table/table_lengths.h"

#include <algorithm>
#include <cmath>

namespace pellavo::model {

std::vector<int64_t> spreadEvenly(int64_t total, int count)
{
    if (count < 1)
        return {};
    // Division truncates toward zero: 7 over 3 gives 3, 2, 2 and -7 over 3 gives -3, -2, -2.
    const int64_t q = total / count;
    const int64_t rem = total - q * count; // same sign as total, |rem| < count
    std::vector<int64_t> out(size_t(count), q);
    const int64_t step = rem < 0 ? -1 : 1;
    for (int64_t i = 0; i < (rem < 0 ? -rem : rem); ++i)
        out[size_t(i)] += step;
    return out;
}

std::vector<int64_t> scaleLengths(const std::vector<int64_t>& lengths, int64_t total)
{
    // 128-bit sum and products: lengths read from files are not trusted to be small.
    __int128 sum = 0;
    for (int64_t l : lengths)
        sum += l;
    if (lengths.empty() || sum == total)
        return lengths;
    if (sum < 1)
        return spreadEvenly(total, int(lengths.size()));

    std::vector<int64_t> out(lengths.size());
    double acc = 0;
    int64_t s = 0;
    const double sumReal = double(sum);
    for (size_t i = 0; i + 1 < lengths.size(); ++i) {
        // Rounds the running total, not each entry. Lengths 1, 1, 1 scaled to 10 accumulate 3.33
        // and 6.67, rounded to 3 and 7, so the entries are 3, 4 and the remaining 3.
        acc += double(__int128(total) * lengths[i]) / sumReal;
        const int64_t r = int64_t(std::round(acc));
        out[i] = std::max<int64_t>(r - s, 0);
        s += out[i];
    }
    out.back() = std::max<int64_t>(total - s, 0);
    return out;
}

} // namespace pellavo::model
