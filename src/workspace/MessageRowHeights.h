#pragma once

#include <functional>
#include <vector>

// The message area's height table: each row's height at the current width, whether that height
// is exact or still an estimate, and the rows' tops. Heights come from `measure`; tops are
// brought up to date only by `retop`, so a run of changes sums once.
class MessageRowHeights {
public:
    // The row's height, exact or from what is cached; `isExact` tells which it was.
    using Measure = std::function<int(int row, bool exact, bool* isExact)>;

    explicit MessageRowHeights(Measure measure) : m_measure(std::move(measure)) {}

    int count() const { return int(m_heights.size()); }
    // Rows whose height is still an estimate.
    int estimated() const { return m_estimated; }
    bool isExact(int row) const { return m_exact[row]; }
    int height(int row) const { return m_heights[row]; }
    int top(int row) const { return m_tops[row]; }
    int contentHeight() const { return m_tops.empty() ? 0 : m_tops.back(); }
    // The row at content offset `y`, or -1 outside the rows.
    int rowAt(int y) const;

    // `rows` rows, each measured from what is cached.
    void reset(int rows);
    void measure(int row, bool exact);
    // Measures the row again as exactly as it was measured before.
    void remeasure(int row) { measure(row, m_exact[row]); }
    // The row's content changed size: it counts as an estimate until measured exactly.
    void markEstimated(int row);
    // Rows first..first+count-1 come in, zero high and estimated.
    void insert(int first, int count);
    void erase(int first, int last);
    void retop(int from);

private:
    Measure m_measure;
    std::vector<int> m_heights;
    std::vector<char> m_exact;
    std::vector<int> m_tops; // one more than the rows: the last is the content height
    int m_estimated = 0;
};
