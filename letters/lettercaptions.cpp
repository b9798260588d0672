/*
 * Shows one box for each entry of letterTypes(), filled from the user's settings, and on Save
 * stores the filled boxes and hands their titles to the main window. Titles[i] belongs to
 * letterTypes()[i]: the constructor appends in that order and SaveClick pairs them by index, so
 * the two must stay in step.
 */
#include "letters/lettercaptions.h"

#include "core/commands.h"
#include "core/main.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

TEditlettertitles::TEditlettertitles(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("User defined Letter Titles"));
    auto* form = new QFormLayout(this);
    const settings::UserSettings key;
    const bool stored = key.keyExists();
    for (const LetterType& type : letterTypes()) {
        auto* edit = new QLineEdit;
        const QString value = QString::fromUtf8(type.titleValue);
        // A title never stored leaves its box empty, and SaveClick skips it, so saving unchanged
        // boxes adds no value for it.
        if (stored && key.valueExists(value))
            edit->setText(key.readString(value));
        form->addRow(QString::fromUtf8(type.caption) + u':', edit);
        Titles.append(edit);
    }
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Save"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    save->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    form->addRow(buttons);
    connect(save, &QPushButton::clicked, this, [this] { SaveClick(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TEditlettertitles::SaveClick()
{
    settings::UserSettings key;
    if (key.keyExists()) {
        const QList<LetterType>& types = letterTypes();
        // A write that throws ends the loop: the titles before it are already stored and passed
        // on, the later ones are not tried.
        try {
            for (int i = 0; i < Titles.size(); ++i) {
                const QString title = Titles[i]->text();
                if (title.isEmpty())
                    continue;  // a title is never cleared here
                key.writeString(QString::fromUtf8(types[i].titleValue), title);
                // Reached only after the write succeeded. The index counts from 0, so i = 0 is the
                // side bar's item 1.
                if (mainform)
                    mainform->SetLetterTitle(i, title);
            }
        } catch (const std::exception& e) {
            ui::dialogs().warning(QString::fromStdString(e.what()));
        }
    }
    accept();
}
