/*
 * Keeps a lock-free total of picture bytes: a Share repeats its own changes in its budget, which
 * must outlive it.
 */
#include "render/pictures/picture_budget.h"

#include <algorithm>

namespace pellavo::render {

PictureBudget::PictureBudget(int64_t bytes) : m_bytes(std::max<int64_t>(0, bytes)) {}

PictureBudget& PictureBudget::shared()
{
    static PictureBudget budget;
    return budget;
}

void PictureBudget::setBytes(int64_t bytes)
{
    m_bytes = std::max<int64_t>(0, bytes);
    // Readers that keep pictures for later hear it as a refusal and trim.
    ++m_refusals;
}

void PictureBudget::change(int64_t bytes)
{
    const int64_t now = m_held.fetch_add(bytes) + bytes;
    int64_t peak = m_peak.load();
    // A failed exchange reloads peak, so a higher one set meanwhile stays: now 50 against 70 ends
    // the loop.
    while (now > peak && !m_peak.compare_exchange_weak(peak, now)) {
    }
}

PictureBudget::Share::~Share()
{
    m_budget->change(-m_held.exchange(0));
}

void PictureBudget::Share::add(int64_t bytes)
{
    m_held += bytes;
    m_budget->change(bytes);
}

void PictureBudget::Share::remove(int64_t bytes)
{
    m_held -= bytes;
    m_budget->change(-bytes);
}

bool PictureBudget::Share::fits(int64_t more)
{
    // Reserves nothing: room is taken by add, so two threads may both hear yes.
    if (m_budget->fits(more))
        return true;
    ++m_budget->m_refusals;
    return false;
}

} // namespace pellavo::render
