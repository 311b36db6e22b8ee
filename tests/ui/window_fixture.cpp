/*
 * Gives each window test a freshly built, visible form and records what it displays. The form's
 * ShowStatus override runs the real one, then stores a snapshot of the status line and value
 * cells, while an event filter on Label3 counts paints. StatusName and DecimalMark are globals
 * shared by the tests, so SetUp puts them in a known state before it builds the form. Helpers
 * type, click, answer message boxes and build or split CRLF text.
 */
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTest>

#include <ostream>

#include "core/convert.h"
#include "core/numbers.h"

namespace meshmill::test {

// GoogleTest finds this overload by the argument's namespace and uses it in failure messages.
void PrintTo(const Display& display, std::ostream* os) {
    *os << '"' << display.status.toStdString() << "\" [" << display.cells.join(u' ').toStdString() << ']';
}

Display Shown(const TForm1& form) {
    Display display{form.Label3->text(), {}};
    // Row 0 and column 0 hold headers, so the six values come out as Min X Y Z, then Max X Y Z.
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 3; ++col) display.cells << form.StringGrid1->Cells(col, row);
    return display;
}

namespace {
class PaintCounter : public QObject {
public:
    explicit PaintCounter(int& count, QObject* parent) : QObject(parent), count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count_;
        // Returning false passes the event on, so the label still paints itself.
        return false;
    }

private:
    int& count_;
};
}  // namespace

RecordingForm::RecordingForm() { Label3->installEventFilter(new PaintCounter(paints_, Label3)); }

void RecordingForm::ShowStatus() {
    // Taken before the real call, so the difference counts just the paints done inside it, not
    // those that follow from the event loop.
    const int before = paints_;
    paintsBeforeLastCall = before;
    TForm1::ShowStatus();
    paintsInsideLastCall = paints_ - before;
    calls.push_back(Shown(*this));
}

void WindowTest::SetUp() {
    // Each test is a fresh program: nothing converted yet, the point as separator.
    StatusName.Clear();
    savedDecimalMark_ = DecimalMark;
    DecimalMark = '.';
    form_ = std::make_unique<RecordingForm>();
    form_->show();
    // Painting and input need a window that is really on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
}

void WindowTest::TearDown() {
    form_.reset();
    DecimalMark = savedDecimalMark_;
}

// Appends to what is there unless the field is a QLineEdit, which is emptied first.
void WindowTest::Type(QWidget* field, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(field)) edit->clear();
    QTest::keyClicks(field, text);
}

void WindowTest::ClickConvert() { QTest::mouseClick(form_->Button1, Qt::LeftButton); }

// The step keeps a reference, so seen must outlive the watcher's run.
ModalWatcher::Step PressOk(ErrorBox& seen) {
    return [&seen](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        EXPECT_NE(box, nullptr) << "expected a message box, got " << modal->metaObject()->className();
        // Closes even the wrong kind of widget, so that its modal loop ends.
        if (box == nullptr) return modal->close(), void();
        ++seen.Count;
        seen.Caption = box->windowTitle();
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.Buttons = box->standardButtons();
        seen.Format = box->textFormat();
        seen.ApplicationModal = box->windowModality() == Qt::ApplicationModal;
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) QTest::mouseClick(ok, Qt::LeftButton);
        else box->reject();
    };
}

std::string Slp(std::initializer_list<std::string_view> lines) {
    std::string text;
    for (std::string_view line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// The normal is written four times: on the facet line and on three lines of its own before the
// loop.
std::string Solid(std::string_view name, std::string_view color, std::string_view normal, std::string_view a,
                  std::string_view b, std::string_view c) {
    const std::string n = "      normal " + std::string(normal);
    return Slp({"solid " + std::string(name), "  color " + std::string(color), "  facet normal " + std::string(normal),
                n, n, n, "    outer loop", "      vertex " + std::string(a), "      vertex " + std::string(b),
                "      vertex " + std::string(c), "    endloop", "  endfacet", "endsolid " + std::string(name)});
}

// "a\r\n\r\nb" gives "a", "" and "b"; a final CRLF adds no empty line, and a lone "\n" stays
// inside its line.
std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    if (start < bytes.size()) lines.push_back(bytes.substr(start));
    return lines;
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace meshmill::test
