#pragma once

#include "clients/bodychart.h"

#include <QDialog>
#include <QImage>

#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QWidget;


// "Kestrix Picture Form": a small paint window on a picture of the body.
// The practitioner marks squares, circles, triangles and text in colours,
// or erases; the body's outline stays over the marks. The case notes open it
// with "Save" to add or edit a treatment's picture; the side bar opens it
// for drawing and printing only.
class TPictureForm : public QDialog {
    Q_OBJECT

public:
    explicit TPictureForm(QWidget* parent = nullptr);
    ~TPictureForm() override;

    // Set by the opener before showing: offer "Save".
    bool ShowSave = false;
    // The picture handed in by the opener (a treatment's picture to edit).
    void SetPicture(const QImage& picture);
    // The picture saved, when "Save" was pressed.
    std::optional<QImage> Result;

    BodyChart chart;
    QString CurrentPicture;  // the path of the picture shown

    QButtonGroup* Options = nullptr;  // "None", "Square", "Circle", "Triangle", "Text", "Erase"
    QSpinBox* ShapeSize = nullptr;
    QPushButton* ColourButton = nullptr;  // the colour box's caption "Colour"
    QComboBox* ColourBox = nullptr;
    QLineEdit* TextEdit = nullptr;
    QPushButton* FontButton = nullptr;
    QPushButton* LoadButton = nullptr;  // "Load from file..."
    QCheckBox* DefaultPicture = nullptr;  // "Default picture?"
    QLineEdit* HeaderEdit = nullptr;      // "Printout header:"
    QPushButton* PrintButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QWidget* Image1 = nullptr;  // the picture drawn on

    BodyChart::Mark CurrentMark() const;
    // A mark where the mouse button was released, at picture coordinates.
    void MarkAt(const QPoint& at);
    void EraseAt(const QPoint& at);
    void ColourClick();
    void FontClick();
    void LoadClick();
    void PrintClick();
    void SaveClick();
    // Writes the window's settings; a failure says "Error writing to registry".
    void FormClose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setupUi();
    void applySettings(const BodyChartSettings& settings);
    void showPicture(const QImage& picture);

    int paneWidth_ = 0;  // stored; 0 for the picture's own
    QString fontName_;
    int fontSize_ = 12;
};

// The body chart with "Save" for a treatment's picture: `current` is the
// picture to edit (null to draw a new one); the picture saved, or nothing.
std::optional<QImage> OpenPictureForm(const QImage& current);
// The body chart for drawing and printing only.
void OpenPictureFormForDrawing();
