/*
 * Declares dialogs that share one pattern: construct with the present values, run, and use the
 * result only if the dialog was accepted. The input widgets are public members made in the
 * constructors, so code can set and read them directly, while results are worked out from them or
 * kept in a private member. None of the classes writes to a document itself.
 */
#pragma once

// The word-processor control's dialogs: paragraph, tab stops, page layout,
// new table and symbol. Each takes what it edits and gives it back changed;
// lengths are shown in centimetres.

#include "platform/rtf/document.h"

#include <QDialog>
#include <QList>
#include <QTextBlockFormat>
#include <QTextOption>

class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QSpinBox;

namespace wordproc {

class ParagraphDialog : public QDialog {
    Q_OBJECT

public:
    ParagraphDialog(const QTextBlockFormat& format, QWidget* parent = nullptr);
    QTextBlockFormat format() const;

    QComboBox* Alignment = nullptr;
    QDoubleSpinBox* LeftIndent = nullptr;
    QDoubleSpinBox* RightIndent = nullptr;
    QDoubleSpinBox* FirstLine = nullptr;
    QDoubleSpinBox* SpaceBefore = nullptr;  // points
    QDoubleSpinBox* SpaceAfter = nullptr;
    QComboBox* LineSpacing = nullptr;  // single, one and a half, double

private:
    // The format as handed in; format() lays the values of the boxes over a copy of it.
    QTextBlockFormat format_;
};

class TabStopsDialog : public QDialog {
    Q_OBJECT

public:
    TabStopsDialog(const QList<QTextOption::Tab>& tabs, QWidget* parent = nullptr);
    // Gives the working copy with the changes made so far, whether or not the dialog was accepted.
    QList<QTextOption::Tab> tabs() const { return tabs_; }

    QDoubleSpinBox* Position = nullptr;
    QComboBox* Kind = nullptr;
    QListWidget* Stops = nullptr;
    void addStop();
    void removeStop();

private:
    void refill();
    // Sorted by position after each addStop(); row n of Stops is entry n here.
    QList<QTextOption::Tab> tabs_;
};

class PageLayoutDialog : public QDialog {
    Q_OBJECT

public:
    PageLayoutDialog(const rtf::PageSetup& page, QWidget* parent = nullptr);
    rtf::PageSetup page() const;

    QComboBox* Paper = nullptr;
    QComboBox* Orientation = nullptr;
    QDoubleSpinBox* PaperWidth = nullptr;
    QDoubleSpinBox* PaperHeight = nullptr;
    QDoubleSpinBox* MarginLeft = nullptr;
    QDoubleSpinBox* MarginRight = nullptr;
    QDoubleSpinBox* MarginTop = nullptr;
    QDoubleSpinBox* MarginBottom = nullptr;
    QDoubleSpinBox* HeaderDistance = nullptr;
    QDoubleSpinBox* FooterDistance = nullptr;

private:
    void paperChosen();
};

class TableDialog : public QDialog {
    Q_OBJECT

public:
    explicit TableDialog(QWidget* parent = nullptr);
    // The caller reads both boxes directly, as there is no getter.
    QSpinBox* Rows = nullptr;
    QSpinBox* Columns = nullptr;
};

class SymbolDialog : public QDialog {
    Q_OBJECT

public:
    explicit SymbolDialog(QWidget* parent = nullptr);
    QString symbol() const { return symbol_; }
    void choose(const QString& symbol);

private:
    // Empty until choose() has run.
    QString symbol_;
};

}  // namespace wordproc
