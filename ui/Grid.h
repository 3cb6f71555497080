// Grid: the grid control with fixed title row and number column, selection and clip text.
#pragma once

#include <QTableView>
#include <string>
#include <vector>

namespace tollmark {

class GridModel;

// Rows and columns count the fixed ones: row 0 is the title row and column 0 the number column
// when they are fixed. Column widths and row heights are in twips. The current cell (row, col) and
// the selection (start and end row and column, inclusive) are in the same coordinates; the
// selection always lies in the scrolling part. Clicking or dragging with the mouse moves the
// current cell and the selection as the user expects.
class Grid : public QTableView
{
    Q_OBJECT
public:
    explicit Grid(QWidget *parent = nullptr);

    // False when the grid would grow beyond GridModel::MaxCells cells; it stays as it was.
    int rows() const;
    bool setRows(int rows);
    int cols() const;
    bool setCols(int cols);
    int fixedRows() const;
    int fixedCols() const;
    // 0 or 1 each.
    void setFixedRows(int fixedRows);
    void setFixedCols(int fixedCols);

    std::string textMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const std::string &text);

    int row() const { return m_row; }
    int col() const { return m_col; }
    // Moving the current cell reduces the selection to it. Values outside the scrolling part are
    // cut to it.
    void setRow(int row);
    void setCol(int col);
    // The text of the current cell.
    std::string text() const { return textMatrix(m_row, m_col); }
    void setText(const std::string &text) { setTextMatrix(m_row, m_col, text); }

    int selStartRow() const { return std::min(m_selRow1, m_selRow2); }
    int selEndRow() const { return std::max(m_selRow1, m_selRow2); }
    int selStartCol() const { return std::min(m_selCol1, m_selCol2); }
    int selEndCol() const { return std::max(m_selCol1, m_selCol2); }
    void setSelStartRow(int row);
    void setSelEndRow(int row);
    void setSelStartCol(int col);
    void setSelEndCol(int col);
    void setSelection(int startRow, int startCol, int endRow, int endCol);

    // The selected cells: those of a row joined by tabs, rows joined by a carriage return.
    std::string clip() const;
    // Spreads `text` (tabs between cells, carriage returns between rows) over the selection from
    // its top-left cell; cells beyond the selection are left alone.
    void setClip(const std::string &text);
    // Gives every cell of the selection the same text.
    void setSelectionText(const std::string &text);

    int colWidth(int col) const;
    void setColWidth(int col, int twips);
    int rowHeight(int row) const;
    void setRowHeight(int row, int twips);

    // The first scrolling row and column shown; setting them scrolls.
    int topRow() const;
    void setTopRow(int row);
    int leftCol() const;
    void setLeftCol(int col);

    // The grid row and column under a point of the widget, -1 when none.
    int rowAt(const QPoint &widgetPoint) const;
    int colAt(const QPoint &widgetPoint) const;

    GridModel *gridModel() const { return m_model; }

protected:
    // The view's own selection by rectangle stays as the toolkit calls it.
    using QTableView::setSelection;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Only the left button moves the current cell and the selection, as in the classic grid; the
    // right button is for a pop-up menu about the cell already chosen.
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Row heights are kept here and handed to the view in one go (one default size when all rows
    // are alike), since resizing 100,000 header sections one by one costs quadratic time.
    void scheduleRowHeights();
    void applyRowHeights() const;

    int clampRow(int row) const;
    int clampCol(int col) const;
    void showSelection();
    void takeViewSelection();
    void applyFixedSizes();

    GridModel *m_model;
    int m_row = 1;
    int m_col = 1;
    int m_selRow1 = 1, m_selRow2 = 1, m_selCol1 = 1, m_selCol2 = 1;
    mutable std::vector<int> m_rowHeights; // pixels, one per scrolling row
    mutable bool m_rowHeightsDirty = false;
    bool m_rowHeightsScheduled = false;
    int m_fixedRowHeight = 0; // pixels
    int m_fixedColWidth = 0;
    bool m_syncing = false;
};

} // namespace tollmark
