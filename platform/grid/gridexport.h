#pragma once

// Grid exports: every row a grid holds written to a spreadsheet workbook
// (.XLSX, numbers and dates typed) or to a text file, in the user's
// documents folder under a name the user types.

#include <QString>

#include <stdexcept>

namespace grid {

class DataGrid;

enum class ExportFormat { Spreadsheet, Text };

// Why an export could not be written.
class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& reason) : std::runtime_error(reason.toStdString()), reason_(reason) {}
    const QString& reason() const { return reason_; }

private:
    QString reason_;
};

// The file a typed name stands for in `folder`: the name with the format's
// extension (".XLSX", ".TXT") in place of any other it has. Empty, with
// `refusal` set, for a name that holds a folder separator or "..", so that
// no export lands outside the folder.
QString exportPath(const QString& typedName, ExportFormat format, const QString& folder, QString* refusal = nullptr);

// The user's documents folder, where exports go.
QString exportFolder();

// Writes every row the grid holds, in the columns it shows and their order
// (a group's row as its text), to `path`: first to a temporary file beside
// it, which takes the name only when whole. Text: the captions separated by
// commas, an empty line, then each row's shown texts between double quotes
// (a double quote inside doubled) separated by commas; CR LF line ends.
// Throws ExportError.
void exportGrid(DataGrid& grid, ExportFormat format, const QString& path);

// The export as the user asks for it: the name asked for ("Enter a file
// name", with `example` in the prompt), checked, a file already there
// overwritten only when the user agrees, the grid written, and the full path
// told, or why nothing was written.
void exportGridAsked(DataGrid& grid, ExportFormat format, const QString& example = QStringLiteral("January_Payments"));

}  // namespace grid
