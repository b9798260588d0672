#pragma once

// "Kestrix Appointment colour editor": the practice's captions for the
// sixteen appointment colours, kept in "kestrixp.ini".

#include <QDialog>

class TEditListBox;
class TSTColorsList;

class Tfrmcolourselector : public QDialog {
    Q_OBJECT

public:
    explicit Tfrmcolourselector(QWidget* parent = nullptr);

    TSTColorsList* ColourList = nullptr;
    TEditListBox* EditListBox1 = nullptr;

    // The diary's captions, given before the window shows (empty: the
    // colour words stay).
    void SetCaptions(const QStringList& captions);
    // The captions as edited, for the diary afterwards.
    QStringList Captions() const;

protected:
    void done(int result) override;
};
