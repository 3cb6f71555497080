// GridModel: storage of the grid's cells and their presentation to the view.
#include "ui/GridModel.h"

#include <algorithm>

namespace tollmark {

namespace {
const std::string emptyCell;
}

GridModel::GridModel(QObject *parent) : QAbstractTableModel(parent), m_cells(4) {}

bool GridModel::resize(int rows, int cols)
{
    rows = std::max(rows, m_fixedRows);
    cols = std::max(cols, m_fixedCols);
    if (rows == m_rows && cols == m_cols)
        return true;
    if (static_cast<long long>(rows) * cols > MaxCells)
        return false;
    // Allocated before the views hear of a reset: when memory refuses the cells, the grid and its
    // views stay as they were.
    std::vector<std::string> cells(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols));
    beginResetModel();
    const int keepRows = std::min(rows, m_rows);
    const int keepCols = std::min(cols, m_cols);
    for (int r = 0; r < keepRows; ++r)
        for (int c = 0; c < keepCols; ++c)
            cells[static_cast<std::size_t>(r) * cols + c] =
                std::move(m_cells[static_cast<std::size_t>(r) * m_cols + c]);
    m_cells = std::move(cells);
    m_rows = rows;
    m_cols = cols;
    endResetModel();
    return true;
}

void GridModel::setFixed(int fixedRows, int fixedCols)
{
    beginResetModel();
    m_fixedRows = std::clamp(fixedRows, 0, 1);
    m_fixedCols = std::clamp(fixedCols, 0, 1);
    endResetModel();
    resize(m_rows, m_cols);
}

const std::string &GridModel::cell(int row, int col) const
{
    if (!contains(row, col))
        return emptyCell;
    return m_cells[static_cast<std::size_t>(row) * m_cols + col];
}

void GridModel::setCell(int row, int col, const std::string &text)
{
    if (!contains(row, col))
        return;
    std::string &cell = m_cells[static_cast<std::size_t>(row) * m_cols + col];
    if (cell == text)
        return;
    cell = text;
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
    for (int r = row1; r <= row2; ++r)
        for (int c = col1; c <= col2; ++c)
            m_cells[static_cast<std::size_t>(r) * m_cols + c] = text;
    rectChanged(row1, col1, row2, col2);
}

void GridModel::setRect(int row1, int col1, int cols, std::vector<std::string> texts)
{
    if (cols <= 0 || texts.empty())
        return;
    int top = m_rows, left = m_cols, bottom = -1, right = -1;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int r = row1 + static_cast<int>(i / static_cast<std::size_t>(cols));
        const int c = col1 + static_cast<int>(i % static_cast<std::size_t>(cols));
        if (!contains(r, c))
            continue;
        m_cells[static_cast<std::size_t>(r) * m_cols + c] = std::move(texts[i]);
        top = std::min(top, r);
        left = std::min(left, c);
        bottom = std::max(bottom, r);
        right = std::max(right, c);
    }
    if (bottom >= 0)
        rectChanged(top, left, bottom, right);
}

void GridModel::rectChanged(int row1, int col1, int row2, int col2)
{
    // One notification for the whole rectangle, split into its header and body parts.
    if (row1 < m_fixedRows || col1 < m_fixedCols) {
        if (row1 < m_fixedRows && m_cols > m_fixedCols)
            emit headerDataChanged(Qt::Horizontal, 0, m_cols - m_fixedCols - 1);
        if (col1 < m_fixedCols && m_rows > m_fixedRows)
            emit headerDataChanged(Qt::Vertical, 0, m_rows - m_fixedRows - 1);
    }
    const int br1 = std::max(row1, m_fixedRows) - m_fixedRows;
    const int bc1 = std::max(col1, m_fixedCols) - m_fixedCols;
    const int br2 = row2 - m_fixedRows;
    const int bc2 = col2 - m_fixedCols;
    if (br1 <= br2 && bc1 <= bc2)
        emit dataChanged(index(br1, bc1), index(br2, bc2), {Qt::DisplayRole});
}

void GridModel::cellChanged(int row, int col)
{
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
    if (orientation == Qt::Horizontal)
        return m_fixedRows > 0 ? QString::fromStdString(cell(0, section + m_fixedCols)) : QString();
    return m_fixedCols > 0 ? QString::fromStdString(cell(section + m_fixedRows, 0)) : QString();
}

} // namespace tollmark
