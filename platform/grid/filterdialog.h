#pragma once

#include "platform/grid/gridfilter.h"

#include <QDialog>

#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace grid {

// The filter box of one column: either the values to show, ticked in the
// list of the values the column holds, or a condition with a value typed.
// OK with no value ticked takes the column's filter away.
class ColumnFilterDialog : public QDialog {
    Q_OBJECT

public:
    // `values`: each value the column holds, stored and as shown, in order.
    ColumnFilterDialog(const QString& caption, ValueKind kind, std::vector<std::pair<QVariant, QString>> values,
                       const ColumnFilter* current, const QString& field, QWidget* parent = nullptr);

    // The condition chosen; nothing: no filter on the column.
    std::optional<ColumnFilter> result() const { return result_; }

    QRadioButton* ValuesChoice = nullptr;
    QListWidget* ValueList = nullptr;
    QRadioButton* ConditionChoice = nullptr;
    QComboBox* OperatorBox = nullptr;
    QLineEdit* ValueEdit = nullptr;

    // OK: reads the choice; a value that cannot be read is told and the box stays.
    void OkClick();

private:
    void showCurrent(const ColumnFilter* current);

    QString field_;
    ValueKind kind_;
    std::vector<std::pair<QVariant, QString>> values_;
    std::optional<ColumnFilter> result_;
};

}  // namespace grid
