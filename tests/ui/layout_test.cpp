// The window as laid out: controls, captions, geometry, tab order, the grid, keys that start
// nothing, the application title and the error box at event dispatch.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <stdexcept>

#include "core/errors.h"
#include "core/records.h"
#include "ui/Platform.h"
#include "window_fixture.h"

namespace meshmill::test {
namespace {

using ui::ApplicationTitleOf;
using ui::Dispatch;

// kind is matched with inherits(), so a subclass passes. A nullptr text skips the caption check,
// while "" demands an empty caption.
struct Control {
    const char* name;
    const char* kind;
    QRect geometry;
    const char* text;  // UTF-8; nullptr for controls without a caption
};

// In the layout's order of creation.
const Control kLayout[] = {
    {"Bevel3", "QFrame", {8, 248, 409, 105}, nullptr},
    {"Label1", "QLabel", {16, 12, 136, 16}, "Input File (Render *.slp)"},
    {"Label2", "QLabel", {16, 68, 163, 16}, "Output File (POV-Ray *.pov)"},
    {"Label3", "QLabel", {16, 256, 313, 25}, ""},
    {"Bevel1", "QFrame", {8, 8, 409, 113}, nullptr},
    {"Bevel2", "QFrame", {8, 128, 409, 113}, nullptr},
    {"EdFNamIn", "QLineEdit", {16, 32, 313, 24}, ""},
    {"EdFNamOut", "QLineEdit", {16, 88, 313, 24}, ""},
    {"BnFNamIn", "QPushButton", {336, 32, 73, 25}, "Browse"},
    {"BnFNamOut", "QPushButton", {336, 88, 73, 25}, "Browse"},
    {"Button1", "QPushButton", {336, 256, 73, 89}, "Convert"},
    {"CheckBox1", "QCheckBox", {16, 136, 169, 17}, "rotate -90\xC2\xB0 about X"},
    {"StringGrid1", "QTableWidget", {18, 286, 310, 58}, nullptr},
    {"CheckBox2", "QCheckBox", {16, 160, 209, 17}, "smooth facets"},
    {"Edit1", "QLineEdit", {16, 208, 393, 24}, ""},
    {"CheckBox3", "QCheckBox", {16, 184, 393, 17}, "add common manipulation string"},
};

// Check boxes and push buttons both come through QAbstractButton. Other kinds yield a null string,
// which Qt compares equal to "", so add a branch here before giving a new kind a caption in
// kLayout.
QString TextOf(QWidget* widget) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    return {};
}

TEST_F(WindowTest, WindowHasCaptionPlaceSizeFontAndNoMenu) {
    EXPECT_EQ(form_->windowTitle(), "Convert Solids");
    EXPECT_EQ(form_->pos(), QPoint(200, 92));
    EXPECT_EQ(form_->size(), QSize(427, 362));
    EXPECT_EQ(form_->font().family(), "Arial");
    EXPECT_EQ(form_->font().pixelSize(), 13);
    EXPECT_EQ(form_->findChildren<QMenuBar*>().size(), 0);
    EXPECT_EQ(Form1, form_.get());
}

TEST_F(WindowTest, EveryControlAsLaidOut) {
    // children() keeps insertion order unless a widget is raised or lowered. OpenDialog1 and
    // SaveDialog1 are children of the form too but have no row in kLayout, hence the
    // isWidgetType() filter.
    const QObjectList& children = form_->children();
    QStringList widgetOrder;
    for (QObject* child : children)
        if (child->isWidgetType()) widgetOrder << child->objectName();
    QStringList layoutOrder;
    for (const Control& control : kLayout) layoutOrder << control.name;
    EXPECT_EQ(widgetOrder, layoutOrder) << "creation order, which is also the stacking order";

    for (const Control& control : kLayout) {
        SCOPED_TRACE(control.name);
        auto* widget = form_->findChild<QWidget*>(control.name);
        // Stops the test here, since the checks below dereference the widget.
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(control.kind)) << widget->metaObject()->className();
        EXPECT_EQ(widget->geometry(), control.geometry);
        EXPECT_EQ(widget->font(), form_->font());
        if (control.text) {
            EXPECT_EQ(TextOf(widget), QString::fromUtf8(control.text));
        }
        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            EXPECT_FALSE(box->isChecked());
        }
        if (auto* button = qobject_cast<QPushButton*>(widget)) {
            // A push button inside a QDialog is auto-default unless told otherwise, and Enter
            // would then press it. EnterAndEscapeStartNothing tests the effect of this setting.
            EXPECT_FALSE(button->autoDefault());
            EXPECT_FALSE(button->isDefault());
        }
    }
}

TEST_F(WindowTest, FieldsAreTheNamedChildren) {
    // QObject* as the common type lets widgets and the two dialog objects share one table. The
    // order of the rows does not matter here.
    const std::pair<const char*, QObject*> fields[] = {
        {"EdFNamIn", form_->EdFNamIn},       {"EdFNamOut", form_->EdFNamOut},     {"BnFNamIn", form_->BnFNamIn},
        {"BnFNamOut", form_->BnFNamOut},     {"OpenDialog1", form_->OpenDialog1}, {"Button1", form_->Button1},
        {"SaveDialog1", form_->SaveDialog1}, {"CheckBox1", form_->CheckBox1},     {"Label1", form_->Label1},
        {"Label2", form_->Label2},           {"StringGrid1", form_->StringGrid1}, {"Label3", form_->Label3},
        {"CheckBox2", form_->CheckBox2},     {"Bevel1", form_->Bevel1},           {"Bevel2", form_->Bevel2},
        {"Bevel3", form_->Bevel3},           {"Edit1", form_->Edit1},             {"CheckBox3", form_->CheckBox3},
    };
    for (const auto& [name, field] : fields) {
        ASSERT_NE(field, nullptr) << name;
        // The lookup by name must give the same object as the field, so a swapped name or pointer
        // shows up. The parent check then proves that the form itself owns it.
        EXPECT_EQ(form_->findChild<QObject*>(name), field) << name;
        EXPECT_EQ(field->parent(), form_.get()) << name;
    }
    EXPECT_EQ(form_->OpenDialog1->Filter, "Render-Files|*.slp|All Files|*.*");
    EXPECT_EQ(form_->SaveDialog1->Filter, "POV-Ray-Files|*.pov|All Files|*.*");
    EXPECT_EQ(form_->SaveDialog1->DefaultExt, "pov");
}

TEST_F(WindowTest, BevelsHideNothingAndControlsStayOnResize) {
    // The bevels lie above the labels in the stacking order; they must not take their clicks.
    for (QWidget* control : std::initializer_list<QWidget*>{
             form_->Label1, form_->Label2, form_->Label3, form_->EdFNamIn, form_->EdFNamOut, form_->BnFNamIn,
             form_->BnFNamOut, form_->Button1, form_->CheckBox1, form_->CheckBox2, form_->CheckBox3, form_->Edit1}) {
        // geometry() is in the form's coordinates, which childAt() expects. For Label1 the centre
        // is (83, 19), inside Bevel1, which was created later and so lies above it; the label is
        // found only if the bevel lets mouse events through.
        EXPECT_EQ(form_->childAt(control->geometry().center()), control) << control->objectName().toStdString();
    }
    // A table is a scroll area whose viewport covers its middle, so childAt() returns that inner
    // widget and not the grid itself.
    EXPECT_TRUE(form_->StringGrid1->isAncestorOf(form_->childAt(form_->StringGrid1->geometry().center())));
    for (auto* bevel : {form_->Bevel1, form_->Bevel2, form_->Bevel3}) {
        EXPECT_EQ(bevel->frameShape(), QFrame::Box);
        EXPECT_EQ(bevel->frameShadow(), QFrame::Sunken);
        EXPECT_EQ(bevel->focusPolicy(), Qt::NoFocus);
    }

    // Grows the window from 427 x 362. Handling the pending events first gives a layout manager,
    // if one were installed, the chance to move the controls before they are compared.
    form_->resize(700, 600);
    QApplication::processEvents();
    for (const Control& control : kLayout)
        EXPECT_EQ(form_->findChild<QWidget*>(control.name)->geometry(), control.geometry) << control.name;
}

TEST_F(WindowTest, TabOrderFollowsTheLayoutTableNotTheScreen) {
    form_->activateWindow();
    // Without an active window focusWidget() may be null, and the key clicks below need a widget
    // to go to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    form_->EdFNamIn->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form_->EdFNamIn);

    // Ten stops, with the starting field last because the ring closes there. The order is that of
    // kLayout without labels and bevels: Button1 at y 256 comes before CheckBox1 at y 136, and
    // StringGrid1 at y 286 before CheckBox2 at y 160.
    const QStringList expected = {"EdFNamOut", "BnFNamIn",  "BnFNamOut", "Button1", "CheckBox1",
                                  "StringGrid1", "CheckBox2", "Edit1",     "CheckBox3", "EdFNamIn"};
    QStringList forward;
    for (int i = 0; i < expected.size(); ++i) {
        // Each press goes to whatever holds the focus now. The grid gets one press like the
        // others, so Tab must leave it instead of stepping through its cells.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        forward << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(forward, expected);

    QStringList backward;
    for (int i = 0; i < expected.size(); ++i) {
        // Starts from EdFNamIn, where the forward loop ended, so the first step wraps round to
        // CheckBox3. Qt reports Shift+Tab as Key_Backtab with the shift modifier.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        backward << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(backward, QStringList({"CheckBox3", "Edit1", "CheckBox2", "StringGrid1", "CheckBox1", "Button1",
                                     "BnFNamOut", "BnFNamIn", "EdFNamOut", "EdFNamIn"}));
}

TEST_F(WindowTest, GridShowsFourByThreeFixedSizeCellsWithHeaders) {
    ui::TStringGrid* grid = form_->StringGrid1;
    // The size must be right before the loops below dereference item(row, col).
    ASSERT_EQ(grid->columnCount(), 4);
    ASSERT_EQ(grid->rowCount(), 3);
    // Qt's own header views stay hidden; row 0 and column 0 are ordinary cells that play the
    // headers.
    EXPECT_FALSE(grid->horizontalHeader()->isVisible());
    EXPECT_FALSE(grid->verticalHeader()->isVisible());
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    EXPECT_TRUE(grid->showGrid());
    // Four columns of 76 take 304 of the grid's 310 pixels and three rows of 18 take 54 of its 58,
    // which leaves 6 and 4 for the frame, with no need of scroll bars.
    for (int col = 0; col < 4; ++col) EXPECT_EQ(grid->columnWidth(col), 76);
    for (int row = 0; row < 3; ++row) EXPECT_EQ(grid->rowHeight(row), 18);

    const QStringList headers = {"",    "X", "Y", "Z",  //
                                 "Min", "",  "",  "",   //
                                 "Max", "",  "",  ""};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col) {
            SCOPED_TRACE(testing::Message() << "col " << col << " row " << row);
            // Cells takes the column first, while Qt's index() and item() take the row first. The
            // expected texts are stored row by row: "Max" at column 0, row 2 is entry 2 * 4 + 0 =
            // 8.
            EXPECT_EQ(grid->Cells(col, row), headers[row * 4 + col]);
            // All twelve cells are on screen at once.
            EXPECT_TRUE(grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(row, col))));
            const bool fixed = col == 0 || row == 0;
            EXPECT_EQ(grid->item(row, col)->flags().testFlag(Qt::ItemIsSelectable), !fixed);
            // Comparing with fixed checks both directions: header cells must have the button
            // colour and value cells must not. Blank cells need an item as well, or item() would
            // return null.
            EXPECT_EQ(grid->item(row, col)->background().color() == grid->palette().button().color(), fixed);
        }
    }
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 1);
    // Also catches a status written while the TForm1 part was being constructed, which
    // RecordingForm's override could not have recorded in calls.
    EXPECT_EQ(form_->Label3->text(), "");
    EXPECT_TRUE(form_->calls.empty());
}

TEST_F(WindowTest, GridMovesOneCurrentCellButNeverOntoHeadersAndIsNotEditable) {
    ui::TStringGrid* grid = form_->StringGrid1;
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));
    grid->setFocus();
    // x is the column and y the row, the reverse of the argument order of index().
    auto current = [grid] { return QPoint(grid->currentColumn(), grid->currentRow()); };

    QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(current(), QPoint(2, 1));
    QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(current(), QPoint(2, 2));
    // The first Up goes from row 2 to row 1; the second would enter row 0 and must change nothing.
    QTest::keyClick(grid, Qt::Key_Up);
    QTest::keyClick(grid, Qt::Key_Up);
    EXPECT_EQ(current(), QPoint(2, 1)) << "row 0 is a header row";
    // Likewise from column 2 to column 1, and then no further.
    QTest::keyClick(grid, Qt::Key_Left);
    QTest::keyClick(grid, Qt::Key_Left);
    EXPECT_EQ(current(), QPoint(1, 1)) << "column 0 is a header column";
    // visualRect() is in viewport coordinates, so the click goes to the viewport. This one hits
    // the "Z" header, row 0 and column 3.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 3)).center());
    EXPECT_EQ(current(), QPoint(1, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(2, 3)).center());
    EXPECT_EQ(current(), QPoint(3, 2));
    EXPECT_EQ(grid->selectedItems().size(), 1);

    // Typing a character and pressing F2 are the usual ways to open a cell editor in Qt. An editor
    // would be a line edit somewhere below the grid, which the recursive findChildren() would see.
    QTest::keyClicks(grid, "12");
    QTest::keyClick(grid, Qt::Key_F2);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->Cells(3, 2), "");
    EXPECT_TRUE(grid->findChildren<QLineEdit*>().isEmpty()) << "no cell editor opened";
}

TEST_F(WindowTest, EnterAndEscapeStartNothing) {
    const std::string input = dir_.File("model.slp");
    const std::string output = dir_.File("model.pov");
    // A complete solid and both file names are in place, so that a conversion started by mistake
    // would leave traces: recorded status calls and an output file.
    WriteFile(input, Solid("A", "1.0 0.5 0.25", "0.0 0.0 1.0", "1.0 2.0 3.0", "4.0 5.0 6.0", "7.0 8.0 9.0"));
    Type(form_->EdFNamIn, Q(input));
    Type(form_->EdFNamOut, Q(output));
    form_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get()));

    // Must exist before the first key, so that a dialog opened by mistake is closed and counted
    // instead of blocking the test.
    ModalWatcher watcher;
    for (QWidget* control : std::initializer_list<QWidget*>{
             form_->EdFNamIn, form_->EdFNamOut, form_->BnFNamIn, form_->BnFNamOut, form_->Button1, form_->CheckBox1,
             form_->StringGrid1, form_->CheckBox2, form_->Edit1, form_->CheckBox3}) {
        control->setFocus();
        // Return and the keypad's Enter are different keys in Qt. Escape would close an ordinary
        // QDialog, hence the visibility check at the end.
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) QTest::keyClick(control, key);
    }
    // Leaves time for several polls of the watcher, which looks every 10 ms.
    QTest::qWait(50);
    EXPECT_TRUE(form_->calls.empty());
    EXPECT_FALSE(std::filesystem::exists(output));
    EXPECT_EQ(watcher.Unexpected(), 0) << "no dialog opened";
    EXPECT_TRUE(form_->isVisible());
}

TEST_F(WindowTest, DestroyingTheWindowReleasesTheBounds) {
    ASSERT_NE(MaxPnt, nullptr);
    ASSERT_NE(MinPnt, nullptr);
    EXPECT_EQ(MaxPnt->X, 0);
    EXPECT_EQ(MinPnt->Z, 0);
    // TearDown resets form_ again, which does nothing on an empty pointer.
    form_.reset();
    EXPECT_EQ(MaxPnt, nullptr);
    EXPECT_EQ(MinPnt, nullptr);
    EXPECT_EQ(Form1, nullptr);
}

// The title is the file name up to its first dot, with the first character kept and the rest in
// lower case, cut to 63 characters. So "MeshMill.tar.gz" gives "Meshmill", "m" stays small, and a
// name that begins with a dot gives an empty title.
TEST(ApplicationTitle, FromTheExecutablesName) {
    const struct {
        const char* path;
        const char* title;
    } cases[] = {
        {"/usr/bin/meshmill", "meshmill"},
        {"/opt/MESHMILL.EXE", "Meshmill"},
        {"/opt/MeshMill.tar.gz", "Meshmill"},
        {"/opt/\xC3\x84\xC3\x96\xC3\x9C-X", "\xC3\x84\xC3\xB6\xC3\xBC-x"},  // ÄÖÜ-X -> Äöü-x
        {"/opt/.hidden", ""},
        {"/opt/m", "m"},
        {"/opt/ABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJABCDEFGHIJ.exe",
         "Abcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabcdefghijabc"},
    };
    for (const auto& c : cases) EXPECT_EQ(ApplicationTitleOf(QString::fromUtf8(c.path)), QString::fromUtf8(c.title)) << c.path;
    // This program's own title, as every error box of these tests shows it.
    EXPECT_EQ(ui::ApplicationTitle(), "meshmill_ui_test");
}

TEST_F(WindowTest, ErrorBoxAtDispatchAddsAFullStopAlways) {
    // The stop is added even after an existing one. Bytes above 0x7F are read as Windows-1252, so
    // 0x80 becomes the euro sign. Exceptions from the standard library get the same box.
    const struct {
        std::function<void()> handler;
        const char* text;  // UTF-8
    } cases[] = {
        {[] { throw Exception("Datei nicht gefunden"); }, "Datei nicht gefunden."},
        {[] { throw Exception("Ende."); }, "Ende.."},
        {[] { throw EConvertError("Gr\xF6\xDF" "e \x80"); }, "Gr\xC3\xB6\xC3\x9F" "e \xE2\x82\xAC."},
        {[] { throw Exception("<b>bold</b>"); }, "<b>bold</b>."},
        {[] { throw std::runtime_error("plain"); }, "plain."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ErrorBox seen;
        ModalWatcher watcher;
        // Queued before the dispatch, because the box runs its own modal loop and nothing after
        // Dispatch runs until this step has closed it.
        watcher.Then(PressOk(seen));
        Dispatch(c.handler);
        EXPECT_EQ(seen.Count, 1);
        EXPECT_EQ(seen.Text, QString::fromUtf8(c.text));
        EXPECT_EQ(seen.Format, Qt::PlainText);
        EXPECT_EQ(seen.Caption, "meshmill_ui_test");
        EXPECT_EQ(seen.Icon, QMessageBox::Critical);
        EXPECT_EQ(seen.Buttons, QMessageBox::Ok);
        EXPECT_TRUE(seen.ApplicationModal);
    }

    bool ran = false;
    ModalWatcher watcher;
    Dispatch([&ran] { ran = true; });
    // A box opened late, after Dispatch returned, would still be noticed within these few polls.
    QTest::qWait(30);
    EXPECT_TRUE(ran);
    EXPECT_EQ(watcher.Unexpected(), 0) << "no box without an error";
}

}  // namespace
}  // namespace meshmill::test
