#pragma once

#include "platform/db/datasetmodel.h"

#include <QColor>
#include <QListView>

#include <functional>

// Invoice comments shown as panels of their text (DESCRIP), so many to the
// height of the list, the current one in a colour of its own. The list
// follows the dataset's current row, and picking a panel moves the dataset.
class CommentPanels : public QListView {
    Q_OBJECT

public:
    CommentPanels(db::Query& comments, int panelsHigh, const QColor& current, QWidget* parent = nullptr);

    int panelsHigh() const { return panelsHigh_; }
    const QColor& currentColour() const { return current_; }

    // Told when the user picks a panel, even the current one.
    std::function<void()> onPicked;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTexts();

    db::DatasetModel model_;
    int panelsHigh_;
    QColor current_;
};
