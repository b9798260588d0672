#pragma once

#include "platform/db/query.h"

#include <QPointer>
#include <QSlider>
#include <QString>

namespace db {

class FieldBinding;

// A data-aware track bar: its position is the integer value of a field of
// the current row (the minimum for a field that is not a number), and moving
// it puts the dataset into edit and writes the new position into the field.
// It is enabled only while the dataset is open, has the field and may change
// it; until it is given both it is disabled. Ranges 0 to 10 with a tick at
// every step unless told otherwise.
class TCanDbTrack : public QSlider {
    Q_OBJECT

public:
    explicit TCanDbTrack(QWidget* parent = nullptr);

    Query* DataSource() const { return dataSource_; }
    void setDataSource(Query* dataset);
    const QString& DataField() const { return dataField_; }
    void setDataField(const QString& fieldName);

private:
    void rebind();

    QPointer<Query> dataSource_;
    QString dataField_;
    FieldBinding* binding_ = nullptr;
};

}  // namespace db
