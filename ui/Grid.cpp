// Grid: the table view over GridModel with the classic grid's properties.
#include "ui/Grid.h"

#include "ui/ClassicLook.h"
#include "ui/GridModel.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <algorithm>

namespace tollmark {

// Keeps the current cell, the selection and the row heights in its own fields, counted with the
// fixed rows and columns, and pushes them into the Qt view, whose indexes start at the first
// scrolling cell. Setters clamp, store and call showSelection; changes made in the view come back
// through takeViewSelection, and m_syncing stops the first from setting off the second. Row
// heights wait in m_rowHeights until applyRowHeights hands them to the header, so painting,
// finding a row and scrolling to one call it first. A model reset fits heights and cells to the
// new size.
Grid::Grid(QWidget *parent) : QTableView(parent), m_model(new GridModel(this))
{
    setFont(classicFont());
    // White cells with black text, whatever the window's colours.
    QPalette cells = palette();
    cells.setColor(QPalette::Base, vbColor(VbWhite));
    cells.setColor(QPalette::Text, vbColor(VbBlack));
    setPalette(cells);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    verticalHeader()->setSectionsClickable(false);
    // Qt's own minimum depends on style and font and would widen narrow sections. With 0, small
    // sizes from setColWidth and setRowHeight are taken as given.
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const Twips t = screenTwips();
    // At 15 twips to the pixel, 255 twips make 17 pixels and 600 make 40.
    m_fixedRowHeight = t.toPixels(255);
    m_fixedColWidth = t.toPixels(600);
    verticalHeader()->setDefaultSectionSize(t.toPixels(255));
    // Entries start at the first scrolling row: with one fixed row, m_rowHeights[0] belongs to row
    // 1.
    m_rowHeights.assign(static_cast<std::size_t>(rows() - fixedRows()),
                        verticalHeader()->defaultSectionSize());
    applyFixedSizes();
    // The corner holds the cell at row 0, column 0 (the title of the number column).
    if (auto *corner = findChild<QAbstractButton *>())
        corner->installEventFilter(this);

    // The selection model exists only since setModel above, and another setModel would replace it
    // and leave these connections behind. Both signals are needed, as the current cell and the
    // selection can change one without the other.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { takeViewSelection(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { takeViewSelection(); });
    // Connected after setModel, so it runs after the view's own reset handling, which clears the
    // view's selection. The fields still hold it, and showSelection puts it back.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // New rows take the default height; kept rows keep theirs.
        m_rowHeights.resize(static_cast<std::size_t>(std::max(rows() - fixedRows(), 0)),
                            verticalHeader()->defaultSectionSize());
        // Set by hand, since the header's sections may be new although no height was changed;
        // otherwise applyRowHeights would return at once.
        m_rowHeightsDirty = true;
        applyRowHeights();
        applyFixedSizes();
        // After shrinking from 10 rows to 5, a current row of 8 becomes 4. Unclamped, it would
        // give an invalid index.
        m_row = clampRow(m_row);
        m_col = clampCol(m_col);
        m_selRow1 = clampRow(m_selRow1);
        m_selRow2 = clampRow(m_selRow2);
        m_selCol1 = clampCol(m_selCol1);
        m_selCol2 = clampCol(m_selCol2);
        showSelection();
    });
}

int Grid::rows() const
{
    return m_model->rows();
}
int Grid::cols() const
{
    return m_model->cols();
}
int Grid::fixedRows() const
{
    return m_model->fixedRows();
}
int Grid::fixedCols() const
{
    return m_model->fixedCols();
}

bool Grid::setRows(int rows)
{
    return m_model->resize(rows, m_model->cols());
}

bool Grid::setCols(int cols)
{
    return m_model->resize(m_model->rows(), cols);
}

void Grid::setFixedRows(int fixedRows)
{
    m_model->setFixed(fixedRows, m_model->fixedCols());
}

void Grid::setFixedCols(int fixedCols)
{
    m_model->setFixed(m_model->fixedRows(), fixedCols);
}

std::string Grid::textMatrix(int row, int col) const
{
    return m_model->cell(row, col);
}

void Grid::setTextMatrix(int row, int col, const std::string &text)
{
    m_model->setCell(row, col, text);
    // This cell is painted by eventFilter on the corner button, outside the table's cells, so the
    // button has to be repainted separately.
    if (row == 0 && col == 0)
        if (auto *corner = findChild<QAbstractButton *>())
            corner->update();
}

int Grid::clampRow(int row) const
{
    // std::clamp needs a lower bound no greater than the upper one. With one row that is fixed,
    // rows() - 1 is 0 and max lifts it to 1. The result is then a row that does not exist, which
    // showSelection and setTopRow check for before making an index.
    return std::clamp(row, fixedRows(), std::max(fixedRows(), rows() - 1));
}

int Grid::clampCol(int col) const
{
    return std::clamp(col, fixedCols(), std::max(fixedCols(), cols() - 1));
}

void Grid::setRow(int row)
{
    m_row = clampRow(row);
    m_selRow1 = m_selRow2 = m_row;
    m_selCol1 = m_selCol2 = m_col;
    showSelection();
}

void Grid::setCol(int col)
{
    m_col = clampCol(col);
    m_selRow1 = m_selRow2 = m_row;
    m_selCol1 = m_selCol2 = m_col;
    showSelection();
}

void Grid::setSelStartRow(int row)
{
    // The corners are stored as given and may cross: start 5 with end 2 reads as rows 2 to 5
    // through selStartRow and selEndRow. The start and end can therefore be set in either order.
    m_selRow1 = clampRow(row);
    showSelection();
}

void Grid::setSelEndRow(int row)
{
    m_selRow2 = clampRow(row);
    showSelection();
}

void Grid::setSelStartCol(int col)
{
    m_selCol1 = clampCol(col);
    showSelection();
}

void Grid::setSelEndCol(int col)
{
    m_selCol2 = clampCol(col);
    showSelection();
}

void Grid::setSelection(int startRow, int startCol, int endRow, int endCol)
{
    // The current cell stays where it is, even when the new selection does not contain it.
    m_selRow1 = clampRow(startRow);
    m_selCol1 = clampCol(startCol);
    m_selRow2 = clampRow(endRow);
    m_selCol2 = clampCol(endCol);
    showSelection();
}

std::string Grid::clip() const
{
    std::string out;
    for (int r = selStartRow(); r <= selEndRow(); ++r) {
        // Separators go between items only, so a 2 by 2 selection yields two tabs and one carriage
        // return, with none at the end.
        if (r > selStartRow())
            out += '\r';
        for (int c = selStartCol(); c <= selEndCol(); ++c) {
            if (c > selStartCol())
                out += '\t';
            out += m_model->cell(r, c);
        }
    }
    return out;
}

void Grid::setClip(const std::string &text)
{
    int r = selStartRow();
    int c = selStartCol();
    std::string cell;
    auto put = [&] {
        // A cell beyond the selection is dropped but its column still counts. With two columns
        // selected, the third cell of a line is lost and the next line starts again at the first
        // column.
        if (r <= selEndRow() && c <= selEndCol())
            m_model->setCell(r, c, cell);
        cell.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\t') {
            put();
            ++c;
        } else if (ch == '\r' || ch == '\n') {
            put();
            // A carriage return with a line feed is one row end; counted as two, it would put an
            // empty row between the lines.
            if (ch == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            ++r;
            c = selStartCol();
        } else {
            cell += ch;
        }
    }
    // The last cell has no separator after it, so it is written here. Empty text therefore clears
    // the top-left cell, and a closing row end clears the first cell of the next selected row.
    put();
}

void Grid::setSelectionText(const std::string &text)
{
    m_model->fillRect(selStartRow(), selStartCol(), selEndRow(), selEndCol(), text);
}

int Grid::colWidth(int col) const
{
    const Twips t = screenTwips();
    if (col < fixedCols())
        return t.fromPixels(m_fixedColWidth);
    if (col >= cols())
        return 0;
    // Sizes are held in whole pixels, so the twips read back can differ from those set.
    return t.fromPixels(horizontalHeader()->sectionSize(col - fixedCols()));
}

void Grid::setColWidth(int col, int twips)
{
    // A negative width counts as 0, and the column then takes no room.
    const int px = screenTwips().toPixels(std::max(twips, 0));
    if (col < 0 || col >= cols())
        return;
    if (col < fixedCols()) {
        m_fixedColWidth = px;
        applyFixedSizes();
    } else {
        horizontalHeader()->resizeSection(col - fixedCols(), px);
    }
}

int Grid::rowHeight(int row) const
{
    const Twips t = screenTwips();
    if (row < fixedRows())
        return t.fromPixels(m_fixedRowHeight);
    if (row >= rows())
        return 0;
    // Read from the stored heights, as the header may not have received the latest ones yet.
    return t.fromPixels(m_rowHeights[static_cast<std::size_t>(row - fixedRows())]);
}

void Grid::setRowHeight(int row, int twips)
{
    const int px = screenTwips().toPixels(std::max(twips, 0));
    if (row < 0 || row >= rows())
        return;
    if (row < fixedRows()) {
        m_fixedRowHeight = px;
        applyFixedSizes();
    } else if (m_rowHeights[static_cast<std::size_t>(row - fixedRows())] != px) {
        m_rowHeights[static_cast<std::size_t>(row - fixedRows())] = px;
        scheduleRowHeights();
    }
}

void Grid::scheduleRowHeights()
{
    // The dirty flag says that the header lags behind, the scheduled flag that a queued call is
    // pending. Setting 100,000 heights in a loop queues one call, and if a paint applies them
    // earlier, that call finds nothing to do.
    m_rowHeightsDirty = true;
    if (m_rowHeightsScheduled)
        return;
    m_rowHeightsScheduled = true;
    // With the grid as context, the queued call is dropped if the grid is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rowHeightsScheduled = false;
            applyRowHeights();
        },
        Qt::QueuedConnection);
}

void Grid::applyRowHeights() const
{
    if (!m_rowHeightsDirty)
        return;
    // Cleared before the header is touched, so that a call coming back here through a header
    // signal returns at once.
    m_rowHeightsDirty = false;
    QHeaderView *header = verticalHeader();
    if (m_rowHeights.empty())
        return;
    // The most frequent height becomes the default; only the other rows are resized one by one.
    // Mostly one height holds more than half the rows, which is then the most frequent: found
    // without sorting a million heights.
    int common = m_rowHeights.front();
    // With 10 rows, 6 like the first pass as a majority (12 > 10) and skip the sort; 5 do not (10
    // <= 10).
    if (static_cast<std::size_t>(std::count(m_rowHeights.begin(), m_rowHeights.end(), common)) *
            2 <=
        m_rowHeights.size()) {
        // A copy is sorted, because positions in m_rowHeights stand for rows. Equal heights then
        // form runs and the longest wins, the smaller height on a tie: 40, 17, 17, 30 sorts to 17,
        // 17, 30, 40 and gives 17.
        std::vector<int> sorted = m_rowHeights;
        std::sort(sorted.begin(), sorted.end());
        std::size_t best = 0;
        for (std::size_t i = 0; i < sorted.size();) {
            std::size_t j = i;
            while (j < sorted.size() && sorted[j] == sorted[i])
                ++j;
            if (j - i > best) {
                best = j - i;
                common = sorted[i];
            }
            i = j;
        }
    }
    // A new default resizes the visible sections in one pass, so it has to come before the loop,
    // or it would undo the single heights. Rows added later start with this height too.
    if (header->defaultSectionSize() != common)
        header->setDefaultSectionSize(common);
    for (std::size_t i = 0; i < m_rowHeights.size(); ++i) {
        const int section = static_cast<int>(i);
        if (header->sectionSize(section) != m_rowHeights[i])
            header->resizeSection(section, m_rowHeights[i]);
    }
}

void Grid::paintEvent(QPaintEvent *event)
{
    // A paint can come before the queued call, and would otherwise draw with old heights.
    applyRowHeights();
    QTableView::paintEvent(event);
}

int Grid::topRow() const
{
    applyRowHeights();
    // Qt answers -1 when no row lies there; the first scrolling row is reported then. View row 4
    // with one fixed row is grid row 5.
    const int r = QTableView::rowAt(0);
    return (r < 0 ? 0 : r) + fixedRows();
}

void Grid::setTopRow(int row)
{
    applyRowHeights();
    row = clampRow(row);
    if (rows() <= fixedRows() || cols() <= fixedCols())
        return;
    // Aiming at the column already at the left edge gives scrollTo little reason to move sideways.
    const int c = std::max(QTableView::columnAt(0), 0);
    scrollTo(m_model->index(row - fixedRows(), c), QAbstractItemView::PositionAtTop);
}

int Grid::leftCol() const
{
    const int c = QTableView::columnAt(0);
    return (c < 0 ? 0 : c) + fixedCols();
}

void Grid::setLeftCol(int col)
{
    col = clampCol(col);
    if (rows() <= fixedRows() || cols() <= fixedCols())
        return;
    horizontalScrollBar()->setValue(horizontalHeader()->sectionPosition(col - fixedCols()));
}

int Grid::rowAt(const QPoint &widgetPoint) const
{
    applyRowHeights();
    const QPoint p = viewport()->mapFrom(this, widgetPoint);
    // Above the viewport lies the title row. Leaving the frame aside, with a title 17 pixels high,
    // a point at y 10 maps to -7 and is row 0, while y 20 maps to 3 and falls on a scrolling row.
    if (p.y() < 0)
        return fixedRows() > 0 && widgetPoint.y() >= 0 ? 0 : -1;
    const int r = QTableView::rowAt(p.y());
    // Below the last row -1 must stay as it is: adding one fixed row would turn it into 0, the
    // title row.
    return r < 0 ? -1 : r + fixedRows();
}

int Grid::colAt(const QPoint &widgetPoint) const
{
    const QPoint p = viewport()->mapFrom(this, widgetPoint);
    if (p.x() < 0)
        return fixedCols() > 0 && widgetPoint.x() >= 0 ? 0 : -1;
    const int c = QTableView::columnAt(p.x());
    return c < 0 ? -1 : c + fixedCols();
}

void Grid::applyFixedSizes()
{
    horizontalHeader()->setVisible(fixedRows() > 0);
    verticalHeader()->setVisible(fixedCols() > 0);
    // The horizontal header is the fixed row and the vertical header the fixed column, hence the
    // crossing of height and width.
    horizontalHeader()->setFixedHeight(m_fixedRowHeight);
    verticalHeader()->setFixedWidth(m_fixedColWidth);
}

void Grid::showSelection()
{
    // Without a scrolling cell there is no valid index to select; the fields keep their values.
    if (rows() <= fixedRows() || cols() <= fixedCols())
        return;
    // Moving the current cell signals at once, while the view still has the old selection. Without
    // this flag takeViewSelection would copy that old selection over the new fields.
    m_syncing = true;
    const QModelIndex current = m_model->index(m_row - fixedRows(), m_col - fixedCols());
    const QModelIndex a = m_model->index(selStartRow() - fixedRows(), selStartCol() - fixedCols());
    const QModelIndex b = m_model->index(selEndRow() - fixedRows(), selEndCol() - fixedCols());
    // NoUpdate moves the current cell alone; the next call replaces the selection as a whole.
    selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    selectionModel()->select(QItemSelection(a, b), QItemSelectionModel::ClearAndSelect);
    m_syncing = false;
}

void Grid::takeViewSelection()
{
    if (m_syncing)
        return;
    const QModelIndex current = selectionModel()->currentIndex();
    // Without a valid current index the last known cell is kept.
    if (current.isValid()) {
        m_row = current.row() + fixedRows();
        m_col = current.column() + fixedCols();
    }
    const QItemSelection selection = selectionModel()->selection();
    if (selection.isEmpty()) {
        m_selRow1 = m_selRow2 = m_row;
        m_selCol1 = m_selCol2 = m_col;
        return;
    }
    // The view may hold the selection as several ranges, but the fields describe one rectangle, so
    // the smallest one around them all is taken: rows 1 to 2 and 4 to 5 become 1 to 5, and with
    // one fixed row 2 to 6.
    int top = selection.first().top(), bottom = selection.first().bottom();
    int left = selection.first().left(), right = selection.first().right();
    for (const QItemSelectionRange &range : selection) {
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
        left = std::min(left, range.left());
        right = std::max(right, range.right());
    }
    m_selRow1 = top + fixedRows();
    m_selRow2 = bottom + fixedRows();
    m_selCol1 = left + fixedCols();
    m_selCol2 = right + fixedCols();
}

void Grid::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        // Accepted, so that the press does not travel on to the parent widget.
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

bool Grid::eventFilter(QObject *watched, QEvent *event)
{
    auto *corner = qobject_cast<QAbstractButton *>(watched);
    if (corner && event->type() == QEvent::Paint) {
        QPainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        // The corner button is disabled only so that a click on it selects nothing; its title is
        // drawn as the other titles are.
        if (isEnabled()) {
            option.state |= QStyle::State_Enabled;
            option.palette.setCurrentColorGroup(QPalette::Active);
        }
        option.rect = corner->rect();
        option.text = QString::fromStdString(m_model->cell(0, 0));
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        style()->drawControl(QStyle::CE_Header, &option, &painter, corner);
        // True ends the event here; the button's own painting would otherwise follow and cover the
        // title.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

} // namespace tollmark
