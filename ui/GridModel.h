// GridModel: the cells of a Grid as plain strings behind a Qt table model.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace tollmark {

// Rows of cells a grid takes from elsewhere: each text is made when the grid draws it or is asked
// for it, so that a grid of a million rows holds its source's data and no text for each cell.
class GridCells
{
public:
    virtual ~GridCells() = default;
    // The rows it fills, each as wide as the grid.
    virtual int rows() const = 0;
    // The text of the cell in its row `row` (from 0) and the grid's column `col`.
    virtual std::string cell(int row, int col) const = 0;
};

// Holds the cells of the grid, fixed ones included: those of a GridCells source over a run of
// rows, and every text set since, which stands over the source's. The Qt model shows the
// scrolling part; the fixed title row and number column are its header data. Only texts set and
// not empty are stored outside the source.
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

    std::string cell(int row, int col) const;
    // Ignored outside the grid.
    void setCell(int row, int col, const std::string &text);
    // Sets every cell of the rectangle (inclusive bounds, cut to the grid) to `text`.
    void fillRect(int row1, int col1, int row2, int col2, const std::string &text);
    // Sets the cells from row1, col1 on, `cols` to a row, from `texts` taken row by row, with one
    // notification for the whole block (a grid of 100,000 rows fills in one go); cells outside
    // the grid are left out.
    void setRect(int row1, int col1, int cols, std::vector<std::string> texts);
    // The cells of the rows from `row1` on come from `cells` (none: from nowhere), in place of the
    // source before and of every text set over either's rows; one notification for them. Rows of
    // the source beyond the grid are not shown.
    void setSource(int row1, std::shared_ptr<const GridCells> cells);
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

    static std::uint64_t key(int row, int col)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) |
               static_cast<std::uint32_t>(col);
    }
    bool inSource(int row) const
    {
        return m_source && row >= m_sourceRow && row - m_sourceRow < m_source->rows();
    }
    // Stores a text without a notification.
    void put(int row, int col, const std::string &text);

    int m_rows = 2;
    int m_cols = 2;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    std::unordered_map<std::uint64_t, std::string> m_cells; // texts set, keyed by row and column
    std::shared_ptr<const GridCells> m_source;
    int m_sourceRow = 0;
    // Columns of the source emptied whole, row by row, by one fill.
    std::vector<bool> m_sourceEmptied;
};

} // namespace tollmark
