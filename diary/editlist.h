#pragma once

// A list box whose items are edited in place (a double click opens an edit
// box over the item), and which keeps its items in an INI file or in the
// per-user settings.

#include <QLineEdit>
#include <QListWidget>

#include <functional>

// Where the list keeps its items: "Item1" .. "ItemN" of a section, then an
// empty "ItemN+1" that ends the list.
struct TELPersist {
    enum class StorageKind { IniFile, Registry };
    bool Enable = false;
    StorageKind Storage = StorageKind::IniFile;
    QString Key;      // the INI file's path, or the settings key
    QString Section;  // the INI section (unused for the settings)
    int Count = 0;    // the items last saved or loaded
    int MaxCount = 0;  // 0: no limit
};

// The edit box of an item: one item high, widening with its text.
class TSizeEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TSizeEdit(QWidget* parent = nullptr);
    // The widest it may grow.
    int MaxWidth = 0;

private:
    void fitText();
};

class TEditListBox : public QListWidget {
    Q_OBJECT

public:
    explicit TEditListBox(QWidget* parent = nullptr);

    TELPersist Persist;
    // Told when an edit starts (the row).
    std::function<void(int row)> OnEditStart;
    // Told the new text when an edit ends; setting `refuse` puts the old
    // text back.
    std::function<void(int row, const QString& text, bool& refuse)> OnEditDone;

    QStringList Items() const;
    void SetItems(const QStringList& items);
    // Writes the items where Persist says; throws settings::SettingsError.
    void SaveToStorage();
    void LoadFromStorage();

    // Opens the edit box over a row, its text selected.
    void EditRow(int row);
    TSizeEdit* Editor() const { return editor_; }
    // Ends the edit in progress, keeping the new text (or not).
    void EndEdit(bool keep);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TSizeEdit* editor_ = nullptr;
    int editedRow_ = -1;
    QString oldText_;
    bool ending_ = false;
};
