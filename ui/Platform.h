#pragma once
// The few pieces of a classic form library that the window needs, on top of Qt Widgets: a frame
// that only draws its outline, a fixed-header string grid, file dialogs that remember their file
// name, the application title and the error box shown where an event is dispatched.

#include <QFrame>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTableWidget>

#include <functional>

namespace meshmill::ui {

// A lowered box outline. It takes no input and covers nothing, so the controls framed by it stay
// reachable whatever the creation order.
class TBevel : public QFrame {
public:
    explicit TBevel(QWidget* parent);
};

// A grid of text cells whose first column and first row are fixed header cells. Cells are
// addressed by column and row, the fixed ones included; the user can move the one current cell
// among the other cells but can neither edit nor select a range.
class TStringGrid : public QTableWidget {
public:
    TStringGrid(QWidget* parent, int colCount, int rowCount, int colWidth, int rowHeight);

    QString Cells(int col, int row) const;
    void SetCells(int col, int row, const QString& text);
    bool IsFixed(int col, int row) const { return col == 0 || row == 0; }
};

// A modal file dialog run on demand. FileName is what the last confirmation chose, as a full
// name; it starts empty and a cancelled run leaves it alone. Filter has the "Name|pattern|..."
// form; the filter choice is not carried from one run to the next.
class TFileDialog : public QObject {
public:
    QString FileName;
    QString Filter;
    QString DefaultExt;  // appended to a name typed without an extension

    // Qt's name filters for Filter, "*.*" read as every file.
    QStringList NameFilters() const;
    // Shows the dialog modally over the parent window; true when a name was confirmed.
    bool Execute();

protected:
    TFileDialog(QWidget* owner, bool save);

private:
    bool save_;
};

// Accepts only an existing file.
class TOpenDialog : public TFileDialog {
public:
    explicit TOpenDialog(QWidget* owner) : TFileDialog(owner, false) {}
};

// Asks before it accepts the name of an existing file.
class TSaveDialog : public TFileDialog {
public:
    explicit TSaveDialog(QWidget* owner) : TFileDialog(owner, true) {}
};

// The application's title, from the executable's name: the file name without its directory and
// without everything from its first "." on, every letter after the first lower-cased, cut to 63
// characters. MESHMILL.EXE gives Meshmill.
QString ApplicationTitleOf(const QString& executablePath);
QString ApplicationTitle();

// The error box: the message followed by a full stop, the stop icon and one OK button, modal to
// the whole application.
void ShowErrorBox(const QString& message);

// Runs one event handler; an error that escapes it is shown in the error box, and the event loop
// goes on as if the handler had returned.
void Dispatch(const std::function<void()>& handler) noexcept;

}  // namespace meshmill::ui
