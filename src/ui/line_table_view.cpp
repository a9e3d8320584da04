/*
 * A Qt table model, delegate and view over LineTable. The model reads cell text and row look from
 * the table on every request and keeps only the row count, which TableChanged updates from the
 * table's notifications; header captions come from the window state. The delegate paints each cell
 * itself: background, selection blend, a bottom line and elided text. The view is read-only with
 * single-row selection. Left clicks, double clicks and Enter become signals, a right click does
 * not move the selection, and taking focus does not make a row current.
 */
#include "ui/line_table_view.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

namespace tarvo {

namespace {

// Header captions by column index; headerData checks the section range before indexing.
constexpr MainControl kColumnCaptions[kLineColumnCount] = {
    MainControl::lineNameColumn, MainControl::delayColumn, MainControl::onlineRateColumn,
    MainControl::modeTwoColumn};
// Alpha of the selection rectangle blended over the focused row.
constexpr int kSelectionAlpha = 70;
// Space between a cell's edge and its text.
constexpr int kTextMargin = 4;

QColor ToQColor(Rgb rgb) {
  return QColor(rgb.r, rgb.g, rgb.b);
}

}  // namespace

// The row count starts as the table's count at construction; afterwards only TableChanged changes
// it.
LineTableModel::LineTableModel(LineTable& table, const WindowState<MainControl>& state,
                               QObject* parent)
    : QAbstractTableModel(parent),
      table_(table),
      state_(state),
      rows_(static_cast<int>(table.RowCount())) {}

// A flat table: a valid parent has no children.
int LineTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int LineTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kLineColumnCount;
}

QVariant LineTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  auto row = static_cast<std::size_t>(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdString(table_.CellText(row, index.column()));
    case Qt::BackgroundRole: {
      CellLook look = table_.Look(row);
      return look.background ? QVariant(ToQColor(*look.background)) : QVariant();
    }
    case Qt::FontRole: {
      // Returning nothing for a non-bold row leaves the view's default font.
      if (!table_.Look(row).bold) return {};
      QFont font;
      font.setBold(true);
      return font;
    }
    case Qt::ForegroundRole:
      return table_.Look(row).blueText ? QVariant(QColor(Qt::blue)) : QVariant();
    default:
      return {};
  }
}

// Only horizontal display captions in range are answered: with four columns, section 4 gets an
// empty value.
QVariant LineTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kLineColumnCount)
    return {};
  return QString::fromStdString(state_.Caption(kColumnCaptions[section]));
}

// rows_ is the count the view knows about. With rows_ 3, adding row 5 inserts rows 3 to 5 and sets
// rows_ to 6; adding row 1 changes nothing.
void LineTableModel::TableChanged(LineTable::Change change, std::size_t row) {
  switch (change) {
    case LineTable::Change::Reset:
      beginResetModel();
      rows_ = static_cast<int>(table_.RowCount());
      endResetModel();
      break;
    case LineTable::Change::RowAdded:
      if (static_cast<int>(row) >= rows_) {
        beginInsertRows({}, rows_, static_cast<int>(row));
        rows_ = static_cast<int>(row) + 1;
        endInsertRows();
      }
      break;
    case LineTable::Change::Reordered:
      // A reorder keeps the rows but moves them, so the view is told of a layout change and the
      // count is read again.
      emit layoutAboutToBeChanged();
      rows_ = static_cast<int>(table_.RowCount());
      emit layoutChanged();
      break;
    case LineTable::Change::Values:
    case LineTable::Change::Focus:
      // Values and focus changes repaint every cell; an empty table is skipped, since index(-1, …)
      // would be invalid.
      if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, kLineColumnCount - 1));
      break;
  }
}

// Asks the view to read every horizontal caption again.
void LineTableModel::CaptionsChanged() {
  emit headerDataChanged(Qt::Horizontal, 0, kLineColumnCount - 1);
}

// ---------------------------------------------------------------------------------------------

void LineTableDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyleOptionViewItem opt = option;
  // Fills opt.text and the state flags from the model, so the text below is the DisplayRole value.
  initStyleOption(&opt, index);
  painter->save();
  QRect rect = opt.rect;
  QVariant background = index.data(Qt::BackgroundRole);
  // The selection blend is painted over the row's own background, so a selected row keeps its
  // tint.
  if (background.isValid()) painter->fillRect(rect, background.value<QColor>());
  if (opt.state & QStyle::State_Selected) {
    QColor blend = ToQColor(kSelectionBlendColor);
    // An alpha of 70 out of 255 lets the background show through the blend.
    blend.setAlpha(kSelectionAlpha);
    painter->fillRect(rect, blend);
  }
  // Horizontal grid lines only, in the grey of disabled text.
  painter->setPen(opt.palette.color(QPalette::Disabled, QPalette::Text));
  painter->drawLine(rect.bottomLeft(), rect.bottomRight());

  QVariant font = index.data(Qt::FontRole);
  if (font.isValid()) painter->setFont(font.value<QFont>());
  QVariant foreground = index.data(Qt::ForegroundRole);
  // Without a foreground from the model, the palette's text colour is used, the disabled one when
  // the view is disabled.
  QColor textColor = foreground.isValid()
                         ? foreground.value<QColor>()
                         : opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Active
                                                                               : QPalette::Disabled,
                                             QPalette::Text);
  painter->setPen(textColor);
  // A 100-pixel cell leaves a 92-pixel text area; longer text is cut with an ellipsis on the
  // right.
  QRect textRect = rect.adjusted(kTextMargin, 0, -kTextMargin, 0);
  QString text = painter->fontMetrics().elidedText(opt.text, Qt::ElideRight, textRect.width());
  painter->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
  painter->restore();
}

// ---------------------------------------------------------------------------------------------

LineTableView::LineTableView(QWidget* parent) : QTableView(parent) {
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setItemDelegate(new LineTableDelegate(this));
  verticalHeader()->hide();
  // Rows keep the fixed height and cannot be resized.
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setMinimumSectionSize(kLineRowHeight);
  verticalHeader()->setDefaultSectionSize(kLineRowHeight);
  QHeaderView* header = horizontalHeader();
  header->setFixedHeight(kLineHeaderHeight);
  header->setSectionsMovable(true);
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setHighlightSections(false);
  // The indicator only shows the order that ShowSort sets.
  header->setSortIndicatorShown(true);
  header->setSectionsClickable(true);
  header->setStretchLastSection(false);
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

void LineTableView::ShowSort(int column, SortDirection direction) {
  horizontalHeader()->setSortIndicator(
      column, direction == SortDirection::Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void LineTableView::mousePressEvent(QMouseEvent* event) {
  // A right click opens the menu and leaves the focused row where it is.
  if (event->button() == Qt::RightButton) {
    // Accepting without calling the base handler leaves the selection and current row unchanged.
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void LineTableView::mouseReleaseEvent(QMouseEvent* event) {
  // The base handler runs first, so the selection already reflects the click when rowClicked is
  // emitted.
  QTableView::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton) emit rowClicked();
}

void LineTableView::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) emit rowDoubleClicked();
}

void LineTableView::focusInEvent(QFocusEvent* event) {
  // Taking the keyboard focus (Tab, a window activation) makes no row current: the focused row
  // is only ever one the user chose or the table itself focused, never row 0 by default.
  QItemSelectionModel* selection = selectionModel();
  // With no selection model, or a current row already set, focus is taken normally.
  if (!selection || currentIndex().isValid()) {
    QTableView::focusInEvent(event);
    return;
  }
  // Blocked signals hide the current row that the base handler may set before it is cleared again.
  const QSignalBlocker quiet(selection);
  QTableView::focusInEvent(event);
  if (currentIndex().isValid()) selection->clearCurrentIndex();
}

void LineTableView::keyPressEvent(QKeyEvent* event) {
  // Return and Enter are consumed here and never reach the base handler.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    emit enterPressed();
    event->accept();
    return;
  }
  QTableView::keyPressEvent(event);
}

}  // namespace tarvo
