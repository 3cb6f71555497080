// GridModel: the cells of a Grid as plain strings behind a Qt table model.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

namespace tollmark {

// Holds every cell of the grid, fixed ones included, in one row-major vector of strings. The Qt
// model shows the scrolling part; the fixed title row and number column are its header data.
// Only the counts and the texts are stored, so a grid of 100,000 rows costs one string a cell.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit GridModel(QObject *parent = nullptr);

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // Counts below the fixed ones are raised to them; texts of kept cells stay. A grid of more
    // than MaxCells cells is refused (false), and the grid stays as it was.
    static constexpr long long MaxCells = 50'000'000;
    bool resize(int rows, int cols);
    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }
    // 0 or 1 each: the grid shows a fixed title row and a fixed number column or none.
    void setFixed(int fixedRows, int fixedCols);

    const std::string &cell(int row, int col) const;
    // Ignored outside the grid.
    void setCell(int row, int col, const std::string &text);
    // Sets every cell of the rectangle (inclusive bounds, cut to the grid) to `text`.
    void fillRect(int row1, int col1, int row2, int col2, const std::string &text);
    // Sets the cells from row1, col1 on, `cols` to a row, from `texts` taken row by row, with one
    // notification for the whole block (a grid of 100,000 rows fills in one go); cells outside
    // the grid are left out.
    void setRect(int row1, int col1, int cols, std::vector<std::string> texts);
    bool contains(int row, int col) const
    {
        return row >= 0 && row < m_rows && col >= 0 && col < m_cols;
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void cellChanged(int row, int col);
    // One notification for the rectangle (inclusive bounds within the grid).
    void rectChanged(int row1, int col1, int row2, int col2);

    int m_rows = 2;
    int m_cols = 2;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    std::vector<std::string> m_cells;
};

} // namespace tollmark
