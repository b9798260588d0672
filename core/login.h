#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class Tmainform;
namespace settings {
class SettingsError;
}

// "Kestrix Practice Login": server, practice, protocol, user and password.
// OK saves the choices for next time and hands the login values and the
// connection string to the main window.
class TLog_In : public QDialog {
    Q_OBJECT

public:
    explicit TLog_In(Tmainform& main, QWidget* parent = nullptr);
    ~TLog_In() override;

    QComboBox* ComboBox1 = nullptr;  // server
    QComboBox* ComboBox2 = nullptr;  // practice
    QComboBox* ComboBox3 = nullptr;  // protocol
    QLineEdit* Edit1 = nullptr;      // user
    QLineEdit* Edit2 = nullptr;      // password
    QToolButton* SpeedButton1 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    void FormCreate();
    void SpeedButton1Click();
    void BitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void readSettings();
    void saveSettings(const QString& server, const QString& path);
    // Tells once per login that the settings cannot be saved.
    void settingsNotSaved(const settings::SettingsError& e);

    Tmainform& main_;
    QString lettersDirectory_;
    bool settingsFaultShown_ = false;
};
