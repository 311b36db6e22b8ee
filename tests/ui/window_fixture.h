#pragma once
// A fresh "Convert Solids" window per test, recording what every ShowStatus call left on screen.

#include <gtest/gtest.h>

#include <QLabel>
#include <QString>
#include <QStringList>

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QMessageBox>

#include "modal_watcher.h"
#include "support/temp_dir.h"
#include "ui/Main.h"

namespace meshmill::test {

// The status line and the six value cells, Min row then Max row, X Y Z each.
struct Display {
    QString status;
    QStringList cells;
    bool operator==(const Display&) const = default;
};
void PrintTo(const Display& display, std::ostream* os);

Display Shown(const TForm1& form);

class RecordingForm : public TForm1 {
public:
    RecordingForm();
    void ShowStatus() override;

    std::vector<Display> calls;
    int paintsInsideLastCall = 0;  // paint events of the status line during the last call
    int paintsBeforeLastCall = 0;  // paint events of the status line before the last call began
    int Paints() const { return paints_; }

private:
    int paints_ = 0;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Types into a field as the user would, after emptying it.
    static void Type(QWidget* field, const QString& text);
    void ClickConvert();

    std::unique_ptr<RecordingForm> form_;
    TempDir dir_;
    char savedDecimalMark_ = '.';
};

// What an error box showed; Count is how many appeared.
struct ErrorBox {
    int Count = 0;
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    Qt::TextFormat Format = Qt::AutoText;
    bool ApplicationModal = false;
};
// A watcher step that records the message box it is given and presses its OK button.
ModalWatcher::Step PressOk(ErrorBox& seen);

// Render text: the lines joined by CR LF, the last one ended too.
std::string Slp(std::initializer_list<std::string_view> lines);

// One solid with one facet: the same normal on all three normal lines, then the corners a, b, c.
std::string Solid(std::string_view name, std::string_view color, std::string_view normal, std::string_view a,
                  std::string_view b, std::string_view c);

// The lines of a file split at CR LF.
std::vector<std::string> Lines(const std::string& bytes);

QString Q(const std::string& text);

}  // namespace meshmill::test
