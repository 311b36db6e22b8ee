// meshmill: the "Convert Solids" window.

#include <QApplication>

#include "core/lines.h"
#include "core/numbers.h"
#include "ui/Main.h"

int main(int argc, char** argv) {
    // A write that fails shows the error box; no signal may end the window silently.
    meshmill::IgnoreWriteSignals();
    // The user's decimal separator is read once, before anything is shown.
    meshmill::LoadDecimalMark();
    QApplication application(argc, argv);
    Form1 = new TForm1;
    Form1->show();
    application.exec();
    delete Form1;
    return 0;
}
