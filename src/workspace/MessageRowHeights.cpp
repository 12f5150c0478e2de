/*
 * Holds row heights and exact flags in parallel vectors, with a running count of the estimates.
 * Edits leave the tops alone, so lookups by position are valid only after retop.
 */
#include "workspace/MessageRowHeights.h"

#include <algorithm>

int MessageRowHeights::rowAt(int y) const
{
    if (m_heights.empty() || y < 0 || y >= m_tops.back())
        return -1;
    // Finds the first top beyond `y` and steps back one. With tops 0, 40 and 100, y = 40 finds 100
    // and gives row 1.
    const auto it = std::upper_bound(m_tops.begin(), m_tops.end(), y);
    return int(it - m_tops.begin()) - 1;
}

void MessageRowHeights::reset(int rows)
{
    m_heights.assign(rows, 0);
    m_exact.assign(rows, 0);
    m_estimated = rows;
    for (int row = 0; row < rows; ++row)
        measure(row, false);
    retop(0);
}

void MessageRowHeights::measure(int row, bool exact)
{
    bool isExact = true;
    const int height = m_measure(row, exact, &isExact);
    // The count moves only when the row changes state, so measuring again does not count it twice.
    if (m_exact[row] && !isExact)
        ++m_estimated;
    else if (!m_exact[row] && isExact)
        --m_estimated;
    m_exact[row] = isExact;
    m_heights[row] = height;
}

void MessageRowHeights::markEstimated(int row)
{
    if (m_exact[row]) {
        m_exact[row] = 0;
        ++m_estimated;
    }
}

void MessageRowHeights::insert(int first, int count)
{
    m_heights.insert(m_heights.begin() + first, count, 0);
    m_exact.insert(m_exact.begin() + first, count, 0);
    m_estimated += count;
}

void MessageRowHeights::erase(int first, int last)
{
    for (int row = first; row <= last; ++row)
        m_estimated -= m_exact[row] ? 0 : 1;
    m_heights.erase(m_heights.begin() + first, m_heights.begin() + last + 1);
    m_exact.erase(m_exact.begin() + first, m_exact.begin() + last + 1);
}

// For a positive `from`, the top stored there must already be right.
void MessageRowHeights::retop(int from)
{
    const int rows = count();
    m_tops.resize(rows + 1);
    if (from <= 0) {
        m_tops[0] = 0;
        from = 0;
    }
    for (int row = from; row < rows; ++row)
        m_tops[row + 1] = m_tops[row] + m_heights[row];
}
