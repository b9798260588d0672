/*
 * Lets the administrator choose a server user and tick the rights that user has in the practice.
 * The users come from the server through the login, while the rights are read and saved through
 * the practice connection, as one integer with a bit for each box. Clicking a user loads the mask
 * into the boxes; saving builds it again from the ticks. The save button works as a sign of
 * changes made by hand: a click on a box turns it on and a completed save turns it off.
 */
#include "core/setsecurity.h"

#include "core/common.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/modal.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

Tsetsecurity::Tsetsecurity(const users::ServerLogin& login, db::Connection& practice, QWidget* parent)
    : QDialog(parent), login_(login), rights_(practice)
{
    setupUi();
    ListUsers();
}

void Tsetsecurity::setupUi()
{
    setObjectName(QStringLiteral("setsecurity"));
    setWindowTitle(QStringLiteral("Kestrix Security Editor"));
    UserList = new QListWidget;
    connect(UserList, &QListWidget::itemClicked, this, &Tsetsecurity::UserListClick);

    auto* boxes = new QVBoxLayout;
    for (int bit = 0; bit < users::RightCaptions.size(); ++bit) {
        auto* box = new QCheckBox(users::RightCaptions[bit]);
        // The position in RightCaptions decides the bit: the first box is 1, the second 2, the
        // third 4. Reordering the captions would therefore change the meaning of masks already
        // stored.
        box->setProperty("Tag", 1 << bit);
        // Only a tick by hand offers the save; ticking from the row does not.
        connect(box, &QCheckBox::clicked, this, [this] { SaveButton->setEnabled(true); });
        RightBoxes << box;
        boxes->addWidget(box);
    }
    auto* rights = new QGroupBox;
    rights->setLayout(boxes);

    SaveButton = new QPushButton(QStringLiteral("Save Security Attributes"));
    SaveButton->setEnabled(false);
    CloseButton = new QPushButton(QStringLiteral("Close"));
    connect(SaveButton, &QPushButton::clicked, this, &Tsetsecurity::SaveClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* list = new QVBoxLayout;
    list->addWidget(new QLabel(QStringLiteral("Users")));
    list->addWidget(UserList);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Place a tick in each item the user may have access to.")));
    right->addWidget(rights);
    auto* top = new QHBoxLayout;
    top->addLayout(list);
    top->addLayout(right, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SaveButton);
    buttons->addWidget(CloseButton);
    auto* layout = new QVBoxLayout(this);
    setMinimumWidth(560);
    layout->addLayout(top);
    layout->addLayout(buttons);
}

void Tsetsecurity::ListUsers()
{
    UserList->clear();
    try {
        // Ends with the try block, so a warning appears under the normal cursor.
        ui::BusyCursor busy;
        for (const db::ServerUser& user : users::servicesOn(login_.server, login_.userName, login_.password).users())
            UserList->addItem(user.userName);
    } catch (const std::exception& e) {
        ui::dialogs().warning(ExceptionMessage(e));
    }
}

void Tsetsecurity::showRights(const QString& userName)
{
    // Stays 0 when the read fails, which clears the boxes instead of leaving the previous user's
    // ticks under this name.
    int mask = 0;
    try {
        mask = rights_.read(userName);
    } catch (const std::exception& e) {
        ui::dialogs().info(ExceptionMessage(e));
    }
    // A mask of 5 ticks the first and third boxes: 5 & 1 and 5 & 4 are not zero, while 5 & 2 is.
    for (QCheckBox* box : RightBoxes)
        box->setChecked(mask & box->property("Tag").toInt());
}

void Tsetsecurity::UserListClick()
{
    if (QListWidgetItem* item = UserList->currentItem())
        showRights(item->text());
}

void Tsetsecurity::SaveClick()
{
    QListWidgetItem* item = UserList->currentItem();
    // An item can stay current after its highlight is gone, so both are checked before any rights
    // are written.
    if (!item || !item->isSelected()) {
        ui::dialogs().info(QStringLiteral("Please highlight a name on the left who you wish to set security for"));
        return;
    }
    const QString userName = item->text();
    // Nothing is written for the administrator. The boxes go back to what is stored, and the
    // button is turned off below as after a save.
    if (users::isAdministrator(userName)) {
        ui::dialogs().info(QStringLiteral("Security attributes cannot be changed for SYSDBA"));
        showRights(userName);
    } else {
        int mask = 0;
        for (QCheckBox* box : RightBoxes) {
            // Each tag is a different power of two, so adding them equals combining the bits: the
            // first and third boxes give 1 + 4 = 5.
            if (box->isChecked())
                mask += box->property("Tag").toInt();
        }
        try {
            rights_.save(userName, mask);
        } catch (const std::exception& e) {
            // The ticks stay as they are, to be saved again.
            ui::dialogs().info(ExceptionMessage(e));
            // Leaves before the button is turned off, so the save can be tried again at once.
            return;
        }
    }
    SaveButton->setEnabled(false);
}
