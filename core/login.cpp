#include "core/login.h"

#include "core/connection.h"
#include "core/main.h"
#include "platform/settings/paths.h"
#include "platform/settings/settings.h"
#include "platform/ui/dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

TLog_In::TLog_In(Tmainform& main, QWidget* parent) : QDialog(parent), main_(main)
{
    setupUi();
    FormCreate();
}

TLog_In::~TLog_In()
{
    if (main_.Image1)
        main_.Image1->show();
}

void TLog_In::setupUi()
{
    setObjectName(QStringLiteral("Log_In"));
    setWindowTitle(QStringLiteral("Kestrix Practice Login"));
    ComboBox1 = new QComboBox;
    ComboBox1->setEditable(true);
    ComboBox2 = new QComboBox;
    ComboBox2->setEditable(true);
    // Saved texts of any length: the boxes keep their width and scroll, so
    // the window's buttons stay on the screen.
    for (QComboBox* box : {ComboBox1, ComboBox2}) {
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(box == ComboBox2 ? 40 : 20);
    }
    SpeedButton1 = new QToolButton;
    SpeedButton1->setText(QStringLiteral("..."));
    SpeedButton1->setToolTip(QStringLiteral("Browse for practice"));
    connect(SpeedButton1, &QToolButton::clicked, this, &TLog_In::SpeedButton1Click);
    ComboBox3 = new QComboBox;
    ComboBox3->addItems({practice::TcpIp, practice::NetBeui, practice::Spx});
    Edit1 = new QLineEdit;
    Edit2 = new QLineEdit;
    Edit2->setEchoMode(QLineEdit::Password);
    BitBtn1 = new QPushButton(QStringLiteral("OK"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"));
    connect(BitBtn1, &QPushButton::clicked, this, &TLog_In::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto* practiceRow = new QHBoxLayout;
    practiceRow->addWidget(ComboBox2, 1);
    practiceRow->addWidget(SpeedButton1);
    auto* password = new QVBoxLayout;
    password->addWidget(Edit2);
    password->addWidget(new QLabel(QStringLiteral("(case sensitive)")));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server:"), ComboBox1);
    form->addRow(QStringLiteral("Practice:"), practiceRow);
    form->addRow(QStringLiteral("Protocol"), ComboBox3);
    form->addRow(QStringLiteral("User:"), Edit1);
    form->addRow(QStringLiteral("Password:"), password);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QLabel(QStringLiteral("Press F1 For Help")));
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please check you are in the correct practice")));
    layout->addLayout(form);
    layout->addLayout(buttons);
    if (main_.HelpRouter1)
        main_.HelpRouter1->attach(this, QStringLiteral("login.htm"));
}

void TLog_In::FormCreate()
{
    lettersDirectory_.clear();
    ComboBox1->addItem(QStringLiteral("local"));
    ComboBox1->setCurrentIndex(0);
    ComboBox3->setCurrentText(practice::TcpIp);
    // Settings that cannot be read or saved leave the boxes at their
    // defaults: the login itself goes on.
    try {
        readSettings();
    } catch (const settings::SettingsError& e) {
        settingsNotSaved(e);
    }
}

void TLog_In::readSettings()
{
    settings::UserSettings key;
    if (!key.keyExists()) {
        key.createKey();
        return;
    }
    const QString database = key.readString(QStringLiteral("Current Database"));
    ComboBox2->addItem(database);
    ComboBox2->setCurrentIndex(0);
    const QString server = key.readString(QStringLiteral("Server"));
    lettersDirectory_ = key.readString(QStringLiteral("Letters Directory"));
    const QString active = key.readString(QStringLiteral("ActiveServer"));
    if (server.toUpper() != QLatin1String("LOCAL")) {
        if (!server.isEmpty())
            ComboBox1->addItem(server);
        const int index = ComboBox1->findText(active, Qt::MatchFixedString);
        if (index >= 0)
            ComboBox1->setCurrentIndex(index);
    }
    Edit1->setText(key.readString(QStringLiteral("Current User")));
}

void TLog_In::settingsNotSaved(const settings::SettingsError& e)
{
    if (std::exchange(settingsFaultShown_, true))
        return;
    ui::dialogs().warning(QStringLiteral("Your settings cannot be saved, so this login will not be remembered.\r") +
                          e.message());
}

void TLog_In::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (main_.Image1)
        main_.Image1->hide();
    Edit2->setFocus();
}

void TLog_In::SpeedButton1Click()
{
    const QString file = ui::dialogs().openFile(QString(), settings::programFile(QStringLiteral("DATA")),
                                                QStringLiteral("Kestrix files|*.GDB"));
    if (file.isEmpty())
        return;
    ComboBox2->addItem(file);
    ComboBox2->setCurrentIndex(ComboBox2->count() - 1);
}

void TLog_In::saveSettings(const QString& server, const QString& path)
{
    settings::UserSettings key;
    key.writeString(QStringLiteral("Current Database"), path);
    key.writeString(QStringLiteral("Current User"), Edit1->text());
    if (!practice::isLocalServer(server))
        key.writeString(QStringLiteral("Server"), server);
    key.writeString(QStringLiteral("ActiveServer"), server);
}

void TLog_In::BitBtn1Click()
{
    const QString server = ComboBox1->currentText();
    if (server.trimmed().isEmpty()) {
        ui::dialogs().info(QStringLiteral("Please enter the server's name, or \"local\" for this computer."));
        ComboBox1->setFocus();
        return;
    }
    const QString path = ComboBox2->currentText();
    try {
        saveSettings(server, path);
    } catch (const settings::SettingsError& e) {
        settingsNotSaved(e);
    }
    main_.ConnectionString = practice::connectionString(server, ComboBox3->currentText(), path, main_.ConnectionString);
    main_.Password = Edit2->text();
    main_.ActiveServerName = server;
    main_.UserName = Edit1->text();
    main_.LettersDirectory = lettersDirectory_;
    accept();
}
