#pragma once
// The line table on screen: a Qt model over LineTable, a delegate that paints the latency
// colours and the focused row, and a table view that keeps the focus on a right click.
#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include "lines/line_table.h"
#include "views/main_controls.h"
#include "views/window_state.h"

namespace tarvo {

class LineTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  LineTableModel(LineTable& table, const WindowState<MainControl>& state,
                 QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // A change of the table (LineTable's listener, main thread).
  void TableChanged(LineTable::Change change, std::size_t row);
  // The column captions changed.
  void CaptionsChanged();

  LineTable& table() { return table_; }

 private:
  LineTable& table_;
  const WindowState<MainControl>& state_;
  int rows_ = 0;  // the row count the view knows
};

class LineTableDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;
};

class LineTableView : public QTableView {
  Q_OBJECT

 public:
  explicit LineTableView(QWidget* parent = nullptr);
  void setModel(QAbstractItemModel* model) override;
  // Shows `column` and `direction` as the header's sort glyph.
  void ShowSort(int column, SortDirection direction);

 signals:
  void rowClicked();
  void rowDoubleClicked();
  void enterPressed();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
};

}  // namespace tarvo
