/*
 * Supplies the window's grid, outline frame, file dialogs and error box as thin layers over Qt
 * widgets. The grid does its setup in the constructor, and afterwards text goes in and out through
 * SetCells and Cells. A file dialog object outlives its runs: Execute builds a temporary
 * QFileDialog from the public fields and writes the choice back to FileName, which preselects the
 * file next time. Dispatch wraps an event handler and turns its exceptions into ShowErrorBox
 * calls, titled from the executable's name.
 */
#include "ui/Platform.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>

#include <exception>
#include <string>

#include "core/text.h"
#include "core/errors.h"

namespace meshmill::ui {

TBevel::TBevel(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

TStringGrid::TStringGrid(QWidget* parent, int colCount, int rowCount, int colWidth, int rowHeight)
    : QTableWidget(rowCount, colCount, parent) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    // The font would otherwise raise the minimum above the wanted cell size.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultSectionSize(colWidth);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab leaves the grid for the next control; the arrow keys move the current cell.
    setTabKeyNavigation(false);
    setFocusPolicy(Qt::StrongFocus);

    // Every cell gets its item here, because SetCells writes only to an existing item and creates
    // none.
    for (int row = 0; row < rowCount; ++row) {
        for (int col = 0; col < colCount; ++col) {
            auto* item = new QTableWidgetItem;
            if (IsFixed(col, row)) {
                item->setFlags(Qt::ItemIsEnabled);
                item->setBackground(palette().button());
                item->setForeground(palette().buttonText());
            } else {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            }
            setItem(row, col, item);
        }
    }
    // With a single row or column there are only header cells, so no current cell is set. This
    // runs before the connect below, so the handler does not see this first move.
    if (rowCount > 1 && colCount > 1) setCurrentCell(1, 1);
    // A click or an arrow key that lands on a header cell leaves the current cell where it was.
    connect(this, &QTableWidget::currentCellChanged, this, [this](int row, int col, int previousRow, int previousCol) {
        // An index of -1 means no cell. Moving back emits the signal again, but with a data cell
        // as the current one, IsFixed is false and the nested call stops.
        if (row >= 0 && col >= 0 && IsFixed(col, row) && previousRow >= 0 && previousCol >= 0)
            setCurrentCell(previousRow, previousCol);
    });
}

// Arguments come column first, while Qt's item takes the row first. A position without an item
// reads as an empty string.
QString TStringGrid::Cells(int col, int row) const {
    const QTableWidgetItem* cell = item(row, col);
    return cell ? cell->text() : QString();
}

void TStringGrid::SetCells(int col, int row, const QString& text) {
    if (QTableWidgetItem* cell = item(row, col)) cell->setText(text);
}

TFileDialog::TFileDialog(QWidget* owner, bool save) : QObject(owner), save_(save) {}

// Parts are taken in pairs: "Mesh|*.stl;*.obj|All|*.*" gives "Mesh (*.stl *.obj)" and "All (*)". A
// last part without a partner is dropped, and an empty Filter gives an empty list.
QStringList TFileDialog::NameFilters() const {
    QStringList filters;
    const QStringList parts = Filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        pattern.replace(u';', u' ');
        if (pattern == u"*.*") pattern = QStringLiteral("*");
        filters << parts[i] + QStringLiteral(" (") + pattern + u')';
    }
    return filters;
}

bool TFileDialog::Execute() {
    // A fresh dialog per run, so that the filter choice of the last run is forgotten.
    QFileDialog dialog(qobject_cast<QWidget*>(parent()));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save_ ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save_ ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    const QStringList filters = NameFilters();
    dialog.setNameFilters(filters);
    if (!filters.isEmpty()) dialog.selectNameFilter(filters.first());
    if (!DefaultExt.isEmpty()) dialog.setDefaultSuffix(DefaultExt);
    if (!FileName.isEmpty()) dialog.selectFile(FileName);
    if (dialog.exec() != QDialog::Accepted) return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return false;
    // Reached only after a confirmed choice, so both early returns keep the earlier name.
    FileName = QFileInfo(chosen.first()).absoluteFilePath();
    return true;
}

// Only the characters from index 1 on are lower-cased, so the first keeps its case:
// "myTool.v2.exe" gives "mytool". A name that starts with a dot gives an empty title.
QString ApplicationTitleOf(const QString& executablePath) {
    QString title = QFileInfo(executablePath).fileName();
    const qsizetype dot = title.indexOf(u'.');
    if (dot >= 0) title.truncate(dot);
    for (qsizetype i = 1; i < title.size(); ++i) title[i] = title[i].toLower();
    return title.left(63);
}

QString ApplicationTitle() { return ApplicationTitleOf(QCoreApplication::applicationFilePath()); }

void ShowErrorBox(const QString& message) {
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), message + u'.', QMessageBox::Ok,
                    QApplication::activeWindow());
    // Plain text keeps Qt from reading markup in a message, such as a file name with angle
    // brackets.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

// Exception is caught first so that its text is converted by Utf8FromAnsi, whereas what() is read
// in the local 8-bit encoding. Being noexcept, the function ends the program if anything else is
// thrown, or if showing the box throws.
void Dispatch(const std::function<void()>& handler) noexcept {
    try {
        handler();
    } catch (const Exception& error) {
        ShowErrorBox(QString::fromStdString(Utf8FromAnsi(error.Message())));
    } catch (const std::exception& error) {
        ShowErrorBox(QString::fromLocal8Bit(error.what()));
    }
}

}  // namespace meshmill::ui
