#pragma once

#include "platform/db/query.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>

class QAbstractButton;

namespace db {

enum class NavigatorButton { First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel, Refresh };

// A row of buttons that move through and edit a dataset. Each button is
// enabled only where its action makes sense for the dataset as it stands
// (post and cancel while editing, first and prior away from the first row,
// ...). Delete asks nothing: a window that wants a question asks it in
// beforeAction. A dataset error is shown in an error box.
class Navigator : public QWidget {
    Q_OBJECT

public:
    explicit Navigator(QWidget* parent = nullptr);

    void setDataset(Query* dataset);
    Query* dataset() const { return dataset_; }

    // The buttons this window shows, in the usual order; all by default.
    void setVisibleButtons(const QList<NavigatorButton>& buttons);
    QAbstractButton* button(NavigatorButton which) const;

    // Runs before a button's action; throwing db::Abort stops the action.
    std::function<void(Navigator&, NavigatorButton)> beforeAction;
    // Runs after a button's action has been carried out.
    std::function<void(Navigator&, NavigatorButton)> afterClick;

    // Brings the buttons' enabled states up to date with the dataset.
    void updateButtons();

private:
    void clicked(NavigatorButton which);
    bool perform(NavigatorButton which);
    bool enabledFor(NavigatorButton which) const;

    QPointer<Query> dataset_;
    std::map<NavigatorButton, QAbstractButton*> buttons_;
};

}  // namespace db
