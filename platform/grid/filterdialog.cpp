/*
 * Builds the filter box of one column and turns what the user picks into an optional ColumnFilter.
 * The constructor sets out two alternatives, a tick list and an operator with a typed value, and
 * showCurrent() then fills in the filter already in force. Row i of ValueList stands for
 * values_[i], so neither may be sorted or changed without the other. OkClick() reads the
 * alternative whose radio button is checked into result_ before it accepts the box.
 */
#include "platform/grid/filterdialog.h"

#include "platform/ui/dates.h"
#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace grid {

namespace {

QString typedText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return ui::formatDate(value.toDate());
    case QMetaType::QDateTime:
        return ui::formatDate(value.toDateTime().date());
    case QMetaType::Double:
        // FloatingPointShortest gives the fewest digits that still name the same double: 2.5 shows
        // as 2.5, not 2.500000. The 'f' keeps large values out of exponent form.
        return QLocale().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    default:
        return value.toString();
    }
}

}  // namespace

ColumnFilterDialog::ColumnFilterDialog(const QString& caption, ValueKind kind,
                                       std::vector<std::pair<QVariant, QString>> values, const ColumnFilter* current,
                                       const QString& field, QWidget* parent)
    : QDialog(parent), field_(field), kind_(kind), values_(std::move(values))
{
    setWindowTitle(QStringLiteral("Filter: ") + caption);
    ValuesChoice = new QRadioButton(QStringLiteral("Show the rows whose value is one of these:"));
    ValueList = new QListWidget;
    for (const auto& [value, shown] : values_) {
        auto* item = new QListWidgetItem(value.isNull() ? QStringLiteral("(Blanks)") : shown, ValueList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    ConditionChoice = new QRadioButton(QStringLiteral("Show the rows where the value"));
    OperatorBox = new QComboBox;
    for (FilterOperator op : filterOperators())
        OperatorBox->addItem(operatorText(op), int(op));
    ValueEdit = new QLineEdit;
    // Touching either alternative selects its radio button. textEdited and activated come from the
    // user alone, so showCurrent() can fill the edit and the operator without setting them off.
    connect(ValueList, &QListWidget::itemChanged, ValuesChoice, [this] { ValuesChoice->setChecked(true); });
    connect(ValueEdit, &QLineEdit::textEdited, ConditionChoice, [this] { ConditionChoice->setChecked(true); });
    connect(OperatorBox, &QComboBox::activated, ConditionChoice, [this] { ConditionChoice->setChecked(true); });

    auto* condition = new QHBoxLayout;
    condition->addWidget(OperatorBox);
    condition->addWidget(ValueEdit, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &ColumnFilterDialog::OkClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ValuesChoice);
    layout->addWidget(ValueList, 1);
    layout->addWidget(ConditionChoice);
    layout->addLayout(condition);
    layout->addWidget(buttons);
    showCurrent(current);
}

void ColumnFilterDialog::showCurrent(const ColumnFilter* current)
{
    // Equal is the operator OkClick() stores for ticked values, so such a filter goes back to the
    // list.
    if (!current || current->op == FilterOperator::Equal) {
        ValuesChoice->setChecked(true);
        for (int i = 0; current && i < ValueList->count(); ++i) {
            const QVariant& value = values_[size_t(i)].first;
            // A filter value the column no longer holds has no item to tick, so the next OK drops
            // it.
            const bool ticked = meets(ColumnFilter{field_, FilterOperator::Equal, current->values}, kind_, value, {});
            ValueList->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        }
        return;
    }
    ConditionChoice->setChecked(true);
    // Looked up by the operator's number, so the order of filterOperators() doesn't matter here.
    OperatorBox->setCurrentIndex(OperatorBox->findData(int(current->op)));
    ValueEdit->setText(current->values.isEmpty() ? QString() : typedText(current->values.first()));
}

void ColumnFilterDialog::OkClick()
{
    if (ValuesChoice->isChecked()) {
        ColumnFilter filter{field_, FilterOperator::Equal, {}};
        for (int i = 0; i < ValueList->count(); ++i) {
            if (ValueList->item(i)->checkState() == Qt::Checked)
                filter.values << values_[size_t(i)].first;
        }
        // An empty result also follows Cancel, so the caller must check that the box was accepted
        // before taking a filter away.
        result_ = filter.values.isEmpty() ? std::nullopt : std::optional<ColumnFilter>(filter);
        accept();
        return;
    }
    const auto op = FilterOperator(OperatorBox->currentData().toInt());
    ColumnFilter filter{field_, op, {}};
    // These two operators need no value; text left in the edit is ignored.
    if (op != FilterOperator::Blank && op != FilterOperator::NonBlank) {
        QString error;
        // Contains searches the text shown, whatever the column holds.
        const std::optional<QVariant> value =
            parseFilterValue(ValueEdit->text(), op == FilterOperator::Contains ? ValueKind::Text : kind_, &error);
        if (!value) {
            ui::dialogs().info(error);
            return;
        }
        // Catches input that was read without error but has no text. As above, returning without
        // accept() keeps the box open and result_ unchanged.
        if (value->toString().isEmpty()) {
            ui::dialogs().info(QStringLiteral("Please enter the value to compare with"));
            return;
        }
        filter.values << *value;
    }
    result_ = filter;
    accept();
}

}  // namespace grid
