/*
 * Ties a slider to one dataset field through a binding that is rebuilt whenever the dataset or the
 * field name is set. Values reach the slider through display(); its moves go back through
 * valueChanged and write().
 */
#include "platform/db/cantdbtrack.h"

#include "platform/db/fieldbindings.h"

namespace db {

namespace {

class TrackBinding : public FieldBinding {
public:
    TrackBinding(Query* dataset, const QString& fieldName, QSlider* track)
        : FieldBinding(dataset, fieldName, track), track_(*track)
    {
        // Moves by the keyboard, the mouse and the wheel alike; showing a row
        // changes the position too, which write() knows and ignores.
        connect(track, &QSlider::valueChanged, this, [this](int position) {
            // A null field skips the comparison, so any move gives it a value.
            if (field() && (field()->isNull() || field()->asInteger() != position))
                write(position);
        });
    }

protected:
    void display(const Field* field) override
    {
        const bool numeric = field && (field->type() == FieldType::Integer || field->type() == FieldType::Float);
        // QSlider clamps to its range: with 0 to 10, a field holding 15 shows as 10.
        track_.setValue(numeric ? int(field->asInteger()) : track_.minimum());
    }
    void setEditorReadOnly(bool readOnly) override { track_.setEnabled(!readOnly); }

private:
    QSlider& track_;
};

}  // namespace

TCanDbTrack::TCanDbTrack(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setRange(0, 10);
    setPageStep(1);
    setTickInterval(1);
    setTickPosition(QSlider::TicksBelow);
    setEnabled(false);
}

void TCanDbTrack::setDataSource(Query* dataset)
{
    dataSource_ = dataset;
    rebind();
}

void TCanDbTrack::setDataField(const QString& fieldName)
{
    dataField_ = fieldName;
    rebind();
}

void TCanDbTrack::rebind()
{
    delete binding_;
    // Cleared because the early return below would otherwise leave a dangling pointer for the next
    // rebind() to delete again.
    binding_ = nullptr;
    if (!dataSource_ || dataField_.isEmpty()) {
        setEnabled(false);
        return;
    }
    binding_ = new TrackBinding(dataSource_, dataField_, this);
    binding_->refresh();
}

}  // namespace db
