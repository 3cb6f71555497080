// GridModel: storage of the grid's cells and their presentation to the view.
#include "ui/GridModel.h"

#include <algorithm>

namespace tollmark {

// The grid starts at the header's defaults, 2 by 2 with one fixed row and one fixed column, so a
// view sees a body of one cell. m_sourceEmptied is empty until resize or setSource sizes it, and
// it is read only while there is a source.
GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent) {}

bool GridModel::resize(int rows, int cols)
{
    rows = std::max(rows, m_fixedRows);
    cols = std::max(cols, m_fixedCols);
    if (rows == m_rows && cols == m_cols)
        return true;
    // The product is taken in 64 bits: 50,000 by 50,000 cells would overflow an int before the
    // comparison could refuse them.
    if (static_cast<long long>(rows) * cols > MaxCells)
        return false;
    // Made before the views hear of a reset: when memory refuses it, the grid and its views stay
    // as they were.
    std::vector<bool> emptied = m_sourceEmptied;
    // Kept columns keep their flag; added ones begin unflagged, so the source's text shows in
    // them.
    emptied.resize(static_cast<std::size_t>(cols), false);
    beginResetModel();
    // Texts beyond the new bounds go now, or they would reappear when the grid grows again. The
    // upper 32 bits of a key are the row and the lower 32 the column, as key() packs them.
    for (auto i = m_cells.begin(); i != m_cells.end();) {
        const int r = static_cast<int>(i->first >> 32);
        const int c = static_cast<int>(i->first & 0xffffffffu);
        i = r >= rows || c >= cols ? m_cells.erase(i) : std::next(i);
    }
    m_sourceEmptied = std::move(emptied);
    m_rows = rows;
    m_cols = cols;
    endResetModel();
    return true;
}

void GridModel::setFixed(int fixedRows, int fixedCols)
{
    // The fixed counts shift every model index and both header lengths, so views must start over
    // even though no text changes.
    beginResetModel();
    m_fixedRows = std::clamp(fixedRows, 0, 1);
    m_fixedCols = std::clamp(fixedCols, 0, 1);
    endResetModel();
    // Raises a count that is now below its fixed one, such as 0 rows with a title row; otherwise
    // it returns early without a second reset.
    resize(m_rows, m_cols);
}

// Looks first for a text set here, then at the source, and answers an empty string where neither
// has one.
std::string GridModel::cell(int row, int col) const
{
    if (!contains(row, col))
        return {};
    const auto stored = m_cells.find(key(row, col));
    // A stored empty text is returned as well; that is how a single cell of the source is blanked.
    if (stored != m_cells.end())
        return stored->second;
    // The source counts rows from its own 0 but columns as the grid does, so only the row is
    // shifted.
    if (inSource(row) && !m_sourceEmptied[static_cast<std::size_t>(col)])
        return m_source->cell(row - m_sourceRow, col);
    return {};
}

// Checks no bounds: callers pass only cells within the grid.
void GridModel::put(int row, int col, const std::string &text)
{
    // Outside the source an empty cell is one not stored; over it, the empty text stands over
    // the source's.
    if (text.empty() && !inSource(row))
        m_cells.erase(key(row, col));
    else
        m_cells[key(row, col)] = text;
}

void GridModel::setCell(int row, int col, const std::string &text)
{
    // Compares with what is shown, not only what is stored, so setting a cell to its source's own
    // text stores nothing and notifies no one.
    if (!contains(row, col) || cell(row, col) == text)
        return;
    put(row, col, text);
    cellChanged(row, col);
}

void GridModel::fillRect(int row1, int col1, int row2, int col2, const std::string &text)
{
    row1 = std::max(row1, 0);
    col1 = std::max(col1, 0);
    row2 = std::min(row2, m_rows - 1);
    col2 = std::min(col2, m_cols - 1);
    if (row1 > row2 || col1 > col2)
        return;
    const int first = m_sourceRow;
    // The last grid row the source fills, cut to the grid: 10 rows from row 1 end at row 10, or at
    // row 5 in a grid of 6 rows.
    const int last = m_source ? std::min(m_sourceRow + m_source->rows(), m_rows) - 1 : -1;
    if (text.empty() && first <= last && row1 <= first && row2 >= last) {
        // Columns of the source emptied over all its rows are emptied as columns, not cell by
        // cell: clearing a grid of a million rows stores nothing.
        for (int c = col1; c <= col2; ++c)
            m_sourceEmptied[static_cast<std::size_t>(c)] = true;
        // Texts set over the source in these columns must go too, because cell() finds them before
        // it looks at the flags.
        for (auto i = m_cells.begin(); i != m_cells.end();) {
            const int r = static_cast<int>(i->first >> 32);
            const int c = static_cast<int>(i->first & 0xffffffffu);
            i = r >= first && r <= last && c >= col1 && c <= col2 ? m_cells.erase(i) : std::next(i);
        }
        for (int r = row1; r <= row2; ++r)
            if (r < first || r > last)
                for (int c = col1; c <= col2; ++c)
                    put(r, c, text);
    } else {
        for (int r = row1; r <= row2; ++r)
            for (int c = col1; c <= col2; ++c)
                put(r, c, text);
    }
    rectChanged(row1, col1, row2, col2);
}

void GridModel::setRect(int row1, int col1, int cols, std::vector<std::string> texts)
{
    if (cols <= 0 || texts.empty())
        return;
    // The bounds start inside out, so the first cell written sets all four, and bottom still at -1
    // means none was.
    int top = m_rows, left = m_cols, bottom = -1, right = -1;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // With cols 3, text 7 lands two rows below row1 and one column right of col1. Skipped
        // cells still use up their text, so the rest keep their places.
        const int r = row1 + static_cast<int>(i / static_cast<std::size_t>(cols));
        const int c = col1 + static_cast<int>(i % static_cast<std::size_t>(cols));
        if (!contains(r, c))
            continue;
        put(r, c, texts[i]);
        top = std::min(top, r);
        left = std::min(left, c);
        bottom = std::max(bottom, r);
        right = std::max(right, c);
    }
    if (bottom >= 0)
        rectChanged(top, left, bottom, right);
}

void GridModel::setSource(int row1, std::shared_ptr<const GridCells> cells)
{
    // The rows the old source and the new one fill lose the texts set over them, and are drawn
    // again.
    int top = m_rows, bottom = -1;
    const auto take = [&top, &bottom](int first, int count) {
        if (count > 0) {
            top = std::min(top, first);
            bottom = std::max(bottom, first + count - 1);
        }
    };
    if (m_source)
        take(m_sourceRow, m_source->rows());
    if (cells)
        take(row1, cells->rows());
    // Asks about the old source through inSource, so the erasing below must run before m_source
    // and m_sourceRow are replaced.
    const auto within = [this, row1, &cells](int r) {
        return inSource(r) || (cells && r >= row1 && r - row1 < cells->rows());
    };
    for (auto i = m_cells.begin(); i != m_cells.end();)
        i = within(static_cast<int>(i->first >> 32)) ? m_cells.erase(i) : std::next(i);
    m_source = std::move(cells);
    m_sourceRow = row1;
    // Columns emptied in the old source say nothing about the new one, which starts fully shown.
    m_sourceEmptied.assign(static_cast<std::size_t>(m_cols), false);
    top = std::max(top, 0);
    bottom = std::min(bottom, m_rows - 1);
    if (top <= bottom)
        rectChanged(top, 0, bottom, m_cols - 1);
}

void GridModel::rectChanged(int row1, int col1, int row2, int col2)
{
    // One notification for the whole rectangle, split into its header and body parts.
    if (row1 < m_fixedRows || col1 < m_fixedCols) {
        // A touched header is announced over its whole length, not just the changed sections.
        // Without a body column the last section would be -1, hence the second test.
        if (row1 < m_fixedRows && m_cols > m_fixedCols)
            emit headerDataChanged(Qt::Horizontal, 0, m_cols - m_fixedCols - 1);
        if (col1 < m_fixedCols && m_rows > m_fixedRows)
            emit headerDataChanged(Qt::Vertical, 0, m_rows - m_fixedRows - 1);
    }
    // From grid to model coordinates: with one fixed row and column, cells 0,0 to 3,2 become body
    // cells 0,0 to 2,1. A rectangle within the title row gives br2 = -1 and no dataChanged.
    const int br1 = std::max(row1, m_fixedRows) - m_fixedRows;
    const int bc1 = std::max(col1, m_fixedCols) - m_fixedCols;
    const int br2 = row2 - m_fixedRows;
    const int bc2 = col2 - m_fixedCols;
    if (br1 <= br2 && bc1 <= bc2)
        emit dataChanged(index(br1, bc1), index(br2, bc2), {Qt::DisplayRole});
}

void GridModel::cellChanged(int row, int col)
{
    // With one fixed row and column, cell 0,3 is horizontal section 2, cell 5,0 is vertical
    // section 4, and cell 5,3 is index 4,2.
    if (row < m_fixedRows && col >= m_fixedCols) {
        emit headerDataChanged(Qt::Horizontal, col - m_fixedCols, col - m_fixedCols);
    } else if (col < m_fixedCols && row >= m_fixedRows) {
        emit headerDataChanged(Qt::Vertical, row - m_fixedRows, row - m_fixedRows);
    } else if (row >= m_fixedRows && col >= m_fixedCols) {
        const QModelIndex i = index(row - m_fixedRows, col - m_fixedCols);
        emit dataChanged(i, i, {Qt::DisplayRole});
    }
    // The corner cell is painted by the grid itself.
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // Only the invisible root has rows; a table's cells have no children.
    return parent.isValid() ? 0 : m_rows - m_fixedRows;
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cols - m_fixedCols;
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(
            cell(index.row() + m_fixedRows, index.column() + m_fixedCols));
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    if (role != Qt::DisplayRole)
        return {};
    // Without a title row the answer is an empty string, so views do not get the section numbers
    // Qt's base class would give.
    if (orientation == Qt::Horizontal)
        return m_fixedRows > 0 ? QString::fromStdString(cell(0, section + m_fixedCols)) : QString();
    return m_fixedCols > 0 ? QString::fromStdString(cell(section + m_fixedRows, 0)) : QString();
}

} // namespace tollmark
