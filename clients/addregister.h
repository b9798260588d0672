#pragma once

// The two small dialogs that add a group or a health company through the
// database's own procedures.

#include "core/datamod.h"
#include "platform/db/storedproc.h"
#include "platform/db/transaction.h"

#include <QDialog>

class QLineEdit;

// What tells the two dialogs apart.
struct AddRegisterDescription {
    const char* windowClass;
    const char* caption;
    const char* procedure;
    // The captions of the boxes for the procedure's name, add1 to add4,
    // postcode, tel1 and tel2, in that order.
    const char* labels[8];
    // The shared list that shows the new row.
    db::Query TDataModule2::*lookup;
    // A group is added with an empty billing period.
    bool emptyPeriod = false;
};

const AddRegisterDescription& AddGroupDescription();
const AddRegisterDescription& AddHealthCoDescription();

// A dialog of eight boxes whose OK calls the procedure with them, commits
// and refreshes the shared list. An error is shown and rolled back; the
// dialog closes after OK either way. No box is required.
class TAddRegisterRow : public QDialog {
    Q_OBJECT

public:
    TAddRegisterRow(const AddRegisterDescription& description, QWidget* parent = nullptr);

    db::Transaction IBTransaction1;
    db::StoredProc IBStoredProc1;
    // name, add1 to add4, postcode, tel1, tel2 (the "Fax" box).
    QLineEdit* Edits[8] = {};

    void OKClick();

private:
    const AddRegisterDescription& description_;
};

// "Add a Group": ADD_GROUP.
class TAdd_Group : public TAddRegisterRow {
    Q_OBJECT
public:
    explicit TAdd_Group(QWidget* parent = nullptr);
};

// "Add new Health Company": INSERT_HEALTHCO.
class TAddHealthCo : public TAddRegisterRow {
    Q_OBJECT
public:
    explicit TAddHealthCo(QWidget* parent = nullptr);
};
